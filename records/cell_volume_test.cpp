// The cell volume that the engine and the editor share, against closed forms.
#include "cell_volume.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace rec {
namespace {

TEST(CellVolume, ClosedFormsOfOrthogonalAndMonoclinicCells) {
    // a*b*c for right angles, up to the rounding of cos(90 deg) in the single-precision factor
    EXPECT_NEAR(cell_volume({10, 10, 10, 90, 90, 90}, false), 1000.0, 1e-9);
    EXPECT_NEAR(cell_volume({10, 10, 10, std::numbers::pi / 2, std::numbers::pi / 2, std::numbers::pi / 2}, true),
                1000.0, 1e-9);
    // monoclinic: a*b*c*sin(beta)
    const double beta = 104.83 * double(0.017453292f);
    EXPECT_NEAR(cell_volume({7.2012, 8.4523, 10.1276, 90, 104.83, 90}, false),
                7.2012 * 8.4523 * 10.1276 * std::sin(beta), 1e-9);
}

TEST(CellVolume, TheEnginesDegreeFactorIsSinglePrecision) {
    EXPECT_EQ(kCellRadPerDeg, 0.01745329238474369);
}

TEST(CellVolume, AnglesThatAdmitNoCellAndFlatCells) {
    EXPECT_TRUE(cell_is_possible({5, 6, 7, 90, 90, 90}));
    EXPECT_FALSE(cell_is_possible({0, 6, 7, 90, 90, 90}));       // no length
    EXPECT_FALSE(cell_is_possible({5, 6, 7, 90, 90, 180}));      // flat: the radicand is of rounding size
    EXPECT_FALSE(cell_is_possible({5, 6, 7, 120, 120, 120}));    // flat as well
    EXPECT_FALSE(cell_is_possible({5, 6, 7, 30, 30, 120}));      // a negative radicand
    EXPECT_TRUE(std::isnan(cell_volume({5, 6, 7, 30, 30, 120}, false)));
}

}  // namespace
}  // namespace rec
