// The experiment-file reader: line rules, general cards, the derived cell and
// the refusal of input that cannot be read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include <cmath>
#include <string>

#include "input/input_test_support.h"

namespace kolvex {
namespace {

using testing::ExperimentRun;
using testing::kCubicCell;

const std::string kUb = "UB 0.1 0 0\nUB 0 0.1 0\nUB 0 0 0.1\n";

TEST(ExperimentFile, CellComesFromTheCardOrTheMatrix) {
    {
        ExperimentRun run;
        run.read("");   // an empty file is named as such
        EXPECT_EQ(run.first_error(), "EXP FILE IS EMPTY: IT HOLDS NO CARDS");
    }
    {   // three UB lines and no CELL card: the matrix's cell is used
        ExperimentRun run;
        run.read("UB 0.1 0 0\nUB 0 0.125 0\nUB 0 0 0.2\n");
        ASSERT_FALSE(run.aborted()) << run.first_error();
        EXPECT_NEAR(run.e.cell.ACELL[1], 8.0, 1e-9);
        EXPECT_NEAR(run.e.model.CELLVOL, 400.0, 1e-9);
    }
    {   // six numbers: the volume from the parameters; a later six-number card keeps it
        ExperimentRun run;
        run.read("CELL   4 5 6 90 90 90\nCELL   8 5 6 90 90 90\n");
        EXPECT_NEAR(run.e.model.CELLVOL, 120.0, 1e-9);
        EXPECT_EQ(run.e.cell.ACELL[0], 8.0);
        EXPECT_EQ(run.e.cell.ICELL, 1);
    }
    {   // an eighth number is the volume
        ExperimentRun run;
        run.read("CELL   4 5 6 90 90 90 0 123.4\n");
        EXPECT_EQ(run.e.model.CELLVOL, 123.4);
    }
    {   // card and matrix 2 % apart: one warning, the card's cell in use
        ExperimentRun run;
        run.read("CELL   10.2 10 10 90 90 90\n" + kUb);
        ASSERT_EQ(run.messages.warnings.size(), 1u);
        const std::string warning =
            "UNIT CELL IN EXP FILE DIFFERENT FROM CALCULATED FROM UB MATRIX:   FROM UB:   10.0000   10.0000";
        EXPECT_EQ(run.messages.warnings[0].substr(0, warning.size()), warning);
        EXPECT_NEAR(run.e.model.CELLVOL, 1020.0, 1e-9);
    }
}

TEST(ExperimentFile, OrientationMatrixLines) {
    {   // UBL lines are divided by the wavelength in force at the end
        ExperimentRun run;
        run.read("UBL 0.071 0 0\nUBL 0 0.071 0\nUBL 0 0 0.071\nWAVEL  1  0.71\n");
        ASSERT_FALSE(run.aborted()) << run.first_error();
        EXPECT_NEAR(run.e.cell.UB[1][1], 0.1, 1e-12);
        EXPECT_NEAR(run.e.model.CELLVOL, 1000.0, 1e-6);
    }
    {   // after the first UBL line every row is read from column 4 and divided
        ExperimentRun run;
        run.read("WAVEL  1  0.5\nUB 0.05 0 0\nUBL 0 0.05 0\nUB90 0 0.05\n");
        ASSERT_FALSE(run.aborted()) << run.first_error();
        EXPECT_NEAR(run.e.cell.UB[0][0], 0.1, 1e-12);
        EXPECT_NEAR(run.e.cell.UB[2][2], 0.1, 1e-12);
        EXPECT_NEAR(run.e.cell.UB[2][0], 0.0, 1e-12);   // "9" stood in column 3
    }
    {
        ExperimentRun run;
        run.read(kUb + "UB 1 0 0\n");
        EXPECT_EQ(run.first_error(), "*****ERROR: TOO MANY UB LINES");
    }
    {
        ExperimentRun run;
        run.read("UB 0.1 0 0\nUB 0 0.1 0\n");
        EXPECT_EQ(run.first_error(), "ERROR IN READ_HKL: ONLY PART OF UB MATRIX PRESENT");
    }
}

TEST(ExperimentFile, WavelengthNamesTheAnode) {
    struct Case {
        const char* card;
        int anode;
        double wavel;
        bool warned;
    };
    const Case cases[] = {
        {"WAVEL  1  1.85\n", 3, 1.85, false},                 // the last anode within 0.1 wins: Co, not Fe
        {"WAVEL  1  0.64\n", 6, 0.64, false},                 // Ag, not Mo
        {"WAVEL  1  1.0\n", 0, 1.0, true},                    // no anode
        {"WAVE CU\n", 4, 1.54, false},
        {"WAVEL  1  0.71073\nWAVE XX\n", 5, 0.71, false},     // the anode survives, its wavelength is taken
        {"WAVE XX\n", 0, 0.7093, true},
        {" WAVEL 1 2.29\n", 1, 2.29, false},                  // WAVEL may be indented
    };
    for (const auto& k : cases) {
        ExperimentRun run;
        run.read(std::string("KOLVEX MU 1.0\n") + k.card + kCubicCell);
        EXPECT_EQ(run.e.cell.IANODE, k.anode) << k.card;
        EXPECT_DOUBLE_EQ(run.e.cell.WAVEL, k.wavel) << k.card;
        const bool warned = std::any_of(run.messages.warnings.begin(), run.messages.warnings.end(),
                                        [](const std::string& w) { return w.find("NOT RECOGNISED") != std::string::npos; });
        EXPECT_EQ(warned, k.warned) << k.card;
        EXPECT_DOUBLE_EQ(run.e.model.MU, 0.001) << k.card;   // the coefficient given stands
    }
    ExperimentRun run;
    run.read(std::string("WAVEL  1  1.0\n") + kCubicCell);
    ASSERT_FALSE(run.messages.warnings.empty());
    EXPECT_EQ(run.messages.warnings[0], "WAVELENGTH =  1.000 NOT RECOGNISED:  ABS COEFF CANNOT BE CALCULATED");
}

// A coefficient the user gave stands whatever the wavelength and the order of
// the cards; only one computed from the cell contents needs a known anode.
TEST(ExperimentFile, GivenCoefficientSurvivesAnUnknownWavelength) {
    struct Case {
        const char* cards;
        double mu;   // per micrometre
    };
    const Case cases[] = {
        {"KOLVEX MU 1.5\nWAVEL  1  1.0\n", 0.0015},
        {"WAVEL  1  1.0\nKOLVEX MU 1.5\n", 0.0015},
        {"KOLVEX MU 1.5\nWAVE XX\n", 0.0015},
        {"WAVEL  1  1.0\nCONTENTS C6 H12 O6\n", 0.0},
    };
    for (const auto& k : cases) {
        ExperimentRun run;
        run.read(std::string(k.cards) + "KOLVEX MODEL SPHERE 50 3 0\n" + kCubicCell);
        EXPECT_DOUBLE_EQ(run.e.model.MU, k.mu) << k.cards;
        EXPECT_EQ(run.e.model.IMU, k.mu > 0.0 ? 1 : 0) << k.cards;
        EXPECT_FALSE(run.messages.warnings.empty()) << k.cards;   // the wavelength is still reported
    }
}

TEST(ExperimentFile, LineRulesAndOptions) {
    ExperimentRun run;
    run.read("# a comment\n"
             "TITLE Quartz at 3 GPa, run 2\n"
             "TITLE  # a title holding a hash is a comment\n"
             " CELL 1 1 1 90 90 90\n"          // indented: ignored
             "cell   5 5 5 90 90 90\r\n"       // lower case and a Windows line end
             "scale7 2.0\n"                    // column 6 must be blank
             "SCALE  1.5\n"
             "2THETA MIN 5.0 MAX 160\n"
             "PARITY  1 -1 1 -1\n"
             "BLAXES  -2 1 3\n"
             "        \n"
             "UNKNOWN CARD 1 2 3\n");
    ASSERT_FALSE(run.aborted()) << run.first_error();
    EXPECT_EQ(run.e.model.TITLE.substr(0, 22), "Quartz at 3 GPa, run 2");
    EXPECT_EQ(run.e.model.TITLE.size(), 80u);
    EXPECT_EQ(run.e.cell.ACELL[0], 5.0);
    EXPECT_EQ(run.e.model.SCALE, 1.5);
    EXPECT_EQ(run.e.model.TWOTHETA_MIN, 5.0);
    EXPECT_EQ(run.e.model.TWOTHETA_MAX, 160.0);
    EXPECT_EQ(run.e.cell.PARITY, (std::array<double, 4>{1, -1, 1, -1}));
    EXPECT_EQ(run.e.cell.IBL, (std::array<int, 3>{-2, 1, 3}));
    EXPECT_TRUE(run.messages.warnings.empty());
    // defaults of what no card set
    EXPECT_EQ(run.e.model.NGRID, (std::array<int, 3>{3, 3, 3}));
    EXPECT_NEAR(run.e.dac.PSIMAX[1], 80 * 3.14159265358979 / 180, 1e-12);
    EXPECT_EQ(run.e.dac.DAC_CRYSTAL_THICKNESS, 30.0);
    EXPECT_EQ(run.e.dac.TPHIDAC[2][2], 1.0);
}

// Each 2theta limit is the first value in the ten columns after its word: a
// comma straight after the word is an empty value, which leaves the limit as
// it was.
TEST(ExperimentFile, TwoThetaLimitsFollowTheirWords) {
    struct Case {
        const char* card;
        double min, max;
    };
    const Case cases[] = {
        {"2theta max 50, min 5", 5, 50},
        {"2THETA MAX,50,MIN,5", 0, 180},
        {"2THETA MAX 50", 0, 50},
    };
    for (const Case& c : cases) {
        ExperimentRun run;
        run.read(std::string(kCubicCell) + c.card + "\n");
        ASSERT_FALSE(run.aborted()) << c.card << run.first_error();
        EXPECT_EQ(run.e.model.TWOTHETA_MIN, c.min) << c.card;
        EXPECT_EQ(run.e.model.TWOTHETA_MAX, c.max) << c.card;
    }
}

TEST(ExperimentFile, UnreadableCardsEndTheRunNamingTheLine) {
    const char* lines[] = {
        "WAVEL  0.71073",                 // the first number must be an integer
        "BLAXES  1 2",                    // too few
        "PARITY  1 1 1 1.0",
        "UB 0.1 0 NaN",
        "CELL   5 5 5 90 90 ninety",
        "SCALE  Inf",
        "2THETA MAX",
        "2THETA MIN 3..0",
        "UBWAVE MO",                      // a WAVE card and a UB line at once: read as both
    };
    for (const char* line : lines) {
        ExperimentRun run;
        run.read(std::string(kCubicCell) + line + "\n");
        EXPECT_TRUE(run.aborted()) << line;
        std::string card = line;
        for (char& ch : card) ch = char(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(run.first_error(), "  ERROR READING EXPERIMENT DATA FILE: LINE 2  STRING WAS: " + card) << line;
    }
}

TEST(ExperimentFile, InputThatWouldGiveWrongNumbersIsRefused) {
    struct Case {
        std::string text;
        std::string error;
    };
    const std::string long_face = "KOLVEX FACE    10.000   0.000   0.000    0.000  10.000   0.000    0.000   0.000  12.345";
    const Case cases[] = {
        {"CELL   5 5 5 90 90 180\n", "CELL CARD DESCRIBES NO UNIT CELL: LINE 1:  CELL   5 5 5 90 90 180"},
        {"CELL   5 5 5 60 60 150\n", "CELL CARD DESCRIBES NO UNIT CELL: LINE 1:  CELL   5 5 5 60 60 150"},
        {"CELL   5 5 5 120 120 120\n", "CELL CARD DESCRIBES NO UNIT CELL: LINE 1:  CELL   5 5 5 120 120 120"},
        {"CELL   5 0 5 90 90 90\n", "CELL CARD DESCRIBES NO UNIT CELL: LINE 1:  CELL   5 0 5 90 90 90"},
        {"WAVEL  1  -0.71\n" + std::string(kCubicCell), "WAVELENGTH MUST BE POSITIVE: LINE 1:  WAVEL  1  -0.71"},
        {std::string(kCubicCell) + long_face + "\n", "EXP FILE LINE LONGER THAN 80 COLUMNS: LINE 2:  " + long_face.substr(0, 79)},
        {std::string(kCubicCell) + "CONTENTS C6 H12 O6                                                   Z=4\n",
         "CELL CONTENTS LONGER THAN 60 CHARACTERS: LINE 2:  CONTENTS C6 H12 O6"},
    };
    ASSERT_GT(long_face.size(), 80u);
    for (const auto& k : cases) {
        ExperimentRun run;
        run.read(k.text);
        EXPECT_TRUE(run.aborted()) << k.text;
        EXPECT_EQ(run.first_error().substr(0, k.error.size()), k.error) << k.text;
    }
    // A cell length that begins in column 6 is read whole; other text there
    // is left unread, and the numbers start in column 7.
    for (const char* line : {"CELL 5.431 5.431 5.431 90 90 90\n", "CELL = 5.431 5.431 5.431 90 90 90\n",
                             "CELL ,5.431,5.431,5.431,90,90,90\n"}) {
        ExperimentRun run;
        run.read(line);
        EXPECT_FALSE(run.aborted()) << line << run.first_error();
        EXPECT_EQ(run.e.cell.ACELL[0], 5.431) << line;
        EXPECT_EQ(run.e.cell.ACELL[5], 90.0) << line;
    }
    {   // a long comment or title is harmless
        ExperimentRun run;
        run.read(std::string(kCubicCell) + "# " + std::string(100, 'x') + "\nTITLE " + std::string(100, 'y') + "\n");
        EXPECT_FALSE(run.aborted()) << run.first_error();
    }
}

// A line holding '#' is a comment, read no further. Where the text before
// the '#' begins a card (the engine's own test of that text, at the card's
// columns), the card is lost and a warning names the line; a line that
// starts with '#', a TITLE line and text that is no card stay silent.
TEST(ExperimentFile, ACardBehindAHashIsLostWholeAndWarnedOf) {
    struct Case {
        const char* line;
        bool warned;
    };
    const Case cases[] = {
        {"SCALE  2.0   # doubled", true},
        {"scale  2.0 # in lower case", true},
        {"KOLVEX FACE  1  0  0  60.0   # front face", true},
        {"  WAVE CU   # WAVE may stand anywhere in columns 1-6", true},
        {"NOTES: CONTENTS C6 H12 O6 # CONTENTS may stand anywhere", true},
        {"DAC# TYPE 1", true},
        {"# SCALE 2.0", false},
        {"    # SCALE 2.0", false},
        {"TITLE quartz # 2", false},
        {" SCALE 2.0 # indented: no card in any case", false},
        {"REMARK scale 2 # no keyword where the engine looks", false},
        {"SC#ALE 2.0", false},
    };
    for (const Case& c : cases) {
        ExperimentRun run;
        run.read(std::string(kCubicCell) + c.line + "\n");
        ASSERT_FALSE(run.aborted()) << c.line << run.first_error();
        EXPECT_EQ(run.e.model.SCALE, 1.0) << c.line;   // nothing on the line is read
        EXPECT_EQ(run.e.model.NFACE, 0) << c.line;
        EXPECT_EQ(run.e.model.ICONTENTS, 0) << c.line;
        EXPECT_TRUE(run.e.model.TITLE.empty() || run.e.model.TITLE.find_first_not_of(' ') == std::string::npos)
            << c.line;
        if (!c.warned) {
            EXPECT_TRUE(run.messages.warnings.empty()) << c.line;
            continue;
        }
        ASSERT_EQ(run.messages.warnings.size(), 1u) << c.line;
        EXPECT_EQ(run.messages.warnings[0],
                  std::string("CARD NOT READ, '#' MAKES THE WHOLE LINE A COMMENT: LINE 2:  ") + c.line);
    }
}

// A file saved as UTF-16 (with or without its byte-order mark), a binary
// file and an empty one are named as such, not as a file without a cell.
TEST(ExperimentFile, FileThatIsNotTextOrEmptyIsNamed) {
    const std::string cards = std::string(kCubicCell) + "SCALE  2.0\n";
    auto utf16 = [&](bool little_endian, bool mark) {
        std::string text = mark ? (little_endian ? "\xFF\xFE" : "\xFE\xFF") : "";
        for (char c : cards) text += little_endian ? std::string{c, '\0'} : std::string{'\0', c};
        return text;
    };
    const std::string not_text =
        "EXP FILE HOLDS NO LINE KOLVEX CAN READ AS TEXT (A UTF-16 OR BINARY FILE): SAVE IT AS PLAIN TEXT "
        "(ASCII OR UTF-8)";
    const std::string nul(1, '\0');
    const std::pair<std::string, std::string> cases[] = {
        {utf16(true, true), not_text},
        {utf16(false, true), not_text},
        {utf16(true, false), not_text},
        {utf16(false, false), not_text},
        {"\x7F" "ELF\x02\x01" + nul + nul + "\n" + std::string(300, '\x90') + "\nCELL" + nul + " 5 5 5\n", not_text},
        {"", "EXP FILE IS EMPTY: IT HOLDS NO CARDS"},
        {"\n   \n\t\n", "EXP FILE IS EMPTY: IT HOLDS NO CARDS"},
    };
    for (const auto& [text, error] : cases) {
        ExperimentRun run;
        run.read(text);
        EXPECT_TRUE(run.aborted());
        EXPECT_EQ(run.first_error(), error);
    }
    // A pipe cannot be started again at its first line: named as such, not as an empty file.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::write(fds[1], cards.data(), cards.size()), ssize_t(cards.size()));
    ::close(fds[1]);
    ExperimentRun piped;
    piped.e.io->exp.open("/dev/fd/" + std::to_string(fds[0]));
    ASSERT_TRUE(piped.e.io->exp.is_open());
    READ_CRYSTAL_DATA(piped.e);
    EXPECT_EQ(piped.first_error(), "EXP FILE CANNOT BE READ FROM ITS START (A PIPE?): NAME A FILE ON THE EXP LINE");
    piped.e.io->exp.close();
    ::close(fds[0]);
    // A stray NUL in a comment of a file whose cards are text is no reason to refuse it.
    ExperimentRun stray;
    stray.read("# made by hand" + nul + "\n" + cards);
    EXPECT_FALSE(stray.aborted()) << stray.first_error();
    EXPECT_EQ(stray.e.model.SCALE, 2.0);
}

}  // namespace
}  // namespace kolvex
