// Absorption coefficient from the cell contents, checked by hand against the
// tabulated weights and mass attenuation coefficients.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>

#include "input/elements.h"
#include "input/input.h"
#include "input/input_test_support.h"

namespace kolvex {
namespace {

using testing::ExperimentRun;

constexpr int kCu = 4;
constexpr int H = 1, C = 6, O = 8, Co = 27, Fe = 26, Ba = 56;

struct Result {
    std::map<int, double> atoms;   // atomic number -> count
    double z = 0;
    std::vector<std::string> warnings;
    std::string error;
};

Result calc(const std::string& formula, int anode = kCu, double volume = 301.7) {
    ExperimentRun run;
    run.e.cell.IANODE = anode;
    run.e.model.CELLVOL = volume;
    CALCMU(run.e, formula, {1, "CONTENTS " + formula});
    Result r;
    for (int i = 0; i < kElements; ++i)
        if (run.e.chemistry.NE[i] != 0) r.atoms[i + 1] = run.e.chemistry.NE[i];
    r.z = run.e.chemistry.Z_UNITS;
    r.warnings = run.messages.warnings;
    r.error = run.first_error();
    return r;
}

TEST(CellContents, HaematiteWithCopperRadiation) {
    ExperimentRun run;
    run.e.cell.IANODE = kCu;
    run.e.model.CELLVOL = 301.7;
    CALCMU(run.e, "FE2 O3 Z=4", {1, "CONTENTS FE2 O3 Z=4"});
    // W = 2 x 55.85 + 3 x 16.0; rho = 4 W / (0.6023 V); mu = (2 x 55.85 x 302 + 3 x 16.0 x 11.5) rho / W.
    const double w = 2 * 55.85 + 3 * 16.0;
    const double rho = 4 * w / (0.6023 * 301.7);
    const double mu = (2 * 55.85 * 302 + 3 * 16.0 * 11.5) * rho / w;
    EXPECT_NEAR(rho, 3.515, 0.0005);
    EXPECT_NEAR(mu, 754.7, 0.05);
    EXPECT_NEAR(run.e.chemistry.CALC_DENSITY, rho, 1e-12);
    EXPECT_NEAR(run.e.model.MU, mu / 10000, 1e-15);
    EXPECT_EQ(run.e.model.IMU, 1);
    EXPECT_TRUE(run.messages.warnings.empty());
}

TEST(CellContents, FormulaReading) {
    struct Case {
        std::string formula;
        std::map<int, double> atoms;
        double z;
    };
    const Case cases[] = {
        {"FE2O3", {{Fe, 2}, {O, 3}}, 1},
        {"FE2 O3 Z = 2", {{Fe, 2}, {O, 3}}, 2},
        {"C6 H12 O6", {{C, 6}, {H, 12}, {O, 6}}, 1},
        {"CO3", {{Co, 3}}, 1},                      // cobalt, not carbon and oxygen
        {"C O3", {{C, 1}, {O, 3}}, 1},
        {"BA0.5 C2.5", {{Ba, 0.5}, {C, 2.5}}, 1},
        {"Z=4 FE2,O3", {{Fe, 2}, {O, 3}}, 4},       // Z ends at the blank: iron is kept
        {"FE2,O3 Z=4,", {{Fe, 2}, {O, 3}}, 4},
        {"H2O" + std::string(55, ' ') + "12", {{H, 2}, {O, 12}}, 1},   // a count in the last column
    };
    for (const auto& k : cases) {
        const Result r = calc(k.formula);
        EXPECT_EQ(r.atoms, k.atoms) << k.formula;
        EXPECT_EQ(r.z, k.z) << k.formula;
        EXPECT_TRUE(r.warnings.empty()) << k.formula;
    }
    // Letters that name no element are reported one by one and left out.
    const Result r = calc("XX2 O");
    EXPECT_EQ(r.atoms, (std::map<int, double>{{O, 1}}));
    EXPECT_EQ(r.warnings, std::vector<std::string>(2, "UNINTERPRETED CHARACTER ON CELL CONTENTS CARD"));
}

TEST(CellContents, NoCoefficientWithoutAnodeOrAtoms) {
    Result r = calc("FE2 O3", 0);
    EXPECT_EQ(r.warnings, std::vector<std::string>{"NO WAVELENGTH SELECTED:  ABS COEFF CANNOT BE CALCULATED"});
    r = calc("123");   // nothing recognised: no division by a zero formula weight
    EXPECT_EQ(r.warnings, std::vector<std::string>{"ABSCO CALCULATED NEGATIVE OR ZERO - SET TO ZERO"});
    r = calc("FE2 O3 Z=0");
    EXPECT_EQ(r.warnings, std::vector<std::string>{"ABSCO CALCULATED NEGATIVE OR ZERO - SET TO ZERO"});
}

// The contents are read once the last card is: the message still names the
// CONTENTS card's own line, the card and the file, as every card message does.
TEST(CellContents, UnreadableNumbersAreFatalAndNameTheCard) {
    const std::pair<const char*, const char*> cases[] = {
        {"Fe2 O3 Z=four", "Z IS NOT A NUMBER ON CONTENTS CARD: LINE 2:  CONTENTS FE2 O3 Z=FOUR  - EXP FILE test.exp"},
        {"FE2 O3 Z=", "Z MISSING ON CONTENTS CARD: LINE 2:  CONTENTS FE2 O3 Z=  - EXP FILE test.exp"},
        {"FE-2 O3", "NEGATIVE ATOM COUNT OF FE ON CONTENTS CARD: LINE 2:  CONTENTS FE-2 O3  - EXP FILE test.exp"},
        {"CA5(PO4)3",
         "ATOM COUNT OF CA IS NOT A NUMBER ON CONTENTS CARD: LINE 2:  CONTENTS CA5(PO4)3  - EXP FILE test.exp"},
    };
    for (const auto& [formula, error] : cases) {
        ExperimentRun run;
        run.e.files.FNAME[0] = "test.exp";
        run.read("WAVE CU\nCONTENTS " + std::string(formula) + "\n" + testing::kCubicCell);
        EXPECT_EQ(run.first_error(), error) << formula;
    }
}

TEST(CellContents, ContentsCardThroughTheReader) {
    ExperimentRun run;
    run.read("WAVE MO\nCELL   10 10 10 90 90 90\ncontents c6 h12 o6 z=2\nKOLVEX MODEL SPHERE 50 3 0\n");
    ASSERT_FALSE(run.aborted()) << run.first_error();
    EXPECT_EQ(run.e.model.ICONTENTS, 1);
    EXPECT_EQ(run.e.chemistry.Z_UNITS, 2);
    EXPECT_EQ(run.e.chemistry.NE[C - 1], 6);
    EXPECT_GT(run.e.model.MU, 0);
    EXPECT_TRUE(run.messages.warnings.empty());
}

}  // namespace
}  // namespace kolvex
