// Correction of one reflection: anvil factor, total factor, BETA and flags.
#include <gtest/gtest.h>

#include <cmath>

#include "include/codes.h"
#include "include/routines.h"
#include "model/grid_fixture.h"
#include "model/message_capture.h"

namespace kolvex {
namespace {

// Tests ITOF on single reflections. A box crystal of absorption mu, a long in x and 40 in y and z,
// sets the crystal's part of the factors. A flat-plate cell with no crystal model sets the anvil
// angles, the anvil factor, the D and O flags with their counters, the warnings given once per run
// and the small-beam volume factor. BETA is checked against its formula and its zero cases.
constexpr double a = 80.0, mu = 0.01;

void box_crystal(Engine& e) {
    fixture::lay_polyhedron(e, fixture::box({-a / 2, -20, -20}, {a / 2, 20, 20}), {2, 2, 2}, mu);
    e.refl.COSP = {1, 0, 0};   // opposite beams along x: every path is a
    e.refl.COSD = {-1, 0, 0};
}

TEST(Itof, WithoutACellOnlyTheCrystalCounts) {
    Engine e;
    box_crystal(e);
    // This would flag every reflection 'O', but the flags are set only when there is a cell, so F
    // stays blank.
    e.dac.GASKET_FRACTION = 2.0;
    e.dac.SMALLBEAM = 1;   // no angle is computed without a cell: the factor stays 1
    ITOF(e);
    EXPECT_EQ(e.refl.TDAC, 1.0);
    EXPECT_EQ(e.refl.VFACTOR, 1.0);
    EXPECT_NEAR(e.refl.TOTAL_SCALE, std::exp(-mu * a), 1e-12);
    EXPECT_EQ(std::string(e.refl.F.begin(), e.refl.F.end()), "      ");
}

TEST(Itof, BetaIsTheWeightedMeanPathOverSinThetaCosTheta) {
    Engine e;
    box_crystal(e);
    e.model.WAVE_VOL_SQ = 1.0e-6;
    // Every path is a, so the mean path -TXTL_DMU/TXTL is a, and th is 25 degrees in radians.
    const double two_theta = 50.0, th = two_theta / 2 * 0.017453292519943295;
    e.refl.ANGL[0] = two_theta;
    ITOF(e);
    const double k = std::cos(2 * th);
    const double expected = 1588.83 * (1 + std::pow(k, 4)) / (1 + k * k) * 1.0e-6 * a / (std::sin(th) * std::cos(th));
    EXPECT_NEAR(e.refl.BETA, expected, 1e-5 * expected);
    // At 0, sin theta is 0; at 180, cos theta is 0; beta returns 0 for both before dividing.
    for (double at : {0.0, 180.0}) {
        e.refl.ANGL[0] = at;
        ITOF(e);
        EXPECT_EQ(e.refl.BETA, 0.0) << at;
    }
    e.refl.ANGL[0] = two_theta;
    e.model.IMU = 0;
    ITOF(e);
    EXPECT_EQ(e.refl.BETA, 0.0);
}

// With no crystal model, TOTAL_SCALE comes in as 1, so it ends equal to TDAC.
TEST(Itof, CellAnglesAnvilsAndFlags) {
    Engine e;
    e.dac.DAC_TYPE = DacType::FlatPlate;
    e.dac.TDIAMOND = {2.0, 2.0};
    e.dac.MU_DIA = {0.202, 0.202};
    e.dac.PSIMAX = {0.7, 0.7};
    e.dac.GASKET_FRACTION = 1.0;   // TGAS is 1.0 without a crystal model: not below
    test::MessageCapture messages(e);

    e.refl.COSP = {0, -1, 0};   // along the cell axis
    e.refl.COSD = {0, 1, 0};
    ITOF(e);
    EXPECT_EQ(e.refl.PSII, 0.0);
    EXPECT_EQ(e.refl.IANVILI, 1);
    EXPECT_EQ(e.refl.IANVILD, 2);
    EXPECT_NEAR(e.refl.TDAC, 1 / (1.4978 * 1.4978), 1e-4);
    EXPECT_EQ(e.refl.TOTAL_SCALE, e.refl.TDAC);
    EXPECT_EQ(e.refl.F[2], ' ');
    EXPECT_EQ(e.refl.F[3], ' ');

    // Here PSII is 0.8, beyond PSIMAX of 0.7 but under the 1.22 cell-body limit, so TDAC stays
    // positive.
    e.refl.COSP = {std::sin(0.8), -std::cos(0.8), 0};   // beyond the opening of 0.7 rad
    ITOF(e);
    EXPECT_EQ(e.refl.F[2], 'D');
    EXPECT_GT(e.refl.TDAC, 0.0);
    EXPECT_EQ(e.dac.NPSIREJ, 1);

    e.refl.F = {' ', ' ', ' ', ' ', ' ', ' '};
    e.dac.GASKET_FRACTION = 1.01;
    // Here cosd[1] is 0.3 > 0, giving anvil 2 and PSID = acos(0.3) = 1.266 > 1.22, so TDAC and the
    // total become 0; TGAS 1.0 < 1.01 sets 'O'.
    e.refl.COSD = {std::sqrt(1 - 0.09), 0.30, 0};   // 1.266 rad from the axis
    ITOF(e);
    EXPECT_EQ(e.refl.TDAC, 0.0);
    EXPECT_EQ(e.refl.TOTAL_SCALE, 0.0);
    EXPECT_EQ(e.refl.F[3], 'O');
    EXPECT_EQ(e.dac.NOBSCURED, 1);
    ITOF(e);
    ASSERT_EQ(messages.warnings().size(), 1u);   // once per run
    EXPECT_EQ(messages.warnings()[0], " REFLECTION WITH PSI > 70 DEG DACABS SET ZERO. CHECK DATA, UB AND BLAXES");

    e.dac.SMALLBEAM = 1;
    e.refl.COSP = {std::sin(0.5), -std::cos(0.5), 0};
    e.refl.COSD = {0, 1, 0};
    ITOF(e);
    EXPECT_NEAR(e.refl.VFACTOR, std::cos(0.5), 1e-12);
    EXPECT_NEAR(e.refl.TOTAL_SCALE, e.refl.TDAC / std::cos(0.5), 1e-12);
}

TEST(Itof, MediumWithoutAGasketIsLeftOutWithOneWarning) {
    Engine e;
    box_crystal(e);
    e.dac.DAC_TYPE = DacType::FlatPlate;
    e.dac.IMUMEDIA = 1;
    e.dac.MUMEDIA = 0.005;
    e.refl.COSP = {0, -1, 0};
    e.refl.COSD = {0, 1, 0};
    test::MessageCapture messages(e);
    ITOF(e);
    ITOF(e);
    EXPECT_EQ(e.refl.TMED, 1.0);
    // Both beams run along y through the box's 40 in y, and the medium factor stays 1.
    EXPECT_NEAR(e.refl.TOTAL_SCALE, std::exp(-mu * 40) * e.refl.TDAC, 1e-12);
    EXPECT_EQ(messages.warnings().size(), 1u);
}

}  // namespace
}  // namespace kolvex
