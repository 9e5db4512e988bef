// The transmission kernel of the polyhedron as it stood before the row kernel:
// a table of face values for every grid point, one division per face and beam,
// a scalar exponential and the gasket and medium routines at every point. Kept
// for tests and benchmarks as the reference the engine's kernel must equal
// (to 1e-12 relative) and beat; the engine itself never calls it.
#pragma once

#include <array>
#include <cmath>
#include <vector>

#include "include/codes.h"
#include "include/routines.h"
#include "model/crystal_model.h"
#include "model/transmission.h"

namespace kolvex::reference {

namespace detail {

// The beam-intensity hook as it was reached before: a call at every point.
[[gnu::noinline]] inline double intensity_call(const Engine& e, const Vec3& p) { return GET_INTENSITY(e, p); }


constexpr double kNoExit = 10000.0;        // um: longer than any crystal path
constexpr double kParallelDenom = 1.0e-6;  // |normal . beam| below this: beam parallel to the face
constexpr double kMinExitDistance = 1.0e-5;  // planes through the point itself are not exits

constexpr int kColumn = kMaxGrid * kMaxGrid;   // points of one grid column (i fixed)

// Faces that a beam can leave through, with the beam's denominators. A face
// whose normal makes a positive product with a beam lies behind it: at points
// inside the crystal its plane value NUMER is not positive, so the distance
// along the beam is not positive either and the face is no exit. Such faces
// are passed over wherever the values of a grid row confirm it.
struct ExitFaces {
    struct Face {
        int f;
        double denom_p, denom_d;
        bool use_p, use_d;       // the beam is not parallel to the face
        bool behind_p, behind_d; // the face lies behind the beam
    };
    std::array<Face, kMaxFaces> faces{};
    int n = 0;
};

inline ExitFaces exit_faces(const Crystalmodel& m, const BeamPair& beams) {
    ExitFaces x;
    for (int f = 0; f < m.NFACE; ++f) {
        const auto& b = m.B[f];
        const Vec3 normal{b[0], b[1], b[2]};
        const double dp = dot(normal, beams.COSP);
        const double dd = dot(normal, beams.COSD);
        const bool p = std::abs(dp) > kParallelDenom, d = std::abs(dd) > kParallelDenom;
        if (p || d) x.faces[x.n++] = {f, dp, dd, p, d, dp > 0, dd > 0};
    }
    return x;
}

inline double nearer_exit(double t, double current) {
    return (t > kMinExitDistance && t < current) ? t : current;
}

template <int NZ>
inline bool row_outside(const double* __restrict n) {
    long long outside = 0;
    for (int k = 0; k < NZ; ++k) outside += n[k] > 0.0;
    return outside != 0;
}

// One face over one column: rows of NZ points (a constant trip count, so the
// compiler vectorises the row). A row that lies wholly inside the face's plane
// skips the beams the face lies behind.
template <int NZ>
inline void face_pass(const double* __restrict numer, double* __restrict tp, double* __restrict td, int ny,
               const ExitFaces::Face& face) {
    const bool check_rows = (face.use_p && face.behind_p) || (face.use_d && face.behind_d);
    const double dp = face.denom_p, dd = face.denom_d;
    for (int j = 0; j < ny; ++j) {
        const double* n = numer + j * kMaxGrid;
        double* rp = tp + j * kMaxGrid;
        double* rd = td + j * kMaxGrid;
        bool use_p = face.use_p, use_d = face.use_d;
        if (check_rows && !row_outside<NZ>(n)) {
            use_p = use_p && !face.behind_p;
            use_d = use_d && !face.behind_d;
        }
        if (use_p && use_d) {
            for (int k = 0; k < NZ; ++k) {
                rp[k] = nearer_exit(n[k] / dp, rp[k]);
                rd[k] = nearer_exit(n[k] / dd, rd[k]);
            }
        } else if (use_p) {
            for (int k = 0; k < NZ; ++k) rp[k] = nearer_exit(n[k] / dp, rp[k]);
        } else if (use_d) {
            for (int k = 0; k < NZ; ++k) rd[k] = nearer_exit(n[k] / dd, rd[k]);
        }
    }
}

using FacePass = void (*)(const double*, double*, double*, int, const ExitFaces::Face&);

inline FacePass face_pass_for(int nz) {
    switch (nz) {
        case 1: return face_pass<1>;
        case 2: return face_pass<2>;
        case 4: return face_pass<4>;
        case 8: return face_pass<8>;
        case 16: return face_pass<16>;
        default: return face_pass<32>;
    }
}

// Exit distances of both beams for every point of a column; the column's
// values of face f start at column + f * face_stride.
inline void column_paths(const double* column, std::size_t face_stride, const ExitFaces& faces, int ny, int nz,
                         std::array<double, kColumn>& tp, std::array<double, kColumn>& td) {
    tp.fill(kNoExit);
    td.fill(kNoExit);
    const FacePass pass = face_pass_for(nz);
    for (int n = 0; n < faces.n; ++n) {
        const ExitFaces::Face& face = faces.faces[n];
        pass(column + std::size_t(face.f) * face_stride, tp.data(), td.data(), ny, face);
    }
}

}  // namespace detail

// The kernel with its face-value table, built once for a laid grid.
class ReferenceKernel {
public:
    explicit ReferenceKernel(const Engine& e) : columns_(e.model.NPT[0]) {
        const Crystalmodel& m = e.model;
        numer_.assign(std::size_t(m.NFACE) * std::size_t(columns_) * detail::kColumn, 0.0);
        for (int f = 0; f < m.NFACE; ++f)
            for (int i = 0; i < m.NPT[0]; ++i)
                for (int j = 0; j < m.NPT[1]; ++j)
                    for (int k = 0; k < m.NPT[2]; ++k) numer_[index(i, j, k, f)] = face_value(m, e.grid, i, j, k, f);
    }
    FactorResult operator()(const Engine& e, const BeamPair& beams) const;

private:
    std::size_t index(int i, int j, int k, int f) const {
        return ((std::size_t(f) * std::size_t(columns_) + std::size_t(i)) * kMaxGrid + std::size_t(j)) * kMaxGrid +
               std::size_t(k);
    }
    int columns_;
    std::vector<double> numer_;
};

inline FactorResult ReferenceKernel::operator()(const Engine& e, const BeamPair& beams) const {
    using namespace detail;
    const Crystalmodel& m = e.model;
    const Griddata& g = e.grid;
    const GasketCell cell = GasketCell::of(e.dac);
    const bool medium = medium_applies(e);
    FactorResult result;
    ReflectionFactors& r = result.factors;

    // Gasket factors are evaluated point by point only when some corner may be shadowed.
    const int ishad = m.IGASKET == 1 ? corner_shadow_status(cell, beams, m) : 1;
    const ExitFaces faces = exit_faces(m, beams);

    const int nx = m.NPT[0], ny = m.NPT[1], nz = m.NPT[2];
    double txtl = 0.0, dmu = 0.0, tgas = 0.0, tmed = 0.0, ifactor = 0.0, total = 0.0;
    alignas(64) std::array<double, kColumn> tp, td;
    for (int i = 0; i < nx; ++i) {
        column_paths(numer_.data() + index(i, 0, 0, 0), std::size_t(columns_) * kColumn, faces, ny, nz, tp, td);
        for (int j = 0; j < ny; ++j) {
            StepLadder ladder(g.YPT[i][j], 0.01 * cell.thickness);   // shared by the chord's points
            for (int k = 0; k < nz; ++k) {
                const std::size_t z = Griddata::zindex(i, j, k);
                const double w = g.XW[i] * g.YW[i][j] * g.ZW[z];
                const Vec3 p{g.XPT[i], g.YPT[i][j], g.ZPT[z]};

                // crystal
                const double path = td[j * kMaxGrid + k] + tp[j * kMaxGrid + k];
                const double t = std::exp(-m.MU * path);
                const double wt = w * t;
                dmu = dmu - path * wt;
                txtl = txtl + wt;

                // gasket
                double gas = 1.0;
                if (ishad != 1) {
                    const GasketTransmission gt = GASKETABS(cell, beams, p, &ladder);
                    r.DIST_I = gt.DIST_I;
                    r.DIST_D = gt.DIST_D;
                    r.GPATH_I = gt.GPATH_I;
                    r.GPATH_D = gt.GPATH_D;
                    if (gt.faulted) {
                        result.messages.fault = gt.fault.message();
                        r.TXTL = txtl, r.TXTL_DMU = dmu, r.TGAS = tgas, r.TMED = tmed;
                        r.IFACTOR = ifactor, r.TOTAL_SCALE = total;
                        return result;
                    }
                    gas = gt.factor;
                    tgas = tgas + w * gas;
                } else {
                    r.GPATH_I = r.GPATH_D = 0.0;
                }

                // pressure medium
                double med = 1.0;
                if (medium) {
                    const MediumTransmission mt = ABS_MEDIA(cell, beams, p, path, r.GPATH_I, r.GPATH_D);
                    if (mt.negative_path) result.messages.negative_medium_paths.push_back(mt.path);
                    med = mt.factor;
                    tmed = tmed + w * med;
                }

                const double q = intensity_call(e, p);
                ifactor = ifactor + w * q;
                total = total + wt * gas * med * q;
            }
        }
    }

    const double v = m.XTAL_VOLUME;
    r.TOTAL_SCALE = total / v;
    if (m.IMU == 1) {
        r.TXTL = txtl / v;
        r.TXTL_DMU = dmu / v;
    } else {
        r.TXTL = r.TXTL_DMU = 1.0;
    }
    if (e.dac.DAC_TYPE == DacType::None) {
        r.TGAS = r.TMED = 1.0;
    } else {
        r.TGAS = ishad == 1 ? 1.0 : tgas / v;
        r.TMED = medium ? tmed / v : 1.0;
    }
    r.IFACTOR = ifactor / v;
    return result;
}

}  // namespace kolvex::reference
