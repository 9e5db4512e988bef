// Gasket shadowing in a diamond-anvil cell: which beams from a point leave
// through the gasket hole, their paths inside the gasket, and the attenuation
// by the gasket and the pressure medium.
//
// DAC frame, micrometres: y along the cell axis, the gasket fills
// 0 <= y <= thickness, its hole is the cylinder x^2 + z^2 <= radius^2. Both
// beams are traced from a point outward: the incident path along +COSP
// (towards the source), the diffracted path along +COSD.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "include/state.h"

namespace kolvex {

struct BeamPair {
    Vec3 COSP{};   // from the crystal back towards the source
    Vec3 COSD{};   // along the diffracted beam
};

// The gasket and medium of the cell, per-micrometre coefficients.
struct GasketCell {
    double thickness = 0.0, radius = 0.0;
    double mu = 0.0;         // GASKET_MU
    bool opaque = false;     // IOPAQUE
    double mu_medium = 0.0;  // MUMEDIA
    static GasketCell of(const Dac& dac) {
        return {dac.GASKET_THICKNESS, dac.GASKET_RADIUS, dac.GASKET_MU, dac.IOPAQUE == 1, dac.MUMEDIA};
    }
};

// A beam closer than about 10 degrees to the gasket plane (|cos y| below
// cos 80 deg = 0.1736) runs along the gasket for too long to be traced.
constexpr double kGrazingCos = 0.174;
// A crossing point counts as outside the hole when x^2 + z^2 - R^2 exceeds this (um^2).
constexpr double kRimTolerance = 0.001;

enum ShadowStatus : int { kClear = 0, kIncidentShadowed = -1, kDiffractedShadowed = -2, kBothShadowed = -3, kGrazing = -4 };

struct ShadowTest {
    int status = kClear;                   // ShadowStatus
    double DIST_I = 0.0, DIST_D = 0.0;     // distances to the anvil faces (not for kGrazing)
};

ShadowTest ISHADOW(const GasketCell& cell, const BeamPair& beams, const Vec3& x);

// ISHADOW of the points (x, y, z[k]), k < n, of one grid row, with the same
// arithmetic: the status of each point in status[k]; the distances to the
// faces depend on y alone and are returned once for the row (with the status
// kGrazing when the beams graze the gasket, else kClear).
ShadowTest shadow_row(const GasketCell& cell, const BeamPair& beams, double x, double y, const double* z, int n,
                      std::int64_t* status);

// The crossing points of both beams from the points of a grid row at (x, y):
// (cx, z - bz) in the face plane, cx and bz the same for the whole row.
struct RowCrossings {
    double sq_i, sq_d;   // cx^2 of each beam
    double bz_i, bz_d;   // the shift of z to the crossing point
    double r2;           // R^2
    double dist_i, dist_d;
};

// x^2 + z^2 - R^2 of the crossing point cx^2 = sq, z = cz, as ISHADOW rounds it.
inline double row_excess(double sq, double cz, double r2) { return sq + cz * cz - r2; }

// The shadow test of a whole row from its extent along the chord. Along a
// row the crossing points differ in z only, and the excess x^2 + z^2 - R^2 of
// a crossing point, as shadow_row rounds it, cannot fall as z moves away from
// the beam's foot (every operation of the test is monotone in its operand), so
// a row whose lowest and highest z are clear for both beams is clear at every
// point. clear is false when that cannot be shown (a grazing beam, a shadowed
// or undefined end); row holds the distances to the faces as shadow_row gives
// them.
struct RowSpanShadow {
    ShadowTest row;
    bool clear = false;
};

// The shadow tests of the rows of one reflection: what depends on the beams
// alone (whether they graze the gasket, the face each path heads for) is
// worked out once, so that a row costs its two distances to the faces and the
// test of its two extreme points, with the arithmetic of shadow_row.
class RowShadowTest {
public:
    RowShadowTest(const GasketCell& cell, const BeamPair& beams);
    RowCrossings crossings(double x, double y) const {
        const double d_i = (y - face_i_) / cosp_[1], d_d = (y - face_d_) / cosd_[1];
        const double cx_i = x - d_i * cosp_[0], cx_d = x - d_d * cosd_[0];
        return {cx_i * cx_i, cx_d * cx_d, d_i * cosp_[2], d_d * cosd_[2], r2_, std::abs(d_i), std::abs(d_d)};
    }
    // The row at (x, y) with z from z_low to z_high. The result is written to
    // the caller's variable, which the integral reads only after the row's
    // crystal paths, so that the test is done by then.
    void span(double x, double y, double z_low, double z_high, RowSpanShadow& out) const {
        if (grazing_) {
            out = {ShadowTest{kGrazing, 0.0, 0.0}, false};
            return;
        }
        const RowCrossings r = crossings(x, y);
        // an undefined excess (NaN) is not clear here, though shadow_row would call it so
        const auto clear_at = [&r](double z) {
            return row_excess(r.sq_i, z - r.bz_i, r.r2) <= kRimTolerance &&
                   row_excess(r.sq_d, z - r.bz_d, r.r2) <= kRimTolerance;
        };
        out.row = ShadowTest{kClear, r.dist_i, r.dist_d};
        out.clear = clear_at(z_low) && clear_at(z_high);
    }

private:
    bool grazing_;
    double face_i_, face_d_;   // the anvil face each path heads for (y)
    double r2_;
    Vec3 cosp_, cosd_;
};

// Over the crystal's corners: 1 no corner shadowed, -1 all (or no corners), 0 some.
int corner_shadow_status(const GasketCell& cell, const BeamPair& beams, const Crystalmodel& model);

// The stepping left the gasket slab without finding a clear path.
struct GasketFault {
    bool incident = true;   // I-BEAM or D-BEAM
    Vec3 x{};
    double xtest_y = 0.0;
    int increment = 0;
    std::string message() const;   // the fatal error's text
};

// The gasket paths of both beams from one point, before the exponential.
struct GasketPaths {
    double GPATH_I = 0.0, GPATH_D = 0.0;
    double DIST_I = 0.0, DIST_D = 0.0;   // of the point itself (see ShadowTest)
    bool stopped = false;    // grazing beams, or an opaque gasket in a shadowed path: factor 0
    double exponent = 0.0;   // otherwise the factor is exp(exponent), -GASKET_MU (GPATH_I + GPATH_D)
    bool faulted = false;
    GasketFault fault;
};

struct GasketTransmission {
    double factor = 1.0;
    double GPATH_I = 0.0, GPATH_D = 0.0;
    double DIST_I = 0.0, DIST_D = 0.0;   // of x itself (see ShadowTest)
    bool faulted = false;
    GasketFault fault;
};

// The heights a point visits when it is stepped along the cell axis from one
// start height, each the previous plus or minus the step (so with the rounding
// of the stepping itself). All points of a grid chord share their height, so
// an integral keeps one ladder per chord and the heights are summed once.
class StepLadder {
public:
    StepLadder(double start_y, double step) : start_(start_y), step_(step) {}
    double start() const { return start_; }
    double step() const { return step_; }
    // The height after n steps towards +y (direction +1) or -y (-1).
    double height(int direction, long n);

private:
    static constexpr int kKept = 256;
    double start_, step_;
    std::array<double, kKept> up_, down_;   // filled as far as asked
    int n_up_ = 0, n_down_ = 0;
};

// Gasket transmission of both paths from x. The path inside the gasket is the
// distance the point must move along the cell axis, in steps of 1 % of the
// gasket thickness, until the path from the moved point passes the hole,
// divided by |cos y| of the beam.
// A ladder for x's height may be handed in to share the heights between calls.
GasketTransmission GASKETABS(const GasketCell& cell, const BeamPair& beams, const Vec3& x,
                             StepLadder* ladder = nullptr);

// The same stepping, one step at a time (the reference the fast path must equal).
GasketTransmission gasketabs_stepped(const GasketCell& cell, const BeamPair& beams, const Vec3& x);

// The paths of GASKETABS for a point whose shadow test is known; the ladder
// must start at the point's height (the row's ladder in an integral).
GasketPaths gasket_paths(const GasketCell& cell, const BeamPair& beams, const Vec3& x, const ShadowTest& shadow,
                         StepLadder& ladder);

struct MediumTransmission {
    double factor = 1.0;
    bool negative_path = false;   // path below -0.5 um: factor 1, reported
    double path = 0.0;
};

// A medium path below this counts as negative (um): rounding of the paths is tolerated below 0.
constexpr double kNegativePathLimit = -0.5;

// The medium path of ABS_MEDIA for a point whose shadow test is known, before the exponential.
struct MediumPath {
    bool stopped = false;         // grazing, or an opaque gasket in a shadowed path: factor 0
    bool negative_path = false;   // path below -0.5 um: factor 1, reported
    double path = 0.0;
    double exponent = 0.0;        // otherwise the factor is exp(exponent), -MUMEDIA path
};
inline MediumPath medium_path(const GasketCell& cell, const ShadowTest& shadow, double path_in_crystal,
                              double gpath_i, double gpath_d) {
    MediumPath m;
    if (shadow.status == kGrazing || (cell.opaque && shadow.status != kClear)) {
        m.stopped = true;
        return m;
    }
    m.path = shadow.DIST_I + shadow.DIST_D - gpath_i - gpath_d - path_in_crystal;
    if (m.path < kNegativePathLimit) {
        m.negative_path = true;
        return m;
    }
    m.exponent = -cell.mu_medium * m.path;
    return m;
}

// medium_path of the points of one grid row (row and status from shadow_row,
// the crystal and gasket paths of each point): exponent[k] is -inf where the
// factor is 0 and 0 where it is 1 (negative[k], a negative path); path[k] is
// the medium path. Returns the number of negative paths.
int medium_row(const GasketCell& cell, const ShadowTest& row, const std::int64_t* status,
               const double* path_in_crystal, const double* gpath_i, const double* gpath_d, int n, double* exponent,
               std::int64_t* negative, double* path);

// The exponents of medium_row for a row clear of the gasket at every point
// (no gasket paths, nothing stopped): the same numbers, since a path less a
// gasket path of 0 is the path itself. Returns the number of negative paths;
// their paths, for the message, are medium_row's.
int clear_medium_row(const GasketCell& cell, const ShadowTest& row, const double* path_in_crystal, int n,
                     double* exponent);

// Pressure-medium transmission of both paths from x; path_in_crystal is the
// crystal path of both beams, the gasket paths those GASKETABS found for x.
MediumTransmission ABS_MEDIA(const GasketCell& cell, const BeamPair& beams, const Vec3& x,
                             double path_in_crystal, double gpath_i, double gpath_d);

}  // namespace kolvex
