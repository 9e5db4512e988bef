// The Diffractometer and Experiment pages driven as a user drives them:
// radiation and instrument presets, the fills from the record, the checks
// with their boxes, and what a refused check leaves behind.
#include "pages/page_test_fixture.h"

namespace kolvex::gui::testing {
namespace {

constexpr int diff = dlg::diffractometer, exp_page = dlg::experiment;

class DiffractometerPage : public PageTest {};
class ExperimentPage : public PageTest {};

TEST_F(DiffractometerPage, AnodeAndInstrumentPresetsReachTheRecordWhenThePageIsLeft) {
    fill_sample_experiment(ed);
    fill_pages();
    kit.user_choose(diff, 1067, 4);  // Cu
    pump();
    EXPECT_EQ(kit.get_text(diff, 1069), "1.54059");
    EXPECT_EQ(kit.field_state(diff, 1069), FieldState::Disabled);
    kit.user_choose(diff, 1067, 7);  // Custom
    pump();
    EXPECT_EQ(kit.get_text(diff, 1069), "0.00000");
    kit.user_type(diff, 1069, "1.5420");
    kit.user_choose(diff, 1072, 3);  // Varn
    pump();
    EXPECT_EQ(kit.field_state(diff, 1077), FieldState::Disabled);
    go_to(exp_page);

    const ExperimentRecord& r = ed.EXPERIMENT_RECORD;
    EXPECT_DOUBLE_EQ(r.WAVEL, 1.542);
    EXPECT_EQ(r.DIFFRACTOMETER_CHOICE, 3);
    EXPECT_EQ(r.IBL, (std::array<int, 3>{1, 3, -2}));
    EXPECT_EQ(r.PARITY, (std::array<int, 4>{1, 1, 1, 1}));
    EXPECT_TRUE(ed.state.FILE_MODIFIED);
    EXPECT_TRUE(kit.command_enabled(cmd::save));
    // Varn fixes the matrix box: cleared and locked.
    EXPECT_FALSE(kit.get_check(exp_page, 1082));
    EXPECT_EQ(kit.field_state(exp_page, 1082), FieldState::Disabled);
}

TEST_F(DiffractometerPage, FillShowsTheAnodeOnlyWithinAThousandthOfItsLine) {
    struct Case {
        double wavelength;
        int anode;
        FieldState field;
    };
    // Real Mo and Cu wavelengths (Kα mean) lie beyond 0.001 of the Kα1 lines.
    for (const Case& c : {Case{1.5406, 4, FieldState::Disabled}, Case{1.5420, 7, FieldState::Enabled},
                          Case{0.71073, 7, FieldState::Enabled}, Case{0.55942, 6, FieldState::Disabled}}) {
        ed.EXPERIMENT_RECORD.WAVEL = c.wavelength;
        PUT_DIFFRACTOMETER_TAB(ed);
        EXPECT_EQ(kit.get_option(diff, 1067), c.anode) << c.wavelength;
        EXPECT_EQ(kit.field_state(diff, 1069), c.field) << c.wavelength;
    }
}

// The engine takes its own wavelength for a WAVE card (0.71 for MO) and its
// default for a file without one: left alone they stay the file's; the
// user's choice of an anode, even of the same one, is the editor's line.
TEST_F(DiffractometerPage, TheFilesWaveCardOrNoCardHoldsUntilTheUserChoosesTheRadiation) {
    for (const bool wave_card : {true, false}) {
        fill_sample_experiment(ed);
        ExperimentRecord& r = ed.EXPERIMENT_RECORD;
        r.WAVEL = wave_card ? 0.70932 : 0.7093;
        r.WAVE_ANODE = wave_card ? 5 : 0;
        r.NO_WAVELENGTH_CARD = !wave_card;
        fill_pages();
        EXPECT_EQ(kit.get_option(diff, 1067), 5) << wave_card;
        go_to(exp_page);
        EXPECT_EQ(r.WAVEL, wave_card ? 0.70932 : 0.7093);
        EXPECT_EQ(r.WAVE_ANODE, wave_card ? 5 : 0);
        EXPECT_EQ(r.NO_WAVELENGTH_CARD, !wave_card);

        go_to(diff);
        kit.user_choose(diff, 1067, 4);  // Cu, then Mo again
        kit.user_choose(diff, 1067, 5);
        pump();
        go_to(exp_page);
        EXPECT_EQ(r.WAVEL, 0.70932);
        EXPECT_EQ(r.WAVE_ANODE, 0);
        EXPECT_FALSE(r.NO_WAVELENGTH_CARD);
        go_to(diff);
    }
}

// A synchrotron wavelength with the anode that an earlier card of the file
// left to the engine: the anode stays while the radiation is left alone and
// through an edit of the wavelength; the user's choice of an anode replaces it.
TEST_F(DiffractometerPage, TheAnodeBesideAWavelengthOfNoneHoldsUntilTheUserChoosesAnother) {
    struct Case {
        int field;
        const char* typed;   // nullptr: the anode item 4 (Cu) is chosen
        int anode_after;
    };
    for (const Case& c : {Case{1069, "0.45", 5}, Case{1067, nullptr, 4}}) {
        fill_sample_experiment(ed);
        ExperimentRecord& r = ed.EXPERIMENT_RECORD;
        r.WAVEL = 0.4;
        r.EARLIER_ANODE = 5;
        fill_pages();
        EXPECT_EQ(kit.get_option(diff, 1067), 7);   // the page shows a custom wavelength
        go_to(exp_page);
        EXPECT_EQ(r.WAVEL, 0.4);
        EXPECT_EQ(r.EARLIER_ANODE, 5);

        go_to(diff);
        if (c.typed)
            kit.user_type(diff, c.field, c.typed);
        else
            kit.user_choose(diff, c.field, 4);
        pump();
        go_to(exp_page);
        EXPECT_EQ(r.EARLIER_ANODE, c.anode_after) << c.field;
        go_to(diff);
    }
}

// A wavelength typed in place of one that named its own anode (0.71073 is
// within reach of Mo) keeps no anode: the file's cards before it gave none.
// An anode the user chose stays through "Custom" and a synchrotron
// wavelength. A new experiment has none until the user chooses one, also
// after a visit to the Experiment page, which takes the list's wavelength.
TEST_F(DiffractometerPage, AnEditOfTheWavelengthKeepsOnlyTheAnodeOfTheCardsBeforeIt) {
    struct Case {
        bool new_experiment;
        int chosen;   // 0: none chosen
    };
    for (const Case c : {Case{false, 0}, Case{false, 4}, Case{true, 0}, Case{true, 6}}) {
        SCOPED_TRACE(std::to_string(c.new_experiment) + " " + std::to_string(c.chosen));
        ExperimentRecord& r = ed.EXPERIMENT_RECORD;
        if (c.new_experiment) {
            r = ExperimentRecord{};
            RESET_DIFFRACTOMETER_TAB(ed);
        } else {
            fill_sample_experiment(ed);
            r.WAVEL = 0.71073;
            fill_pages();
        }
        go_to(exp_page);
        go_to(diff);
        if (c.chosen != 0) kit.user_choose(diff, 1067, c.chosen);
        pump();
        kit.user_choose(diff, 1067, 7);   // Custom
        pump();
        kit.user_type(diff, 1069, "0.4246");
        pump();
        go_to(exp_page);
        EXPECT_EQ(r.WAVEL, 0.4246);
        EXPECT_EQ(r.EARLIER_ANODE, c.chosen);
        EXPECT_EQ(engine_anode(r), c.chosen);
        go_to(diff);
    }
}

TEST_F(DiffractometerPage, ACustomRecordShowsItsOwnSensesAndAxesAndChoosingCustomResetsThem) {
    fill_sample_experiment(ed);
    fill_pages();
    EXPECT_EQ(kit.get_option(diff, 1074), 2);
    EXPECT_EQ(kit.get_option(diff, 1077), 4);  // -Y
    EXPECT_EQ(kit.get_option(diff, 1078), 1);  // +X
    kit.user_choose(diff, 1072, 4);
    pump();
    EXPECT_EQ(kit.get_option(diff, 1074), 1);
    EXPECT_EQ(kit.get_option(diff, 1078), 3);  // the identity
}

TEST_F(DiffractometerPage, ARefusedWavelengthKeepsTheRecordAndWhatTheUserTyped) {
    fill_sample_experiment(ed);
    fill_pages();
    kit.user_choose(diff, 1067, 7);
    pump();
    kit.user_type(diff, 1069, "0,71");
    kit.user_choose(diff, 1072, 2);
    go_to(exp_page);
    EXPECT_EQ(box_texts(), std::vector<std::string>{"Wavelength radiation was empty!!"});
    EXPECT_EQ(ed.state.EDIT_ERROR, 0);  // the page entered is filled and resets it
    EXPECT_DOUBLE_EQ(ed.EXPERIMENT_RECORD.WAVEL, 0.70932);
    EXPECT_EQ(ed.EXPERIMENT_RECORD.DIFFRACTOMETER_CHOICE, 4);
    go_to(diff);
    EXPECT_EQ(kit.get_text(diff, 1069), "0,71");
    EXPECT_EQ(kit.get_option(diff, 1072), 2);
    GET_DIFFRACTOMETER_TAB(ed);
    EXPECT_EQ(ed.state.EDIT_ERROR, 1);
}

TEST_F(DiffractometerPage, AcceptedAndRefusedWavelengths) {
    struct Case {
        const char* typed;
        int error;
        double wavelength;
    };
    // No range is checked: a wavelength of 0 passes; only an unreadable field fails.
    for (const Case& c : {Case{"1.5420", 0, 1.542}, Case{" 0.71073 ", 0, 0.71073}, Case{"0", 0, 0.0},
                          Case{"", 1, 0.70932}, Case{"abc", 1, 0.70932}, Case{"+0.7", 0, 0.7},
                          Case{"0,71", 1, 0.70932}}) {
        SCOPED_TRACE(c.typed);
        kit.boxes.clear();
        fill_sample_experiment(ed);
        fill_pages();
        kit.user_choose(diff, 1067, 7);
        pump();
        kit.user_type(diff, 1069, c.typed);
        GET_DIFFRACTOMETER_TAB(ed);
        EXPECT_EQ(ed.state.EDIT_ERROR, c.error);
        EXPECT_EQ(last_box(), c.error ? "Wavelength radiation was empty!!" : "");
        EXPECT_DOUBLE_EQ(ed.EXPERIMENT_RECORD.WAVEL, c.wavelength);
    }
}

TEST_F(DiffractometerPage, NewShowsMolybdenumOnARigakuInstrument) {
    RESET_DIFFRACTOMETER_TAB(ed);
    GET_DIFFRACTOMETER_TAB(ed);
    EXPECT_DOUBLE_EQ(ed.EXPERIMENT_RECORD.WAVEL, 0.70932);
    EXPECT_EQ(ed.EXPERIMENT_RECORD.IBL, (std::array<int, 3>{-2, 1, 3}));
    EXPECT_EQ(ed.EXPERIMENT_RECORD.IWAVEL, 1);
}

TEST_F(ExperimentPage, FillAndCheckKeepEveryField) {
    fill_sample_experiment(ed);
    const ExperimentRecord before = ed.EXPERIMENT_RECORD;
    fill_pages();
    go_to(exp_page);
    EXPECT_EQ(kit.get_text(exp_page, 1085), "0.004");  // the scale keeps its digits
    ed.EXPERIMENT_RECORD = ExperimentRecord{};
    ed.TITLE.clear();
    GET_EXPERIMENT_TAB(ed);
    const ExperimentRecord& r = ed.EXPERIMENT_RECORD;
    EXPECT_EQ(ed.state.EDIT_ERROR, 0);
    EXPECT_EQ(ed.TITLE, "Quartz at 3.1 GPa");
    EXPECT_EQ(r.CELL, before.CELL);
    EXPECT_EQ(r.UB, before.UB);
    EXPECT_TRUE(r.UB_GIVEN);
    EXPECT_DOUBLE_EQ(r.SCALE, 0.004);
    EXPECT_DOUBLE_EQ(r.LESSTHAN, 3.0);
    EXPECT_DOUBLE_EQ(r.TWOTHETA_MIN, 2.5);
    EXPECT_DOUBLE_EQ(r.TWOTHETA_MAX, 60.0);
    EXPECT_EQ(r.NEGINT_CHOICE, 3);
    EXPECT_EQ(r.NEGSIG_CHOICE, 2);
    EXPECT_TRUE(r.INTREJ_KEEP);
}

// One row per input: what the user types, whether the page passes, and the box.
struct ExperimentCase {
    const char* name;
    std::vector<std::pair<int, std::string>> fields;
    bool clear_matrix, clear_cell;
    std::pair<int, int> empty_matrix_cell;  // column, row; 0 none
    bool accepted;
    const char* box;
};

TEST_F(ExperimentPage, AcceptedAndRefusedInputs) {
    const char* scale_box = "Scale Factor must be greater than zero!!";
    const std::vector<ExperimentCase> cases = {
        {"matrix alone is enough", {}, false, true, {0, 0}, true, ""},
        {"cell alone is enough", {}, true, false, {0, 0}, true, ""},
        {"neither matrix nor cell", {}, true, true, {0, 0}, false, "You need define UB Matrix or Cell Parameters!!"},
        {"one empty matrix cell with no cell", {}, false, true, {2, 3}, false,
         "You need define UB Matrix or Cell Parameters!!"},
        {"zero scale", {{1085, "0"}}, false, false, {0, 0}, false, scale_box},
        {"negative scale", {{1085, "-2"}}, false, false, {0, 0}, false, scale_box},
        {"tiny scale", {{1085, "0.0004"}}, false, false, {0, 0}, true, ""},
        {"scale beyond F8.3", {{1085, "10000"}}, false, false, {0, 0}, true, ""},
        {"large scale", {{1085, "1500"}}, false, false, {0, 0}, true, ""},
        {"unreadable scale falls back to 1", {{1085, "x"}}, false, false, {0, 0}, true, ""},
        {"2theta beyond 180", {{1084, "200"}}, false, false, {0, 0}, false,
         "2Theta limits must lie between 0 and 180 degrees!!"},
        {"negative unobserved criterion", {{1086, "-1"}}, false, false, {0, 0}, false,
         "Unobserved criterium must lie between 0 and 9999.999!!"},
    };
    for (const ExperimentCase& c : cases) {
        SCOPED_TRACE(c.name);
        kit.boxes.clear();
        fill_sample_experiment(ed);
        fill_pages();
        go_to(exp_page);
        if (c.clear_matrix) kit.clear_field(exp_page, 1081);
        if (c.clear_cell) kit.clear_field(exp_page, 1035);
        if (c.empty_matrix_cell.first) kit.user_type_cell(exp_page, 1081, c.empty_matrix_cell.first, c.empty_matrix_cell.second, "");
        for (const auto& [field, text] : c.fields) kit.user_type(exp_page, field, text);
        pump();
        ed.EXPERIMENT_RECORD.SCALE = 7.0;  // a value only a committed check replaces
        GET_EXPERIMENT_TAB(ed);
        EXPECT_EQ(ed.state.EDIT_ERROR == 0, c.accepted);
        EXPECT_EQ(last_box(), c.box);
        if (!c.accepted) {
            EXPECT_DOUBLE_EQ(ed.EXPERIMENT_RECORD.SCALE, 7.0);
        }
    }
}

TEST_F(ExperimentPage, EveryScaleIsShownAndReadBackWhole) {
    for (double scale : {1500.0, 123456.7, 0.0004, 2.5e-6}) {
        SCOPED_TRACE(scale);
        fill_sample_experiment(ed);
        ed.EXPERIMENT_RECORD.SCALE = scale;
        fill_pages();
        EXPECT_EQ(kit.get_text(exp_page, 1085).find('*'), std::string::npos);
        GET_EXPERIMENT_TAB(ed);
        EXPECT_DOUBLE_EQ(ed.EXPERIMENT_RECORD.SCALE, scale);
    }
}

TEST_F(ExperimentPage, AMatrixWithAnEmptyCellIsNotGivenButTheCellCarriesThePage) {
    fill_sample_experiment(ed);
    fill_pages();
    go_to(exp_page);
    kit.user_type_cell(exp_page, 1081, 3, 2, "");
    go_to(diff);
    EXPECT_TRUE(kit.boxes.empty());
    EXPECT_FALSE(ed.EXPERIMENT_RECORD.UB_GIVEN);
    EXPECT_DOUBLE_EQ(ed.EXPERIMENT_RECORD.CELL[2], 5.40521);
}

TEST_F(ExperimentPage, ARefusedCheckLeavesThePageAsTypedWhenTheUserComesBack) {
    fill_sample_experiment(ed);
    fill_pages();
    go_to(exp_page);
    kit.user_type(exp_page, 1080, "New title");
    kit.user_type(exp_page, 1085, "0");
    go_to(dlg::crystal_model);
    EXPECT_EQ(last_box(), "Scale Factor must be greater than zero!!");
    EXPECT_EQ(ed.TITLE, "Quartz at 3.1 GPa");
    go_to(exp_page);
    EXPECT_EQ(kit.get_text(exp_page, 1080), "New title");
    EXPECT_EQ(kit.get_text(exp_page, 1085), "0");
    kit.user_type(exp_page, 1085, "2.5");
    go_to(diff);
    EXPECT_EQ(ed.TITLE, "New title");
    EXPECT_DOUBLE_EQ(ed.EXPERIMENT_RECORD.SCALE, 2.5);
    // Passed once, the page is filled from the record again.
    ed.EXPERIMENT_RECORD.SCALE = 3.0;
    go_to(exp_page);
    EXPECT_EQ(kit.get_text(exp_page, 1085), "3");
}

TEST_F(ExperimentPage, ResetEmptiesThePageAndItsRecordFields) {
    fill_sample_experiment(ed);
    fill_pages();
    RESET_EXPERIMENT_TAB(ed);
    EXPECT_EQ(kit.get_text(exp_page, 1080), "");
    EXPECT_FALSE(kit.grid_cell_has_value(exp_page, 1081, 1, 1));
    EXPECT_EQ(kit.get_text(exp_page, 1084), "180.00");
    EXPECT_FALSE(ed.EXPERIMENT_RECORD.UB_GIVEN);
    EXPECT_DOUBLE_EQ(ed.EXPERIMENT_RECORD.SCALE, 1.0);
    GET_EXPERIMENT_TAB(ed);
    EXPECT_EQ(last_box(), "You need define UB Matrix or Cell Parameters!!");
}

}  // namespace
}  // namespace kolvex::gui::testing
