// The editor's experiment files against the headless kit: the reset file, the
// card layouts, fields that used to overflow, three-point faces, titles that
// hold keywords, the reader's error codes, and saves that cannot complete.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "expfile/atomic_file.h"
#include "expfile/expfile.h"
#include "expfile/expfile_test_records.h"
#include "kit/headless_kit.h"
#include "shell/shell.h"
#include "support/temp_dir.h"

namespace kolvex::gui::expfile {
namespace {

namespace fs = std::filesystem;
using testing::base_experiment;
using testing::page_experiments;

using kolvex::test::TempDir;

// Reads the whole file as raw bytes, so the expected texts below compare byte for byte with no
// newline translation; a file that cannot be opened gives an empty string.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream is closed at the end of this statement, so the text is on disk before the
// next call reads the file.
void write_text(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Ends every line with a newline, the last one too, which is the form the writer's files take: the
// whole-file comparison at the end of this file depends on it.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    return text;
}

// A refusal fails the test but the lines are still returned, often empty, so the caller's own
// checks go on; the streamed message is only evaluated when the assertion fails, which is the only
// time the refusal is set.
std::vector<std::string> lines_of(const Experiment& x) {
    const WrittenLines w = experiment_lines(x);
    EXPECT_FALSE(w.refusal) << w.refusal->message;
    return w.lines;
}

// Returns the experiment even when the reader fails, so the caller's checks on it still run and
// report what was read.
Experiment read_back(const std::vector<std::string>& lines) {
    Experiment x;
    const auto failure = read_experiment_lines(lines, x);
    EXPECT_FALSE(failure) << failure->message;
    return x;
}

// Matches a whole line exactly, so a single column more or less in a card makes it fail; the
// expected texts therefore fix the field widths too.
bool has_line(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The kit is declared before the editor because members are built in declaration order and the
// editor is bound to the kit; the temporary directory gives each test its own files.
struct EditorFixture : ::testing::Test {
    HeadlessKit kit;
    Editor ed{kit};
    TempDir dir;
};

// ---- the writer -----------------------------------------------------------------------

TEST(WrittenFile, ResetRecordsGiveTheSeventeenLineFile) {
    HeadlessKit kit;
    Editor ed(kit);
    TempDir dir;
    // A title set before the reset shows that the reset clears it: the written TITLE line below
    // carries nothing after its blank.
    ed.TITLE = "old";
    RESET_EXPERIMENT(ed);
    // The explicit name is written, not CURRENT_EXP_FILE, which is still unset here.
    WRITE_EXPERIMENT_FILE(ed, dir.file("reset.exp"));
    EXPECT_EQ(ed.state.EDIT_ERROR, 0);
    // Seventeen lines: comment banners, an empty TITLE, WAVEL with no wavelength, the default
    // PARITY and BLAXES, and the crystal and DAC sections reduced to their "no absorption"
    // comments.
    EXPECT_EQ(read_file(dir.file("reset.exp")),
              "# \n"
              "# Experimental File using KolvexGUI Program\n"
              "# \n"
              "TITLE \n"
              "  \n"
              "# Diffractometer Information\n"
              "WAVEL    0   0.00000\n"
              "PARITY      1   1   1   1\n"
              "BLAXES      1   2   3\n"
              "  \n"
              "# Experimental Information\n"
              "# Crystal Absorption Model\n"
              "# No crystal absorption will be performed!!!\n"
              "  \n"
              "# DAC Absorption Model\n"
              "# No DAC absorption will be performed!!!\n"
              "  \n");
    // read back: the WAVEL line always makes a wavelength defined
    ed.state.CURRENT_EXP_FILE = dir.file("reset.exp");
    // The reader takes its path from CURRENT_EXP_FILE, set just above.
    READ_EXPERIMENT_FILE(ed);
    EXPECT_EQ(ed.state.EDIT_ERROR, 0);
    // A wavelength of 0 still counts as defined (IWAVEL 1), because the file holds a WAVEL line.
    EXPECT_EQ(ed.EXPERIMENT_RECORD.IWAVEL, 1);
    EXPECT_EQ(ed.EXPERIMENT_RECORD.WAVEL, 0.0);
    EXPECT_FALSE(ed.EXPERIMENT_RECORD.CRYSTAL_ACTIVE);
    EXPECT_FALSE(ed.DAC_RECORD.DAC_ACTIVE);
}

TEST(WrittenFile, CardLayouts) {
    // Each choice below adds a card to the base experiment, and each expected line pins that
    // card's exact columns and decimals.
    Experiment x = base_experiment();
    x.record.DIFFRACTOMETER_CHOICE = 1;
    x.record.MODEL_CHOICE = 1;
    testing::on_anvil(x.record, 1);
    x.dac.SMALLBEAM = true;
    // The crystal and the small beam together give the MU, DAC CRYSTAL and DAC SMALLBEAM lines
    // expected below.
    const auto lines = lines_of(x);
    for (const char* expected : {"#! Diffractometer: Agilent", "WAVEL    1   0.71073", "PARITY      1   1  -1   1",
                                 "CELL     10.50000  11.25000  12.12500    90.000   101.500    90.000",
                                 "SCALE      2.500", "2THETA MIN     3.00  MAX   60.00", "KOLVEX LESSTHAN       3.000",
                                 "KOLVEX INTREJ KEEP", "KOLVEX NEGINT ZERO", "KOLVEX NEGSIG REJECT",
                                 "KOLVEX MU       2.500", "DAC CRYSTAL   1      30.00", "DAC SMALLBEAM"})
        EXPECT_TRUE(has_line(lines, expected)) << expected << "\n" << joined(lines);
    // an inactive gasket is left out: its zeros would be a gasket without size
    for (const auto& l : lines) EXPECT_EQ(l.find("DAC GASKET"), std::string::npos) << l;

    // A second experiment with the crystal off and a user-type cell shows the layout of one PSI
    // table row.
    Experiment table = base_experiment();
    table.record.CRYSTAL_ACTIVE = false;
    testing::user_type(table.dac);
    testing::psi_table(table.dac, false);
    // A row of the table is a bare line of numbers under its opening card, with no keyword in
    // front.
    EXPECT_TRUE(has_line(lines_of(table), "10.00       0.950     0.900"));
}

// Values the cards' old field widths turned into asterisks or zeros, or ran
// into the number before them.
struct Widened {
    // The case's name, printed with each failure.
    const char* name;
    // Changes the base experiment to hold one value that overflows the narrow field.
    void (*change)(Experiment&);
    // The exact line that value must give.
    const char* line;
    // Checks the value once the written lines have been read back.
    bool (*read_back_ok)(const Experiment&);
};

TEST(WrittenFile, FieldsHoldEveryValueThePagesAccept) {
    // Each case goes past one field width: a scale of 10000 or 0.0004, a phizero of -150, a psi of
    // 100, a Z of 1000, an index of -100 with a distance of 12345.5, and a medium coefficient of
    // 0.054.
    const Widened cases[] = {
        {"ScaleOf10000", [](Experiment& x) { x.record.SCALE = 10000.0; }, "SCALE   10000.000",
         [](const Experiment& x) { return x.record.SCALE == 10000.0; }},
        {"ScaleOf0_0004KeepsItsDigits", [](Experiment& x) { x.record.SCALE = 0.0004; }, "SCALE   0.000400",
         [](const Experiment& x) { return std::fabs(x.record.SCALE - 0.0004) < 1e-12; }},
        {"PhizeroBeyondMinus100",
         [](Experiment& x) {
             x.record.CRYSTAL_ACTIVE = false;
             testing::general_cell(x.dac, true);
             x.dac.PHIZERO = -150.0;
         },
         "DAC PHIZERO   -150.00", [](const Experiment& x) { return x.dac.PHIZERO == -150.0; }},
        {"PsiOf100Degrees",
         [](Experiment& x) {
             x.record.CRYSTAL_ACTIVE = false;
             testing::user_type(x.dac);
             testing::psi_table(x.dac, true);
             x.dac.PSIABS[0][3] = 100.0;
         },
         "100.00       0.500", [](const Experiment& x) { return x.dac.PSIABS[0][3] == 100.0 && x.dac.NPSI == 4; }},
        {"ZOf1000",
         [](Experiment& x) {
             x.record.MU_GIVEN = false;
             x.record.CONTENTS = "C60";
             x.record.Z_UNITS = 1000;
         },
         "CONTENTS C60 Z=1000", [](const Experiment& x) { return x.record.Z_UNITS == 1000 && x.record.CONTENTS == "C60"; }},
        {"IndexOfMinus100",
         [](Experiment& x) {
             // The second index of the first face becomes -100, so the written card holds a
             // four-column index beside its distance.
             testing::hkl_box(x.record);
             x.record.FACE_HKL[1][0] = -100;
             x.record.FACE_DIST[0] = 12345.5;
         },
         "KOLVEX FACE       1 -100   0  12345.500",
         [](const Experiment& x) { return x.record.FACE_HKL[1][0] == -100 && x.record.FACE_DIST[0] == 12345.5; }},
        {"SmallMediumCoefficient",
         [](Experiment& x) {
             x.record.CRYSTAL_ACTIVE = false;
             testing::general_cell(x.dac, true);
             x.dac.MEDIUM_ACTIVE = true;
             x.dac.MUMEDIA = 0.054;
         },
         "DAC MUMEDIA       0.0540", [](const Experiment& x) { return std::fabs(x.dac.MUMEDIA - 0.054) < 1e-12; }},
    };
    // Each case starts again from a fresh base experiment, so no change carries over from one case
    // to the next.
    for (const auto& c : cases) {
        Experiment x = base_experiment();
        c.change(x);
        const auto lines = lines_of(x);
        EXPECT_TRUE(has_line(lines, c.line)) << c.name << "\n" << joined(lines);
        // A value too wide for its fixed-width field is printed as asterisks, so no asterisk may
        // appear anywhere in the file.
        EXPECT_EQ(joined(lines).find('*'), std::string::npos) << c.name;
        EXPECT_TRUE(c.read_back_ok(read_back(lines))) << c.name;
    }
}

// Values with more digits than a card's decimals are written with the digits
// that read back as the value itself; the cards the engine reads otherwise
// than the editor (WAVE, no wavelength, an anvil by thickness alone) go back
// as the file gave them; the title keeps its leading blanks. Every line stays
// within 80 columns.
struct ReadBackExactly {
    // Printed with each failure.
    const char* name;
    void (*change)(Experiment&);
    // When null, no line is required and the case relies on the absent prefix or the read-back
    // check alone.
    const char* line;  // nullptr: the line checked by absent instead
    // A prefix that no written line may begin with: "WAVE " with its blank still lets WAVEL lines
    // through, while "WAVE" rejects both WAVE and WAVEL.
    const char* absent;
    // Compares the read-back experiment with the value that was set.
    bool (*read_back_ok)(const Experiment&);
};

TEST(WrittenFile, ValuesReadBackAsTheValuesHeld) {
    const ReadBackExactly cases[] = {
        {"MatrixElementOfTenDecimals", [](Experiment& x) {
             // Turning the matrix on makes a UB card; the last element has ten decimals, more than
             // the five the zeros on that line show.
             x.record.UB_GIVEN = true;
             x.record.UB = {{{0.1, 0.0, 0.0}, {0.0, 0.1, 0.0}, {0.0, 0.0, 0.0013373799}}};
         },
         "UB      0.00000   0.00000 0.0013373799", nullptr,
         [](const Experiment& x) { return x.record.UB[2][2] == 0.0013373799 && x.record.UB[0][0] == 0.1; }},
        {"CellAngleOfFourDecimals", [](Experiment& x) { x.record.CELL[4] = 103.1794; },
         "CELL     10.50000  11.25000  12.12500    90.000  103.1794    90.000", nullptr,
         [](const Experiment& x) { return x.record.CELL[4] == 103.1794; }},
        {"SeventeenDigitCellKeepsWithin80Columns",
         [](Experiment& x) { x.record.CELL = {10.0 / 3.0, 11.0 / 3.0, 13.0 / 3.0, 89.0 + 1.0 / 3.0, 90.0, 91.0 + 2.0 / 3.0}; },
         nullptr, nullptr,
         [](const Experiment& x) { return std::fabs(x.record.CELL[0] - 10.0 / 3.0) < 1e-8 && std::fabs(x.record.CELL[5] - (91.0 + 2.0 / 3.0)) < 1e-6; }},
        {"TwoThetaLimitsOfFourDecimals", [](Experiment& x) { x.record.TWOTHETA_MIN = 4.9158; x.record.TWOTHETA_MAX = 54.1592; },
         "2THETA MIN   4.9158  MAX  54.1592", nullptr,
         [](const Experiment& x) { return x.record.TWOTHETA_MIN == 4.9158 && x.record.TWOTHETA_MAX == 54.1592; }},
        // the engine reads ten columns after MIN: a limit keeps what fits there
        {"TwoThetaLimitWithinItsTenColumns", [](Experiment& x) { x.record.TWOTHETA_MIN = 3.123456789; },
         "2THETA MIN   3.12346  MAX   60.00", nullptr,
         [](const Experiment& x) { return x.record.TWOTHETA_MIN == 3.12346; }},
        {"WaveCardUntouched", [](Experiment& x) { x.record.WAVE_ANODE = 5; x.record.WAVEL = 0.70932; },
         "WAVE   MO", "WAVEL", [](const Experiment& x) { return x.record.WAVE_ANODE == 5 && x.record.WAVEL == 0.70932; }},
        {"WaveCardWithAnotherWavelength", [](Experiment& x) { x.record.WAVE_ANODE = 5; x.record.WAVEL = 0.71073; },
         "WAVEL    1   0.71073", "WAVE ", [](const Experiment& x) { return x.record.WAVE_ANODE == 0; }},
        // the engine keeps an earlier card's anode beside a wavelength of none
        {"AnodeOfAnEarlierCard", [](Experiment& x) { x.record.EARLIER_ANODE = 5; x.record.WAVEL = 0.4; },
         "WAVE   MO", nullptr, [](const Experiment& x) { return x.record.EARLIER_ANODE == 5 && x.record.WAVEL == 0.4; }},
        {"NoWavelengthCard",
         [](Experiment& x) { x.record.IWAVEL = 0; x.record.NO_WAVELENGTH_CARD = true; x.record.WAVEL = 0.7093; },
         nullptr, "WAVE", [](const Experiment& x) { return x.record.NO_WAVELENGTH_CARD && x.record.WAVEL == 0.7093; }},
        // a coefficient the card did not give is the anode's (Mo here), whatever the value held
        {"AnvilsByThicknessAlone",
         [](Experiment& x) {
             // With the crystal off only the cell's cards count.
             x.record.CRYSTAL_ACTIVE = false;
             testing::general_cell(x.dac, true);
             // Both coefficients are marked as the anode's, so the card gives the thickness alone
             // and the reader fills in the 0.202 the case expects.
             x.dac.ANVIL_MU_OF_ANODE = {true, true};
         },
         "DAC ANVIL         1.50", nullptr,
         [](const Experiment& x) { return x.dac.ANVIL_MU_OF_ANODE[1] && x.dac.ANVIL[1][1] == 0.202; }},
        {"AnvilCoefficientTyped",
         [](Experiment& x) {
             x.record.CRYSTAL_ACTIVE = false;
             testing::general_cell(x.dac, true);
             x.dac.ANVIL_MU_OF_ANODE = {false, false};
             // With a typed coefficient the card carries it as a second number and the marks read
             // back false.
             x.dac.ANVIL[1] = {0.25, 0.25};
         },
         "DAC ANVIL         1.50        0.250", nullptr,
         [](const Experiment& x) { return !x.dac.ANVIL_MU_OF_ANODE[0] && !x.dac.ANVIL_MU_OF_ANODE[1]; }},
        // two anvils of the anode: a 0 is the engine's "not given"
        {"AnvilsOfTheAnodeOnTwoSides",
         [](Experiment& x) {
             x.record.CRYSTAL_ACTIVE = false;
             testing::general_cell(x.dac, false);
             // Two sides with different thicknesses each carry a 0.000 coefficient in the line
             // expected below.
             x.dac.ANVIL_MU_OF_ANODE = {true, true};
         },
         "DAC ANVIL         1.50        0.000        1.75        0.000", nullptr,
         [](const Experiment& x) { return x.dac.ANVIL_MU_OF_ANODE == std::array<bool, 2>{true, true} && x.dac.ANVIL[1][1] == 0.202; }},
        // a 0 on the second side would copy the first side's own coefficient
        {"SecondAnvilOfTheAnodeBesideATypedFirst",
         [](Experiment& x) {
             x.record.CRYSTAL_ACTIVE = false;
             testing::general_cell(x.dac, false);
             // The typed first side is written as 0.2025 and the second side writes its own 0.202,
             // because a 0 in that place would copy the first side's coefficient.
             x.dac.ANVIL_MU_OF_ANODE = {false, true};
         },
         "DAC ANVIL         1.50       0.2025        1.75        0.202", nullptr,
         [](const Experiment& x) { return x.dac.ANVIL[1][1] == 0.202; }},
        {"FirstAnvilOfTheAnodeBesideATypedSecond",
         [](Experiment& x) {
             x.record.CRYSTAL_ACTIVE = false;
             // A different wavelength from the base, so the first anvil's read-back coefficient is
             // 0.131 rather than the 0.202 the other cases expect.
             x.record.WAVEL = 0.56;
             testing::general_cell(x.dac, false);
             x.dac.ANVIL_MU_OF_ANODE = {true, false};
         },
         "DAC ANVIL         1.50        0.000        1.75        0.250", nullptr,
         [](const Experiment& x) {
             return x.dac.ANVIL_MU_OF_ANODE == std::array<bool, 2>{true, false} && x.dac.ANVIL[1][0] == 0.131;
         }},
        // the engine drops the coefficient of a plate of no thickness, and the second copies that
        {"SecondPlateOfTheAnodeBesideAPlateOfNoThickness",
         [](Experiment& x) {
             x.record.CRYSTAL_ACTIVE = false;
             testing::general_cell(x.dac, true);
             x.dac.PLATES_ACTIVE = true;
             // The first plate has no thickness, so its coefficient is written as 0.000 and the
             // second plate's 0.0470 is written in full.
             x.dac.PLATE = {{{0.0, 1.5}, {0.047, 0.047}}};
             x.dac.PLATE_MU_OF_ANODE = {true, true};
         },
         "DAC PLATE         0.00        0.000        1.50       0.0470", nullptr,
         [](const Experiment& x) { return x.dac.PLATE[1][1] == 0.047; }},
        // a small beam without an active cell is sized from the openings
        {"SmallBeamWithoutACellKeepsItsOpenings",
         [](Experiment& x) {
             x.record.MODEL_CHOICE = 1;
             testing::on_anvil(x.record, 1);
             x.dac.SMALLBEAM = true;
             // Openings of 40 and 35 differ and are not marked identical, so both are written even
             // though no cell is active.
             x.dac.OPEN_ANGLE = {40.0, 35.0};
             x.dac.OPEN_IDENTICAL = false;
         },
         "DAC OPEN        40.00       35.00", nullptr,
         [](const Experiment& x) { return x.dac.OPEN_ANGLE == std::array<double, 2>{40.0, 35.0} && !x.dac.DAC_ACTIVE; }},
        {"SmallBeamWithoutACellAtTheEnginesOpening",
         [](Experiment& x) {
             // With the openings left at their defaults no DAC OPEN card is written, and the
             // read-back gives 80 and 80 on both sides.
             x.record.MODEL_CHOICE = 1;
             testing::on_anvil(x.record, 1);
             x.dac.SMALLBEAM = true;
         },
         nullptr, "DAC OPEN", [](const Experiment& x) { return x.dac.OPEN_ANGLE == std::array<double, 2>{80.0, 80.0}; }},
        {"TitleWithLeadingBlanks", [](Experiment& x) { x.title = "  Indented title"; }, "TITLE   Indented title", nullptr,
         [](const Experiment& x) { return x.title == "  Indented title"; }},
    };
    for (const auto& c : cases) {
        Experiment x = base_experiment();
        c.change(x);
        const auto lines = lines_of(x);
        // A line is only required when the case names one.
        if (c.line) {
            EXPECT_TRUE(has_line(lines, c.line)) << c.name << "\n" << joined(lines);
        }
        for (const auto& l : lines) {
            // Checked for every case, the third-precision cell among them.
            EXPECT_LE(l.size(), card_columns) << c.name << ": " << l;
            if (c.absent) {
                // A return of 0 from rfind at position 0 means the line begins with the prefix;
                // EXPECT_NE demands that none do.
                EXPECT_NE(l.rfind(c.absent, 0), 0u) << c.name << ": " << l;
            }
        }
        // Read back, compared with the values set, then written again: a second write must give
        // the same text, so the file is stable after one round trip.
        const Experiment back = read_back(lines);
        EXPECT_TRUE(c.read_back_ok(back)) << c.name << "\n" << joined(lines);
        // and the file read back is written again line for line
        EXPECT_EQ(joined(lines_of(back)), joined(lines)) << c.name;
    }
}

// Records that give a file the engine would stop on are refused with a box.
TEST_F(EditorFixture, RecordsTheEngineWouldRefuseAreNotWritten) {
    // Each case holds one record the engine would stop on, and the exact text of the box it must
    // raise.
    struct Case {
        const char* name;
        void (*change)(Experiment&);
        const char* box;
    };
    // Each change breaks exactly one rule the writer checks before it writes any line.
    const Case cases[] = {
        {"WavelengthOfZero", [](Experiment& x) { x.record.WAVEL = 0.0; }, "The wavelength must be greater than zero!!"},
        {"ScaleOfZero", [](Experiment& x) { x.record.SCALE = 0.0; }, "The scale factor must be greater than zero!!"},
        {"SphereWithoutRadius",
         [](Experiment& x) { x.record.MODEL_CHOICE = 6; },
         "The radius of the spherical crystal must be greater than zero!!"},
        {"GasketWithoutSize",
         [](Experiment& x) {
             // The general cell gets an active gasket whose thickness and radius are not set here.
             testing::general_cell(x.dac, true);
             x.dac.GASKET_ACTIVE = true;
         },
         "The gasket thickness and hole radius must be greater than zero!!"},
        {"UserTypeWithoutCurveOrTable",
         [](Experiment& x) { testing::user_type(x.dac); },
         "The user supplied absorption curve needs an epsilon parameter or an active PSI table!!"},
        {"FilledGasketWithoutGasket",
         [](Experiment& x) {
             // Model 5 asks for the filled gasket, beside a cell that has no active gasket.
             x.record.MODEL_CHOICE = 5;
             testing::general_cell(x.dac, true);
         },
         "The filled gasket model needs an active DAC correction with an active gasket!!"},
        {"SmallBeamBesideAFaceModel",
         [](Experiment& x) {
             testing::hkl_box(x.record);
             testing::on_anvil(x.record, 1);
             x.dac.SMALLBEAM = true;
         },
         "Incompatible command DAC SMALLBEAM with actual crystal descriptions!!"},
        {"ThreePointsThatCannotFit80Columns",
         [](Experiment& x) {
             testing::point_box(x.record);
             // Each point text is 29 characters, so the three points of face 3 need 87 columns
             // even before the keyword: more than the 80 a card may hold.
             for (int k = 0; k < 3; ++k) x.record.FACE_POINTS[k][2] = "-1234.567 -2345.678 -3456.789";
         },
         "Line 27: the 3 points defining face 3 do not fit in 80 columns with every digit they hold: KolvexGUI does not round them!!"},
        {"CornerWithAWordAfterItsNumbers",
         [](Experiment& x) {
             testing::corner_box(x.record);
             // The eighth corner carries a word after its three numbers, and the writer refuses it
             // rather than dropping the word.
             x.record.FACE_POINTS[0][7] = "30 45 10 mu";
         },
         "Problems with the point defining corner 8!!"},
        {"FormulaLongerThanTheEngineReads",
         [](Experiment& x) {
             x.record.MU_GIVEN = false;
             // 57 characters plus the " Z=4" that follows them come to 61, one more than the 60
             // the box allows.
             x.record.CONTENTS = std::string(57, 'C');
             x.record.Z_UNITS = 4;
         },
         "The empirical formula is too long: with its Z it must fit in 60 characters!!"},
    };
    // The old content is written once before the loop; every refused write must leave it exactly
    // as it is.
    const std::string path = dir.file("refused.exp");
    write_text(path, "old content\n");
    for (const auto& c : cases) {
        Experiment x = base_experiment();
        c.change(x);
        ed.TITLE = x.title;
        ed.EXPERIMENT_RECORD = x.record;
        ed.DAC_RECORD = x.dac;
        // Cleared so that the code checked below comes from this write alone.
        ed.state.EDIT_ERROR = 0;
        // Cleared so that the check below counts only this write's boxes: exactly one each time.
        kit.boxes.clear();
        WRITE_EXPERIMENT_FILE(ed, path);
        EXPECT_EQ(ed.state.EDIT_ERROR, edit_error::experiment_not_writable) << c.name;
        ASSERT_EQ(kit.boxes.size(), 1u) << c.name;
        EXPECT_EQ(kit.boxes[0].text, c.box) << c.name;
        EXPECT_EQ(kit.boxes[0].title, "Error Message");
        // A refused record must not touch the file already on disk.
        EXPECT_EQ(read_file(path), "old content\n") << c.name;
    }
}

// ---- three-point faces and titles -------------------------------------------------------

TEST(ThreePointFaces, OpenSaveOpenKeepsTheFacesWithin80Columns) {
    Experiment x = base_experiment();
    testing::point_box(x.record);
    // The commas separate the numbers just as blanks do, and the reader accepts them.
    x.record.FACE_POINTS[0][0] = "30.125, -20, -10";   // commas separate as blanks do
    const Experiment opened = read_back(lines_of(x));
    // the reader keeps its normalised point texts; as typed they would pass column 80
    EXPECT_EQ(opened.record.FACE_POINTS[0][0], "  30.125 -20.000 -10.000");
    EXPECT_EQ(opened.record.FACE_POINTS[0][5], " -30.000   5.000 -10.000");
    const auto saved = lines_of(opened);
    for (const auto& l : saved) EXPECT_LE(l.size(), card_columns) << l;
    // The writer puts the coordinates down in their shortest form, 30.125 and -20 rather than
    // padded texts, so the card stays short.
    EXPECT_TRUE(has_line(saved, "KOLVEX FACE 30.125 -20 -10 30 45 -10 30 45 10"));
    // Reading the saved file again gives the same point texts as the first read: one round trip is
    // enough to reach a stable form.
    const Experiment reopened = read_back(saved);
    EXPECT_EQ(reopened.record.NFACE_CARDS, 6);
    for (int i = 0; i < 6; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(reopened.record.FACE_POINTS[k][i], opened.record.FACE_POINTS[k][i]);
}

TEST(ThreePointFaces, CoordinatesBeyondTheOldFieldsStaySeparate) {
    Experiment x = base_experiment();
    testing::corner_box(x.record);
    x.record.FACE_POINTS[0][0] = "-1000 -20000.5 10";
    const Experiment opened = read_back(lines_of(x));
    // Values too wide for eight columns get wider fields, one blank apart, instead of running into
    // the number before them.
    EXPECT_EQ(opened.record.FACE_POINTS[0][0], " -1000.000 -20000.500   10.000");
    // After one read the text is stable: writing and reading again give the same lines.
    EXPECT_EQ(lines_of(read_back(lines_of(opened))), lines_of(opened));
}

// A title is no card, whatever words it holds.
TEST(Titles, KeywordsInATitleChangeNoCard) {
    // Each title holds words that begin cards (CELL, UB, SCALE, WAVE, PARITY, CONTENTS, 2THETA,
    // DAC, KOLVEX, MODEL, HKL).
    for (const char* title : {"cubic cell in a tube", "UB matrix scale wave parity", "contents unknown, 2theta to 60",
                              "DAC smallbeam run", "Title of a kolvex model hkl test"}) {
        Experiment x = base_experiment();
        testing::hkl_box(x.record);
        x.title = title;
        const auto lines = lines_of(x);
        const Experiment back = read_back(lines);
        // The title comes back unchanged and its keywords change none of the other cards.
        EXPECT_EQ(back.title, title);
        EXPECT_EQ(lines_of(back), lines) << title;
    }
}

TEST(Titles, LongTitlesAreCutToTheRecordAndTheLoadedLine) {
    Experiment x = base_experiment();
    x.title = std::string(300, 't');
    const auto lines = lines_of(x);
    // The written line keeps title_length characters of the 300.
    EXPECT_TRUE(has_line(lines, "TITLE " + std::string(title_length, 't')));
    // The read-back title is what remains of a loaded line once its six columns of "TITLE " are
    // taken off.
    EXPECT_EQ(read_back(lines).title, std::string(loaded_line_length - 6, 't'));
}

// ---- the reader's error codes -----------------------------------------------------------

struct ReaderError {
    // The lines that follow a good header.
    const char* card;   // the lines that follow a good header
    // The code expected in EDIT_ERROR.
    int code;
    // The exact text expected in the error box.
    const char* box;
};

TEST_F(EditorFixture, EveryCardThatCannotBeUsedHasItsCodeAndLeavesTheRecords) {
    const std::string head = "TITLE good\n";
    const ReaderError cases[] = {
        {"WAVEL 0.71073", 1011, "Line 2: Wrong numbers on WAVEL Instruction!!"},
        {"PARITY 1 1 1", 1012, "Line 2: Wrong numbers on PARITY Instruction!!"},
        {"WAVE XX", 1011, "Wrong value for WAVE Instruction!!"},
        {"BLAXES 1 2", 1013, "Line 2: Wrong numbers on BLAXES Instruction!!"},
        {"CELL 10 10 10 90 90", 1014, "Wrong numbers on CELL Instruction!!"},
        {"CELL 10 10 10 90 90 9O", 1014, "Wrong numbers on CELL Instruction!!"},   // a letter O for a zero
        {"UBL 1 0 0\nUBL 0 1 0", 1015, "Wrong numbers on UBL Instruction!!"},
        {"UB 1 0 0\nUB 0 1", 1016, "Wrong numbers on UB2 Instruction!!"},
        {"SCALE 1.5.0", 1017, "Wrong numbers on SCALE Instruction!!"},
        {"2THETA MIN five", 1018, "Wrong numbers on 2THETA Instruction!!"},
        {"KOLVEX LESSTHAN x", 1019, "Wrong numbers on KOLVEX LESSTHAN Instruction!!"},
        {"CONTENTS Fe2 O3 Z=", 1020, "Wrong number on CONTENTS for Z Instruction!!"},
        {"CONTENTS Fe2 O3 Z=2.5", 1020, "Line 2: CONTENTS gives Z = 2.5, which is not a whole number: KolvexGUI holds a whole Z!!"},
        {"KOLVEX MU lots", 1021, "Wrong numbers on KOLVEX MU Instruction!!"},
        {"KOLVEX ORIGIN 1 2", 1022, "Wrong numbers on KOLVEX ORIGIN Instruction!!"},
        {"KOLVEX MODEL HKL 3 3 3", 1023, "Wrong numbers for grid points in Gaussian Integrations!!"},
        {"KOLVEX MODEL HKL 3 3 3 0\nKOLVEX FACE 1 0", 1024, "Problems in the Miller indices defining FACES!!"},
        {"KOLVEX MODEL HKL 3 3 3 0\nKOLVEX FACE 1 0 0", 1024,
         "Line 3: a KOLVEX FACE card without a distance the engine can read: the engine refuses this file!!"},
        {"KOLVEX MODEL XYZCORNER 3 3 3 0\nKOLVEX CORNER 1 0", 1025, "Problems with the point defining a corner!!"},
        {"DAC TYPE 3", 1026, "Line 2: DAC TYPE number not supported by KolvexGUI!!"},
        // three numbers the engine takes, and the record cannot hold
        {"DAC TYPE 1\nDAC ANVIL 1.5 0.2 1.6", 1027,
         "Line 3: DAC ANVIL gives three numbers in all, two thicknesses and one coefficient, which the engine takes "
         "for both sides: KolvexGUI holds one thickness, a thickness and a coefficient, or both pairs!!"},
        {"DAC TYPE 1\nDAC PLATE 1 2\nDAC PLATE ,,3", 1028,
         "Line 4: DAC PLATE gives three numbers in all, two thicknesses and one coefficient, which the engine takes "
         "for both sides: KolvexGUI holds one thickness, a thickness and a coefficient, or both pairs!!"},
        {"DAC SMALLBEAM", 1029, "DAC SMALLBEAM need DAC Crystal command!!"},
        {"DAC GASKET 100", 1030,
         "Line 2: DAC GASKET gives no hole radius, without which the engine stops: KolvexGUI holds a gasket by its "
         "thickness and hole radius!!"},
        {"DAC GASKET , 120", 1030,
         "Line 2: DAC GASKET gives no thickness, without which the engine stops: KolvexGUI holds a gasket by its "
         "thickness and hole radius!!"},
        {"DAC MUMEDIA lots", 1031, "Line 2: Wrong value for Absorption coeff. for Medium!!"},
        {"KOLVEX MODEL FILLED GASKET 3 3 3 0\nDAC MUMEDIA 0.1", 1032,
         "Incompatible DAC MUMEDIA with KOLVEX MODEL FILLED GASKET!!"},
        {"DAC TYPE 5\nDAC ABSPSI CURVE half", 1033, "Line 3: Wrong number for relative absorption on PSI CURVE!!"},
        {"DAC TYPE 5\nDAC ABSPSI TABLE\n10 0.9", 1035, "Line 3: Not found the DAC Abspsi End line!!"},
        {"DAC TYPE 5\nDAC ABSPSI TABLE\n10 0.9\n# a comment\nDAC ABSPSI END", 1036, "Line 5: Problems reading values on PSI Table!!"},
        {"DAC TYPE 5\nDAC ABSPSI TABLE\nDAC ABSPSI END", 1037, "No PSI points were found!!"},
        {"DAC PHIZERO ninety", 1038, "Wrong value for PhiZero!!"},
        {"DAC CRYSTAL 1", 1039, "Wrong values for DAC CRYSTAL!!"},
    };
    const std::string path = dir.file("bad.exp");
    ed.state.CURRENT_EXP_FILE = path;
    for (const auto& c : cases) {
        // Known values are put in place before each read, so any field the failed file changed
        // would show up in the checks below.
        ed.TITLE = "the pages' title";
        ed.EXPERIMENT_RECORD = base_experiment().record;
        ed.DAC_RECORD = DacRecord{};
        kit.boxes.clear();
        // Header plus card, with a final newline; each case overwrites the file it reads.
        write_text(path, head + c.card + "\n");
        READ_EXPERIMENT_FILE(ed);
        EXPECT_EQ(ed.state.EDIT_ERROR, c.code) << c.card;
        ASSERT_EQ(kit.boxes.size(), 1u) << c.card;
        EXPECT_EQ(kit.boxes[0].text, c.box) << c.card;
        // nothing of the failed file reaches the records behind the pages
        EXPECT_EQ(ed.TITLE, "the pages' title") << c.card;
        EXPECT_EQ(ed.EXPERIMENT_RECORD.WAVEL, base_experiment().record.WAVEL) << c.card;
        EXPECT_EQ(ed.EXPERIMENT_RECORD.MODEL_CHOICE, 0) << c.card;
        EXPECT_FALSE(ed.DAC_RECORD.DAC_ACTIVE) << c.card;
    }
}

TEST_F(EditorFixture, TablesLongerThanTheRecordAreRefused) {
    // Builds a text of n copies of one line, each ending in a newline.
    auto repeated = [](const std::string& line, int n) {
        std::string text;
        for (int i = 0; i < n; ++i) text += line + "\n";
        return text;
    };
    // Each case is paired with the body of the same index below.
    const ReaderError cases[] = {
        {"KOLVEX MODEL HKL 3 3 3 0", 1024, "More than 50 faces: the crystal model holds at most 50!!"},
        {"KOLVEX MODEL XYZCORNER 3 3 3 0", 1025, "More than 50 corners: the crystal model holds at most 50!!"},
        {"DAC TYPE 5", 1036, "Line 104: More than 100 rows in the PSI Table: it holds at most 100!!"},
    };
    // 51 faces, 51 corners and 101 table rows, each one more than the record holds.
    const std::string bodies[] = {repeated("KOLVEX FACE 1 0 0 10", 51), repeated("KOLVEX CORNER 1 0 0", 51),
                                  "DAC ABSPSI TABLE\n" + repeated("10 0.9", 101) + "DAC ABSPSI END\n"};
    ed.state.CURRENT_EXP_FILE = dir.file("long.exp");
    for (int i = 0; i < 3; ++i) {
        kit.boxes.clear();
        write_text(ed.state.CURRENT_EXP_FILE, "WAVEL 1 0.71\n" + std::string(cases[i].card) + "\n" + bodies[i]);
        READ_EXPERIMENT_FILE(ed);
        EXPECT_EQ(ed.state.EDIT_ERROR, cases[i].code);
        ASSERT_EQ(kit.boxes.size(), 1u);
        EXPECT_EQ(kit.boxes[0].text, cases[i].box);
    }
    // exactly the record's size is fine
    write_text(ed.state.CURRENT_EXP_FILE, "KOLVEX MODEL HKL 3 3 3 0\n" + repeated("KOLVEX FACE 1 0 0 10", 50));
    READ_EXPERIMENT_FILE(ed);
    EXPECT_EQ(ed.state.EDIT_ERROR, 0);
    EXPECT_EQ(ed.EXPERIMENT_RECORD.NFACE_CARDS, 50);
}

TEST_F(EditorFixture, AMissingFileIs1002AndAnOldTextErrorIsNot1001) {
    // A path in the temporary directory that was never written.
    ed.state.CURRENT_EXP_FILE = dir.file("missing.exp");
    READ_EXPERIMENT_FILE(ed);
    EXPECT_EQ(ed.state.EDIT_ERROR, edit_error::no_line_read);
    ASSERT_EQ(kit.boxes.size(), 1u);
    EXPECT_EQ(kit.boxes[0].text, "For any reason the lines were readden!!");

    // a failed import left the text routines' flag set
    ed.text.STRING_ERROR = true;
    ed.text.STRING_ERROR_TEXT = "Too many numbers in GETNUM";
    write_text(ed.state.CURRENT_EXP_FILE, "WAVEL 1 0.71073\n");
    READ_EXPERIMENT_FILE(ed);
    EXPECT_EQ(ed.state.EDIT_ERROR, 0);
    EXPECT_NEAR(ed.EXPERIMENT_RECORD.WAVEL, 0.71073, 1e-12);

    // With an empty CURRENT_EXP_FILE the reader leaves EDIT_ERROR at 0; only the code is checked
    // here.
    ed.state.CURRENT_EXP_FILE = "";
    READ_EXPERIMENT_FILE(ed);
    EXPECT_EQ(ed.state.EDIT_ERROR, 0);
}

TEST(Reader, CardsAreReadAsTheEngineReadsThemAndOptionsReadTheirWords) {
    Experiment x;
    // Only cards that start in column 1 count, whatever their case, so of the three CELL lines
    // only the one without indentation is taken.
    ASSERT_FALSE(read_experiment_lines({"  cell 5 5 5 90 90 90", "CELL 6 6 6 90 90 90", "      CELL 7 7 7 90 90 90",
                                        "KOLVEX NEGINT REJECTED", "KOLVEX INTREJ KEEPING", "wave mo",
                                        "CONTENTS Fe2 O3 Z = 4", "DAC TYPE 0",
                                        "DAC CRYSTAL 2 25", "DAC ANVIL 1.5"},
                                       x));
    // The lowercase first card and the indented third one are both skipped, so 6 comes from the
    // second CELL line.
    EXPECT_EQ(x.record.CELL[0], 6.0);   // an indented card is no card
    // NEGINT REJECTED gives choice 2.
    EXPECT_EQ(x.record.NEGINT_CHOICE, 2);
    EXPECT_TRUE(x.record.INTREJ_KEEP);   // the word KEEP anywhere on the card
    // A lowercase "wave mo" card is still read, and sets the wavelength of its anode.
    EXPECT_EQ(x.record.WAVEL, 0.70932);
    EXPECT_EQ(x.record.CONTENTS, "Fe2 O3");
    EXPECT_EQ(x.record.Z_UNITS, 4);
    // DAC TYPE 0 leaves no active cell, but the DAC CRYSTAL card still sets its anvil and
    // thickness.
    EXPECT_EQ(x.record.MODEL_CHOICE, 0);
    EXPECT_FALSE(x.dac.DAC_ACTIVE);
    EXPECT_TRUE(x.record.DAC_CRYSTAL_ACTIVE);
    EXPECT_EQ(x.record.DAC_CRYSTAL_ANVIL, 2);
    // anvils are held whatever the type, and written for the general type only
    EXPECT_EQ(x.dac.ANVIL[0][0], 1.5);
    // Written again, the same records give no DAC ANVIL line because the cell is not of the
    // general type.
    const WrittenLines saved = experiment_lines(x);
    ASSERT_FALSE(saved.refusal);
    for (const std::string& line : saved.lines) EXPECT_EQ(line.find("DAC ANVIL"), std::string::npos) << line;
}

// ---- saves that cannot complete -------------------------------------------------------

class FailingSave : public EditorFixture {
protected:
    void SetUp() override {
        // The main window and the menu states must be in place before a save, because the checks
        // below look at the command states.
        OPEN_MAIN_WINDOW(ed);
        SET_MENU_STATES(ed, menu_state_table(10));   // an edited experiment: Save enabled
        // The experiment counts as edited, so a failed save must leave it marked as modified.
        ed.state.FILE_MODIFIED = true;
        const Experiment x = base_experiment();
        ed.TITLE = x.title;
        ed.EXPERIMENT_RECORD = x.record;
        ed.DAC_RECORD = x.dac;
        kit.boxes.clear();
    }
    // Checks the outcome common to each failed save: the error code, one error box, the command
    // state, the modified flag, and the old file still in place.
    void expect_failed_save(const std::string& path, const std::string& old) {
        EXPECT_EQ(ed.state.EDIT_ERROR, edit_error::experiment_not_writable);
        ASSERT_EQ(kit.boxes.size(), 1u);
        EXPECT_EQ(kit.boxes[0].kind, BoxKind::Error);
        // The failure must leave this command enabled as it was.
        EXPECT_TRUE(kit.command_enabled(40007));
        EXPECT_TRUE(ed.state.FILE_MODIFIED);
        // An empty old text skips the check of the file's content.
        if (!old.empty()) {
            EXPECT_EQ(read_file(path), old);
        }
        // no temporary file is left behind
        int entries = 0;
        // Counts every entry beside the target file; any count above 0 is a temporary file or
        // other file the failed save left behind.
        for (const auto& e : fs::directory_iterator(fs::path(path).parent_path())) entries += e.path() != path;
        EXPECT_EQ(entries, 0);
    }
    // Two lines the save must never destroy, however it fails.
    const std::string old = "# the user's only copy\nWAVEL 1 0.71073\n";
};

TEST_F(FailingSave, IntoAReadOnlyDirectory) {
    // the box gives the system's reason after this
    const std::string cannot_create =
        "Experimental file could not openned for saving (cannot create a file in the directory: ";
    const std::string path = dir.file("sample.exp");
    write_text(path, old);
    // Read and search only, with no write bit, so no new file can be created in the directory, the
    // temporary file among them.
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    // The superuser ignores permission bits, so it instead writes into a /proc directory, which
    // refuses new files for everyone.
    if (geteuid() == 0) {
        // permission bits do not bind the superuser: a directory of /proc takes no new file either
        WRITE_EXPERIMENT_FILE(ed, std::string("/proc/self/sample.exp"));
        EXPECT_EQ(ed.state.EDIT_ERROR, edit_error::experiment_not_writable);
        ASSERT_EQ(kit.boxes.size(), 1u);
        EXPECT_EQ(kit.boxes[0].text.rfind(cannot_create, 0), 0u) << kit.boxes[0].text;
        return;
    }
    WRITE_EXPERIMENT_FILE(ed, path);
    expect_failed_save(path, old);
    EXPECT_EQ(kit.boxes[0].text.rfind(cannot_create, 0), 0u) << kit.boxes[0].text;
}

TEST_F(FailingSave, OntoAFullDevice) {
    // Every write of the new text fails once the file reaches a few bytes, as on a full disk.
    const std::string path = dir.file("sample.exp");
    write_text(path, old);
    rlimit saved{};
    // The current limits are kept so they can be restored right after the write.
    getrlimit(RLIMIT_FSIZE, &saved);
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
    // process.
    const auto previous = signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = saved;
    // 64 bytes lets the new file start but stops it long before the whole experiment is written.
    tiny.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &tiny);
    ed.state.CURRENT_EXP_FILE = path;
    WRITE_EXPERIMENT_FILE(ed);
    // The limit and the signal are restored before any check, so the checks and the files they
    // read run without them.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
    expect_failed_save(path, old);
    // The box must tell the user that the file on disk is still the old one.
    EXPECT_NE(kit.boxes[0].text.find("the file on disk is unchanged!!"), std::string::npos) << kit.boxes[0].text;

    // the checked write itself, on the device that is always full
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    EXPECT_FALSE(write_all(full, "WAVEL    1   0.71073\n"));
    close(full);
}

TEST_F(EditorFixture, SavingReplacesALongerFileWholeAndKeepsItsPermissions) {
    const std::string path = dir.file("sample.exp");
    // 5000 bytes, longer than any experiment here, so a write that left the old tail in place
    // would show in the comparison below.
    write_text(path, std::string(5000, 'x'));
    // Owner read and write plus group read, a mode the saved file must keep.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const Experiment x = base_experiment();
    ed.TITLE = x.title;
    ed.EXPERIMENT_RECORD = x.record;
    ed.DAC_RECORD = x.dac;
    ed.state.CURRENT_EXP_FILE = path;
    WRITE_EXPERIMENT_FILE(ed);
    EXPECT_EQ(ed.state.EDIT_ERROR, 0);
    // The file holds exactly the written lines, with nothing left of the older and longer content.
    EXPECT_EQ(read_file(path), joined(lines_of(x)));
    // Only the permission bits are compared; the masking with all drops every other bit.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

}  // namespace
}  // namespace kolvex::gui::expfile
