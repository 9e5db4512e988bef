// Transmission of a polyhedral crystal by the Gauss-Legendre product rule
// fitted to its shape: at every grid point the path of each beam to the
// surface is the least positive distance to a face plane along the beam.
//
// The face values NUMER of one face lie side by side for all points of a grid
// column, so the face loop runs outside and the points inside over contiguous
// values; the faces a beam runs parallel to are dropped once per reflection.
#include <array>
#include <cmath>

#include "include/routines.h"
#include "model/transmission.h"

namespace kolvex {

namespace {

constexpr double kNoExit = 10000.0;        // um: longer than any crystal path
constexpr double kParallelDenom = 1.0e-6;  // |normal . beam| below this: beam parallel to the face
constexpr double kMinExitDistance = 1.0e-5;  // planes through the point itself are not exits

constexpr int kColumn = kMaxGrid * kMaxGrid;   // points of one grid column (i fixed)

// Faces that each beam can leave through, with the beam's denominators.
struct ExitFaces {
    struct Face { int f; double denom_p, denom_d; };
    std::array<Face, kMaxFaces> both{}, only_p{}, only_d{};
    int n_both = 0, n_only_p = 0, n_only_d = 0;
};

ExitFaces exit_faces(const Crystalmodel& m, const BeamPair& beams) {
    ExitFaces x;
    for (int f = 0; f < m.NFACE; ++f) {
        const auto& b = m.B[f];
        const double dp = b[0] * beams.COSP[0] + b[1] * beams.COSP[1] + b[2] * beams.COSP[2];
        const double dd = b[0] * beams.COSD[0] + b[1] * beams.COSD[1] + b[2] * beams.COSD[2];
        const bool p = std::abs(dp) > kParallelDenom, d = std::abs(dd) > kParallelDenom;
        if (p && d) x.both[x.n_both++] = {f, dp, dd};
        else if (p) x.only_p[x.n_only_p++] = {f, dp, 0.0};
        else if (d) x.only_d[x.n_only_d++] = {f, 0.0, dd};
    }
    return x;
}

inline double nearer_exit(double t, double current) {
    return (t > kMinExitDistance && t < current) ? t : current;
}

// One face over one column: rows of NZ points (a constant trip count, so the
// compiler vectorises the row).
template <int NZ>
void face_pass(const double* __restrict numer, double* __restrict tp, double* __restrict td,
               int ny, double dp, double dd, bool use_p, bool use_d) {
    for (int j = 0; j < ny; ++j) {
        const double* n = numer + j * kMaxGrid;
        double* rp = tp + j * kMaxGrid;
        double* rd = td + j * kMaxGrid;
        if (use_p && use_d) {
            for (int k = 0; k < NZ; ++k) {
                rp[k] = nearer_exit(n[k] / dp, rp[k]);
                rd[k] = nearer_exit(n[k] / dd, rd[k]);
            }
        } else if (use_p) {
            for (int k = 0; k < NZ; ++k) rp[k] = nearer_exit(n[k] / dp, rp[k]);
        } else {
            for (int k = 0; k < NZ; ++k) rd[k] = nearer_exit(n[k] / dd, rd[k]);
        }
    }
}

using FacePass = void (*)(const double*, double*, double*, int, double, double, bool, bool);

FacePass face_pass_for(int nz) {
    switch (nz) {
        case 1: return face_pass<1>;
        case 2: return face_pass<2>;
        case 4: return face_pass<4>;
        case 8: return face_pass<8>;
        case 16: return face_pass<16>;
        default: return face_pass<32>;
    }
}

// Exit distances of both beams for every point of column i.
void column_paths(const Crystalmodel& m, const ExitFaces& faces, int i, int ny, int nz,
                  std::array<double, kColumn>& tp, std::array<double, kColumn>& td) {
    tp.fill(kNoExit);
    td.fill(kNoExit);
    const FacePass pass = face_pass_for(nz);
    auto run = [&](const ExitFaces::Face& face, bool use_p, bool use_d) {
        const double* numer = &m.NUMER[Crystalmodel::numer_index(i, 0, 0, face.f)];
        pass(numer, tp.data(), td.data(), ny, face.denom_p, face.denom_d, use_p, use_d);
    };
    for (int n = 0; n < faces.n_both; ++n) run(faces.both[n], true, true);
    for (int n = 0; n < faces.n_only_p; ++n) run(faces.only_p[n], true, false);
    for (int n = 0; n < faces.n_only_d; ++n) run(faces.only_d[n], false, true);
}

}  // namespace

CrystalFactors integrate_polyhedron(const Engine& e, const BeamPair& beams) {
    const Crystalmodel& m = e.model;
    const Griddata& g = e.grid;
    const GasketCell cell = GasketCell::of(e.dac);
    const bool medium = medium_applies(e);
    CrystalFactors r;

    // Gasket factors are evaluated point by point only when some corner may be shadowed.
    const int ishad = m.IGASKET == 1 ? corner_shadow_status(cell, beams, m) : 1;
    const ExitFaces faces = exit_faces(m, beams);

    const int nx = m.NPT[0], ny = m.NPT[1], nz = m.NPT[2];
    double txtl = 0.0, dmu = 0.0, tgas = 0.0, tmed = 0.0, ifactor = 0.0, total = 0.0;
    alignas(64) std::array<double, kColumn> tp, td;
    for (int i = 0; i < nx; ++i) {
        column_paths(m, faces, i, ny, nz, tp, td);
        for (int j = 0; j < ny; ++j) {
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
                    const GasketTransmission gt = GASKETABS(cell, beams, p);
                    r.DIST_I = gt.DIST_I;
                    r.DIST_D = gt.DIST_D;
                    r.GPATH_I = gt.GPATH_I;
                    r.GPATH_D = gt.GPATH_D;
                    if (gt.faulted) {
                        r.fault = gt.fault;
                        r.TXTL = txtl, r.TXTL_DMU = dmu, r.TGAS = tgas, r.TMED = tmed;
                        r.IFACTOR = ifactor, r.TOTAL_SCALE = total;
                        return r;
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
                    if (mt.negative_path) r.negative_medium_paths.push_back(mt.path);
                    med = mt.factor;
                    tmed = tmed + w * med;
                }

                const double q = GET_INTENSITY(e, p);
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
    if (e.dac.DAC_TYPE == 0) {
        r.TGAS = r.TMED = 1.0;
    } else {
        r.TGAS = ishad == 1 ? 1.0 : tgas / v;
        r.TMED = medium ? tmed / v : 1.0;
    }
    r.IFACTOR = ifactor / v;
    return r;
}

}  // namespace kolvex
