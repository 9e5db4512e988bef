// DAC cards, the psi table, the cell's defaults and the checks of the whole
// diamond-anvil-cell description.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "input/input_test_support.h"

namespace kolvex {
namespace {

using testing::ExperimentRun;
using testing::kCubicCell;

constexpr double kDeg = 3.14159265358979323846 / 180.0;

ExperimentRun& read(ExperimentRun& run, const std::string& cards, const char* wavel = "WAVEL  1  0.71073\n") {
    return run.read(std::string(wavel) + kCubicCell + cards);
}

TEST(DacCards, ValuesAndTheirSilentRepairs) {
    ExperimentRun run;
    read(run, "DAC TYPE 7\nDAC OPEN 40 0.5\nDAC GASKET 100 150 -1 0.5\nDAC GASKET 90\nDAC CRYSTAL 3 0.5\n"
              "DAC PHIZERO 90\nDAC MUMEDIA 2.5\nDAC ANVIL 2.0\nDAC PLATE 1.0 0.1 1.5\n");
    ASSERT_FALSE(run.aborted()) << run.first_error();
    const auto& d = run.e.dac;
    EXPECT_EQ(d.DAC_TYPE, 0);                    // 7 is no cell type
    EXPECT_NEAR(d.PSIMAX[0], 40 * kDeg, 1e-12);  // a second angle below 1 copies the first
    EXPECT_NEAR(d.PSIMAX[1], 40 * kDeg, 1e-12);
    EXPECT_EQ(d.IOPAQUE, 1);
    EXPECT_EQ(d.GASKET_MU, -0.001);              // the second card gives no coefficient: not divided again
    EXPECT_EQ(d.GASKET_THICKNESS, 90.0);
    EXPECT_EQ(d.GASKET_RADIUS, 150.0);
    EXPECT_EQ(d.GASKET_FRACTION, 0.5);
    EXPECT_EQ(run.e.model.IGASKET, 1);
    EXPECT_EQ(d.DAC_CRYSTAL_ANVIL, 1);
    EXPECT_EQ(d.DAC_CRYSTAL_THICKNESS, 30.0);
    EXPECT_NEAR(d.TPHIDAC[0][1], -1.0, 1e-12);
    EXPECT_NEAR(d.TPHIDAC[1][0], 1.0, 1e-12);
    EXPECT_NEAR(d.TPHIDAC[0][0], 0.0, 1e-12);
    EXPECT_NEAR(d.TDACPHI[0][1], 1.0, 1e-12);
    EXPECT_EQ(d.MUMEDIA, 0.0025);
    EXPECT_EQ(d.TDIAMOND[0], 2.0);
    EXPECT_EQ(d.TBERYL, (std::array<double, 2>{1.0, 1.5}));
    EXPECT_EQ(d.MU_BE[0], 0.1);
    // PHIZERO without a cell type is ignored with a warning.
    EXPECT_EQ(run.messages.warnings.back(), "PHIZERO SET BUT NO DAC - PHIZERO WILL BE IGNORED");

    ExperimentRun open;
    read(open, "DAC OPEN 40 35\n");
    EXPECT_NEAR(open.e.dac.PSIMAX[1], 35 * kDeg, 1e-12);
    ExperimentRun closed;
    read(closed, "DAC OPEN\n");
    EXPECT_EQ(closed.e.dac.PSIMAX, (std::array<double, 2>{0, 0}));
}

// A value that the cards' rules replace is named in a warning, with what
// was taken instead; the warning reaches the print file whole (the longest
// text, of the most negative type, stays within the 100 characters kept).
TEST(DacCards, ReplacedValuesAreNamedInAWarning) {
    const std::string type_text = " IS NOT 0 TO 5: TYPE 0 TAKEN, NO DIAMOND-ANVIL CELL CORRECTIONS WILL BE MADE";
    const std::string anvil_text = " ON DAC CRYSTAL CARD IS NOT 1 OR 2: THE CRYSTAL IS TAKEN TO LIE ON ANVIL 1";
    const std::string thickness_text = " MICRONS ON DAC CRYSTAL CARD IS BELOW 1: 30 MICRONS TAKEN";
    struct Case {
        std::string cards;
        int type, anvil;
        double thickness;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"DAC TYPE 7\n", 0, 0, 30.0, {"DAC TYPE 7" + type_text}},
        {"DAC TYPE 6\n", 0, 0, 30.0, {"DAC TYPE 6" + type_text}},
        {"DAC TYPE -1\n", 0, 0, 30.0, {"DAC TYPE -1" + type_text}},
        {"DAC TYPE -2147483648\n", 0, 0, 30.0, {"DAC TYPE -2147483648" + type_text}},
        {"DAC TYPE 0\n", 0, 0, 30.0, {}},
        {"DAC CRYSTAL 3 0.5\n", 0, 1, 30.0, {"ANVIL 3" + anvil_text, "CRYSTAL THICKNESS 0.5" + thickness_text}},
        {"DAC CRYSTAL 0 20\n", 0, 1, 20.0, {"ANVIL 0" + anvil_text}},
        {"DAC CRYSTAL 2 -5\n", 0, 2, 30.0, {"CRYSTAL THICKNESS -5" + thickness_text}},
        {"DAC CRYSTAL 1 0.999\n", 0, 1, 30.0, {"CRYSTAL THICKNESS 0.999" + thickness_text}},
        {"DAC CRYSTAL 2 1\n", 0, 2, 1.0, {}},
        // every digit of the value where seven would round it up to the least one taken
        {"DAC CRYSTAL 1 0.99999999999\n", 0, 1, 30.0, {"CRYSTAL THICKNESS 0.99999999999" + thickness_text}},
        {"DAC CRYSTAL 1 0.99999995\n", 0, 1, 30.0, {"CRYSTAL THICKNESS 0.9999999" + thickness_text}},   // true in seven digits
        // a zero is 0, not "-0"
        {"DAC CRYSTAL 1 -0\n", 0, 1, 30.0, {"CRYSTAL THICKNESS 0" + thickness_text}},
        {"DAC CRYSTAL 1 -1E-30\n", 0, 1, 30.0, {"CRYSTAL THICKNESS -1E-30" + thickness_text}},
        // an empty place where the anvil stands: no anvil was given
        {"DAC CRYSTAL ,30\n", 0, 1, 30.0,
         {"NO ANVIL GIVEN ON DAC CRYSTAL CARD: THE CRYSTAL IS TAKEN TO LIE ON ANVIL 1"}},
        {"DAC CRYSTAL , 0.5\n", 0, 1, 30.0,
         {"NO ANVIL GIVEN ON DAC CRYSTAL CARD: THE CRYSTAL IS TAKEN TO LIE ON ANVIL 1",
          "CRYSTAL THICKNESS 0.5" + thickness_text}},
    };
    for (const Case& c : cases) {
        ExperimentRun run;
        run.e.files.IOPEN[1] = 1;   // the print file takes the blocks
        read(run, c.cards);
        ASSERT_FALSE(run.aborted()) << c.cards << run.first_error();
        EXPECT_EQ(run.e.dac.DAC_TYPE, c.type) << c.cards;
        EXPECT_EQ(run.e.dac.DAC_CRYSTAL_ANVIL, c.anvil) << c.cards;
        EXPECT_EQ(run.e.dac.DAC_CRYSTAL_THICKNESS, c.thickness) << c.cards;
        EXPECT_EQ(run.messages.warnings, c.warnings) << c.cards;
        const std::string prt = run.print_file();
        for (const std::string& text : c.warnings) {
            EXPECT_LE(text.size(), 100u) << text;
            EXPECT_NE(prt.find("****WARNING:\n    " + text + "\n"), std::string::npos) << prt;
        }
    }
}

TEST(DacCards, UserTransmissionCurveOrTable) {
    {
        ExperimentRun run;
        read(run, "DAC TYPE 5\nDAC ABSPSI CURVE 0.5\n");
        ASSERT_FALSE(run.aborted()) << run.first_error();
        EXPECT_EQ(run.e.dac.NPSI, -1);
        EXPECT_EQ(run.e.dac.ABSPSI_PAR, (std::array<double, 2>{0.5, 0.5}));
    }
    {   // a dropped row is overwritten by the next; a single column serves both anvils
        ExperimentRun run;
        read(run, "DAC TYPE 5\nDAC ABSPSI TABLE\n0 1.0\n30, 0.9, 0\n-5 0.8\n60 0.7 0.65\nDAC ABSPSI END\n"
                  "SCALE  2.0\n");
        ASSERT_FALSE(run.aborted()) << run.first_error();
        const auto& d = run.e.dac;
        ASSERT_EQ(d.NPSI, 3);
        EXPECT_EQ(d.PSIABS[0], (std::array<double, 3>{0, 1.0, 1.0}));
        EXPECT_EQ(d.PSIABS[1], (std::array<double, 3>{30, 0.9, 0.9}));
        EXPECT_EQ(d.PSIABS[2], (std::array<double, 3>{60, 0.7, 0.65}));
        EXPECT_EQ(run.e.model.SCALE, 2.0);   // reading goes on after the table
    }
    std::string rows;
    for (int i = 0; i < 101; ++i) rows += std::to_string(i * 0.5) + " 0.9\n";
    struct Case {
        std::string cards, error;
    };
    const Case cases[] = {
        {"DAC TYPE 5\nDAC ABSPSI TABLE\n0 1.0\n10 0.9\n", "END OF EXP FILE INSIDE DAC ABSPSI TABLE: NO LINE WITH END"},
        // only capitals close the table: "end" is read as a row
        {"DAC TYPE 5\nDAC ABSPSI TABLE\n0 1.0\n10 0.9\nend\n", "  ERROR READING EXPERIMENT DATA FILE: LINE 7  STRING WAS: end"},
        {"DAC TYPE 5\nDAC ABSPSI TABLE\n0 1.0\n10 0.9\ndac abspsi end\n",
         "  ERROR READING EXPERIMENT DATA FILE: LINE 7  STRING WAS: dac abspsi end"},
        {"DAC TYPE 5\nDAC ABSPSI TABLE\n" + rows + "END\n", "TOO MANY ROWS IN DAC ABSPSI TABLE: LIMIT IS 100: LINE 105:  50.000000 0.9"},
        {"DAC TYPE 5\nDAC ABSPSI TABLE\n0 1.0\n10 O.9\nEND\n",
         "  ERROR READING EXPERIMENT DATA FILE: LINE 6  STRING WAS: 10 O.9"},
        {"DAC TYPE 5\n", "DAC TYPE 5 NEEDS A DAC ABSPSI CURVE OR TABLE"},
        {"DAC TYPE 5\nDAC ABSPSI TABLE\nEND\n", "DAC TYPE 5 NEEDS A DAC ABSPSI CURVE OR TABLE"},
        {"DAC MEDIUM 2\n", "UNRECOGNISED LABEL ON A DAC CARD: LINE 3:  DAC MEDIUM 2"},
        {"DAC TYPE\n", "DATA MISSING FROM CARD: LINE 3:  DAC TYPE"},
        {"DAC CRYSTAL 1\n", "DATA MISSING FROM CARD: LINE 3:  DAC CRYSTAL 1"},
        {"DAC PHIZERO\n", "DATA MISSING FROM CARD: LINE 3:  DAC PHIZERO"},
        {"DAC MUMEDIA\n", "DATA MISSING FROM CARD: LINE 3:  DAC MUMEDIA"},
        {"DAC TYPE 1.5\n", "  ERROR READING EXPERIMENT DATA FILE: LINE 3  STRING WAS: DAC TYPE 1.5"},
        {"DAC ANVIL 2.0 0.2 1.9mm\n", "  ERROR READING EXPERIMENT DATA FILE: LINE 3  STRING WAS: DAC ANVIL 2.0 0.2 1.9MM"},
    };
    for (const auto& k : cases) {
        ExperimentRun run;
        read(run, k.cards);
        EXPECT_TRUE(run.aborted()) << k.cards;
        EXPECT_EQ(run.first_error(), k.error) << k.cards;
    }
}

// Zero keeps its meaning (no plate, no medium, a flat curve, a coefficient
// taken from the anode), a negative gasket coefficient an opaque gasket, and
// the largest value a coefficient's printed field holds is still taken; just
// beyond it the card is refused.
TEST(DacCards, ZeroOpaqueAndTheLargestPrintableValuesAreAccepted) {
    for (const char* cards : {"DAC TYPE 1\nDAC ANVIL 1.5 0 0 0\nDAC PLATE 0 0\nDAC MUMEDIA 0\n",
                              "DAC TYPE 5\nDAC ABSPSI CURVE 0\nDAC GASKET 100 150 -1E30 0.5\n",
                              "DAC TYPE 5\nDAC ABSPSI TABLE\n0 1\n90 0.0001 1E-7\nEND\n",
                              "DAC TYPE 5\nDAC ABSPSI CURVE 999.999\nDAC MUMEDIA 999.99\nDAC ANVIL 0.01 99.9999\n"
                              "DAC GASKET 100 150 999999999.99 0.5\nKOLVEX MU 9999.99\n"}) {
        ExperimentRun run;
        read(run, cards);
        EXPECT_FALSE(run.aborted()) << cards << run.first_error();
    }
    for (const auto& [cards, error] : std::vector<std::pair<const char*, const char*>>{
             {"KOLVEX MU 9999.996\n", "ABSORPTION COEFFICIENT ON KOLVEX MU CARD IS TOO LARGE: 9999.996 MM-1 (AT MOST 9999.99)"},
             {"DAC MUMEDIA 999.996\n", "ABSORPTION COEFFICIENT ON DAC MUMEDIA CARD IS TOO LARGE: 999.996 MM-1 (AT MOST 999.99)"},
             {"DAC TYPE 5\nDAC ABSPSI TABLE\n0 1.0001\nEND\n",
              "TRANSMISSION ON DAC ABSPSI TABLE ROW MUST BE ABOVE 0 AND AT MOST 1: 1.0001 IN ROW: LINE 5:  0 1.0001"}}) {
        ExperimentRun run;
        read(run, cards);
        EXPECT_EQ(run.first_error(), error) << cards;
    }
}

// A negative anvil or plate value stands for one not given, a negative second
// curve parameter or table transmission for the first, a row with a negative
// first transmission is skipped: only a thickness or parameter that is still
// negative once these are applied, and a transmission of 0 or above 1, stop the run.
TEST(DacCards, NegativeValuesStandForValuesNotGiven) {
    {   // Mo coefficients; the second anvil copies the first; however negative, not too large
        ExperimentRun run;
        read(run, "DAC TYPE 1\nDAC ANVIL 1.6 -1000 -1.6 -0.5\nDAC PLATE 1.5 -0.047 -2 0.5\n");
        ASSERT_FALSE(run.aborted()) << run.first_error();
        const auto& d = run.e.dac;
        EXPECT_EQ(d.TDIAMOND, (std::array<double, 2>{1.6, 1.6}));
        EXPECT_EQ(d.MU_DIA, (std::array<double, 2>{0.202, 0.202}));
        EXPECT_EQ(d.TBERYL, (std::array<double, 2>{1.5, 1.5}));
        EXPECT_EQ(d.MU_BE, (std::array<double, 2>{0.047, 0.5}));
    }
    {   // no plate at all: a negative thickness without a coefficient absorbs nothing
        ExperimentRun run;
        read(run, "DAC TYPE 1\nDAC ANVIL 1.6\nDAC PLATE -1 0.047\n");
        ASSERT_FALSE(run.aborted()) << run.first_error();
        EXPECT_EQ(run.e.dac.MU_BE, (std::array<double, 2>{0.0, 0.0}));
    }
    {   // the user's curve does not use the anvil cards
        ExperimentRun run;
        read(run, "DAC TYPE 5\nDAC ABSPSI CURVE 0.3 -0.3\nDAC ANVIL -1.6\n");
        ASSERT_FALSE(run.aborted()) << run.first_error();
        EXPECT_EQ(run.e.dac.ABSPSI_PAR, (std::array<double, 2>{0.3, 0.3}));
    }
    {
        ExperimentRun run;
        read(run, "DAC TYPE 5\nDAC ABSPSI TABLE\n0 1.0\n10 -0.5\n30 0.9 -0.8\nEND\n");
        ASSERT_FALSE(run.aborted()) << run.first_error();
        ASSERT_EQ(run.e.dac.NPSI, 2);
        EXPECT_EQ(run.e.dac.PSIABS[1], (std::array<double, 3>{30, 0.9, 0.9}));
    }
    {   // no coefficient: the model warns that the crystal is not corrected
        ExperimentRun run;
        read(run, "KOLVEX MU -4.2\nKOLVEX MODEL SPHERE 50 3 0\n");
        ASSERT_FALSE(run.aborted()) << run.first_error();
        EXPECT_EQ(run.e.model.IMU, 0);
        EXPECT_EQ(run.e.model.MU, 0.0);
        EXPECT_EQ(run.messages.warnings,
                  (std::vector<std::string>{"MODEL LOADED BUT ABS COEFF = 0  :NO CRYSTAL ABSORPTION CORRECTIONS WILL BE MADE"}));
    }
    for (const auto& [cards, error] : std::vector<std::pair<const char*, const char*>>{
             {"DAC TYPE 1\nDAC ANVIL -1.6 0.202 1.6 0.202\n", "NEGATIVE ANVIL THICKNESS ON DAC ANVIL CARD: -1.6 MM"},
             // no plate on the incident side, yet the second copies its thickness and has a coefficient
             {"DAC TYPE 4\nDAC ANVIL 1.6\nDAC PLATE -1 0.047 -2 0.5\n", "NEGATIVE PLATE THICKNESS ON DAC PLATE CARD: -1 MM"},
             {"DAC TYPE 5\nDAC ABSPSI CURVE -5\n", "NEGATIVE CURVE PARAMETER ON DAC ABSPSI CURVE CARD: -5"},
             {"DAC TYPE 5\nDAC ABSPSI CURVE -0.3 0.3\n", "NEGATIVE CURVE PARAMETER ON DAC ABSPSI CURVE CARD: -0.3"},
             {"DAC TYPE 5\nDAC ABSPSI TABLE\n0 1.0\n30 0\nEND\n",
              "TRANSMISSION ON DAC ABSPSI TABLE ROW MUST BE ABOVE 0 AND AT MOST 1: 0 IN ROW: LINE 6:  30 0"},
             {"DAC TYPE 5\nDAC ABSPSI TABLE\n0 1.0 1.5\nEND\n",
              "TRANSMISSION ON DAC ABSPSI TABLE ROW MUST BE ABOVE 0 AND AT MOST 1: 1.5 IN ROW: LINE 5:  0 1.0 1.5"}}) {
        ExperimentRun run;
        read(run, cards);
        EXPECT_TRUE(run.aborted()) << cards;
        EXPECT_EQ(run.first_error(), error) << cards;
    }
}

TEST(DacCards, AnvilAndPlateDefaultsFollowTheAnode) {
    {   // one anvil thickness for both, coefficients of diamond and beryllium for Cu
        ExperimentRun run;
        read(run, "DAC TYPE 1\nDAC ANVIL 1.5\nDAC PLATE 1.0\n", "WAVE CU\n");
        ASSERT_FALSE(run.aborted()) << run.first_error();
        const auto& d = run.e.dac;
        EXPECT_EQ(d.TDIAMOND, (std::array<double, 2>{1.5, 1.5}));
        EXPECT_EQ(d.MU_DIA, (std::array<double, 2>{1.585, 1.585}));
        EXPECT_EQ(d.TBERYL, (std::array<double, 2>{1.0, 1.0}));
        EXPECT_EQ(d.MU_BE, (std::array<double, 2>{0.205, 0.205}));
    }
    {   // no anode: the Mo row; no incident-side plate: no plate absorption
        ExperimentRun run;
        read(run, "DAC TYPE 1\nDAC ANVIL 1.5\nDAC PLATE 0 0 2.0\n", "WAVEL  1  1.0\n");
        const auto& d = run.e.dac;
        EXPECT_EQ(d.MU_DIA[1], 0.202);
        EXPECT_EQ(d.MU_BE, (std::array<double, 2>{0.0, 0.0}));
        EXPECT_EQ(d.TBERYL[1], 2.0);
    }
    {   // 2 mm of diamond at the Cu coefficient lets less than 5 % through
        ExperimentRun run;
        read(run, "DAC TYPE 1\nDAC ANVIL 2.0\n", "WAVE CU\n");
        EXPECT_EQ(run.first_error(), "MU*T FOR ANVILS ARE   3.17 AND   3.17 AND ALLOW LESS THAN 5% TRANSMISSION");
    }
    {
        ExperimentRun run;
        read(run, "DAC TYPE 1\nDAC ANVIL 0.4 0.01 0.3 0.004\nDAC PLATE 1 3.5\n");
        ASSERT_EQ(run.messages.warnings.size(), 2u);
        EXPECT_EQ(run.messages.warnings[0], "ANVILS LOOK TOO THIN:  0.40 AND  0.30 MM");
        EXPECT_EQ(run.messages.warnings[1], "ANVIL ABSORPTION COEFFS LOOK TOO LOW:  0.01 AND  0.00 MM-1");
        EXPECT_EQ(run.first_error(), "MU*T FOR BACKING PLATES ARE   3.50 AND   3.50 AND ALLOW LESS THAN 5% TRANSMISSION");
    }
    {   // a domed plate needs room behind the anvil: 10.5 - 4.7 - t > 0
        ExperimentRun run;
        read(run, "DAC TYPE 2\nDAC ANVIL 5.8\n");
        EXPECT_EQ(run.first_error(), "DAC TYPE 2 NEEDS ANVILS THINNER THAN 5.8 MM: ANVILS ARE   5.80 AND   5.80 MM");
        ExperimentRun thinner;
        read(thinner, "DAC TYPE 2\nDAC ANVIL 5.7\n");
        EXPECT_EQ(thinner.first_error(), "");
    }
    {
        ExperimentRun run;
        read(run, "DAC TYPE 1\nDAC ANVIL 2.0\nDAC PLATE 0.5 4\n");
        EXPECT_EQ(run.first_error(),
                  "BACKING PLATE ABSORPTION COEFFS ARE TOO HIGH TO ALLOW ANY TRANSMITTED INTENSITY:    4.0 AND     4.0 MM-1");
    }
}

TEST(DacCards, ModelAndCellMustFitTogether) {
    struct Case {
        std::string cards;
        std::vector<std::string> warnings;
        std::string error;
    };
    const std::string hkl = "KOLVEX MU 1\nKOLVEX MODEL HKL 3 3 3 0\nKOLVEX FACE 1 0 0 50\n";
    const std::string corners = "KOLVEX MU 1\nKOLVEX MODEL XYZCORNER 3 3 3 0\nKOLVEX CORNER 0 0 0\n";
    const Case cases[] = {
        {"KOLVEX MU 1\nKOLVEX MODEL SPHERE 50 3 0\nDAC TYPE 1\nDAC ANVIL 2\nDAC GASKET 100 150 -1 0.5\n",
         {"SPHERICAL CRYSTAL NOT COMPATIBLE WITH DAC. CALCULATIONS WILL PROCEED WITH NON-ABSORBING CRYSTAL",
          "NO CRYSTAL MODEL LOADED, SO SHADOWING BY GASKET CANNOT BE CALCULATED"},
         ""},
        {hkl + "DAC TYPE 1\nDAC ANVIL 2\n",
         {"INPUT BY HKL MODEL ALONE NOT RECOMMENDED USE DAC CRYSTAL TO SUPPLY CRYSTAL THICKNESS AND LOCATION"}, ""},
        {hkl + "DAC TYPE 1\nDAC ANVIL 2\nDAC PHIZERO 0.2\n", {},
         "HKL MODEL FOR CRYSTAL IS NOT COMPATIBLE WITH PHIZERO - EITHER SET PHIZERO TO 0 OR USE MODEL SPECIFIED BY XYZ "
         "OF CORNERS"},
        {corners + "DAC TYPE 1\nDAC ANVIL 2\nDAC CRYSTAL 1 50\nDAC GASKET 40 100 -1 0.5\n", {},
         "CRYSTAL IS THICKER THAN THE GASKET - CHECK DAC CRYSTAL AND GASKET CARDS"},
        {"KOLVEX MU 1\nKOLVEX MODEL FILLED GASKET 3 3 3 0\n", {},
         "FILLED GASKET MODEL SELECTED, BUT NO DAC INFORMATION LOADED"},
        {"KOLVEX MU 1\nKOLVEX MODEL FILLED GASKET 3 3 3 0\nDAC TYPE 1\n", {},
         "FILLED GASKET MODEL SELECTED, BUT NO GASKET INFORMATION LOADED"},
        {"KOLVEX MU 1\nKOLVEX MODEL FILLED GASKET 3 3 3 0\nDAC TYPE 1\nDAC ANVIL 2\nDAC GASKET 0 100 -1 0.5\n", {},
         "GASKET THICKNESS AND HOLE RADIUS MUST BE POSITIVE:       0.00 AND     100.00 MICRONS"},
        {"KOLVEX MU 1\nKOLVEX MODEL FILLED GASKET 3 3 3 0\nKOLVEX ORIGIN 1 1 1\nDAC TYPE 1\nDAC ANVIL 2\n"
         "DAC GASKET 40 100 -1 0.5\nDAC MUMEDIA 1\n",
         {"FILLED GASKET MODEL SELECTED, REQUEST FOR ABSORPTION BY PRESSURE MEDIUM IGNORED",
          "FILLED GASKET MODEL SELECTED, REQUEST FOR ORIGIN OFFSET IGNORED"},
         ""},
        {"KOLVEX MU 1\nKOLVEX MODEL XYZFACE 3 3 3 0\nKOLVEX FACE 0 0 0 1 0 0 0 1 0\nDAC TYPE 1\nDAC ANVIL 2\n"
         "DAC CRYSTAL 2 50\n",
         {"CRYSTAL MODEL SPECIFIED BY XYZFACES - DAC CRYSTAL CARD WILL BE IGNORED"}, ""},
    };
    for (const auto& k : cases) {
        ExperimentRun run;
        read(run, k.cards);
        EXPECT_EQ(run.messages.warnings, k.warnings) << k.cards;
        EXPECT_EQ(run.first_error(), k.error) << k.cards;
    }
    {   // a sphere in a cell runs on without a model and without shadowing
        ExperimentRun run;
        read(run, cases[0].cards);
        EXPECT_EQ(run.e.model.MODEL_TYPE, 0);
        EXPECT_EQ(run.e.model.MU, 0.0);
        EXPECT_EQ(run.e.model.IGASKET, 0);
    }
    {   // a crystal on anvil 2 without a gasket is fatal, and the remaining checks still speak
        ExperimentRun run;
        read(run, corners + "DAC TYPE 1\nDAC ANVIL 0.4\nDAC CRYSTAL 2 20\n");
        EXPECT_EQ(run.first_error(), "DAC CRYSTAL USED BUT NO GASKET INFORMATION -ADD A DAC GASKET CARD");
        EXPECT_EQ(run.messages.warnings, (std::vector<std::string>{"ANVILS LOOK TOO THIN:  0.40 AND  0.40 MM"}));
    }
    {   // a corner model on an anvil doubles its corners
        std::string many = "KOLVEX MU 1\nKOLVEX MODEL XYZCORNER 3 3 3 0\n";
        for (int i = 0; i < 101; ++i) many += "KOLVEX CORNER 1 2 3\n";
        ExperimentRun run;
        read(run, many + "DAC TYPE 1\nDAC ANVIL 2\nDAC CRYSTAL 1 20\nDAC GASKET 40 100 -1 0.5\n");
        EXPECT_EQ(run.first_error(), "TOO MANY CORNERS IN CRYSTAL MODEL: LIMIT IS 100 WITH DAC CRYSTAL");
    }
}

}  // namespace
}  // namespace kolvex
