// The editor's reader takes a file's lines as the engine's cards: which lines
// are cards, which card each is, and how repeated cards and cards read in
// turn settle the records.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "expfile/engine_cards.h"
#include "expfile/experiment_text.h"

namespace kolvex::gui::expfile {
namespace {

Experiment read(const std::vector<std::string>& lines) {
    Experiment x;
    const auto failure = read_experiment_lines(lines, x);
    EXPECT_FALSE(failure) << (failure ? failure->message : "");
    return x;
}

TEST(EngineCards, LinesAreCardsByTheEnginesRules) {
    const EngineCards c = engine_cards({
        "\xEF\xBB\xBFTITLE  with a mark before it",
        "cell 5 5 5 90 90 90",                 // keywords in any case
        " CELL 6 6 6 90 90 90",                // indented: a line that is no card of any kind
        "KOLVEX FACE 1 0 1 40.0 # old face",   // "#" anywhere: a comment, here one that hides a card
        "KOLVEX # a note",                     // ... and here one that hides a card as well
        "TITLE another # title",               // a title with the mark is a comment alone
        "# CELL 5 5 5 90 90 90",               // the mark first: a comment alone
        "NOTE # CELL 5 5 5 90 90 90",          // no card before the mark
        "      KOLVEX MU 3",                   // first six columns blank
        " WAVEL 0 1.54",                       // WAVEL anywhere in columns 1-6
        "KOLVEX MODEL FILLED GASKET 3 3 3 0",
        "KOLVEX MODEL PRISM 3 3 3 0",          // names no model, nor any later card
        "KOLVEX ORIGIN MU 1",                  // MU is tried before ORIGIN
        "DAC ABSPSI",                          // a table: its rows are no cards
        "DAC TYPE 1",
        "CELL 7 7 7 90 90 90 END",             // ... up to a line holding END
        "DAC MEDIUM 0.1",
        "SCALE1.5",                            // column 6 must be blank
    });
    ASSERT_TRUE(c.title);
    EXPECT_EQ(*c.title, " with a mark before it");
    std::vector<CardKind> kinds;
    for (const EngineCard& card : c.cards) kinds.push_back(card.kind);
    EXPECT_EQ(kinds, (std::vector<CardKind>{CardKind::Cell, CardKind::Other, CardKind::CardBehindMark,
                                            CardKind::CardBehindMark, CardKind::Wavel, CardKind::Model,
                                            CardKind::OtherKolvex, CardKind::Mu, CardKind::DacAbspsi, CardKind::OtherDac,
                                            CardKind::Other}));
    EXPECT_EQ(c.cards[2].line, 4);
    const EngineCard& table = c.cards[8];
    EXPECT_TRUE(table.table_closed);
    ASSERT_EQ(table.table_rows.size(), 1u);
    EXPECT_EQ(table.table_rows[0].substr(0, 10), "DAC TYPE 1");
}

TEST(EngineCards, TabsSeparateNumbersAndTheLastCardWins) {
    const Experiment x = read({"CELL\t5\t6\t7\t90\t90\t90", "KOLVEX MU 1.85", "KOLVEX MU 2.5", "WAVEL 0 0.71073",
                               "WAVE CU MO", "PARITY 1 1 1 1", "PARITY -1 1 1 -1", "2THETA MAX 50 MIN 10",
                               "2THETA MIN 3"});
    EXPECT_EQ(x.record.CELL, (std::array<double, 6>{5, 6, 7, 90, 90, 90}));
    EXPECT_EQ(x.record.MU, 2.5);
    EXPECT_EQ(x.record.WAVE_ANODE, 5);   // of the two symbols, Mo comes later in the list
    EXPECT_EQ(x.record.PARITY, (std::array<int, 4>{-1, 1, 1, -1}));
    EXPECT_EQ(x.record.TWOTHETA_MIN, 3.0);
    EXPECT_EQ(x.record.TWOTHETA_MAX, 50.0);   // the later card names no MAX
}

TEST(EngineCards, CoefficientAndContentsWeighedInFileOrder) {
    struct Case {
        std::vector<std::string> lines;
        bool mu_given;
        double mu;
    };
    const Case cases[] = {
        {{"KOLVEX MU 2.5", "CONTENTS Fe2 O3 Z=4"}, true, 2.5},   // contents after a coefficient: ignored
        {{"CONTENTS Fe2 O3 Z=4", "KOLVEX MU 2.5"}, true, 2.5},   // a coefficient replaces them
        {{"KOLVEX MU 0", "CONTENTS Fe2 O3 Z=4"}, false, 0.0},    // no coefficient: the contents count
        {{"KOLVEX MU -1"}, true, 0.0},                           // a negative one is none
    };
    for (const Case& c : cases) {
        const Experiment x = read(c.lines);
        EXPECT_EQ(x.record.MU_GIVEN, c.mu_given) << c.lines[0];
        EXPECT_EQ(x.record.MU, c.mu) << c.lines[0];
        if (!c.mu_given) {
            EXPECT_EQ(x.record.CONTENTS, "Fe2 O3");
        }
    }
}

// The engine takes Z after the first "Z=", else "Z =", blanks before the
// number or not; the formula is the rest of the card, wherever the Z stands.
TEST(EngineCards, ContentsKeepTheFormulaAndZTheEngineReads) {
    struct Case {
        const char* card;
        const char* formula;
        int z;
    };
    const Case cases[] = {
        {"CONTENTS Si4 O8 Z=2", "Si4 O8", 2},       {"CONTENTS Si4 O8 Z = 2", "Si4 O8", 2},
        {"CONTENTS Si4 O8 Z =2", "Si4 O8", 2},      {"CONTENTS Si4 O8 Z= 2", "Si4 O8", 2},
        {"contents si4 o8 z = 2", "si4 o8", 2},     {"CONTENTS Z=4 Fe2 O3", "Fe2 O3", 4},
        {"CONTENTS Fe2 Z=4,O3", "Fe2 ,O3", 4},      {"CONTENTS Fe2O3Z=+4", "Fe2O3", 4},
    };
    for (const Case& c : cases) {
        const Experiment x = read({c.card});
        EXPECT_EQ(x.record.CONTENTS, c.formula) << c.card;
        EXPECT_EQ(x.record.Z_UNITS, c.z) << c.card;
    }
    // no mark the engine reads, or a second "=" that it could take for one
    for (const char* card : {"CONTENTS Si4 O8 Z  = 2", "CONTENTS Si4 O8 = 2", "CONTENTS Si4 O8 Z=2 Z=3", "CONTENTS Si4 O8 Z="}) {
        Experiment x;
        const auto failure = read_experiment_lines({card}, x);
        ASSERT_TRUE(failure) << card;
        EXPECT_EQ(failure->code, 1020) << card;
    }
}

// The anode held beside the wavelength is the one the cards before the last
// WAVEL card give (all of them when a WAVE card comes last); where WAVEL
// names none, the engine keeps it.
TEST(EngineCards, TheAnodeOfTheCardsBeforeTheLastWavelCard) {
    struct Case {
        std::vector<std::string> lines;
        int earlier_anode, engine_anode;
    };
    const Case cases[] = {
        {{"WAVE MO", "WAVEL 0 0.4"}, 5, 5},
        {{"WAVE CU", "WAVEL 0 0.4"}, 4, 4},
        {{"WAVEL 0 0.71073", "WAVEL 0 0.4"}, 5, 5},
        {{"WAVEL 0 0.4"}, 0, 0},                     // no anode at all
        {{"WAVEL 0 0.71073"}, 0, 5},                 // the wavelength's own anode goes with it
        {{"WAVE MO", "WAVEL 0 1.54"}, 5, 4},         // the wavelength names its own
        {{"WAVE MO", "WAVEL 0 0.4", "WAVE CU"}, 4, 4},
    };
    for (const Case& c : cases) {
        const Experiment x = read(c.lines);
        EXPECT_EQ(x.record.EARLIER_ANODE, c.earlier_anode) << c.lines[0];
        EXPECT_EQ(engine_anode(x.record), c.engine_anode) << c.lines[0];
    }
}

// The cards of the DAC type and of the crystal model the file did not choose
// are held, so that a change of type or model finds them: anvils and plates
// beside the user's type, a curve or table beside the general type, faces or
// corners beside a sphere. Cards of the other DAC type that the record
// cannot hold are left out without a box, and Save writes none of them.
TEST(EngineCards, TheCardsOfTheTypeOrModelNotChosenAreHeld) {
    using Lines = std::vector<std::string>;
    const Lines user_type = {"DAC TYPE 5", "DAC ANVIL 1.4", "DAC PLATE 1.5 0.4 1.2 0.3", "DAC ABSPSI CURVE 0.25 0.27"};
    const Lines general = {"WAVE CU",          "DAC TYPE 1", "DAC ANVIL 1.6", "DAC ABSPSI TABLE", "0 1.0 0.95",
                           "40 0.7 0.65",      "DAC ABSPSI END"};
    const std::string sphere_line = "KOLVEX MODEL SPHERE 40 3 0";
    const Lines faces = {"KOLVEX MU 2", "KOLVEX FACE 1 0 0 60", "KOLVEX FACE -1 0 0 55", sphere_line};
    const Lines corners = {"KOLVEX MU 2", "KOLVEX CORNER 30 20 10", sphere_line};

    const Experiment u = read(user_type);
    EXPECT_EQ(u.dac.DAC_TYPE_CHOICE, 2);
    EXPECT_EQ(u.dac.ANVIL[0], (std::array<double, 2>{1.4, 1.4}));
    EXPECT_EQ(u.dac.ANVIL[1], (std::array<double, 2>{0.202, 0.202}));   // no anode: Mo's diamond
    EXPECT_TRUE(u.dac.PLATES_ACTIVE);
    EXPECT_EQ(u.dac.PLATE[1], (std::array<double, 2>{0.4, 0.3}));
    EXPECT_EQ(u.dac.ABSPSI_PAR, (std::array<double, 2>{0.25, 0.27}));

    const Experiment g = read(general);
    EXPECT_EQ(g.dac.DAC_TYPE_CHOICE, 1);
    EXPECT_EQ(g.dac.ANVIL[1][0], 1.585);   // Cu's diamond
    EXPECT_TRUE(g.dac.ABSPSI_ACTIVE);
    ASSERT_EQ(g.dac.NPSI, 2);
    EXPECT_EQ(g.dac.PSIABS[0][1], 40.0);
    EXPECT_EQ(g.dac.PSIABS[2][1], 0.65);

    const Experiment f = read(faces);
    EXPECT_EQ(f.record.MODEL_CHOICE, 6);
    ASSERT_EQ(f.record.NFACE_CARDS, 2);
    EXPECT_EQ(f.record.FACE_HKL[0][1], -1);
    EXPECT_EQ(f.record.FACE_DIST[1], 55.0);
    EXPECT_EQ(f.record.POINTS_BESIDE_MODEL, 3);
    const Experiment c = read(corners);
    ASSERT_EQ(c.record.NFACE_CARDS, 1);
    EXPECT_EQ(c.record.FACE_POINTS[0][0],
              read({"KOLVEX MU 2", "KOLVEX MODEL XYZCORNER 3 3 3 0", corners[1]}).record.FACE_POINTS[0][0]);

    // the other DAC type's cards do not go back with the type the file chose
    const std::vector<std::pair<Lines, std::vector<std::string>>> not_saved = {{user_type, {"DAC ANVIL", "DAC PLATE"}},
                                                                              {general, {"ABSPSI"}}};
    for (const auto& [lines, words] : not_saved) {
        const WrittenLines saved = experiment_lines(read(lines));
        ASSERT_FALSE(saved.refusal) << saved.refusal->message;
        for (const std::string& line : saved.lines)
            for (const std::string& word : words) EXPECT_EQ(line.find(word), std::string::npos) << line;
    }
    // faces or corners beside the sphere go back before its card, where the
    // engine ignores them with its warning, as it did for the file
    for (const Lines& lines : {faces, corners}) {
        const Experiment x = read(lines);
        const WrittenLines saved = experiment_lines(x);
        ASSERT_FALSE(saved.refusal) << saved.refusal->message;
        const auto sphere_at = std::find_if(saved.lines.begin(), saved.lines.end(),
                                            [](const std::string& l) { return l.find("SPHERE") != std::string::npos; });
        EXPECT_EQ(std::count_if(saved.lines.begin(), sphere_at,
                                [](const std::string& l) { return l.rfind("KOLVEX FACE", 0) == 0 || l.rfind("KOLVEX CORNER", 0) == 0; }),
                  x.record.NFACE_CARDS);
        const Experiment back = read(saved.lines);
        EXPECT_EQ(back.record.POINTS_BESIDE_MODEL, x.record.POINTS_BESIDE_MODEL);
        EXPECT_EQ(back.record.FACE_HKL, x.record.FACE_HKL);
        EXPECT_EQ(back.record.FACE_POINTS, x.record.FACE_POINTS);
    }
    // ... so that faces beside a sphere which the record cannot hold stop the reading
    Experiment unreadable;
    ASSERT_TRUE(read_experiment_lines({"KOLVEX MU 2", "KOLVEX FACE 1 0", sphere_line}, unreadable));

    // what the record cannot hold of the type not chosen is left out, without a box
    const Experiment three = read({"DAC TYPE 5", "DAC ANVIL 1.4 0.3 1.5", "DAC ABSPSI CURVE 0.25"});
    EXPECT_EQ(three.dac.ANVIL[0], (std::array<double, 2>{0.0, 0.0}));
    Experiment refused;
    const auto failure = read_experiment_lines({"DAC TYPE 1", "DAC ANVIL 1.4 0.3 1.5"}, refused);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message.rfind("Line 2: DAC ANVIL gives three numbers in all", 0), 0u) << failure->message;
}

// A coefficient the cards do not give (none, an empty place between commas,
// or one below 0.001) is the one the engine takes for the anode: diamond Ag
// 0.131, Cu 1.585, Mo 0.202 (also with no anode); beryllium Ag 0.039.
TEST(EngineCards, CoefficientsNotGivenAreTheAnodes) {
    struct Case {
        std::vector<std::string> lines;
        bool identical;
        std::array<double, 2> thickness, mu;
        std::array<bool, 2> of_anode;
    };
    const Case cases[] = {
        {{"WAVEL 0 0.56087", "DAC ANVIL 1.6"}, true, {1.6, 1.6}, {0.131, 0.131}, {true, true}},
        {{"WAVE CU", "DAC ANVIL 1.6,,1.8"}, false, {1.6, 1.8}, {1.585, 1.585}, {true, true}},
        {{"WAVEL 0 0.4", "DAC ANVIL 1.6 0 1.8 0"}, false, {1.6, 1.8}, {0.202, 0.202}, {true, true}},
        {{"WAVE AG", "DAC ANVIL 1.6 0.3 1.8 0"}, false, {1.6, 1.8}, {0.3, 0.3}, {false, false}},   // the first's
        {{"WAVE AG", "DAC ANVIL 1.6 -1 1.8 0.25"}, false, {1.6, 1.8}, {0.131, 0.25}, {true, false}},
        {{"WAVE AG", "DAC ANVIL 1.6 0.3 1.8 0.25", "DAC ANVIL 1.7,,"}, false, {1.7, 1.8}, {0.3, 0.25}, {false, false}},
        {{"WAVE AG", "DAC ANVIL ,0.3"}, true, {0.0, 0.0}, {0.3, 0.3}, {false, false}},
        {{"WAVE AG", "DAC TYPE 1"}, false, {0.0, 0.0}, {0.131, 0.131}, {true, true}},   // no card at all
        // a second anvil thinner than 0.1 mm, or none, is as thick as the first
        {{"WAVE AG", "DAC ANVIL 1.6 0.3 0.05 0.25"}, false, {1.6, 1.6}, {0.3, 0.25}, {false, false}},
        {{"WAVE AG", "DAC ANVIL 1.6 0.3,,0.25"}, false, {1.6, 1.6}, {0.3, 0.25}, {false, false}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = c.lines;
        lines.insert(lines.begin() + 1, "DAC TYPE 1");
        const Experiment x = read(lines);
        const DacRecord& d = x.dac;
        EXPECT_EQ(d.ANVILS_IDENTICAL, c.identical) << c.lines.back();
        EXPECT_EQ(d.ANVIL[0], c.thickness) << c.lines.back();
        EXPECT_EQ(d.ANVIL[1], c.mu) << c.lines.back();
        EXPECT_EQ(d.ANVIL_MU_OF_ANODE, c.of_anode) << c.lines.back();
    }
    // a second plate without a coefficient copies the first plate's, which
    // the engine drops when that plate has no thickness
    const Experiment plates = read({"WAVE AG", "DAC TYPE 1", "DAC ANVIL 1.6", "DAC PLATE 1.5 0 1.2 0"});
    EXPECT_EQ(plates.dac.PLATE[1], (std::array<double, 2>{0.039, 0.039}));
    EXPECT_EQ(plates.dac.PLATE_MU_OF_ANODE, (std::array<bool, 2>{true, true}));
    const Experiment no_first = read({"WAVE AG", "DAC TYPE 1", "DAC ANVIL 1.6", "DAC PLATE 0,,1.2"});
    EXPECT_EQ(no_first.dac.PLATE[1], (std::array<double, 2>{0.039, 0.0}));
    EXPECT_EQ(no_first.dac.PLATE_MU_OF_ANODE, (std::array<bool, 2>{true, false}));
    // a second plate thinner than 0.001 mm is as thick as the first
    const Experiment thin_second = read({"WAVE AG", "DAC TYPE 1", "DAC ANVIL 1.6", "DAC PLATE 1.5 0.1 0.0005 0.2"});
    EXPECT_EQ(thin_second.dac.PLATE[0], (std::array<double, 2>{1.5, 1.5}));
}

TEST(EngineCards, CellCardsKeepTheVolumesTheEngineUses) {
    EXPECT_EQ(read({"CELL 10 10 10 90 90 90"}).record.CELL_VOLUMES_GIVEN, 0);
    const Experiment seventh = read({"CELL 10 10 10 90 90 90 1000"});
    EXPECT_EQ(seventh.record.CELL_VOLUMES_GIVEN, 1);
    EXPECT_EQ(seventh.record.CELL_VOLUMES[0], 1000.0);
    const Experiment eighth = read({"CELL 10 10 10 90 90 90 1000 1200"});
    EXPECT_EQ(eighth.record.CELL_VOLUMES_GIVEN, 2);
    EXPECT_EQ(eighth.record.CELL_VOLUMES[1], 1200.0);
    // A second card without a volume keeps the volume of the first cell.
    const Experiment two = read({"CELL 10 10 10 90 90 90", "CELL 11 11 11 90 90 90"});
    EXPECT_EQ(two.record.CELL[0], 11.0);
    EXPECT_EQ(two.record.CELL_VOLUMES_GIVEN, 2);
    EXPECT_NEAR(two.record.CELL_VOLUMES[1], 1000.0, 1e-6);
}

TEST(EngineCards, PsiTableRowsAsTheEngineKeepsThem) {
    const Experiment x = read({"DAC TYPE 5", "DAC ABSPSI CURVE 0.5", "DAC ABSPSI", "0 1.0", "30 0.9 0", "-5 0.8",
                               "60 0.7 0.65", "END"});
    EXPECT_TRUE(x.dac.ABSPSI_ACTIVE);   // the table came last
    ASSERT_EQ(x.dac.NPSI, 3);
    EXPECT_FALSE(x.dac.ABSPSI_IDENTICAL);   // a row gave its own second factor
    const double expected[3][3] = {{0, 1.0, 1.0}, {30, 0.9, 0.9}, {60, 0.7, 0.65}};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(x.dac.PSIABS[k][i], expected[i][k]) << i << " " << k;
    // a curve after the table decides, and the table stays for the dialog
    const Experiment curve = read({"DAC TYPE 5", "DAC ABSPSI", "0 1.0", "90 0.8", "END", "DAC ABSPSI CURVE 0.5"});
    EXPECT_FALSE(curve.dac.ABSPSI_ACTIVE);
    EXPECT_EQ(curve.dac.ABSPSI_PAR[0], 0.5);
    EXPECT_TRUE(curve.dac.ABSPSI_IDENTICAL);
}

TEST(EngineCards, AbsentCardsAreTheEnginesDefaults) {
    const Experiment x = read({"DAC TYPE 1", "DAC ANVIL 1.6 0.202", "DAC GASKET 85 110 0 0.5"});
    EXPECT_EQ(x.dac.OPEN_ANGLE, (std::array<double, 2>{80.0, 80.0}));
    EXPECT_TRUE(x.dac.GASKET_ACTIVE);   // a gasket that absorbs nothing still shadows
    // the openings size a small beam also without an active cell
    const Experiment small_beam = read({"DAC TYPE 0", "DAC OPEN 40 35", "DAC CRYSTAL 1 30", "DAC SMALLBEAM"});
    EXPECT_FALSE(small_beam.dac.DAC_ACTIVE);
    EXPECT_EQ(small_beam.dac.OPEN_ANGLE, (std::array<double, 2>{40.0, 35.0}));
    EXPECT_FALSE(small_beam.dac.OPEN_IDENTICAL);
    // a second opening below one degree is none: the engine takes the first for it
    for (const char* open : {"DAC OPEN 40 0.5", "DAC OPEN 40 0", "DAC OPEN 40 -3"}) {
        const Experiment x = read({"DAC TYPE 1", "DAC ANVIL 1.6 0.202", open});
        EXPECT_EQ(x.dac.OPEN_ANGLE, (std::array<double, 2>{40.0, 40.0})) << open;
    }
    EXPECT_EQ(read({"DAC TYPE 1", "DAC ANVIL 1.6 0.202", "DAC OPEN 40 1"}).dac.OPEN_ANGLE,
              (std::array<double, 2>{40.0, 1.0}));
}

TEST(EngineCards, GridSizesTheEngineRefusesAreRefused) {
    for (const char* card : {"KOLVEX MODEL HKL 6 6 6 0", "KOLVEX MODEL HKL 3 3 2.5 0", "KOLVEX MODEL HKL -1 3 3 0",
                             "KOLVEX MODEL HKL 2147483647 3 3 0", "KOLVEX MODEL SPHERE 50 9 0"}) {
        Experiment x;
        const auto failure = read_experiment_lines({card}, x);
        ASSERT_TRUE(failure) << card;
        EXPECT_EQ(failure->code, 1023) << card;
    }
}

}  // namespace
}  // namespace kolvex::gui::expfile
