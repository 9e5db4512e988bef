// Polyhedral crystals from HKL, XYZFACE and XYZCORNER cards: corners, edges,
// planes and the grid volume against closed forms.
#include <cmath>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "include/routines.h"
#include "model/crystal_model.h"
#include "model/model_test_support.h"

namespace kolvex {
namespace {

using testing::hkl_box;
using testing::ModelEngine;
using testing::xyz;

// Builds faces, corners, edges and grid; true when no fatal error was raised.
bool build(ModelEngine& t) {
    GETFACES(t.e());
    if (t.e().flags.IABORT) return false;
    SETGRID(t.e());
    return t.e().flags.IABORT == 0;
}

std::vector<std::string> box_corners(double hx, double hy, double hz) {
    std::vector<std::string> c;
    for (double x : {-hx, hx})
        for (double y : {-hy, hy})
            for (double z : {-hz, hz}) c.push_back(xyz(x, y, z));
    return c;
}

TEST(Polyhedron, HklCubeHasEightCornersTwelveEdgesAndUnitNormalsScaledBy100) {
    ModelEngine t;
    t.cubic_cell(10.0);
    t.cards(1, hkl_box(50, 50, 50));
    ASSERT_TRUE(build(t));
    EXPECT_EQ(t.m().NFACE, 6);
    EXPECT_EQ(t.m().NCORNER, 8);
    EXPECT_EQ(t.m().NEDGE, 12);
    for (double c : t.m().XORI) EXPECT_NEAR(c, 0.0, 1e-12);
    // face x <= 50: inside positive, 100 times (-1, 0, 0, 50)
    EXPECT_DOUBLE_EQ(t.m().B[0][0], -100.0);
    EXPECT_DOUBLE_EQ(t.m().B[0][3], 5000.0);
    for (const auto& c : std::span(t.m().CORNER).first(8))
        for (double v : c) EXPECT_DOUBLE_EQ(std::fabs(v), 50.0);
    // indices and distance of the face (1 0 0) at 50 um = 0.05 mm
    EXPECT_DOUBLE_EQ(t.m().HKLD[0][0], 1.0);
    EXPECT_DOUBLE_EQ(t.m().HKLD[0][1], 0.0);
    EXPECT_DOUBLE_EQ(t.m().HKLD[0][3], 0.05);
    EXPECT_DOUBLE_EQ(t.m().HKLD[1][0], -1.0);
}

// A box's volume is the product of its edges for every rule: the section and
// the chord are constant along each axis.
TEST(Polyhedron, BoxVolumeIsProductOfEdgesForEveryRule) {
    const std::vector<std::array<int, 3>> rules{{0, 0, 0}, {1, 2, 3}, {5, 0, 4}, {3, 5, 1}, {2, 1, 5}, {5, 5, 5}};
    for (const auto& ng : rules) {
        ModelEngine t;
        t.cubic_cell(7.0);
        t.cards(1, hkl_box(40, 25, 10));
        t.m().NGRID = ng;
        ASSERT_TRUE(build(t));
        EXPECT_EQ(t.m().NPT[0], 1 << ng[0]);
        EXPECT_NEAR(t.m().XTAL_VOLUME, 80.0 * 50.0 * 20.0, 1e-9 * 80000.0)
            << ng[0] << ng[1] << ng[2];
    }
}

TEST(Polyhedron, HklBoxFarFromTheOriginKeepsAllCorners) {
    ModelEngine t;
    t.cubic_cell(10.0);
    t.cards(1, hkl_box(30, 20, 10), 2);
    t.m().MODEL_ORIGIN = {300.0, -300.0, 300.0};
    ASSERT_TRUE(build(t));
    EXPECT_EQ(t.m().NCORNER, 8);
    EXPECT_EQ(t.m().NEDGE, 12);
    EXPECT_NEAR(t.m().XORI[0], 300.0, 1e-9);
    EXPECT_NEAR(t.m().XORI[1], -300.0, 1e-9);
    EXPECT_NEAR(t.m().XTAL_VOLUME, 60.0 * 40.0 * 20.0, 1e-6);
}

// A face with D <= 0 leaves the crystal's own origin outside (or on) the face;
// the plane still bounds the crystal on its own side.
TEST(Polyhedron, HklFaceWithNegativeDistanceKeepsItsSide) {
    ModelEngine t;
    t.cubic_cell(10.0);
    auto faces = hkl_box(60, 50, 50);
    faces[1] = "-1 0 0 -10";   // the crystal lies at x >= 10
    t.cards(1, faces, 2);
    ASSERT_TRUE(build(t));
    EXPECT_EQ(t.m().NCORNER, 8);
    EXPECT_NEAR(t.m().XMIN[0], 10.0, 1e-9);
    EXPECT_NEAR(t.m().XTAL_VOLUME, 50.0 * 100.0 * 100.0, 1e-6);
}

// A tetrahedron's section is a triangle whose area is quadratic in x, so a
// rule of two or more points along x gives its volume a^3/6 exactly.
TEST(Polyhedron, TetrahedronFromCornersHasVolumeACubedOverSix) {
    const double a = 90.0;
    for (int ngx = 1; ngx <= 5; ++ngx)
        for (int ngyz : {0, 3}) {
            ModelEngine t;
            t.cards(3, {xyz(0, 0, 0), xyz(a, 0, 0), xyz(0, a, 0), xyz(0, 0, a)});
            t.m().NGRID = {ngx, ngyz, ngyz};
            ASSERT_TRUE(build(t));
            EXPECT_EQ(t.m().NFACE, 4);
            EXPECT_EQ(t.m().NEDGE, 6);
            EXPECT_NEAR(t.m().XTAL_VOLUME, a * a * a / 6.0, 1e-9 * a * a * a) << ngx << " " << ngyz;
        }
}

// Faces by three points: the reference point must lie inside the crystal. The
// centre of the bounding box lies beyond the slanted face of this tetrahedron.
TEST(Polyhedron, TetrahedronFromFacePointsIsNotTurnedInsideOut) {
    const double a = 60.0;
    ModelEngine t;
    t.cards(2, {xyz(0, 0, 0) + " " + xyz(a, 0, 0) + " " + xyz(0, a, 0),
                xyz(0, 0, 0) + " " + xyz(0, a, 0) + " " + xyz(0, 0, a),
                xyz(0, 0, 0) + " " + xyz(0, 0, a) + " " + xyz(a, 0, 0),
                xyz(a, 0, 0) + " " + xyz(0, a, 0) + " " + xyz(0, 0, a)},
            2);
    ASSERT_TRUE(build(t));
    EXPECT_EQ(t.m().NCORNER, 4);
    EXPECT_NEAR(t.m().XTAL_VOLUME, a * a * a / 6.0, 1e-9 * a * a * a);
}

TEST(Polyhedron, BoxFromEightCornersHasSixFacesAndTwelveEdges) {
    ModelEngine t;
    t.cards(3, box_corners(40, 30, 20), 1);
    ASSERT_TRUE(build(t));
    EXPECT_EQ(t.m().NFACE, 6);
    EXPECT_EQ(t.m().NCORNER, 8);
    EXPECT_EQ(t.m().NEDGE, 12);
    EXPECT_NEAR(t.m().XTAL_VOLUME, 80.0 * 60.0 * 40.0, 1e-6);
}

// Measured corners: a box turned about z, its corners rounded to 0.001 um, so
// that the four corners of a face are coplanar only to rounding and the zero
// coefficients of the z faces come out as tiny numbers of either sign.
TEST(Polyhedron, RoundedCornersOfATurnedBoxStillGiveSixFaces) {
    const double c = std::cos(0.5), s = std::sin(0.5);
    std::vector<std::string> corners;
    for (double x : {-40.0, 40.0})
        for (double y : {-30.0, 30.0})
            for (double z : {-20.0, 20.0}) {
                auto r = [](double v) { return std::round(v * 1000.0) / 1000.0; };
                corners.push_back(xyz(r(c * x - s * y + 0.0004), r(s * x + c * y - 0.0003), r(z + 0.0002)));
            }
    ModelEngine t;
    t.cards(3, corners, 4);
    ASSERT_TRUE(build(t));
    EXPECT_EQ(t.m().NFACE, 6);
    EXPECT_EQ(t.m().NCORNER, 8);
    EXPECT_EQ(t.m().NEDGE, 12);
    // the turned section has kinks in x: the 16-point rule is close, not exact
    EXPECT_NEAR(t.m().XTAL_VOLUME, 80.0 * 60.0 * 40.0, 1e-3 * 192000.0);
}

TEST(Polyhedron, SquarePyramidApexJoinsFourFaces) {
    ModelEngine t;
    t.cards(3, {xyz(-30, 0, -30), xyz(30, 0, -30), xyz(30, 0, 30), xyz(-30, 0, 30), xyz(0, 45, 0)});
    ASSERT_TRUE(build(t));
    EXPECT_EQ(t.m().NFACE, 5);
    EXPECT_EQ(t.m().NCORNER, 5);
    EXPECT_EQ(t.m().NEDGE, 8);
    // the apex is the one corner on four faces
    int on_four = 0;
    for (int n = 0; n < t.m().NCORNER; ++n) {
        int faces = 0;
        for (int f = 0; f < t.m().NFACE; ++f) {
            const auto& b = t.m().B[f];
            const auto& p = t.m().CORNER[n];
            faces += std::fabs(b[0] * p[0] + b[1] * p[1] + b[2] * p[2] + b[3]) < 1e-6;
        }
        on_four += faces == 4;
    }
    EXPECT_EQ(on_four, 1);
    // volume of a pyramid: base * height / 3, to the accuracy of a 16-point rule
    EXPECT_NEAR(t.m().XTAL_VOLUME, 60.0 * 60.0 * 45.0 / 3.0, 1e-3 * 54000.0);
}

// 100 faces tangent to a sphere: a polyhedron of 196 corners and 294 edges,
// more edges than a table sized for 200 would hold.
TEST(Polyhedron, HundredFacesGiveTheirFullEdgeCount) {
    const double r = 50.0;
    std::vector<std::string> faces;
    const double golden = std::numbers::pi * (3.0 - std::sqrt(5.0));
    for (int i = 0; i < 100; ++i) {
        const double y = 1.0 - 2.0 * (i + 0.5) / 100.0, rho = std::sqrt(1.0 - y * y);
        const double n[3] = {rho * std::cos(golden * i), y, rho * std::sin(golden * i)};
        // two directions in the tangent plane
        double u[3] = {n[1], -n[0], 0.0};
        if (std::fabs(n[2]) > 0.9) u[0] = 0.0, u[1] = n[2], u[2] = -n[1];
        const double lu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        for (double& c : u) c /= lu;
        const double v[3] = {n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]};
        auto pt = [&](double a, double b) {
            return xyz(r * n[0] + a * u[0] + b * v[0], r * n[1] + a * u[1] + b * v[1], r * n[2] + a * u[2] + b * v[2]);
        };
        faces.push_back(pt(0, 0) + " " + pt(10, 0) + " " + pt(0, 10));
    }
    ModelEngine t;
    t.cards(2, faces, 3);
    ASSERT_TRUE(build(t));
    EXPECT_EQ(t.m().NCORNER, 196);
    EXPECT_EQ(t.m().NEDGE, 294);
    const double inscribed = 4.0 / 3.0 * std::numbers::pi * r * r * r;
    EXPECT_GT(t.m().XTAL_VOLUME, inscribed);
    EXPECT_LT(t.m().XTAL_VOLUME, 1.1 * inscribed);
}

// Plate on an anvil, model 1: two slab planes about the crystal's origin, and the
// origin moved so that the plate rests on the anvil face.
TEST(Polyhedron, PlateOnFirstAnvilFromHklCards) {
    ModelEngine t;
    t.cubic_cell(10.0);
    t.cards(1, {"1 0 0 40", "-1 0 0 40", "0 0 1 40", "0 0 -1 40"});
    t.e().dac.DAC_CRYSTAL_ANVIL = 1;
    t.e().dac.DAC_CRYSTAL_THICKNESS = 20.0;
    READ_HKL(t.e());
    ASSERT_EQ(t.e().flags.IABORT, 0);
    ASSERT_EQ(t.m().NFACE, 6);
    EXPECT_DOUBLE_EQ(t.m().MODEL_ORIGIN[1], 10.0);
    const std::array<double, 4> lower{0.0, -0.05, 0.0, 1.0}, upper{0.0, 0.1, 0.0, 0.0};
    for (int c = 0; c < 4; ++c) {
        EXPECT_DOUBLE_EQ(t.m().B[4][c], lower[c]);
        EXPECT_DOUBLE_EQ(t.m().B[5][c], upper[c]);
    }
    ModelEngine whole;
    whole.cubic_cell(10.0);
    whole.cards(1, {"1 0 0 40", "-1 0 0 40", "0 0 1 40", "0 0 -1 40"}, 2);
    whole.e().dac.DAC_CRYSTAL_ANVIL = 1;
    whole.e().dac.DAC_CRYSTAL_THICKNESS = 20.0;
    ASSERT_TRUE(build(whole));
    EXPECT_NEAR(whole.m().XMIN[1], 0.0, 1e-9);
    EXPECT_NEAR(whole.m().XMAX[1], 20.0, 1e-9);
    EXPECT_NEAR(whole.m().XTAL_VOLUME, 80.0 * 80.0 * 20.0, 1e-6);
}

// Plate on the second anvil, model 3: the outline is extruded from T - t to T.
TEST(Polyhedron, PlateOnSecondAnvilFromCornerCards) {
    ModelEngine t;
    t.cards(3, {"5 99 -5", "-5 0 -5", "-5 0 5", "5 0 5"}, 2);
    t.e().dac.DAC_CRYSTAL_ANVIL = 2;
    t.e().dac.DAC_CRYSTAL_THICKNESS = 30.0;
    t.e().dac.GASKET_THICKNESS = 40.0;
    READ_XYZ_CORNER(t.e());
    ASSERT_EQ(t.m().NCORNER, 8);
    EXPECT_EQ(t.m().CORNER[0], (Vec3{5, 10, -5}));
    EXPECT_EQ(t.m().CORNER[4], (Vec3{5, 40, -5}));
    t.m().NCORNER = 4;   // GETFACES reads the cards again
    ASSERT_TRUE(build(t));
    EXPECT_EQ(t.m().NFACE, 6);
    EXPECT_NEAR(t.m().XMIN[1], 10.0, 1e-9);
    EXPECT_NEAR(t.m().XTAL_VOLUME, 10.0 * 30.0 * 10.0, 1e-9);
}

TEST(Polyhedron, RoundhklScalesBySmallestSignificantIndex) {
    struct Case { Vec3 in, out; };
    for (const Case& c : {Case{{0.0, -0.7, 0.0}, {0.0, -1.0, 0.0}},
                          Case{{0.005, 0.5, 1.0}, {0.01, 1.0, 2.0}},
                          Case{{0.25, -0.5, 0.75}, {1.0, -2.0, 3.0}}}) {
        Vec3 h = c.in;
        ROUNDHKL(h);
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(h[a], c.out[a], 1e-12);
    }
}

// The face values are minus the scaled plane value: 100 times the distance to
// the face, negated, at every grid point.
TEST(Polyhedron, FaceValuesAreMinusHundredTimesTheDistanceToTheFace) {
    ModelEngine t;
    t.cubic_cell(10.0);
    t.cards(1, hkl_box(30, 20, 10));
    t.m().NGRID = {2, 1, 3};
    ASSERT_TRUE(build(t));
    const auto& g = t.e().grid;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 8; ++k) {
                const double x = g.XPT[i], y = g.YPT[i][j], z = g.ZPT[Griddata::zindex(i, j, k)];
                const double dist[6] = {30 - x, 30 + x, 20 - y, 20 + y, 10 - z, 10 + z};
                for (int f = 0; f < 6; ++f)
                    EXPECT_NEAR(face_value(t.m(), g, i, j, k, f), -100.0 * dist[f], 1e-9);
            }
}

}  // namespace
}  // namespace kolvex
