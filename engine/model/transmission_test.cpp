// Crystal, gasket and medium transmissions against closed forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "include/codes.h"
#include "include/routines.h"
#include "model/crystal_model.h"
#include "model/exact_box.h"
#include "model/grid_fixture.h"
#include "model/reference_kernel.h"
#include "model/model_test_support.h"
#include "model/transmission.h"
#include "model/vector_exp.h"

namespace kolvex {
namespace {

using fixture::unit;

// For u = mu a = 1.2 it gives (1 - e^-1.2) / 1.2 = 0.582. At u = 0 it is 0/0, so the tests pass
// only positive u.
double f_slab(double u) { return (1.0 - std::exp(-u)) / u; }   // mean of e^(-mu x) over 0..a, u = mu a

// For each rule from 0 to 5 the grid must reproduce the box volume to 1e-9. Rule 0 still passes
// the first block, because those values do not depend on where the points lie.
TEST(PolyhedronTransmission, BoxWithBeamsAlongItsAxesMatchesClosedFormsForEveryRule) {
    const double a = 100.0, b = 60.0, c = 40.0, mu = 0.012;   // um, per um
    for (int ng = 0; ng <= 5; ++ng) {
        SCOPED_TRACE(ng);
        Engine e;
        fixture::lay_polyhedron(e, fixture::box({0, 0, 0}, {a, b, c}), {ng, ng, ng}, mu);
        EXPECT_NEAR(e.model.XTAL_VOLUME, a * b * c, 1e-9 * a * b * c);

        // opposite along x: every point sees the whole length a
        auto f = integrate_polyhedron(e, {{1, 0, 0}, {-1, 0, 0}});
        // With opposite beams the exit distances are a - x along +x and x along -x. Every path is
        // therefore exactly a, and any weighting gives e^(-mu a) = 0.3012 for mu a = 1.2, with
        // TXTL_DMU = -a times that, -30.12.
        EXPECT_NEAR(f.factors.TXTL, std::exp(-mu * a), 1e-12);
        EXPECT_NEAR(f.factors.TXTL_DMU, -a * std::exp(-mu * a), 1e-10);
        // An IFACTOR of 1 means the intensity averages to one here, and without a cell nothing
        // else multiplies in, so TOTAL_SCALE is expected to equal TXTL.
        EXPECT_NEAR(f.factors.TOTAL_SCALE, f.factors.TXTL, 1e-12);
        EXPECT_NEAR(f.factors.IFACTOR, 1.0, 1e-12);
        if (ng < 3) continue;   // the curved profiles below need a few points

        f = integrate_polyhedron(e, {{1, 0, 0}, {1, 0, 0}});
        // Both beams leave through x = a, so the path is 2(a - x) and the mean is f_slab(2 mu a) =
        // (1 - e^-2.4) / 2.4 = 0.379. The 1e-9 tolerance holds only because the rule integrates
        // this profile closely.
        EXPECT_NEAR(f.factors.TXTL, (1 - std::exp(-2 * mu * a)) / (2 * mu * a), 1e-9);

        f = integrate_polyhedron(e, {{1, 0, 0}, {0, 1, 0}});
        // Perpendicular beams give the path (a - x) + (b - y), whose exponential factors into a
        // mean over x times a mean over y.
        EXPECT_NEAR(f.factors.TXTL, f_slab(mu * a) * f_slab(mu * b), 1e-9);
        // A tolerance of 0: without a cell the gasket and medium factors must be exactly 1.
        EXPECT_NEAR(f.factors.TGAS, 1.0, 0);
        EXPECT_NEAR(f.factors.TMED, 1.0, 0);
    }
}

// Exact equality: with mu 0 both crystal factors are expected to be set to 1 rather than summed,
// as the kernel does when IMU is not 1, so TXTL_DMU is 1 and not a derivative. TOTAL_SCALE remains
// a weighted sum, so it is only within rounding of 1.
TEST(PolyhedronTransmission, WithoutAbsorptionTheCrystalFactorsAreOne) {
    Engine e;
    fixture::lay_polyhedron(e, fixture::box({0, 0, 0}, {50, 50, 50}), {2, 2, 2}, 0.0);
    const auto f = integrate_polyhedron(e, {{1, 0, 0}, {0, 1, 0}});
    EXPECT_EQ(f.factors.TXTL, 1.0);
    EXPECT_EQ(f.factors.TXTL_DMU, 1.0);
    EXPECT_NEAR(f.factors.TOTAL_SCALE, 1.0, 1e-12);
}

// The central difference (T(mu + h) - T(mu - h)) / 2h with h = 1e-6 has an error of order h^2, far
// below the 1e-6 relative tolerance. It checks the summed -path x weight x transmission for
// oblique beams crossing many faces.
TEST(PolyhedronTransmission, DerivativeInMuMatchesCentralDifference) {
    Engine e;
    fixture::lay_polyhedron(e, fixture::facetted_sphere(12, 50.0), {3, 3, 3}, 0.02);
    ASSERT_GT(e.model.NCORNER, 12);
    const BeamPair beams{unit({0.3, -0.8, 0.2}), unit({-0.5, 0.4, 0.7})};
    const double h = 1e-6;
    const double mu = e.model.MU;
    // MU is changed on the shared engine, so it is restored before the final call, and the
    // derivative is compared at the restored value.
    e.model.MU = mu + h;
    const double up = integrate_polyhedron(e, beams).factors.TXTL;
    e.model.MU = mu - h;
    const double down = integrate_polyhedron(e, beams).factors.TXTL;
    e.model.MU = mu;
    const auto f = integrate_polyhedron(e, beams);
    EXPECT_NEAR(f.factors.TXTL_DMU, (up - down) / (2 * h), 1e-6 * std::abs(f.factors.TXTL_DMU));
    EXPECT_LT(f.factors.TXTL, 1.0);
}

// The crystal transmission point by point over every face, as plainly as it reads.
double plain_txtl(const Engine& e, const BeamPair& b) {
    const Crystalmodel& m = e.model;
    const Griddata& g = e.grid;
    double sum = 0.0;
    for (int i = 0; i < m.NPT[0]; ++i)
        for (int j = 0; j < m.NPT[1]; ++j)
            for (int k = 0; k < m.NPT[2]; ++k) {
                // 10000 and the limits 1e-6 and 1e-5 below mirror the kernel's no-exit length,
                // parallel-beam limit and minimum exit distance. Every face is tried at every
                // point, with no row test and no skipping of faces behind a beam.
                double tp = 10000.0, td = 10000.0;
                for (int f = 0; f < m.NFACE; ++f) {
                    const double n = face_value(m, g, i, j, k, f);
                    const double dp = m.B[f][0] * b.COSP[0] + m.B[f][1] * b.COSP[1] + m.B[f][2] * b.COSP[2];
                    const double dd = m.B[f][0] * b.COSD[0] + m.B[f][1] * b.COSD[1] + m.B[f][2] * b.COSD[2];
                    if (std::abs(dp) > 1e-6 && n / dp > 1e-5 && n / dp < tp) tp = n / dp;
                    if (std::abs(dd) > 1e-6 && n / dd > 1e-5 && n / dd < td) td = n / dd;
                }
                const std::size_t z = Griddata::zindex(i, j, k);
                // The weighted sum is divided by the volume, as TXTL is formed when absorption is
                // on.
                sum = sum + g.XW[i] * g.YW[i][j] * g.ZW[z] * std::exp(-m.MU * (td + tp));
            }
    return sum / m.XTAL_VOLUME;
}

TEST(PolyhedronTransmission, EqualsThePlainLoopOverAllFacesAlsoForPointsJustOutsideAFace) {
    for (int ng : {1, 3, 4}) {
        Engine e;
        fixture::lay_polyhedron(e, fixture::facetted_sphere(24, 40.0), {ng, ng + 1, ng}, 0.03);
        // a few points lying just beyond a plane, as rounding of the grid limits may leave them
        const auto& b = e.model.B[3];
        // A z coefficient above 1 in size keeps the division by b[2] far from zero.
        ASSERT_GT(std::abs(b[2]), 1.0);
        for (int k = 0; k < e.model.NPT[2]; k += 2) {
            const double x = e.grid.XPT[0], y = e.grid.YPT[0][0];
            // Solves b0 x + b1 y + b2 z + b3 = -2e-3 for z at every second point of the first row.
            // The assertion requires this to give a positive face value, a point just outside face
            // 3, so the row no longer lies wholly inside that face.
            e.grid.ZPT[Griddata::zindex(0, 0, k)] = (-2e-3 - b[3] - (b[0] * x + b[1] * y)) / b[2];
            ASSERT_GT(face_value(e.model, e.grid, 0, 0, k, 3), 0.0);
        }
        // It is called after the points move, so it works from the changed grid.
        mark_faces_beyond_grid(e.model, e.grid);
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> u(-1, 1);
        for (int n = 0; n < 20; ++n) {
            BeamPair b{unit({u(rng), u(rng), u(rng)}), unit({u(rng), u(rng), u(rng)})};
            // The first pair runs along the axes, so each beam is parallel to the faces whose
            // normals lack its component, and those faces drop out for that beam.
            if (n == 0) b = {{1, 0, 0}, {0, 0, -1}};   // parallel to some faces
            // DOUBLE_EQ allows four units in the last place, so the kernel must find the same exit
            // distances as the plain loop, also at the points outside face 3.
            EXPECT_DOUBLE_EQ(integrate_polyhedron(e, b).factors.TXTL, plain_txtl(e, b)) << ng << " " << n;
        }
    }
}

// A plate of thickness t, wide enough that no grid point's beams reach its edges.
struct Plate {
    // mu t = 0.6. The half-width of 1e5 um puts every grid point's exits on the two large faces.
    double t = 20.0, half_width = 1.0e5, mu = 0.03;
    void lay(Engine& e, double y0 = 0.0) const {
        fixture::lay_polyhedron(e, fixture::box({-half_width, y0, -half_width}, {half_width, y0 + t, half_width}),
                                {3, 3, 3}, mu);
    }
    // Beams leaving by opposite faces, |cos| to the normal cI and cD.
    double transmission(double ci, double cd) const {
        // This is the mean over depth y of e^(-mu (y / cI + (t - y) / cD)). With the tests' beams,
        // cI = 0.8 / 0.9 = 0.889 and cD = 0.6 / 0.806 = 0.744, it gives about 0.477. Equal cI and
        // cD would make it 0/0.
        return (std::exp(-mu * t / cd) - std::exp(-mu * t / ci)) / (mu * t * (1 / ci - 1 / cd));
    }
};

TEST(PolyhedronTransmission, WidePlateInACellWithAnvilsMatchesTheSlabFormula) {
    const Plate plate;
    Engine e;
    plate.lay(e);
    e.dac.DAC_TYPE = DacType::FlatPlate;
    e.dac.TDIAMOND = {2.0, 1.5};
    e.dac.MU_DIA = {0.202, 0.202};
    const Vec3 cosp = unit({0.4, -0.8, 0.1}), cosd = unit({-0.2, 0.6, -0.5});
    e.refl.COSP = cosp;
    e.refl.COSD = cosd;
    // acos(-cosp . cosd) is the angle between the reversed incident beam and the diffracted beam,
    // 2theta, turned into degrees.
    e.refl.ANGL[0] = std::acos(-dot(cosp, cosd)) / 0.017453292;
    ITOF(e);
    const double ci = -cosp[1], cd = cosd[1];
    EXPECT_NEAR(e.refl.TXTL, plate.transmission(ci, cd), 1e-10);
    // Each anvil absorbs along thickness / cos: 0.202 x 2.0 / 0.889 = 0.455 and 0.202 x 1.5 /
    // 0.744 = 0.407, so TDAC is about e^-0.862 = 0.422.
    const double tdac = std::exp(-0.202 * 2.0 / ci) * std::exp(-0.202 * 1.5 / cd);
    EXPECT_NEAR(e.refl.TDAC, tdac, 1e-12);
    EXPECT_NEAR(e.refl.TOTAL_SCALE, e.refl.TXTL * tdac, 1e-10);
    // The incident beam has negative y and the diffracted beam positive y, so they are expected to
    // pass through anvil 1 and anvil 2 respectively.
    EXPECT_EQ(e.refl.IANVILI, 1);
    EXPECT_EQ(e.refl.IANVILD, 2);
}

TEST(PolyhedronTransmission, MediumAroundAPlateAttenuatesByTheConstantPathsToTheAnvils) {
    const Plate plate;
    const double gasket = 50.0, y0 = 12.0, mu_medium = 0.004;
    Engine e;
    plate.lay(e, y0);
    e.dac.DAC_TYPE = DacType::FlatPlate;
    fixture::set_gasket(e, gasket, 1.0e7, 0.1);   // hole far wider than the plate: no shadow
    e.dac.IMUMEDIA = 1;
    e.dac.MUMEDIA = mu_medium;
    const Vec3 cosp = unit({0.4, -0.8, 0.1}), cosd = unit({-0.2, 0.6, -0.5});
    const auto f = integrate_polyhedron(e, {cosp, cosd});
    // Below the plate the incident beam crosses 12 / 0.889 = 13.5 um of medium, and above it the
    // diffracted beam crosses (50 - 12 - 20) / 0.744 = 24.2 um. The 37.7 um total is the same at
    // every point, so TMED is e^(-0.004 x 37.7) = 0.860 up to rounding.
    const double medium_path = y0 / -cosp[1] + (gasket - y0 - plate.t) / cosd[1];
    EXPECT_EQ(f.factors.TGAS, 1.0);
    EXPECT_NEAR(f.factors.TMED, std::exp(-mu_medium * medium_path), 1e-9);
    EXPECT_NEAR(f.factors.TOTAL_SCALE, f.factors.TXTL * f.factors.TMED, 1e-9);
    EXPECT_TRUE(f.messages.negative_medium_paths.empty());
}

TEST(PolyhedronTransmission, GrazingBeamInAGasketGivesNothing) {
    Engine e;
    fixture::lay_polyhedron(e, fixture::box({-20, 5, -20}, {20, 25, 20}), {2, 2, 2}, 0.01);
    e.dac.DAC_TYPE = DacType::FlatPlate;
    fixture::set_gasket(e, 40.0, 100.0, 0.05);
    // The gasket must give exactly 0, and so must the total, while TXTL is still summed and
    // positive.
    const auto f = integrate_polyhedron(e, {unit({1, -0.1, 0}), unit({0, 1, 0.2})});   // 84 deg from the axis
    EXPECT_EQ(f.factors.TOTAL_SCALE, 0.0);
    EXPECT_EQ(f.factors.TGAS, 0.0);
    EXPECT_GT(f.factors.TXTL, 0.0);
}

// The row kernel against the kernel it replaced (face-value table, a division
// per face and beam, scalar exponentials, gasket and medium routines at every
// point): the same factors to 1e-12 relative, the same messages in the same
// order, the same gasket values of the last point, the same fault.
TEST(PolyhedronTransmission, RowKernelEqualsThePointByPointKernel) {
    struct Case {
        const char* name;
        int faces;
        std::array<int, 3> ngrid;
        double x_centre, y_centre;   // of the crystal; the gasket slab is 0 to 120 um, the hole 75 um wide
        double gasket_mu;     // per um; negative: opaque; NaN: no gasket card
        double medium_mu;     // per um; 0: no medium
        double min_cos_y;     // of both beams
    } cases[] = {
        {"no cell, 20 faces, rows of 32 points", 20, {4, 3, 5}, 0.0, 0.0, NAN, 0.0, 0.0},
        {"no cell, rows of 1 point", 12, {2, 1, 0}, 0.0, 0.0, NAN, 0.0, 0.0},
        {"no cell, rows of 2 points", 12, {1, 2, 1}, 0.0, 0.0, NAN, 0.0, 0.0},
        {"gasket and medium, rows of 4 points", 12, {2, 2, 2}, 0.0, 60.0, 0.05, 0.002, 0.45},
        {"gasket and medium, crystal in the hole", 12, {3, 3, 3}, 0.0, 60.0, 0.05, 0.002, 0.45},
        {"opaque gasket and medium", 16, {3, 2, 4}, 0.0, 60.0, -1.0, 0.002, 0.45},
        {"medium only, some paths negative", 12, {3, 3, 3}, 0.0, 60.0, 0.0, 0.004, 0.2},
        {"crystal in the gasket wall: faults", 12, {3, 3, 3}, 60.0, 60.0, 0.05, 0.002, 0.3},
    };
    // Each case lays its own engine. The reference is built after the grid is laid, since it
    // tabulates face values of that grid, and both kernels see the same beams from seed 7.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e;
        e.dac.DAC_TYPE = 1;
        if (!std::isnan(c.gasket_mu)) fixture::set_gasket(e, 120.0, 75.0, c.gasket_mu, 0.2);
        if (c.medium_mu > 0) e.dac.IMUMEDIA = 1, e.dac.MUMEDIA = c.medium_mu;
        std::vector<fixture::Plane> planes = fixture::facetted_sphere(c.faces, 50.0);
        // Subtracting p0 xc + p1 yc from each plane constant moves the 50 um ball so that its
        // centre is at (xc, yc). At y 60 it sits in the middle of the 120 um slab; with x 60 as
        // well it reaches into the wall, where faults are expected.
        for (fixture::Plane& p : planes) p[3] -= p[0] * c.x_centre + p[1] * c.y_centre;
        fixture::lay_polyhedron(e, planes, c.ngrid, 0.02);
        const reference::ReferenceKernel reference(e);
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> u(-1, 1);
        int faults = 0, negative = 0;
        for (int n = 0; n < 40; ++n) {
            const BeamPair b{unit({u(rng), u(rng), u(rng)}), unit({u(rng), u(rng), u(rng)})};
            // Beams too close to the slab's plane are skipped, so a case may compare fewer than 40
            // pairs.
            if (std::abs(b.COSP[1]) < c.min_cos_y || std::abs(b.COSD[1]) < c.min_cos_y) continue;
            const FactorResult ra = integrate_polyhedron(e, b), rr = reference(e, b);
            const ReflectionFactors &a = ra.factors, &r = rr.factors;
            // Where the reference value is exactly 0, as for an opaque or shadowed gasket, the
            // bound is 0 and the values must be equal.
            for (auto [x, y] : {std::pair{a.TXTL, r.TXTL}, {a.TXTL_DMU, r.TXTL_DMU}, {a.TGAS, r.TGAS},
                                {a.TMED, r.TMED}, {a.IFACTOR, r.IFACTOR}, {a.TOTAL_SCALE, r.TOTAL_SCALE}})
                EXPECT_NEAR(x, y, 1e-12 * std::abs(y)) << n;
            // The reference overwrites these values at each point it evaluates and so returns
            // those of the last point. The row kernel must end on exactly the same values.
            EXPECT_EQ(a.DIST_I, r.DIST_I);
            EXPECT_EQ(a.DIST_D, r.DIST_D);
            EXPECT_EQ(a.GPATH_I, r.GPATH_I);
            EXPECT_EQ(a.GPATH_D, r.GPATH_D);
            EXPECT_EQ(ra.messages.fault, rr.messages.fault);
            faults += !ra.messages.fault.empty();
            // the crystal paths (by reciprocals) may differ in the last bits, and so the medium paths
            const auto &pa = ra.messages.negative_medium_paths, &pr = rr.messages.negative_medium_paths;
            ASSERT_EQ(pa.size(), pr.size());
            for (std::size_t k = 0; k < pa.size(); ++k) EXPECT_NEAR(pa[k], pr[k], 1e-9);
            negative += !pa.empty();
        }
        // Selected by case name, the wall case must fault at least once and the negative case must
        // report at least one negative path, so those branches are reached.
        if (std::string(c.name).find("faults") != std::string::npos) {
            EXPECT_GT(faults, 0);
        }
        if (std::string(c.name).find("negative") != std::string::npos) {
            EXPECT_GT(negative, 0);
        }
    }
}

// The independent box integrator of the benchmarks: closed forms for beams
// along the axes, and the engine's finest grid for oblique beams.
TEST(ExactBox, MatchesClosedFormsAndTheFinestGrid) {
    const double a = 60.0, b = 40.0, c = 25.0, mu = 0.02;
    const Vec3 lo{0, 0, 0}, hi{a, b, c};
    // f_slab: mean of e^(-mu x) over a slab
    EXPECT_NEAR(exact::box_transmission(lo, hi, mu, {1, 0, 0}, {0, 1, 0}), f_slab(mu * a) * f_slab(mu * b), 1e-14);
    EXPECT_NEAR(exact::box_transmission(lo, hi, mu, {1, 0, 0}, {-1, 0, 0}), std::exp(-mu * a), 1e-14);
    // both beams along one oblique direction: twice the path of one beam
    Engine e;
    fixture::lay_polyhedron(e, fixture::box(lo, hi), {5, 5, 5}, mu);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int n = 0; n < 4; ++n) {
        const BeamPair beams{unit({u(rng), u(rng), u(rng)}), unit({u(rng), u(rng), u(rng)})};
        const double exact = exact::box_transmission(lo, hi, mu, beams.COSP, beams.COSD);
        // For oblique beams, the engine's rule 5 must agree with the box integrator within 2e-4
        // relative.
        EXPECT_NEAR(integrate_polyhedron(e, beams).factors.TXTL, exact, 2e-4 * exact) << n;
        // a finer rule inside the cells changes nothing
        EXPECT_NEAR(exact::box_transmission(lo, hi, mu, beams.COSP, beams.COSD, 20), exact, 1e-14) << n;
    }
}

TEST(VectorExp, WithinAFewUnitsInTheLastPlaceOfExpAndExactlyOneAtZero) {
    std::vector<double> x;
    // Below about -745 exp underflows to 0, so there the bound is 0 and the result must be exactly
    // 0.
    for (int k = 0; k < 4001; ++k) x.push_back(-0.25 * k);   // down to -1000: underflow to 0
    // Signed zeros, a tiny negative argument, and arguments near the bottom of the normal range
    // (-708.4) and near the lowest subnormal (-745.2).
    for (double v : {0.0, -0.0, -1e-300, -745.2, -708.4}) x.push_back(v);
    // Lengths 1, 2, 3 and 5 reach the handling of a part shorter than a vector. y starts at -1,
    // and only the first n results are checked.
    for (int n : {int(x.size()), 1, 2, 3, 5}) {
        std::vector<double> y(x.size(), -1.0);
        exp_of_run(x.data(), y.data(), n);
        for (int k = 0; k < n; ++k) {
            const double want = std::exp(x[k]);
            EXPECT_NEAR(y[k], want, 4 * std::numeric_limits<double>::epsilon() * want) << x[k];
        }
    }
    double zero[5] = {0.0, -0.0, 0.0, 0.0, 0.0}, one[5];
    exp_of_run(zero, one, 5);
    // Both signs of zero must give exactly 1, not a value one unit off.
    for (double v : one) EXPECT_EQ(v, 1.0);
}

// Two runs in one pass against each run on its own: the same numbers, for
// lengths with and without a part shorter than a vector.
TEST(VectorExp, TwoRunsInOnePassEqualEachRunOnItsOwn) {
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> u(-40, 0);
    for (int n : {1, 2, 3, 4, 5, 7, 8, 16, 31, 32}) {
        std::vector<double> a(static_cast<std::size_t>(n), 0.0), b(a.size(), 0.0);
        // b holds a zero at every fifth place and small arguments elsewhere, so zeros are mixed
        // into a run.
        for (std::size_t k = 0; k < a.size(); ++k) a[k] = u(rng), b[k] = k % 5 == 0 ? 0.0 : 1e-3 * u(rng);
        std::vector<double> want_a(a.size(), 0.0), want_b(b.size(), 0.0);
        exp_of_run(a.data(), want_a.data(), n);
        exp_of_run(b.data(), want_b.data(), n);
        // exp_of_two_runs writes over its inputs, so a and b then hold the results, which must be
        // bit-equal to the single runs.
        exp_of_two_runs(a.data(), b.data(), n);
        for (int k = 0; k < n; ++k) {
            EXPECT_EQ(a[k], want_a[k]) << n << " " << k;
            EXPECT_EQ(b[k], want_b[k]) << n << " " << k;
        }
    }
}

// Gasket paths ------------------------------------------------------------

TEST(Gasket, ShadowTestOnTheAxisAt45Degrees) {
    const GasketCell cell{40.0, 100.0, 0.05, false, 0.0};
    const double s = std::sqrt(0.5);
    const ShadowTest t = ISHADOW(cell, {{s, -s, 0}, {0, s, s}}, {0, 10, 0});
    EXPECT_EQ(t.status, kClear);
    // From y 10 in a 40 um slab, the incident beam runs 10 / s = 14.1 um down to y = 0 and the
    // diffracted beam 30 / s = 42.4 um up to y = 40. Their sideways moves of 10 and 30 um stay
    // well inside the 100 um radius.
    EXPECT_NEAR(t.DIST_I, 10 / s, 1e-12);
    EXPECT_NEAR(t.DIST_D, 30 / s, 1e-12);
    // A beam with y cosine 0.087, about 85 degrees from the axis, counts as grazing.
    EXPECT_EQ(ISHADOW(cell, {{0.996, 0.087, 0}, {0, 1, 0}}, {0, 10, 0}).status, kGrazing);
}

TEST(Gasket, ShadowOfEachPathAndOfTheCorners) {
    const GasketCell cell{40.0, 50.0, 0.05, false, 0.0};
    const Vec3 out = unit({1, -0.5, 0}), in = unit({-1, 0.5, 0}), up = {0, 1, 0};
    // From (40, 20, 0), the beam (1, -0.5, 0) reaches y = 0 at x = 80, beyond the 50 um hole, so
    // the incident path is shadowed. The beam straight up stays at x = 40. The next two lines
    // mirror and combine this case.
    EXPECT_EQ(ISHADOW(cell, {out, up}, {40, 20, 0}).status, kIncidentShadowed);
    EXPECT_EQ(ISHADOW(cell, {up, in}, {-40, 20, 0}).status, kDiffractedShadowed);
    EXPECT_EQ(ISHADOW(cell, {out, unit({1, 0.5, 0})}, {40, 20, 0}).status, kBothShadowed);

    const GasketCell narrow{40.0, 25.0, 0.05, false, 0.0};
    Engine e;
    fixture::lay_polyhedron(e, fixture::box({-10, 10, -10}, {10, 30, 10}), {1, 1, 1}, 0.01);
    // The corners lie at x, z = +-10 and y 10 to 30. Beams along the axis keep every corner within
    // 14.1 um of it, giving 1. (1, -0.8) takes corner (10, 10, 10) to (22.5, 0, 10), 24.6 um out
    // and still inside, but takes x -10 at y 30 to 27.5, outside, giving 0. (1, -0.25) sends even
    // the lowest corners past 25 um, giving -1.
    EXPECT_EQ(corner_shadow_status(narrow, {{0, -1, 0}, up}, e.model), 1);
    EXPECT_EQ(corner_shadow_status(narrow, {unit({1, -0.25, 0}), up}, e.model), -1);
    EXPECT_EQ(corner_shadow_status(narrow, {unit({1, -0.8, 0}), up}, e.model), 0);
    EXPECT_EQ(corner_shadow_status(narrow, {unit({1, -0.1, 0}), up}, e.model), -1);   // grazing
    // With no corners the status is expected to be -1 as well, the same as for shadowed corners
    // and grazing beams.
    e.model.NCORNER = 0;
    EXPECT_EQ(corner_shadow_status(narrow, {{0, -1, 0}, up}, e.model), -1);
}

// The whole-row test from the row's extremes in z against the test of every
// point: clear exactly when every point is clear, with the same distances to
// the anvil faces, for rows in the hole, across its rim and in the wall, with
// the points in any order.
TEST(Gasket, ShadowOfARowFromItsEndsEqualsTheTestOfEveryPoint) {
    std::mt19937 rng(13);
    std::uniform_real_distribution<double> u(-1, 1);
    int clear_rows = 0, shadowed_rows = 0;
    // There are 4000 random rows of 1 to 32 points, half of them sorted as in a grid. Both counts
    // must exceed 400, so clear and shadowed rows are each well covered.
    for (int n = 0; n < 4000; ++n) {
        const GasketCell cell{85.0, 110.0, 0.0295, false, 0.00012};
        const BeamPair b{unit({u(rng), u(rng), u(rng)}), unit({u(rng), u(rng), u(rng)})};
        const double x = 120.0 * u(rng), y = 42.5 + 60.0 * u(rng);
        const int points = 1 + n % 32;
        std::vector<double> z(static_cast<std::size_t>(points), 0.0);
        const double centre = 100.0 * u(rng), half_width = 60.0 * std::abs(u(rng));
        for (double& v : z) v = centre + half_width * u(rng);
        if (n % 2 == 0) std::sort(z.begin(), z.end());   // a grid row; otherwise any order
        std::vector<std::int64_t> status(z.size());
        const ShadowTest row = shadow_row(cell, b, x, y, z.data(), points, status.data());
        const bool all_clear =
            row.status == kClear && std::all_of(status.begin(), status.end(), [](auto s) { return s == kClear; });
        RowSpanShadow span;
        const auto [low, high] = std::minmax_element(z.begin(), z.end());
        // span sees only the lowest and highest z, yet must match the per-point test's status and
        // distances exactly.
        RowShadowTest(cell, b).span(x, y, *low, *high, span);
        ASSERT_EQ(span.clear, all_clear) << n;
        EXPECT_EQ(span.row.status, row.status) << n;
        EXPECT_EQ(span.row.DIST_I, row.DIST_I) << n;
        EXPECT_EQ(span.row.DIST_D, row.DIST_D) << n;
        (all_clear ? clear_rows : shadowed_rows) += 1;
    }
    EXPECT_GT(clear_rows, 400);
    EXPECT_GT(shadowed_rows, 400);
}

// Medium paths and exponents of a row clear of the gasket against those of
// the general row with gasket paths of 0: the same numbers, negative paths included.
TEST(Gasket, MediumOfAClearRowEqualsTheGeneralRowWithoutGasketPaths) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(0, 1);
    const GasketCell cell{85.0, 110.0, 0.0295, false, 0.00012};
    for (int points : {1, 3, 4, 16, 32}) {
        // Distances to the faces of up to 30 and 60 um, against crystal paths of up to 100 um,
        // make some medium paths negative.
        const ShadowTest row{kClear, 30.0 * u(rng), 60.0 * u(rng)};
        std::vector<double> path(static_cast<std::size_t>(points), 0.0), zeros(path.size(), 0.0);
        for (double& p : path) p = 100.0 * u(rng);   // some longer than the paths to the faces
        std::vector<std::int64_t> clear_status(path.size(), kClear), neg_b(path.size(), 0);
        std::vector<double> exp_a(path.size(), 0.0), exp_b(path.size(), 0.0), m_b(path.size(), 0.0);
        const int na = clear_medium_row(cell, row, path.data(), points, exp_a.data());
        const int nb = medium_row(cell, row, clear_status.data(), path.data(), zeros.data(), zeros.data(), points,
                                  exp_b.data(), neg_b.data(), m_b.data());
        EXPECT_EQ(na, nb);
        // The count returned is the number of negative paths. Their exponents are 0 in both rows,
        // so those points get no attenuation.
        EXPECT_EQ(na, std::count(neg_b.begin(), neg_b.end(), 1));
        for (int k = 0; k < points; ++k) {
            EXPECT_EQ(exp_a[k], exp_b[k]) << points << " " << k;
            const MediumPath one = medium_path(cell, row, path[k], 0.0, 0.0);
            EXPECT_EQ(one.negative_path, neg_b[k] != 0);
            EXPECT_EQ(one.negative_path ? 0.0 : one.exponent, exp_a[k]);
            // medium_path for a single point must give the same flag, exponent and path as the
            // rows.
            EXPECT_EQ(one.path, m_b[k]);
        }
    }
}

// Exact length of the ray from p along b inside the gasket wall (outside the
// hole, within the slab), for a point inside the hole.
double exact_gasket_path(const GasketCell& c, const Vec3& p, const Vec3& b, double face) {
    // Solves |(p + t b) in x and z| = radius, a quadratic in t. With p inside the hole, qc is
    // negative, and the larger root is where the ray leaves the hole. qa must be positive, so b
    // cannot run along y.
    const double qa = b[0] * b[0] + b[2] * b[2], qb = 2 * (p[0] * b[0] + p[2] * b[2]);
    const double qc = p[0] * p[0] + p[2] * p[2] - c.radius * c.radius;
    const double t_wall = (-qb + std::sqrt(qb * qb - 4 * qa * qc)) / (2 * qa);
    const double t_face = (face - p[1]) / b[1];
    // The wall path runs from the hole's edge to the slab face, or is 0 if the face comes first.
    return std::max(0.0, t_face - t_wall);
}

TEST(Gasket, PathByStepsBracketsTheExactPathAndTheShortcutEqualsTheSteps) {
    const GasketCell cell{40.0, 60.0, 0.02, false, 0.0};
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1, 1);
    int shadowed = 0, fallback_free = 0;
    for (int n = 0; n < 4000; ++n) {
        // Points lie within 58 um of the axis of a 60 um hole and between 0.1 and 39.9 um in y,
        // inside hole and slab as exact_gasket_path requires.
        const double r = 58 * std::sqrt(0.5 + 0.5 * u(rng)), phi = 3.2 * u(rng);
        const Vec3 p{r * std::cos(phi), 20 + 19.9 * u(rng), r * std::sin(phi)};
        const BeamPair beams{unit({u(rng), u(rng), u(rng)}), unit({u(rng), u(rng), u(rng)})};
        StepLadder ladder(p[1], 0.01 * cell.thickness);
        // Odd n passes a step ladder and even n none; both must reproduce the stepped values
        // exactly.
        const GasketTransmission fast = GASKETABS(cell, beams, p, n % 2 ? &ladder : nullptr);
        const GasketTransmission slow = gasketabs_stepped(cell, beams, p);
        ASSERT_EQ(fast.faulted, slow.faulted);
        ASSERT_EQ(fast.GPATH_I, slow.GPATH_I);   // exactly the stepped values
        ASSERT_EQ(fast.GPATH_D, slow.GPATH_D);
        ASSERT_EQ(fast.factor, slow.factor);
        const int s = ISHADOW(cell, beams, p).status;
        if (s == kGrazing || s == kClear) continue;
        ++shadowed;
        // The steps are 0.4 um in y, so a stepped path may exceed the exact one by up to one step
        // along the beam, 0.4 / |b_y|, and may not fall short.
        const double step = 0.01 * cell.thickness;
        auto check = [&](const Vec3& b, double face, double stepped) {
            const double exact = exact_gasket_path(cell, p, b, face);
            EXPECT_GE(stepped, exact - 1e-6);
            EXPECT_LT(stepped, exact + step / std::abs(b[1]) + 1e-6);
        };
        if (s == kIncidentShadowed || s == kBothShadowed)
            check(beams.COSP, beams.COSP[1] < 0 ? 0.0 : cell.thickness, fast.GPATH_I);
        if (s == kDiffractedShadowed || s == kBothShadowed)
            check(beams.COSD, beams.COSD[1] > 0 ? cell.thickness : 0.0, fast.GPATH_D);
        EXPECT_NEAR(fast.factor, std::exp(-cell.mu * (fast.GPATH_I + fast.GPATH_D)), 1e-15);
        // Counts shadowed points with a nonzero gasket path. More than 500 of these and of the
        // shadowed points show that the bracket was tested on real wall crossings.
        fallback_free += fast.GPATH_I + fast.GPATH_D > 0;
    }
    EXPECT_GT(shadowed, 500);
    EXPECT_GT(fallback_free, 500);
}

TEST(Gasket, TransparentAndOpaqueGaskets) {
    const Vec3 p{40, 20, 0};
    const BeamPair beams{unit({1, -0.5, 0}), {0, 1, 0}};
    // With gasket mu 0 the factor stays exactly 1, although the incident path crosses the wall.
    const GasketTransmission clear_metal = GASKETABS({40.0, 50.0, 0.0, false, 0.0}, beams, p);
    EXPECT_EQ(clear_metal.factor, 1.0);
    EXPECT_GT(clear_metal.GPATH_I, 0.0);
    // With the opaque flag, a wall crossing gives 0 for both the gasket and the medium.
    const GasketCell opaque{40.0, 50.0, -0.001, true, 0.002};
    EXPECT_EQ(GASKETABS(opaque, beams, p).factor, 0.0);
    EXPECT_EQ(ABS_MEDIA(opaque, beams, p, 10.0, 0, 0).factor, 0.0);
    const BeamPair through_hole{{0, -1, 0}, {0, 1, 0}};
    EXPECT_EQ(GASKETABS(opaque, through_hole, p).factor, 1.0);
    // Through the hole from y 20 in a 40 um slab, 20 + 20 um to the faces less the 10 um crystal
    // path leaves 30 um of medium.
    EXPECT_NEAR(ABS_MEDIA(opaque, through_hole, p, 10.0, 0, 0).factor, std::exp(-0.002 * 30.0), 1e-15);
}

TEST(Gasket, PointJustOutsideTheSlabFindsItsPathWithoutAFault) {
    // A corner may lie within the tolerated micrometre below the gasket.
    const GasketCell thin{20.0, 50.0, 0.05, false, 0.0};
    // The point is 0.5 um below the slab, 0.1 um inside the 50 um rim.
    const Vec3 below{49.9, -0.5, 0};
    // heading down, away from the gasket: no gasket on that path
    const GasketTransmission down = GASKETABS(thin, {unit({-0.6, -0.8, 0}), {0, 1, 0}}, below);
    ASSERT_FALSE(down.faulted);
    EXPECT_EQ(down.GPATH_I, 0.0);
    EXPECT_EQ(down.factor, 1.0);
    // heading up through a thin gasket: the steps start below the slab
    const BeamPair upward{unit({0.6, 0.8, 0}), {0, 1, 0}};
    // Rising at 0.8, the beam reaches y = 0 after 0.625 um, moving 0.375 um sideways to x =
    // 50.275. It is already in the wall there, so the incident path is shadowed.
    ASSERT_EQ(ISHADOW(thin, upward, below).status, kIncidentShadowed);
    const GasketTransmission up = GASKETABS(thin, upward, below);
    ASSERT_FALSE(up.faulted);
    EXPECT_GT(up.GPATH_I, 0.0);
    EXPECT_EQ(up.GPATH_I, gasketabs_stepped(thin, upward, below).GPATH_I);
    // a gasket of no thickness cannot be stepped through from above it
    const GasketTransmission flat = GASKETABS({0.0, 50.0, 0.05, false, 0.0}, {unit({1, -0.5, 0}), {0, 1, 0}}, {55, 1, 0});
    EXPECT_TRUE(flat.faulted);
    EXPECT_TRUE(flat.fault.incident);
    EXPECT_EQ(flat.fault.increment, -1);
}

TEST(Gasket, NegativeMediumPathIsReportedAndIgnored) {
    const GasketCell cell{40.0, 100.0, 0.05, false, 0.002};
    const BeamPair beams{{0, -1, 0}, {0, 1, 0}};
    // From y 10 in a 40 um slab the paths to the faces add to 40 um, so a crystal path of 41
    // leaves -1 um: reported, with a factor of 1.
    const MediumTransmission m = ABS_MEDIA(cell, beams, {0, 10, 0}, 41.0, 0, 0);
    EXPECT_TRUE(m.negative_path);
    EXPECT_NEAR(m.path, -1.0, 1e-12);
    EXPECT_EQ(m.factor, 1.0);
    // A path of -0.3 um is not reported and enters the exponential, so the factor is just above 1.
    const MediumTransmission small = ABS_MEDIA(cell, beams, {0, 10, 0}, 40.3, 0, 0);
    EXPECT_FALSE(small.negative_path);
    EXPECT_GT(small.factor, 1.0);
}

// Filled gasket and sphere ------------------------------------------------

TEST(FilledGasketTransmission, WideHoleApproachesTheSlabAndGrazingBeamsAreSkipped) {
    Engine e;
    const Plate plate;
    fixture::set_gasket(e, plate.t, 2.0e5, 0.05);
    fixture::lay_filled_gasket(e, {3, 3, 3}, plate.mu);
    // The volume must be pi r^2 t = pi x 4e10 x 20 um^3 to within 2e-3. With a radius of 2e5 um,
    // the filled hole acts as a slab for the beams.
    EXPECT_NEAR(e.model.XTAL_VOLUME, std::numbers::pi * 4e10 * plate.t, 2e-3 * e.model.XTAL_VOLUME);
    const Vec3 cosp = unit({0.4, -0.8, 0.1}), cosd = unit({-0.2, 0.6, -0.5});
    auto f = integrate_filled_gasket(e, {cosp, cosd});
    ASSERT_TRUE(f.messages.fault.empty());
    EXPECT_NEAR(f.factors.TXTL, plate.transmission(-cosp[1], cosd[1]), 1e-9);
    EXPECT_NEAR(f.factors.TGAS, 1.0, 1e-12);
    EXPECT_EQ(f.factors.TMED, 1.0);

    // Unlike the polyhedron, a grazing incident beam here gives 0 for every factor, TXTL and
    // IFACTOR included.
    f = integrate_filled_gasket(e, {unit({1, -0.1, 0}), cosd});
    EXPECT_EQ(f.factors.TXTL, 0.0);
    EXPECT_EQ(f.factors.TGAS, 0.0);
    EXPECT_EQ(f.factors.IFACTOR, 0.0);
    EXPECT_EQ(f.factors.TOTAL_SCALE, 0.0);
}

// Mean of e^(-mu path) over a ball with x = 2 mu R, for both beams along one line (2theta = 0); x
// = 2 gives 0.243.
double sphere_forward(double x) { return 3 / (x * x * x) * (2 - std::exp(-x) * (x * x + 2 * x + 2)); }
// The same for opposite beams (2theta = 180); x = 2 gives 0.332.
double sphere_backward(double x) {
    return 3 / (4 * x) - 3 / (8 * x * x * x) * (1 - std::exp(-2 * x) * (1 + 2 * x));
}

TEST(SphereTransmission, ClosedFormsAt0And180DegreesWithErrorShrinkingWithTheGrid) {
    const double radius = 50.0, mu = 0.02, x = 2 * mu * radius;
    double last0 = 1, last180 = 1;
    for (int ng = 2; ng <= 5; ++ng) {
        SCOPED_TRACE(ng);
        Engine e;
        fixture::lay_sphere(e, radius, ng, mu);
        const double err0 = std::abs(integrate_sphere(e, 0.0).factors.TXTL - sphere_forward(x));
        const double err180 = std::abs(integrate_sphere(e, 180.0).factors.TXTL - sphere_backward(x));
        // The errors must fall strictly from rule 2 to rule 5 and end below 2e-4 at both angles.
        EXPECT_LT(err0, last0);
        EXPECT_LT(err180, last180);
        last0 = err0, last180 = err180;
    }
    EXPECT_LT(last0, 2e-4);
    EXPECT_LT(last180, 2e-4);
}

}  // namespace
}  // namespace kolvex


// On the model builder's own grid ------------------------------------------

namespace kolvex {
namespace {

TEST(PolyhedronTransmission, BuiltBoxMatchesTheClosedFormsOnTheBuildersGrid) {
    testing::ModelEngine t;
    // Corners at +-40, +-25 and +-15 give a volume of 8 x 40 x 25 x 15 = 120000 um^3.
    const double hx = 40, hy = 25, hz = 15, mu = 0.01;   // box 80 x 50 x 30 um
    std::vector<std::string> corners;
    for (double x : {-hx, hx})
        for (double y : {-hy, hy})
            for (double z : {-hz, hz}) corners.push_back(testing::xyz(x, y, z));
    t.cards(3, corners, 3);
    t.m().MU = mu;
    // IMU of 1 makes the crystal factors summed rather than set to 1.
    t.m().IMU = 1;
    t.build();
    ASSERT_EQ(t.e().flags.IABORT, 0);
    EXPECT_NEAR(t.m().XTAL_VOLUME, 8 * hx * hy * hz, 1e-3);

    auto f = integrate_polyhedron(t.e(), {{1, 0, 0}, {-1, 0, 0}});
    // The path is 80 um everywhere, giving e^-0.8 = 0.449 and TXTL_DMU = -80 x 0.449 = -35.9.
    // Perpendicular beams give f_slab(0.8) x f_slab(0.5) = 0.688 x 0.787 = 0.542. The bounds are
    // looser than on the fixture's grid.
    EXPECT_NEAR(f.factors.TXTL, std::exp(-mu * 2 * hx), 1e-6);
    EXPECT_NEAR(f.factors.TXTL_DMU, -2 * hx * std::exp(-mu * 2 * hx), 1e-4);
    f = integrate_polyhedron(t.e(), {{1, 0, 0}, {0, 1, 0}});
    EXPECT_NEAR(f.factors.TXTL, f_slab(mu * 2 * hx) * f_slab(mu * 2 * hy), 1e-6);
}

}  // namespace
}  // namespace kolvex
