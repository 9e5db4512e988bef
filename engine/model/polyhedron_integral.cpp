// Transmission of a polyhedral crystal by the Gauss-Legendre product rule
// fitted to its shape: at every grid point the path of each beam to the
// surface is the least positive distance to a face plane along the beam.
//
// The grid is worked through one row (the points of one (x, y) chord) at a
// time. The plane values of a row are evaluated with the operations of the
// face values (face_value: -(((a x + b y) + c z) + d)), so they are the same
// numbers, instead of being read from a table of every point and face, which
// would stream megabytes from memory for every reflection; the exit distances
// of both beams are the plane values times minus the reciprocals of the beams'
// denominators, over the faces a beam can leave through, four points to a
// vector; the exponentials of the row are taken in one vector pass; and the
// sums are formed point by point in grid order, as a plain loop over the points
// would form them (their products four points to a vector). In a diamond-anvil
// cell most rows lie wholly clear of the gasket's shadow, which the row's two
// extreme points decide: such a row has no gasket paths and its medium paths
// are the distances to the anvil faces less the crystal paths, the numbers the
// point-by-point treatment of a shadowed row gives with gasket paths of 0.
// Nothing is kept between reflections: the integral reads the model and the
// grid and writes only its result.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "include/codes.h"
#include "include/routines.h"
#include "model/transmission.h"
#include "model/vector_exp.h"

namespace kolvex {

namespace {

constexpr double kNoExit = 10000.0;          // um: longer than any crystal path
constexpr double kParallelDenom = 1.0e-6;    // |normal . beam| below this: beam parallel to the face
constexpr double kMinExitDistance = 1.0e-5;  // planes through the point itself are not exits

// The faces a beam can leave through, with the reciprocals of the beams'
// denominators. A face whose normal makes a positive product with a beam lies
// behind it: at points inside the crystal its face value is not positive, so
// the distance along the beam is not positive either and the face is no exit.
// Such a face is passed over for that beam unless some grid point lies beyond
// it; a face the beam runs parallel to is passed over in any case.
struct ExitFace {
    double a, b, c, d;    // the plane as the model keeps it
    // -1 / (normal . COSP) and -1 / (normal . COSD), for the beams the face is
    // tested for: the distance to the face is the plane value times these (the
    // face value, negated, times the reciprocal: the same number).
    double to_exit_p, to_exit_d;
};

struct ExitFaces {
    std::array<ExitFace, kMaxFaces> both, incident, diffracted;   // the first n_ of each
    int n_both = 0, n_incident = 0, n_diffracted = 0;
};

ExitFaces exit_faces(const Crystalmodel& m, const BeamPair& beams) {
    ExitFaces x;
    for (int f = 0; f < m.NFACE; ++f) {
        const auto& b = m.B[f];
        const double dp = b[0] * beams.COSP[0] + b[1] * beams.COSP[1] + b[2] * beams.COSP[2];
        const double dd = b[0] * beams.COSD[0] + b[1] * beams.COSD[1] + b[2] * beams.COSD[2];
        const bool beyond = m.grid_beyond_face[f];
        const bool p = std::abs(dp) > kParallelDenom && (dp < 0 || beyond);
        const bool d = std::abs(dd) > kParallelDenom && (dd < 0 || beyond);
        const ExitFace face{b[0], b[1], b[2], b[3], p ? -(1.0 / dp) : 0.0, d ? -(1.0 / dd) : 0.0};
        if (p && d) x.both[x.n_both++] = face;
        else if (p) x.incident[x.n_incident++] = face;
        else if (d) x.diffracted[x.n_diffracted++] = face;
    }
    return x;
}

// The values of one grid row: weights, crystal paths of both beams, and the
// factors of crystal, gasket and medium (exponents until the vector pass).
struct Row {
    alignas(64) std::array<double, kMaxGrid> w, path, crystal, gasket, medium, gpath_i, gpath_d, medium_path;
    alignas(64) std::array<std::int64_t, kMaxGrid> shadow;            // status of each point (ISHADOW)
    alignas(64) std::array<std::int64_t, kMaxGrid> negative_medium;   // a medium path below the limit
};

// Four points of a row side by side (two SSE2 registers, or one AVX2 register).
// Passed by reference: by value, the way it is passed would differ between
// the builds with and without AVX.
typedef double Lanes __attribute__((vector_size(4 * sizeof(double))));

// The exit distance so far, or t when t is a nearer exit: beyond the minimum
// distance and nearer than the current one.
[[gnu::always_inline]] inline void take_nearer(Lanes& current, const Lanes& t) {
    const Lanes candidate = t > kMinExitDistance ? t : Lanes{} + kNoExit;
    current = candidate < current ? candidate : current;
}

// Exit distances of both beams at 4 L points (x, y, z) of a row, over the
// faces each beam can leave through; the face value of each face is formed
// once. L groups of four points are taken together, so that the minimum
// searches of the groups overlap in the processor instead of waiting on each other.
template <int L>
[[gnu::always_inline]] inline void exits_of(const ExitFaces& faces, double x, double y, const Lanes* z, Lanes* tp,
                                            Lanes* td) {
    for (int l = 0; l < L; ++l) tp[l] = td[l] = Lanes{} + kNoExit;
    for (int n = 0; n < faces.n_both; ++n) {
        const ExitFace& f = faces.both[n];
        const double xy = f.a * x + f.b * y;
        for (int l = 0; l < L; ++l) {
            const Lanes plane = (xy + f.c * z[l]) + f.d;
            take_nearer(tp[l], plane * f.to_exit_p);
            take_nearer(td[l], plane * f.to_exit_d);
        }
    }
    for (int n = 0; n < faces.n_incident; ++n) {
        const ExitFace& f = faces.incident[n];
        const double xy = f.a * x + f.b * y;
        for (int l = 0; l < L; ++l) take_nearer(tp[l], ((xy + f.c * z[l]) + f.d) * f.to_exit_p);
    }
    for (int n = 0; n < faces.n_diffracted; ++n) {
        const ExitFace& f = faces.diffracted[n];
        const double xy = f.a * x + f.b * y;
        for (int l = 0; l < L; ++l) take_nearer(td[l], ((xy + f.c * z[l]) + f.d) * f.to_exit_d);
    }
}

// Crystal paths, exponents and weights of the n points of a row from point
// k0 on, 4 L of them at a time (a row shorter than four is padded with its
// last point).
template <int L>
[[gnu::always_inline]] inline void row_part(const ExitFaces& faces, double x, double y, const double* z,
                                            const double* zw, double w_xy, double mu, int k0, int n, Row& row) {
    Lanes zl[L], tp[L], td[L];
    for (int l = 0; l < L; ++l)
        for (int m = 0; m < 4; ++m) zl[l][m] = z[k0 + std::min(4 * l + m, n - 1)];
    exits_of<L>(faces, x, y, zl, tp, td);
    for (int l = 0; l < L; ++l) {
        const Lanes path = td[l] + tp[l];
        const Lanes exponent = -mu * path;
        const int k = k0 + 4 * l;
        if (4 * l + 4 <= n) {   // whole vectors, so that the passes that follow read them back at once
            Lanes zw4;
            std::memcpy(&zw4, zw + k, sizeof zw4);
            const Lanes w = w_xy * zw4;
            std::memcpy(&row.path[std::size_t(k)], &path, sizeof path);
            std::memcpy(&row.crystal[std::size_t(k)], &exponent, sizeof exponent);
            std::memcpy(&row.w[std::size_t(k)], &w, sizeof w);
            continue;
        }
        for (int m = 0; m < 4 && 4 * l + m < n; ++m) {
            row.path[std::size_t(k + m)] = path[m];
            row.crystal[std::size_t(k + m)] = exponent[m];
            row.w[std::size_t(k + m)] = w_xy * zw[k + m];
        }
    }
}

// Crystal paths and exponents and weights of the nz points of the row at (x, y).
KOLVEX_ROW_VERSIONS
void row_terms(const ExitFaces& faces, double x, double y, const double* z, const double* zw, double w_xy,
               double mu, int nz, Row& row) {
    switch (nz) {
        case 32:
            row_part<4>(faces, x, y, z, zw, w_xy, mu, 0, 16, row);
            return row_part<4>(faces, x, y, z, zw, w_xy, mu, 16, 16, row);
        case 16: return row_part<4>(faces, x, y, z, zw, w_xy, mu, 0, 16, row);
        case 8: return row_part<2>(faces, x, y, z, zw, w_xy, mu, 0, 8, row);
        default: return row_part<1>(faces, x, y, z, zw, w_xy, mu, 0, nz, row);
    }
}

// The least and greatest z of the n points of a row, four running extremes
// side by side.
struct ZSpan {
    double low, high;
};
KOLVEX_ROW_VERSIONS
ZSpan z_span(const double* z, int n) {
    if (n % 4 != 0) {
        const auto [low, high] = std::minmax_element(z, z + n);
        return {*low, *high};
    }
    Lanes low, high;
    std::memcpy(&low, z, sizeof low);
    high = low;
    for (int k = 4; k < n; k += 4) {
        Lanes v;
        std::memcpy(&v, z + k, sizeof v);
        low = v < low ? v : low;
        high = v > high ? v : high;
    }
    return {std::min(std::min(low[0], low[1]), std::min(low[2], low[3])),
            std::max(std::max(high[0], high[1]), std::max(high[2], high[3]))};
}

// Sums over the grid, in the order of the points.
struct Sums {
    double txtl = 0.0, dmu = 0.0, tgas = 0.0, tmed = 0.0, ifactor = 0.0, total = 0.0;
};

// What a row adds to the sums besides the crystal's: the gasket sum (with the
// row's gasket factors, or with factors of 1 where the row is clear of the
// gasket's shadow) and the medium sum.
enum class GasketSum { None, Clear, Factors };

// The products of one point that go into the sums: w T, path w T, w g,
// w m and w T g m (one point, or four side by side in Lanes). Without gasket
// or medium their factors are 1 and drop out of the products (w 1 and wt 1
// are w and wt).
template <GasketSum Gasket, bool Medium, class V>
struct PointTerms {
    V w, wt, path_wt, w_gas, w_med, wt_gas_med;
    [[gnu::always_inline]] PointTerms(const V& w_, const V& path, const V& crystal, const V& gas, const V& med)
        : w(w_) {
        wt = w * crystal;
        path_wt = path * wt;
        w_gas = Gasket == GasketSum::Factors ? w * gas : w;
        w_med = Medium ? w * med : w;
        wt_gas_med = Gasket == GasketSum::Factors ? wt * gas : wt;
        if (Medium) wt_gas_med = wt_gas_med * med;
    }
};

// Four values of a row from point k on.
[[gnu::always_inline]] inline void load_lanes(Lanes& v, const std::array<double, kMaxGrid>& a, int k) {
    std::memcpy(&v, &a[std::size_t(k)], sizeof v);
}

// Adds one point's terms to the sums (held in registers by the caller).
template <GasketSum Gasket, bool Medium>
[[gnu::always_inline]] inline void add_point(double w, double wt, double path_wt, double w_gas, double w_med,
                                             double wt_gas_med, double q, Sums& s) {
    s.dmu = s.dmu - path_wt;
    s.txtl = s.txtl + wt;
    if (Gasket != GasketSum::None) s.tgas = s.tgas + w_gas;
    if (Medium) s.tmed = s.tmed + w_med;
    s.ifactor = s.ifactor + w * q;
    s.total = s.total + wt_gas_med * q;
}

// Adds the first n points of a row to the sums, point by point in grid order,
// the sums held in registers meanwhile. The products of four points are
// formed side by side, each as it is for one point, so the sums are the same
// numbers; only the additions run one after the other.
template <GasketSum Gasket, bool Medium>
[[gnu::always_inline]] inline void add_row(const Engine& e, double x, double y, const double* z, const Row& row,
                                           int n, Sums& sums) {
    Sums s = sums;
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        Lanes w, path, crystal, gas = Lanes{} + 1.0, med = Lanes{} + 1.0;
        load_lanes(w, row.w, k), load_lanes(path, row.path, k), load_lanes(crystal, row.crystal, k);
        if (Gasket == GasketSum::Factors) load_lanes(gas, row.gasket, k);
        if (Medium) load_lanes(med, row.medium, k);
        const PointTerms<Gasket, Medium, Lanes> t(w, path, crystal, gas, med);
        for (int m = 0; m < 4; ++m)
            add_point<Gasket, Medium>(t.w[m], t.wt[m], t.path_wt[m], t.w_gas[m], t.w_med[m], t.wt_gas_med[m],
                                      GET_INTENSITY(e, {x, y, z[k + m]}), s);
    }
    for (; k < n; ++k) {
        const PointTerms<Gasket, Medium, double> t(row.w[k], row.path[k], row.crystal[k],
                                                   Gasket == GasketSum::Factors ? row.gasket[k] : 1.0,
                                                   Medium ? row.medium[k] : 1.0);
        add_point<Gasket, Medium>(t.w, t.wt, t.path_wt, t.w_gas, t.w_med, t.wt_gas_med,
                                  GET_INTENSITY(e, {x, y, z[k]}), s);
    }
    sums = s;
}

// Adds the first n points of a row, with the row's gasket and medium terms, to the sums.
KOLVEX_ROW_VERSIONS
void add_row_to(const Engine& e, double x, double y, const double* z, const Row& row, int n, GasketSum gasket,
                bool medium, Sums& s) {
    switch (gasket) {
        case GasketSum::None:
            return medium ? add_row<GasketSum::None, true>(e, x, y, z, row, n, s)
                          : add_row<GasketSum::None, false>(e, x, y, z, row, n, s);
        case GasketSum::Clear:
            return medium ? add_row<GasketSum::Clear, true>(e, x, y, z, row, n, s)
                          : add_row<GasketSum::Clear, false>(e, x, y, z, row, n, s);
        case GasketSum::Factors:
            return medium ? add_row<GasketSum::Factors, true>(e, x, y, z, row, n, s)
                          : add_row<GasketSum::Factors, false>(e, x, y, z, row, n, s);
    }
}

// How far cell_terms got with a row and what it left for the sums.
struct CellRow {
    int end;                 // points before a gasket fault (nz when there is none)
    GasketSum gasket;        // the gasket's part of the sums
    int negative_medium;     // points with a negative medium path
};

// Gasket and medium of a row clear of the gasket's shadow at every point: no
// gasket paths, and the medium paths from the crystal paths alone; the
// crystal's and the medium's exponentials in one pass.
CellRow clear_cell_terms(const GasketCell& cell, const ShadowTest& distances, bool gasket, bool medium, int nz,
                         Row& row, FactorResult& result) {
    ReflectionFactors& r = result.factors;
    if (gasket) r.DIST_I = distances.DIST_I, r.DIST_D = distances.DIST_D;
    r.GPATH_I = r.GPATH_D = 0.0;
    int negative = 0;
    if (medium) {
        negative = clear_medium_row(cell, distances, row.path.data(), nz, row.medium.data());
        if (negative > 0) {   // the paths for the message, by the general row with nothing shadowed
            std::fill_n(row.shadow.data(), nz, std::int64_t(kClear));
            std::fill_n(row.gpath_i.data(), nz, 0.0);
            std::fill_n(row.gpath_d.data(), nz, 0.0);
            medium_row(cell, distances, row.shadow.data(), row.path.data(), row.gpath_i.data(), row.gpath_d.data(),
                       nz, row.medium.data(), row.negative_medium.data(), row.medium_path.data());
        }
        exp_of_two_runs(row.crystal.data(), row.medium.data(), nz);
    } else {
        exp_of_run(row.crystal.data(), row.crystal.data(), nz);
    }
    return {nz, gasket ? GasketSum::Clear : GasketSum::None, negative};
}

// Crystal exponentials, gasket and medium of one row, when the integral needs
// them: the shadow test once per point and beam (once for the whole row when
// its ends are clear), the gasket paths of the shadowed points in order, the
// exponents, and the exponentials in one pass each. The reflection's gasket
// values are those of the last point evaluated.
CellRow cell_terms(const GasketCell& cell, const BeamPair& beams, bool gasket, bool medium, double x, double y,
                   const double* z, int nz, const RowSpanShadow& whole, Row& row, FactorResult& result) {
    if (whole.clear) return clear_cell_terms(cell, whole.row, gasket, medium, nz, row, result);

    ReflectionFactors& r = result.factors;
    constexpr double kStopped = -std::numeric_limits<double>::infinity();   // exponent of a factor 0
    exp_of_run(row.crystal.data(), row.crystal.data(), nz);
    const ShadowTest distances = shadow_row(cell, beams, x, y, z, nz, row.shadow.data());
    int end = nz;
    std::fill_n(row.gpath_i.data(), nz, 0.0);
    std::fill_n(row.gpath_d.data(), nz, 0.0);
    if (gasket) {
        bool shadowed = false;
        StepLadder ladder(y, 0.01 * cell.thickness);   // shared by the row's points
        for (int k = 0; k < nz; ++k) {
            row.gasket[k] = 0.0;   // exponent of a clear point: factor 1
            if (row.shadow[k] == kClear) continue;
            shadowed = true;
            const ShadowTest shadow{int(row.shadow[k]), distances.DIST_I, distances.DIST_D};
            const GasketPaths p = gasket_paths(cell, beams, {x, y, z[k]}, shadow, ladder);
            if (p.faulted) {
                result.messages.fault = p.fault.message();
                r.DIST_I = p.DIST_I, r.DIST_D = p.DIST_D, r.GPATH_I = p.GPATH_I, r.GPATH_D = p.GPATH_D;
                end = k;
                break;
            }
            row.gasket[k] = p.stopped ? kStopped : p.exponent;
            row.gpath_i[k] = p.GPATH_I;
            row.gpath_d[k] = p.GPATH_D;
        }
        if (end == nz) {
            r.DIST_I = distances.DIST_I, r.DIST_D = distances.DIST_D;
            r.GPATH_I = row.gpath_i[nz - 1], r.GPATH_D = row.gpath_d[nz - 1];
        }
        if (shadowed) exp_of_run(row.gasket.data(), row.gasket.data(), end);
        else std::fill_n(row.gasket.data(), end, 1.0);
    } else {
        r.GPATH_I = r.GPATH_D = 0.0;
    }
    int negative = 0;
    if (medium) {
        negative = medium_row(cell, distances, row.shadow.data(), row.path.data(), row.gpath_i.data(),
                              row.gpath_d.data(), end, row.medium.data(), row.negative_medium.data(),
                              row.medium_path.data());
        exp_of_run(row.medium.data(), row.medium.data(), end);
    }
    return {end, gasket ? GasketSum::Factors : GasketSum::None, negative};
}

}  // namespace

FactorResult integrate_polyhedron(const Engine& e, const BeamPair& beams) {
    const Crystalmodel& m = e.model;
    const Griddata& g = e.grid;
    const GasketCell cell = GasketCell::of(e.dac);
    const bool medium = medium_applies(e);
    FactorResult result;
    ReflectionFactors& r = result.factors;

    // Gasket factors are evaluated point by point only when some corner may be shadowed.
    const int ishad = m.IGASKET == 1 ? corner_shadow_status(cell, beams, m) : 1;
    const bool gasket = ishad != 1;
    const ExitFaces faces = exit_faces(m, beams);
    const RowShadowTest row_shadow(cell, beams);

    const int nx = m.NPT[0], ny = m.NPT[1], nz = m.NPT[2];
    Sums s;
    Row row;
    for (int i = 0; i < nx; ++i) {
        const double x = g.XPT[i];
        for (int j = 0; j < ny; ++j) {
            const double y = g.YPT[i][j];
            const double* z = &g.ZPT[Griddata::zindex(i, j, 0)];
            // the shadow test of the whole row first: its divisions are under way while the crystal's paths are found
            RowSpanShadow whole;
            if (gasket || medium) {
                const ZSpan span = z_span(z, nz);
                row_shadow.span(x, y, span.low, span.high, whole);
            }
            row_terms(faces, x, y, z, &g.ZW[Griddata::zindex(i, j, 0)], g.XW[i] * g.YW[i][j], m.MU, nz, row);

            if (!gasket && !medium) {
                exp_of_run(row.crystal.data(), row.crystal.data(), nz);
                add_row_to(e, x, y, z, row, nz, GasketSum::None, false, s);
                r.GPATH_I = r.GPATH_D = 0.0;
                continue;
            }

            const CellRow c = cell_terms(cell, beams, gasket, medium, x, y, z, nz, whole, row, result);
            const int end = c.end;
            add_row_to(e, x, y, z, row, end, c.gasket, medium, s);
            if (c.negative_medium > 0)
                for (int k = 0; k < end; ++k)
                    if (row.negative_medium[k]) result.messages.negative_medium_paths.push_back(row.medium_path[k]);
            if (end < nz) {   // a gasket fault: the crystal sums include the point, nothing else does
                const double wt = row.w[end] * row.crystal[end];
                s.dmu = s.dmu - row.path[end] * wt;
                s.txtl = s.txtl + wt;
                r.TXTL = s.txtl, r.TXTL_DMU = s.dmu, r.TGAS = s.tgas, r.TMED = s.tmed;
                r.IFACTOR = s.ifactor, r.TOTAL_SCALE = s.total;
                return result;
            }
        }
    }

    const double v = m.XTAL_VOLUME;
    r.TOTAL_SCALE = s.total / v;
    if (m.IMU == 1) {
        r.TXTL = s.txtl / v;
        r.TXTL_DMU = s.dmu / v;
    } else {
        r.TXTL = r.TXTL_DMU = 1.0;
    }
    if (e.dac.DAC_TYPE == DacType::None) {
        r.TGAS = r.TMED = 1.0;
    } else {
        r.TGAS = gasket ? s.tgas / v : 1.0;
        r.TMED = medium ? s.tmed / v : 1.0;
    }
    r.IFACTOR = s.ifactor / v;
    return result;
}

}  // namespace kolvex
