// Grids of the crystal filling the gasket hole and of the sphere: volumes against
// the closed forms of the cylinder and the ball.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "model/crystal_model.h"
#include "model/model_test_support.h"

namespace kolvex {
namespace {

using testing::ModelEngine;
constexpr double kPi = std::numbers::pi;

// With NGRID 0 the grid is one point carrying the whole box: a hole of radius 80 um in a 40 um
// gasket gives 2r x 2r x thickness = 4 x 80 x 80 x 40 = 1,024,000 um^3, and the point sits at half
// the thickness, y = 20.
TEST(FilledGasket, OnePointGridIsTheBoxAroundTheHole) {
    ModelEngine t;
    t.e().dac.GASKET_RADIUS = 80.0;
    t.e().dac.GASKET_THICKNESS = 40.0;
    t.m().NGRID = {0, 0, 0};
    SETGRID_FILLG(t.e());
    EXPECT_EQ(t.e().grid.XPT[0], 0.0);
    EXPECT_EQ(t.e().grid.YPT[0][0], 20.0);
    EXPECT_EQ(t.e().grid.ZPT[0], 0.0);
    EXPECT_DOUBLE_EQ(t.m().XTAL_VOLUME, 4.0 * 80.0 * 80.0 * 40.0);
}

// Each finer rule along x and z, with y held at rule 1, must shrink the relative error against pi
// r^2 th strictly, and rule 5 must get below 1e-4.
TEST(FilledGasket, FinerRulesTendToTheCylinder) {
    const double r = 80.0, th = 40.0, cylinder = kPi * r * r * th;
    double last_error = 1e30;
    for (int ng = 1; ng <= 5; ++ng) {
        ModelEngine t;
        t.e().dac.GASKET_RADIUS = r;
        t.e().dac.GASKET_THICKNESS = th;
        t.m().NGRID = {ng, 1, ng};
        SETGRID_FILLG(t.e());
        const double error = std::fabs(t.m().XTAL_VOLUME / cylinder - 1.0);
        EXPECT_LT(error, last_error) << ng;
        last_error = error;
    }
    EXPECT_LT(last_error, 1e-4);
}

// Only the first entry of NGRID is expected to count: the 3s along y and z still leave the single
// point whose volume is the cube of side 2r, 8 x 50^3 = 1,000,000 um^3.
TEST(Sphere, OnePointGridIsTheCubeAroundTheBall) {
    ModelEngine t;
    t.m().SPHERE_RADIUS = 50.0;
    t.m().NGRID = {0, 3, 3};
    SETGRID_SPHERE(t.e());
    EXPECT_DOUBLE_EQ(t.m().XTAL_VOLUME, 8.0 * 50.0 * 50.0 * 50.0);
}

TEST(Sphere, FinerRulesTendToTheBallAndOnlyTheFirstAxisIsSet) {
    const double r = 50.0, ball = 4.0 / 3.0 * kPi * r * r * r;
    double last_error = 1e30;
    for (int ng = 1; ng <= 5; ++ng) {
        ModelEngine t;
        t.m().SPHERE_RADIUS = r;
        t.m().NGRID = {ng, 0, 0};
        SETGRID_SPHERE(t.e());
        const double error = std::fabs(t.m().XTAL_VOLUME / ball - 1.0);
        EXPECT_LT(error, last_error) << ng;
        last_error = error;
        // Rule ng lays 2^ng points along the first axis only, 8 for ng = 3. The sphere integral
        // reuses NPT[0] for all three axes, so the other two counts stay 0.
        EXPECT_EQ(t.m().NPT[0], 1 << ng);
        EXPECT_EQ(t.m().NPT[1], 0);
        EXPECT_EQ(t.m().NPT[2], 0);
        EXPECT_EQ(t.m().XMIN[0], -r);
        EXPECT_EQ(t.m().XMAX[0], r);
    }
    EXPECT_LT(last_error, 1e-4);
}

}  // namespace
}  // namespace kolvex
