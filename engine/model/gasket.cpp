// Gasket shadowing in a diamond-anvil cell, gasket paths by stepping along the
// cell axis (with a ray-cylinder shortcut that reproduces the stepping), and
// the pressure-medium transmission.
#include "model/gasket.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/vector_exp.h"

#include "fixed_format.h"

namespace kolvex {

namespace {

// Plane of the anvil face that a path from the point reaches: the incident
// path heads for y = 0 when it runs towards -y, the diffracted path for y = T
// when it runs towards +y (a component of exactly 0 differs between the two,
// but such beams are grazing and never traced).
double incident_face(const GasketCell& c, const Vec3& cosp) { return cosp[1] < 0 ? 0.0 : c.thickness; }
double diffracted_face(const GasketCell& c, const Vec3& cosd) { return cosd[1] > 0 ? c.thickness : 0.0; }

// Signed distance d with x - d*beam on the face plane.
double distance_to_face(const Vec3& x, const Vec3& beam, double face) { return (x[1] - face) / beam[1]; }

// How far outside the hole the path from x crosses its face: x^2 + z^2 - R^2
// at the crossing point (positive outside).
double rim_excess(const GasketCell& c, const Vec3& x, const Vec3& beam, double face) {
    const double d = distance_to_face(x, beam, face);
    const double cx = x[0] - d * beam[0];
    const double cz = x[2] - d * beam[2];
    return cx * cx + cz * cz - c.radius * c.radius;
}

bool path_shadowed(const GasketCell& c, const Vec3& x, const Vec3& beam, double face) {
    return rim_excess(c, x, beam, face) > kRimTolerance;
}

bool grazing(const BeamPair& b) { return std::abs(b.COSP[1]) < kGrazingCos || std::abs(b.COSD[1]) < kGrazingCos; }

// One shadowed path: where the stepping starts and which way it moves.
struct PathToStep {
    const Vec3* beam;
    double face;
    int direction;   // +1 towards y = T, -1 towards y = 0
    bool incident;
};

struct PathResult {
    double path = 0.0;
    bool faulted = false;
    double xtest_y = 0.0;
};

// The band the test point may move in: the gasket slab widened by one step,
// and by the start point itself where it lies just outside the slab.
struct StepBand {
    double lower, upper;
    bool holds(double y) const { return y > lower && y < upper; }
};
StepBand step_band(const GasketCell& c, double start_y, double step) {
    return {std::min(start_y, 0.0) - step, std::max(start_y, c.thickness) + step};
}

// A point already at or beyond the face its path heads for (within the
// tolerance below or above the gasket that the model allows) has no gasket on
// that path.
bool beyond_face(const GasketCell& c, double y, int direction) {
    return direction < 0 ? y <= 0.0 : y >= c.thickness;
}

// Move the test point along the cell axis, one step at a time, until the path
// from it passes the hole.
PathResult step_through_gasket(const GasketCell& c, const Vec3& x, const PathToStep& p, double step) {
    PathResult r;
    const StepBand band = step_band(c, x[1], step);
    Vec3 xtest = x;
    while (path_shadowed(c, xtest, *p.beam, p.face)) {
        xtest[1] = xtest[1] + p.direction * step;
        if (!band.holds(xtest[1])) {
            r.faulted = true;
            r.xtest_y = xtest[1];
            return r;
        }
    }
    r.path = std::abs(xtest[1] - x[1]) / std::abs((*p.beam)[1]);
    return r;
}

// Step count from the ray-cylinder intersection, confirmed with the shadow
// test at that step and the one before. Returns false when the count cannot be
// trusted to equal the stepping's (the caller then steps).
//
// Along the stepping the crossing point moves on a straight line, so the
// excess x^2 + z^2 - R^2 is a convex quadratic of the step: once it is
// confirmed clear at step n and clearly (beyond rounding) shadowed at step
// n - 1, every earlier step is shadowed too.
bool shortcut_through_gasket(const GasketCell& c, const Vec3& x, const PathToStep& p, double step,
                             StepLadder& ladder, PathResult& r) {
    const Vec3& b = *p.beam;
    const double h = step / std::abs(b[1]);              // change of the face distance per step
    const double d0 = distance_to_face(x, b, p.face);    // grows by h at every step
    const double qa = b[0] * b[0] + b[2] * b[2];
    const double qb = -2.0 * (x[0] * b[0] + x[2] * b[2]);
    const double qc = x[0] * x[0] + x[2] * x[2] - c.radius * c.radius - kRimTolerance;
    const double disc = qb * qb - 4.0 * qa * qc;
    if (!(h > 0.0) || qa < 1e-12 || disc < 0.0) return false;
    const double d_enter = (-qb - std::sqrt(disc)) / (2.0 * qa);   // first distance inside the hole
    const double n_real = std::ceil((d_enter - d0) / h);
    if (!(n_real >= 1.0) || n_real > 1.0e6) return false;
    const long n = long(n_real);

    const StepBand band = step_band(c, x[1], step);
    if (!band.holds(ladder.height(p.direction, 1))) return false;
    Vec3 before = x, at = x;
    before[1] = ladder.height(p.direction, n - 1);
    at[1] = ladder.height(p.direction, n);
    if (!band.holds(at[1])) return false;
    if (path_shadowed(c, at, b, p.face)) return false;
    if (n > 1) {
        const double excess = rim_excess(c, before, b, p.face);
        const double d = distance_to_face(before, b, p.face);
        const double scale = x[0] * x[0] + x[2] * x[2] + c.radius * c.radius + d * d + 1.0;
        if (!(excess > kRimTolerance + 1e-12 * scale)) return false;
    }
    r.path = std::abs(at[1] - x[1]) / std::abs(b[1]);
    return true;
}

PathResult path_in_gasket(const GasketCell& c, const Vec3& x, const PathToStep& p, double step,
                          StepLadder* ladder) {
    PathResult r;
    if (beyond_face(c, x[1], p.direction)) return r;
    if (ladder && shortcut_through_gasket(c, x, p, step, *ladder, r)) return r;
    return step_through_gasket(c, x, p, step);
}

// The paths of both beams for a point with its shadow test; without a
// ladder they are found by stepping alone.
GasketPaths paths_from(const GasketCell& c, const BeamPair& beams, const Vec3& x, const ShadowTest& shadow,
                       StepLadder* ladder) {
    GasketPaths g;
    g.DIST_I = shadow.DIST_I;
    g.DIST_D = shadow.DIST_D;
    const int s = shadow.status;
    if (s == kClear) return g;
    if (s == kGrazing || c.opaque) {   // an opaque gasket stops every shadowed beam
        g.stopped = true;
        return g;
    }
    const double step = 0.01 * c.thickness;   // 1 % of the gasket thickness
    auto fail = [&](bool incident, const PathResult& r, int direction) {
        g.faulted = true;
        g.fault = {incident, x, r.xtest_y, direction};
        return g;
    };
    if (s == kIncidentShadowed || s == kBothShadowed) {
        const PathToStep p{&beams.COSP, incident_face(c, beams.COSP), beams.COSP[1] < 0 ? -1 : 1, true};
        const PathResult r = path_in_gasket(c, x, p, step, ladder);
        if (r.faulted) return fail(true, r, p.direction);
        g.GPATH_I = r.path;
    }
    if (s == kDiffractedShadowed || s == kBothShadowed) {
        const PathToStep p{&beams.COSD, diffracted_face(c, beams.COSD), beams.COSD[1] > 0 ? 1 : -1, false};
        const PathResult r = path_in_gasket(c, x, p, step, ladder);
        if (r.faulted) return fail(false, r, p.direction);
        g.GPATH_D = r.path;
    }
    g.exponent = -c.mu * (g.GPATH_I + g.GPATH_D);
    return g;
}

GasketTransmission gasket_transmission(const GasketCell& c, const BeamPair& beams, const Vec3& x,
                                       StepLadder* ladder) {
    const GasketPaths p = paths_from(c, beams, x, ISHADOW(c, beams, x), ladder);
    GasketTransmission g;
    g.GPATH_I = p.GPATH_I, g.GPATH_D = p.GPATH_D, g.DIST_I = p.DIST_I, g.DIST_D = p.DIST_D;
    g.faulted = p.faulted, g.fault = p.fault;
    if (p.faulted || p.stopped) g.factor = 0.0;
    else g.factor = std::exp(p.exponent);   // a clear point has exponent 0: factor 1
    return g;
}

}  // namespace

ShadowTest ISHADOW(const GasketCell& c, const BeamPair& beams, const Vec3& x) {
    ShadowTest t;
    if (grazing(beams)) {
        t.status = kGrazing;
        return t;
    }
    const double face_i = incident_face(c, beams.COSP);
    const double face_d = diffracted_face(c, beams.COSD);
    t.DIST_I = std::abs(distance_to_face(x, beams.COSP, face_i));
    t.DIST_D = std::abs(distance_to_face(x, beams.COSD, face_d));
    if (path_shadowed(c, x, beams.COSP, face_i)) t.status -= 1;
    if (path_shadowed(c, x, beams.COSD, face_d)) t.status -= 2;
    return t;
}

int corner_shadow_status(const GasketCell& c, const BeamPair& beams, const Crystalmodel& model) {
    int shadowed = 0;
    for (int i = 0; i < model.NCORNER; ++i)
        if (ISHADOW(c, beams, model.CORNER[i]).status < 0) ++shadowed;   // grazing counts as shadowed
    int status = 0;
    if (shadowed == 0) status = 1;
    if (shadowed == model.NCORNER) status = -1;
    return status;
}

KOLVEX_ROW_VERSIONS
ShadowTest shadow_row(const GasketCell& c, const BeamPair& beams, double x, double y, const double* z, int n,
                      std::int64_t* status) {
    if (grazing(beams)) {
        for (int k = 0; k < n; ++k) status[k] = kGrazing;
        return ShadowTest{kGrazing, 0.0, 0.0};
    }
    const RowCrossings r = RowShadowTest(c, beams).crossings(x, y);
    const double sq_i = r.sq_i, sq_d = r.sq_d, bz_i = r.bz_i, bz_d = r.bz_d, r2 = r.r2;
    for (int k = 0; k < n; ++k) {
        const std::int64_t incident = row_excess(sq_i, z[k] - bz_i, r2) > kRimTolerance;
        const std::int64_t diffracted = row_excess(sq_d, z[k] - bz_d, r2) > kRimTolerance;
        status[k] = -incident - 2 * diffracted;
    }
    return ShadowTest{kClear, r.dist_i, r.dist_d};
}

RowShadowTest::RowShadowTest(const GasketCell& c, const BeamPair& beams)
    : grazing_(grazing(beams)),
      face_i_(incident_face(c, beams.COSP)),
      face_d_(diffracted_face(c, beams.COSD)),
      r2_(c.radius * c.radius),
      cosp_(beams.COSP),
      cosd_(beams.COSD) {}

KOLVEX_ROW_VERSIONS
int medium_row(const GasketCell& c, const ShadowTest& row, const std::int64_t* __restrict status,
               const double* __restrict path_in_crystal, const double* __restrict gpath_i,
               const double* __restrict gpath_d, int n, double* __restrict exponent, std::int64_t* __restrict negative,
               double* __restrict path) {
    const std::int64_t grazing = row.status == kGrazing, opaque = c.opaque;
    const double to_faces = row.DIST_I + row.DIST_D;
    const double stopped_exponent = -std::numeric_limits<double>::infinity();
    const double minus_mu = -c.mu_medium;
    std::int64_t negatives = 0;
    for (int k = 0; k < n; ++k) {
        const std::int64_t stopped = grazing | (opaque & std::int64_t(status[k] != kClear));
        const double m = ((to_faces - gpath_i[k]) - gpath_d[k]) - path_in_crystal[k];
        const std::int64_t below = m < kNegativePathLimit;
        double e = minus_mu * m;
        e = below ? 0.0 : e;
        exponent[k] = stopped ? stopped_exponent : e;
        negative[k] = below & (stopped ^ 1);
        negatives += negative[k];
        path[k] = m;
    }
    return int(negatives);
}

KOLVEX_ROW_VERSIONS
int clear_medium_row(const GasketCell& c, const ShadowTest& row, const double* __restrict path_in_crystal, int n,
                     double* __restrict exponent) {
    const double to_faces = row.DIST_I + row.DIST_D;
    const double minus_mu = -c.mu_medium;
    std::int64_t negatives = 0;
    for (int k = 0; k < n; ++k) {
        const double m = to_faces - path_in_crystal[k];
        const std::int64_t below = m < kNegativePathLimit;
        const double e = minus_mu * m;
        exponent[k] = below ? 0.0 : e;
        negatives += below;
    }
    return int(negatives);
}

GasketPaths gasket_paths(const GasketCell& c, const BeamPair& beams, const Vec3& x, const ShadowTest& shadow,
                         StepLadder& ladder) {
    return paths_from(c, beams, x, shadow, &ladder);
}

GasketTransmission GASKETABS(const GasketCell& c, const BeamPair& beams, const Vec3& x, StepLadder* ladder) {
    const double step = 0.01 * c.thickness;
    if (ladder && ladder->start() == x[1] && ladder->step() == step) return gasket_transmission(c, beams, x, ladder);
    StepLadder own(x[1], step);
    return gasket_transmission(c, beams, x, &own);
}

GasketTransmission gasketabs_stepped(const GasketCell& c, const BeamPair& beams, const Vec3& x) {
    return gasket_transmission(c, beams, x, nullptr);
}

MediumTransmission ABS_MEDIA(const GasketCell& c, const BeamPair& beams, const Vec3& x,
                             double path_in_crystal, double gpath_i, double gpath_d) {
    const MediumPath p = medium_path(c, ISHADOW(c, beams, x), path_in_crystal, gpath_i, gpath_d);
    MediumTransmission m;
    m.path = p.path;
    m.negative_path = p.negative_path;
    if (p.stopped) m.factor = 0.0;
    else if (!p.negative_path) m.factor = std::exp(p.exponent);
    return m;
}

double StepLadder::height(int direction, long n) {
    if (n <= 0) return start_;
    std::array<double, kKept>& kept = direction > 0 ? up_ : down_;
    int& known = direction > 0 ? n_up_ : n_down_;
    const double increment = direction * step_;
    const long reach = std::min<long>(n, kKept);
    double y = known > 0 ? kept[std::size_t(known - 1)] : start_;
    for (; known < reach; ++known) {
        y = y + increment;
        kept[std::size_t(known)] = y;
    }
    y = kept[std::size_t(reach - 1)];
    // beyond the kept heights: go on adding from the last one kept
    for (long m = reach; m < n; ++m) y = y + increment;
    return y;
}

std::string GasketFault::message() const {
    const std::vector<rec::Value> v{x[0], x[1], x[2], xtest_y, (long long)increment};
    if (incident)
        return rec::format1("('FAULT IN GASKETABS, I-BEAM ','X = ',3F10.4,' XTEST(2) = ',F10.4,' INCR = ',I2)", v);
    return rec::format1("(' ***FAULT IN GASKETABS, D-BEAM, ','X = ',3F10.4,' XTEST(2) = ',F10.4,' INCR = ',I2)", v);
}

}  // namespace kolvex
