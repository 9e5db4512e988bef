// Anvil and backing-plate factors against hand-computed values.
#include <gtest/gtest.h>

#include <cmath>

#include "include/codes.h"
#include "include/routines.h"

namespace kolvex {
namespace {

constexpr double kDeg = 0.017453292519943295;

struct AnvilCase {
    const char* why;
    int type;
    double psi_deg;
    int anvil;
    double expected;
    double tol;
};

// set_cell gives every cell type the same anvil and plate thicknesses and coefficients, indexed by
// anvil. Type 6 is rewritten to DacType::UserCurve with a three-row angle table, while type 5 gets
// NPSI = -1.
void set_cell(Engine& e, int type) {
    Dac& d = e.dac;
    d.DAC_TYPE = type;
    d.TDIAMOND = {2.0, 1.8};
    d.MU_DIA = {0.202, 0.202};
    d.TBERYL = {0.0, 3.0};
    d.MU_BE = {0.047, 0.047};
    d.ABSPSI_PAR = {0.3, 0.3};
    if (type == 6) {   // table variant of type 5
        d.DAC_TYPE = DacType::UserCurve;
        d.NPSI = 3;
        d.PSIABS[0] = {0, 1.0, 1.0};
        d.PSIABS[1] = {30, 0.9, 0.9};
        d.PSIABS[2] = {60, 0.7, 0.0};
    } else if (type == 5) {
        d.NPSI = -1;
    }
}

TEST(Anvils, FactorsOfEachCellType) {
    // The factor of anvil 2 alone, exp(MU_DIA * TDIAMOND) = exp(0.202 * 1.8). The plate cases
    // multiply it by exp(0.047 * path).
    const double anvil2 = std::exp(0.202 * 1.8);
    // For example, the "table interpolated" case at 45 deg lies halfway between the rows at 30
    // (0.9) and 60 (0.7). That gives a transmission of 0.8 and a factor of 1 / 0.8 = 1.25.
    const AnvilCase cases[] = {
        {"no cell", 0, 30, 1, 1.0, 0},
        {"flat anvil on the axis", 1, 0, 1, 1.4978, 1e-4},
        {"flat anvil at 60 deg: double path", 1, 60, 1, 2.2434, 1e-4},
        {"negative angle as positive", 1, -60, 1, 2.2434, 1e-4},
        {"flat plate behind anvil 2", 1, 0, 2, anvil2 * std::exp(0.047 * 3.0), 1e-12},
        {"spherical plate on the axis: 4.7 mm", 2, 0, 2, anvil2 * std::exp(0.047 * 4.7), 1e-12},
        {"measured curve at 0", 3, 0, 1, 1.0, 1e-12},
        {"measured curve below first break", 3, 1.99, 1, 1.00501, 1e-5},
        {"measured curve steps at 2 deg", 3, 2, 1, 1.00768, 1e-5},
        {"measured curve at 90", 3, 90, 2, 1.42813, 1e-5},
        {"measured curve folds 100 onto 80", 3, 100, 1, 1 / std::sqrt(0.79 - 0.00333 * 80), 1e-9},
        {"plate opening within 8 deg", 4, 5, 2, std::exp(0.202 * 1.8 / std::cos(5 * kDeg)), 1e-12},
        {"plate crossed at 10 deg", 4, 10, 2, std::exp((0.202 * 1.8 + 0.047 * 3.0) / std::cos(10 * kDeg)), 1e-12},
        {"user curve", 5, 60, 1, 1.3499, 1e-4},
        {"table interpolated", 6, 45, 1, 1.25, 1e-12},
        {"table held beyond last row", 6, 70, 1, 1 / 0.7, 1e-12},
        {"table by angle magnitude", 6, -45, 1, 1.25, 1e-12},
        {"table second column copied", 6, 60, 2, 1 / 0.7, 1e-12},
    };
    for (const AnvilCase& c : cases) {
        SCOPED_TRACE(c.why);
        // A fresh Engine for each case, so no setting carries over from the case before.
        Engine e;
        set_cell(e, c.type);
        if (c.type == 6) e.dac.PSIABS[2][2] = 0.7;   // the reader copies an empty second column
        // Angles are given in degrees and turned into radians with kDeg before DIABS gets them.
        EXPECT_NEAR(DIABS(e, c.psi_deg * kDeg, c.anvil), c.expected, c.tol);
    }
}

TEST(Anvils, ZeroTransmissionInTheTableGivesAnInfiniteFactor) {
    Engine e;
    set_cell(e, 6);
    // The last row's first column is set to zero. At 80 deg, past the last row, the held value 0
    // gives 1 / 0.
    e.dac.PSIABS[2][1] = 0.0;
    EXPECT_TRUE(std::isinf(DIABS(e, 80 * kDeg, 1)));
}

}  // namespace
}  // namespace kolvex
