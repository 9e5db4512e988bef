// Cards that the engine refuses where they stand, or warns of and drops,
// before a good card of their kind: Open names each in a box, whichever card
// of the kind follows and whatever DAC type the file gives. Beside them, the
// CONTENTS cards the record holds, and the numbers the writer writes short
// rather than rounded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expfile/experiment_text.h"
#include "expfile/expfile_test_records.h"
#include "shell/program_state.h"

namespace kolvex::gui::expfile {
namespace {

namespace code = edit_error;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        const auto end = text.find('\n', from);
        lines.push_back(text.substr(from, end - from));
        from = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// A cell, so that every file is complete but for the card tried.
const std::string head = "TITLE refused cards\nCELL 5 6 7 90 90 90\n";

struct Refused {
    const char* cards;   // after the head: the refused card is on line 3
    int code;
    const char* box;
};

TEST(RefusedCards, EachKindIsNamedWhereItStandsWhateverFollows) {
    const Refused cases[] = {
        {"BLAXES 1 2\nBLAXES 1 2 3", code::card_blaxes, "Line 3: Wrong numbers on BLAXES Instruction!!"},
        {"PARITY 1 1 1 X\nPARITY 1 1 1 1", code::card_parity, "Line 3: Wrong numbers on PARITY Instruction!!"},
        {"WAVEL 0 -0.71\nWAVEL 0 0.71", code::card_wavel,
         "Line 3: WAVEL gives a wavelength of -0.71 A, which is not above zero: the engine refuses this file!!"},
        // F6.3 holds at most 99.999
        {"WAVEL 0 100\nWAVEL 0 0.71", code::card_wavel,
         "Line 3: WAVEL gives a wavelength of 100 A, too large for the engine (at most 99.999): the engine refuses "
         "this file!!"},
        {"CELL 5 6 7 90 90 180\nCELL 5 6 7 90 90 90", code::card_cell,
         "Line 3: CELL describes no unit cell: the engine refuses this file!!"},
        {"KOLVEX MU 1E9\nKOLVEX MU 1.85", code::card_mu,
         "Line 3: KOLVEX MU gives an absorption coefficient of 1E+09 mm-1, too large for the engine (at most "
         "9999.99): the engine refuses this file!!"},
        {"DAC MUMEDIA -1\nDAC MUMEDIA 0.12", code::card_dac_mumedia,
         "Line 3: DAC MUMEDIA gives an absorption coefficient of -1 mm-1, below zero: the engine refuses this file!!"},
        {"DAC MUMEDIA\nDAC MUMEDIA 0.12", code::card_dac_mumedia,
         "Line 3: Wrong value for Absorption coeff. for Medium!!"},
        {"DAC OPEN 4O\nDAC OPEN 40", code::card_dac_open_or_smallbeam, "Line 3: Wrong values for Open angle!!"},
        {"DAC GASKET 85 110 29.5 -0.5\nDAC GASKET 85 110 29.5 0.5", code::card_dac_gasket,
         "Line 3: DAC GASKET gives an illuminated fraction of -0.5, below zero: the engine refuses this file!!"},
        // F4.2 holds at most 9.99
        {"DAC GASKET 85 110 29.5 10\nDAC GASKET 85 110 29.5 0.5", code::card_dac_gasket,
         "Line 3: DAC GASKET gives an illuminated fraction of 10, too large for the engine (at most 9.99): the "
         "engine refuses this file!!"},
        {"DAC GASKET 85 x\nDAC GASKET 85 110 29.5 0.5", code::card_dac_gasket,
         "Line 3: Wrong values for GASKET Absorption!!"},
        // anvils and plates refused under DAC TYPE 5, where the editor reads none
        {"DAC TYPE 5\nDAC ANVIL 1.6 x\nDAC ANVIL 1.6\nDAC ABSPSI CURVE 0.3", code::card_dac_anvil,
         "Line 4: Wrong numbers on Thickness and absorption coefficient for ANVILS!!"},
        {"DAC ANVIL 1.6 100\nDAC ANVIL 1.6 0.2", code::card_dac_anvil,
         "Line 3: DAC ANVIL gives an absorption coefficient of 100 mm-1, too large for the engine (at most "
         "99.9999): the engine refuses this file!!"},
        {"DAC PLATE 1.5 x\nDAC PLATE 1.5", code::card_dac_plate,
         "Line 3: Wrong numbers on Thickness and absorption coefficient for PLATES!!"},
        // psi tables and curves refused under DAC TYPE 1, where the editor reads none
        {"DAC TYPE 1\nDAC ANVIL 1.6\nDAC ABSPSI TABLE\n0 x\nDAC ABSPSI END\nDAC ABSPSI TABLE\n0 1\nDAC ABSPSI END",
         code::abspsi_table_values, "Line 6: Problems reading values on PSI Table!!"},
        {"DAC TYPE 1\nDAC ANVIL 1.6\nDAC ABSPSI TABLE\n0 1", code::abspsi_table_unterminated,
         "Line 5: Not found the DAC Abspsi End line!!"},
        {"DAC TYPE 5\nDAC ABSPSI TABLE\n0 1\n60 0\nDAC ABSPSI END\nDAC ABSPSI TABLE\n0 1\nDAC ABSPSI END",
         code::abspsi_table_values,
         "Line 6: a row of the DAC ABSPSI table gives a transmission of 0, which must lie above 0 and at most at 1: "
         "the engine refuses this file!!"},
        {"DAC TYPE 5\nDAC ABSPSI TABLE\n0 1 1.5\nDAC ABSPSI END\nDAC ABSPSI CURVE 0.3", code::abspsi_table_values,
         "Line 5: a row of the DAC ABSPSI table gives a transmission of 1.5, which must lie above 0 and at most at 1: "
         "the engine refuses this file!!"},
        {"DAC TYPE 1\nDAC ANVIL 1.6\nDAC ABSPSI CURVE -0.3\nDAC ABSPSI CURVE 0.3", code::card_abspsi_curve,
         "Line 5: DAC ABSPSI CURVE gives a curve parameter of -0.3, below zero: the engine refuses this file!!"},
        {"DAC TYPE 7\nDAC TYPE 1\nDAC ANVIL 1.6", code::card_dac_type,
         "Line 3: DAC TYPE number not supported by KolvexGUI!!"},
        {"DAC TYPE 2\nDAC ANVIL 1.6", code::card_dac_type, "Line 3: DAC TYPE number not supported by KolvexGUI!!"},
        // cards the engine warns of and drops
        {"KOLVEX ABSORB 3", code::card_kolvex_label,
         "Line 3: a KOLVEX card with none of the engine's labels, which the engine warns of: KolvexGUI would save "
         "the file without it!!"},
        {"KOLVEX MODEL BOX 3 3 3 0\nKOLVEX MODEL HKL 3 3 3 0", code::card_kolvex_label,
         "Line 3: KOLVEX MODEL names none of the engine's models, which the engine warns of: KolvexGUI would save "
         "the file without it!!"},
        {"KOLVEX MODEL PRISM ORIGIN 1 2 3", code::card_kolvex_label,
         "Line 3: KOLVEX MODEL names none of the engine's models, which the engine warns of: KolvexGUI would save "
         "the file without it!!"},
        {"CONTENTS Si4 O8 Z=2.5", code::card_contents_z,
         "Line 3: CONTENTS gives Z = 2.5, which is not a whole number: KolvexGUI holds a whole Z!!"},
        {"CONTENTS Z=4", code::card_contents_z,
         "Line 3: CONTENTS gives no formula, and the engine warns of a zero absorption coefficient: KolvexGUI would "
         "save the file without the card!!"},
        // text past column 80, named by its own line: the card's, or the table row's
        {"DAC ANVIL 1.6                                                                   1\nDAC ANVIL 1.6", code::card_beyond_column_80,
         "Line 3 holds a card that passes column 80, where the engine stops reading: the engine refuses this file!!"},
        {"DAC ABSPSI TABLE\n0 1\n45 0.9                                                                          1\nDAC ABSPSI END", code::card_beyond_column_80,
         "Line 5 holds a row of a PSI table that passes column 80, where the engine stops reading: the engine "
         "refuses this file!!"},
    };
    for (const Refused& c : cases) {
        Experiment x;
        const auto failure = read_experiment_lines(lines_of(head + c.cards), x);
        ASSERT_TRUE(failure) << c.cards;
        EXPECT_EQ(failure->code, c.code) << c.cards;
        EXPECT_EQ(failure->message, c.box) << c.cards;
    }
}

// The engine skips a line that holds "#" whole; it warns when the text
// before the mark is a card it reads at its keyword columns (CONTENTS
// anywhere), and the editor then names the line.
TEST(RefusedCards, ACardBeforeAMarkIsNamedAndACommentIsNot) {
    const char* const named[] = {"CELL 5 6 7 90 90 90 # the old cell", "kolvex mu 2 # lower case",
                                 "KOLVEX # nothing after the keyword", "A NOTE ON CONTENTS FE2 # anywhere",
                                 "DAC MEDIUM#"};
    for (const char* line : named) {
        Experiment x;
        const auto failure = read_experiment_lines({"CELL 5 6 7 90 90 90", line}, x);
        ASSERT_TRUE(failure) << line;
        EXPECT_EQ(failure->code, code::card_behind_comment) << line;
        EXPECT_EQ(failure->message, "Line 2: a '#' stands behind the text of a card, and the engine skips the whole "
                                    "line with a warning: KolvexGUI would save the file without it!!")
            << line;
    }
    const char* const comments[] = {"# CELL 5 6 7 90 90 90", "   # CELL 5 6 7 90 90 90", "#CELL",
                                    "TITLE a title # with a mark", "title CONTENTS # in a title",
                                    "NOTE # CELL 5 6 7 90 90 90", "       CELL 5 6 7 # indented: no card",
                                    " CELL 5 6 7 # indented by one: no card"};
    for (const char* line : comments) {
        Experiment x;
        const auto failure = read_experiment_lines({"CELL 5 6 7 90 90 90", line}, x);
        EXPECT_FALSE(failure) << line << ": " << failure->message;
    }
}

TEST(RefusedCards, ValuesTheEngineTakesAreNotRefused) {
    const char* const accepted[] = {
        "DAC GASKET 85 110 -1 0.5",   // an opaque gasket
        "DAC MUMEDIA ,",              // an empty value: the engine's zero
        "KOLVEX MU -1",               // no coefficient, not refused
        "DAC TYPE 1\nDAC ANVIL 1.6\nDAC ABSPSI TABLE\n-5 -1\n0 1\nDAC ABSPSI END",   // a dropped row
        "DAC TYPE 5\nDAC ABSPSI TABLE\n0 1 0\nDAC ABSPSI END",                       // the first serves both
    };
    for (const char* cards : accepted) {
        Experiment x;
        const auto failure = read_experiment_lines(lines_of(head + cards), x);
        EXPECT_FALSE(failure) << cards << ": " << failure->message;
    }
}

TEST(ContentsCards, ZAsTheEngineReadsItWhenWhole) {
    struct Case {
        const char* card;
        const char* formula;
        int z;
    };
    const Case cases[] = {
        {"CONTENTS Si8 O16", "Si8 O16", 1},          // no mark: one formula unit
        {"CONTENTS Si4 O8 Z=2.0", "Si4 O8", 2},
        {"CONTENTS Si4 O8 Z=2E0", "Si4 O8", 2},
        {"CONTENTS Si4 O8 Z = 4.", "Si4 O8", 4},
    };
    for (const Case& c : cases) {
        Experiment x;
        const auto failure = read_experiment_lines({c.card}, x);
        ASSERT_FALSE(failure) << c.card << ": " << failure->message;
        EXPECT_EQ(x.record.CONTENTS, c.formula) << c.card;
        EXPECT_EQ(x.record.Z_UNITS, c.z) << c.card;
    }
}

TEST(ContentsCards, AFormulaThatFillsTheEnginesColumnsGoesBackWithoutItsZOfOne) {
    Experiment x = testing::base_experiment();
    x.record.MU_GIVEN = false;
    x.record.CONTENTS = std::string(27, 'C') + " " + std::string(29, 'H');
    x.record.Z_UNITS = 1;
    const WrittenLines w = experiment_lines(x);
    ASSERT_FALSE(w.refusal) << w.refusal->message;
    const std::string card = "CONTENTS " + x.record.CONTENTS;
    EXPECT_NE(std::find(w.lines.begin(), w.lines.end(), card), w.lines.end());
    Experiment back;
    ASSERT_FALSE(read_experiment_lines(w.lines, back));
    EXPECT_EQ(back.record.CONTENTS, x.record.CONTENTS);
    EXPECT_EQ(back.record.Z_UNITS, 1);
}

// Three-point faces whose numbers fit the 80 columns only without the 0
// before the point go back so, read back as the very values held.
TEST(ShortNumbers, FacesGoBackShortAndExact) {
    Experiment x = testing::base_experiment();
    testing::point_box(x.record);
    x.record.FACE_POINTS[0][0] = "-0.4375 -0.3125 -0.1875";
    x.record.FACE_POINTS[1][0] = "-0.4375 0.3125 -0.1875";
    x.record.FACE_POINTS[2][0] = "-0.4375 -0.3125 0.1875";
    const WrittenLines w = experiment_lines(x);
    ASSERT_FALSE(w.refusal) << w.refusal->message;
    const std::string card = "KOLVEX FACE -.4375 -.3125 -.1875 -.4375 .3125 -.1875 -.4375 -.3125 .1875";
    EXPECT_NE(std::find(w.lines.begin(), w.lines.end(), card), w.lines.end());
    Experiment back;
    ASSERT_FALSE(read_experiment_lines(w.lines, back));
    EXPECT_EQ(back.record.FACE_POINTS[0][0], " -0.4375 -0.3125 -0.1875");
    EXPECT_EQ(back.record.FACE_POINTS[1][0], " -0.4375  0.3125 -0.1875");
}

}  // namespace
}  // namespace kolvex::gui::expfile
