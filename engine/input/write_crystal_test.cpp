// The echo of the experiment in the print file, against a print file written
// out by hand from the record layouts.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "input/input_test_support.h"

namespace kolvex {
namespace {

using testing::ExperimentRun;

// Tests the print-file echo in two ways. One test compares the whole output of a
// diamond-anvil-cell experiment byte for byte against a stored print file. The other checks that
// each conditional row appears or is left out according to the cards. fixture reads a named file
// from the experiment fixture directory in binary mode, so line endings are compared exactly.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(KOLVEX_FIXTURE_DIR) + "/experiment/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(InputEcho, DiamondAnvilCellExperiment) {
    ExperimentRun run;
    run.read(fixture("dac_echo.exp"));
    ASSERT_FALSE(run.aborted()) << run.first_error();
    // The fixture must read with no warnings, so no warning text can enter the echo.
    ASSERT_TRUE(run.messages.warnings.empty()) << run.messages.warnings[0];
    // What building the model would have set: an 8 x 8 x 8 grid over a 40 x 30 x 40 prism.
    run.e.model.NPT = {8, 8, 8};
    run.e.model.XTAL_VOLUME = 48000.2;
    WRITE_CRYSTAL_DATA(run.e);
    // The whole print file must match the stored one, which pins every format and the order of the
    // sections.
    EXPECT_EQ(run.print_file(), fixture("dac_echo.prt"));
    // The cube cell in the fixture has a volume of 1000, so the ratio is 0.71073 / 1000.
    EXPECT_DOUBLE_EQ(run.e.model.WAVE_VOL_SQ, (0.71073 / 1000) * (0.71073 / 1000));
}

TEST(InputEcho, RowsChosenByTheirConditions) {
    struct Case {
        std::string cards;
        std::vector<std::string> present, absent;
    };
    const std::string cell = "WAVE CU\nCELL   10 10 10 90 90 90\n";
    const std::string dac = "DAC TYPE 1\nDAC ANVIL 1\n";
    // Each case lists text that must appear in the echo and text that must not.
    const Case cases[] = {
        {cell + "KOLVEX LESSTHAN 10\n",
         {"    UNIT CELL FROM FILE:   10.00000", "    NO CRYSTAL ABSORPTION WILL BE CALCULATED", "    NO CRYSTAL MODEL",
          "    NO DIAMOND-ANVIL CELL CORRECTIONS", "LESS-THAN IF I< *** SIGMA I"},
         {"PARALLEL", "UNIT CELL FROM UB", "GASKET"}},
        {cell + dac + "DAC PHIZERO 0.1\n", {"DAC ROTATED    0.10 DEGREES CLOCKWISE"}, {"ANTI-CLOCKWISE"}},
        {cell + dac + "DAC PHIZERO -0.1\n", {"DAC ROTATED    0.10 DEGREES ANTI-CLOCKWISE"}, {}},
        {cell + dac + "DAC PHIZERO 0.05\n", {"    DAC SET FACE-ON TO BEAM WHEN ANGLES ARE ZERO"}, {"ROTATED"}},
        {cell + "KOLVEX MU 1\nKOLVEX MODEL XYZCORNER 3 3 3 0\nKOLVEX CORNER 1 1 1\n" + dac +
             "DAC CRYSTAL 2 30\nDAC GASKET 40 100 100000 0.25\n",
         {"    GASKET ABSORPTION COEFF =      100000. MM-1", "    LYING ON DIFFRACTED-BEAM ANVIL",
          "    NON-ABSORBING PRESSURE MEDIUM "},
         {"NO GASKET SHADOWING"}},
        // 3.14159 held in single precision is 3.1415901; times 150^2 times 100
        // that is 7068577.8, printed as 7068578.
        {cell + "KOLVEX MU 1\nKOLVEX MODEL FILLED GASKET 3 3 3 0\n" + dac + "DAC GASKET 100 150 10 0.5\n",
         {"    CALCULATED GASKET VOLUME  =    7068578 CUBIC MICRONS", "    CRYSTAL FILLS THE GASKET HOLE"},
         {"PRESSURE MEDIUM"}},
        {cell + "DAC TYPE 5\nDAC ABSPSI CURVE 0.3 0.4\n",
         {"    USER-SUPPLIED DAC TRANSMISSION FUNCTION WITH SUM(ABSCO*T) FOR ANVIL 1:  0.300  ANVIL 2:  0.400",
          "    NO GASKET SHADOWING CORRECTIONS WILL BE MADE"},
         {"THICKNESS OF DIAMOND"}},
        {cell + "CONTENTS FE2 O3 Z=4\nKOLVEX MODEL SPHERE 50 3 0\nKOLVEX ORIGIN 1 2 3\n",
         {"    ABSORPTION COEFFICIENT CALCULATED FROM FORMULA:", "         O     3.00", "         FE    2.00",
          "                WITH Z =  4", "    CRYSTAL ABSORPTION MODEL IS A SPHERE",
          "    NOTE THAT ORIGIN SHIFTED AT USER REQUEST BY         1.00        2.00        3.00"},
         {}},
    };
    for (const auto& k : cases) {
        ExperimentRun run;
        run.read(k.cards);
        ASSERT_FALSE(run.aborted()) << k.cards << run.first_error();
        WRITE_CRYSTAL_DATA(run.e);
        const std::string echo = run.print_file();
        // Only substrings are checked, so other rows in the echo do not affect these cases.
        for (const auto& s : k.present) EXPECT_NE(echo.find(s), std::string::npos) << s << "\n" << echo;
        for (const auto& s : k.absent) EXPECT_EQ(echo.find(s), std::string::npos) << s << "\n" << echo;
    }
}

}  // namespace
}  // namespace kolvex
