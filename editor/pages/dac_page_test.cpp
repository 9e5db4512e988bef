// The DAC page and the PSI-curve dialog driven as a user drives them: the
// layouts of the two cell types, identical sides, the checks with their
// boxes, and the dialog's own loop with OK and Cancel.
#include <algorithm>
#include <array>
#include <string>

#include "expfile/experiment_text.h"
#include "pages/page_test_fixture.h"

namespace kolvex::gui::testing {
namespace {

constexpr int dac = dlg::dac, psi = dlg::psi_curve;

class DacPage : public PageTest {
protected:
    void open_dac_page() {
        fill_sample_experiment(ed);
        fill_pages();
        go_to(dac);
    }
    void click(int field) {
        kit.user_click(dac, field);
        pump();
    }
    // The user opens the PSI dialog, acts in it, and the dialog's loop runs.
    void psi_dialog(std::function<void()> actions) {
        kit.user_push(dac, 1066);
        kit.when_idle(std::move(actions));
        pump();
    }
    void use_user_curve() {
        kit.user_choose(dac, 1020, 2);
        pump();
    }
};

TEST_F(DacPage, FillAndCheckKeepEveryField) {
    open_dac_page();
    EXPECT_EQ(kit.get_text(dac, 1112), "-180.00");  // the whole range fits the field
    EXPECT_EQ(kit.field_state(dac, 1029), FieldState::Disabled);  // identical plates
    const DacRecord before = ed.DAC_RECORD;
    ed.DAC_RECORD = DacRecord{};
    GET_DAC_TAB(ed);
    const DacRecord& r = ed.DAC_RECORD;
    EXPECT_EQ(ed.state.EDIT_ERROR, 0);
    EXPECT_TRUE(r.DAC_ACTIVE);
    EXPECT_EQ(r.DAC_TYPE_CHOICE, 1);
    EXPECT_DOUBLE_EQ(r.PHIZERO, -180.0);
    EXPECT_EQ(r.ANVIL, before.ANVIL);
    EXPECT_TRUE(r.PLATES_ACTIVE);
    EXPECT_TRUE(r.PLATES_IDENTICAL);
    EXPECT_EQ(r.PLATE, before.PLATE);
    EXPECT_EQ(r.OPEN_ANGLE, before.OPEN_ANGLE);
    EXPECT_DOUBLE_EQ(r.GASKET_RADIUS, 125.0);
    EXPECT_DOUBLE_EQ(r.GASKET_FRACTION, 0.5);
    EXPECT_TRUE(r.MEDIUM_ACTIVE);
    EXPECT_DOUBLE_EQ(r.MUMEDIA, 0.12);
}

// A new cell opens its anvils as the engine does without a DAC OPEN card: at
// 0 degrees every reflection would lie outside the opening.
TEST_F(DacPage, NewCellStartsFromTheEnginesOpeningAngle) {
    fill_sample_experiment(ed);
    ed.DAC_RECORD = DacRecord{};
    fill_pages();
    RESET_DAC_TAB(ed);
    go_to(dac);
    click(1095);
    kit.user_type(dac, 1102, "1.6");
    kit.user_type(dac, 1103, "0.202");
    click(1096);
    GET_DAC_TAB(ed);
    EXPECT_EQ(ed.state.EDIT_ERROR, 0);
    EXPECT_TRUE(ed.DAC_RECORD.DAC_ACTIVE);
    EXPECT_EQ(ed.DAC_RECORD.OPEN_ANGLE, (std::array<double, 2>{80.0, 80.0}));
}

// Switching the cell off drops its medium; the gasket stays only for a
// crystal on an anvil, which the file's DAC section still carries.
// A cell switched off keeps all it holds, and Save writes only the crystal's
// cards; ticked again, the page shows the cell as it was.
TEST_F(DacPage, CellSwitchedOffHoldsItsCardsAndSavesOnlyTheCrystals) {
    open_dac_page();
    const DacRecord before = ed.DAC_RECORD;
    ASSERT_TRUE(before.MEDIUM_ACTIVE);
    click(1095);
    GET_DAC_TAB(ed);
    EXPECT_EQ(ed.state.EDIT_ERROR, 0);
    EXPECT_FALSE(ed.DAC_RECORD.DAC_ACTIVE);
    EXPECT_TRUE(ed.DAC_RECORD.MEDIUM_ACTIVE);
    EXPECT_TRUE(ed.DAC_RECORD.GASKET_ACTIVE);   // the sample's crystal sits on anvil 2
    const auto lines = expfile::experiment_lines({"", ed.EXPERIMENT_RECORD, ed.DAC_RECORD}).lines;
    const auto holds = [&lines](const std::string& card) {
        return std::any_of(lines.begin(), lines.end(), [&card](const std::string& l) { return l.starts_with(card); });
    };
    EXPECT_TRUE(holds("DAC CRYSTAL") && holds("DAC GASKET"));
    EXPECT_FALSE(holds("DAC MUMEDIA") || holds("DAC OPEN") || holds("DAC TYPE"));

    click(1095);
    EXPECT_TRUE(kit.get_check(dac, 1065));
    EXPECT_EQ(kit.field_state(dac, 1034), FieldState::Enabled);
    GET_DAC_TAB(ed);
    EXPECT_TRUE(ed.DAC_RECORD.DAC_ACTIVE);
    EXPECT_TRUE(ed.DAC_RECORD.MEDIUM_ACTIVE);
    EXPECT_DOUBLE_EQ(ed.DAC_RECORD.MUMEDIA, before.MUMEDIA);
    EXPECT_EQ(ed.DAC_RECORD.OPEN_ANGLE, before.OPEN_ANGLE);
}

// A file whose own cell is off (DAC TYPE 0) holds its openings, gasket and
// medium: ticking "Active" shows them, not the page's defaults.
TEST_F(DacPage, TickingTheCellOfATypeZeroFileShowsItsOwnCards) {
    fill_sample_experiment(ed);
    DacRecord& r = ed.DAC_RECORD;
    r.DAC_ACTIVE = false;
    r.DAC_TYPE_CHOICE = 0;
    r.CARDS_WITHOUT_CELL = true;
    r.OPEN_ANGLE = {42.0, 42.0};
    r.OPEN_IDENTICAL = true;
    r.MEDIUM_ACTIVE = true;
    r.MUMEDIA = 0.1;
    fill_pages();
    go_to(dac);
    click(1095);
    EXPECT_EQ(kit.get_text(dac, 1060), "42.00");
    EXPECT_TRUE(kit.get_check(dac, 1065));
    EXPECT_EQ(kit.get_option(dac, 1020), 1);
    GET_DAC_TAB(ed);
    EXPECT_EQ(ed.state.EDIT_ERROR, 0);
    EXPECT_EQ(r.OPEN_ANGLE, (std::array<double, 2>{42.0, 42.0}));
    EXPECT_TRUE(r.MEDIUM_ACTIVE);
    EXPECT_DOUBLE_EQ(r.MUMEDIA, 0.1);
    EXPECT_EQ(r.DAC_TYPE_CHOICE, 1);
}

// A second opening below the engine's threshold is none: the engine opens
// that side as wide as the first, and the page shows it so.
TEST_F(DacPage, ASecondOpeningBelowOneDegreeShowsAsTheFirst) {
    open_dac_page();
    if (kit.get_check(dac, 1098)) click(1098);
    kit.user_type(dac, 1060, "42");
    kit.user_type(dac, 1061, "0.5");
    pump();
    GET_DAC_TAB(ed);
    EXPECT_EQ(ed.state.EDIT_ERROR, 0);
    EXPECT_EQ(ed.DAC_RECORD.OPEN_ANGLE, (std::array<double, 2>{42.0, 42.0}));
    EXPECT_EQ(kit.get_text(dac, 1061), "42.00");
}

TEST_F(DacPage, IdenticalAnvilsCopyAndLockTheDiffractedSide) {
    open_dac_page();
    kit.user_type(dac, 1102, "2.5");
    click(1096);
    EXPECT_EQ(kit.get_text(dac, 1024), "2.5");
    EXPECT_EQ(kit.field_state(dac, 1024), FieldState::Disabled);
    kit.put_text(dac, 1026, "99");  // whatever the locked field holds
    GET_DAC_TAB(ed);
    EXPECT_TRUE(ed.DAC_RECORD.ANVILS_IDENTICAL);
    EXPECT_DOUBLE_EQ(ed.DAC_RECORD.ANVIL[1][1], 0.202);
    EXPECT_TRUE(ed.state.FILE_MODIFIED);
    EXPECT_TRUE(kit.command_enabled(cmd::save));
}

// Anvils given by thickness alone keep the anode's coefficient while the
// user leaves it alone; a coefficient the user types is the card's own.
TEST_F(DacPage, AnvilsByThicknessAloneUntilTheUserTypesACoefficient) {
    fill_sample_experiment(ed);
    DacRecord& r = ed.DAC_RECORD;
    r.ANVILS_IDENTICAL = true;
    r.ANVIL = {{{1.8, 1.8}, {0.202, 0.202}}};
    r.ANVIL_MU_OF_ANODE = {true, true};
    fill_pages();
    go_to(dac);
    kit.user_type(dac, 1102, "2.0");  // the thickness only
    pump();
    GET_DAC_TAB(ed);
    EXPECT_EQ(r.ANVIL_MU_OF_ANODE, (std::array<bool, 2>{true, true}));
    EXPECT_EQ(r.ANVIL[1][0], 0.202);
    kit.user_type(dac, 1103, "0.202");  // the coefficient as it stood, typed
    pump();
    GET_DAC_TAB(ed);
    EXPECT_EQ(r.ANVIL_MU_OF_ANODE, (std::array<bool, 2>{false, false}));
    EXPECT_EQ(r.ANVIL[1][0], 0.202);
}

// The page shows the coefficient the engine takes for the file's anode
// (silver: diamond 0.131, beryllium 0.039 mm-1), and follows the anode the
// user then chooses; a typed coefficient stays as typed.
TEST_F(DacPage, CoefficientsOfTheAnodeFollowTheRadiation) {
    fill_sample_experiment(ed);
    ed.EXPERIMENT_RECORD.WAVEL = 0.55942;
    DacRecord& r = ed.DAC_RECORD;
    r.ANVILS_IDENTICAL = false;
    r.ANVIL_MU_OF_ANODE = {true, true};
    r.PLATES_IDENTICAL = false;
    r.PLATE_MU_OF_ANODE = {true, false};
    r.PLATE[1][1] = 0.05;
    fill_pages();
    go_to(dac);
    EXPECT_EQ(kit.get_text(dac, 1103), "0.131");
    EXPECT_EQ(kit.get_text(dac, 1026), "0.131");
    EXPECT_EQ(kit.get_text(dac, 1028), "0.039");
    EXPECT_EQ(kit.get_text(dac, 1104), "0.050");
    go_to(dlg::diffractometer);
    kit.user_choose(dlg::diffractometer, 1067, 4);  // Cu
    pump();
    go_to(dac);
    EXPECT_EQ(kit.get_text(dac, 1103), "1.585");
    EXPECT_EQ(kit.get_text(dac, 1028), "0.205");
    EXPECT_EQ(kit.get_text(dac, 1104), "0.050");
    GET_DAC_TAB(ed);
    EXPECT_EQ(ed.state.EDIT_ERROR, 0);
    EXPECT_EQ(r.ANVIL[1], (std::array<double, 2>{1.585, 1.585}));
    EXPECT_EQ(r.ANVIL_MU_OF_ANODE, (std::array<bool, 2>{true, true}));
    EXPECT_EQ(r.PLATE_MU_OF_ANODE, (std::array<bool, 2>{true, false}));
}

// A new experiment's cell starts from the anode's coefficients, which a
// typed coefficient replaces even where the field reported no edit.
TEST_F(DacPage, NewCellTakesTheAnodesCoefficientsUntilOneIsTyped) {
    fill_sample_experiment(ed);
    ed.EXPERIMENT_RECORD.WAVEL = 1.54059;
    ed.DAC_RECORD.ANVIL_MU_OF_ANODE = ed.DAC_RECORD.PLATE_MU_OF_ANODE = {true, true};  // as reset
    fill_pages();
    RESET_DAC_TAB(ed);
    EXPECT_EQ(kit.get_text(dac, 1103), "1.585");
    EXPECT_EQ(kit.get_text(dac, 1104), "0.205");
    go_to(dac);
    kit.put_text(dac, 1026, "2.5");  // typed without an edit event
    GET_DAC_TAB(ed);
    EXPECT_EQ(ed.state.EDIT_ERROR, 0);
    EXPECT_EQ(ed.DAC_RECORD.ANVIL_MU_OF_ANODE, (std::array<bool, 2>{true, false}));
    EXPECT_EQ(ed.DAC_RECORD.ANVIL[1], (std::array<double, 2>{1.585, 2.5}));
}

// The user's curve locks the anvils and plates but keeps them: the record
// holds them through its check, Save writes none of them, and the general
// type shows them again.
TEST_F(DacPage, TheUserCurveLocksAnvilsAndPlatesAndKeepsThemForTheGeneralType) {
    open_dac_page();
    const DacRecord before = ed.DAC_RECORD;
    use_user_curve();
    EXPECT_EQ(kit.field_state(dac, 1102), FieldState::Disabled);
    EXPECT_EQ(kit.field_state(dac, 1119), FieldState::Disabled);
    EXPECT_EQ(kit.field_state(dac, 1066), FieldState::Enabled);
    kit.put_text(dac, 1102, "");  // out of the user's reach, and not read
    ed.DAC_RECORD.ABSPSI_PAR = {0.25, 0.25};
    ed.DAC_RECORD.EPSILON_IDENTICAL = true;
    GET_DAC_TAB(ed);
    EXPECT_EQ(ed.state.EDIT_ERROR, 0);
    EXPECT_EQ(ed.DAC_RECORD.DAC_TYPE_CHOICE, 2);
    EXPECT_EQ(ed.DAC_RECORD.ANVIL, before.ANVIL);
    EXPECT_TRUE(ed.DAC_RECORD.PLATES_ACTIVE);
    EXPECT_EQ(ed.DAC_RECORD.PLATE, before.PLATE);
    const auto saved = expfile::experiment_lines({"", ed.EXPERIMENT_RECORD, ed.DAC_RECORD});
    ASSERT_FALSE(saved.refusal);
    for (const std::string& line : saved.lines) EXPECT_EQ(line.find("DAC ANVIL"), std::string::npos) << line;

    PUT_DAC_TAB(ed);
    kit.user_choose(dac, 1020, 1);
    pump();
    EXPECT_EQ(kit.field_state(dac, 1102), FieldState::Enabled);
    EXPECT_EQ(kit.get_text(dac, 1102), "1.80");
    EXPECT_EQ(kit.get_text(dac, 1024), "1.70");
    EXPECT_TRUE(kit.get_check(dac, 1119));
    GET_DAC_TAB(ed);
    EXPECT_EQ(ed.state.EDIT_ERROR, 0);
    EXPECT_EQ(ed.DAC_RECORD.ANVIL, before.ANVIL);
    EXPECT_EQ(ed.DAC_RECORD.PLATE, before.PLATE);
}

// The fields that the user-curve type fills show the anode's coefficients
// (silver: diamond 0.131 mm-1), which the general type then takes as the
// anode's and follows to another anode.
TEST_F(DacPage, TheUserCurveFillsTheAnvilsWithTheAnodesCoefficients) {
    fill_sample_experiment(ed);
    ed.EXPERIMENT_RECORD.WAVEL = 0.55942;
    DacRecord& r = ed.DAC_RECORD;
    r.DAC_TYPE_CHOICE = 2;   // as a DAC TYPE 5 file opens: no anvils, no plates
    r.ANVIL = {};
    r.ANVIL_MU_OF_ANODE = {false, false};
    r.PLATES_ACTIVE = false;
    r.ABSPSI_PAR = {0.25, 0.25};
    fill_pages();
    go_to(dac);
    EXPECT_EQ(kit.get_text(dac, 1103), "0.131");
    EXPECT_EQ(kit.get_text(dac, 1026), "0.131");
    kit.user_choose(dac, 1020, 1);
    pump();
    GET_DAC_TAB(ed);
    EXPECT_EQ(ed.state.EDIT_ERROR, 0);
    EXPECT_EQ(r.ANVIL_MU_OF_ANODE, (std::array<bool, 2>{true, true}));
    go_to(dlg::diffractometer);
    kit.user_choose(dlg::diffractometer, 1067, 4);  // Cu
    pump();
    go_to(dac);
    EXPECT_EQ(kit.get_text(dac, 1103), "1.585");
    EXPECT_EQ(kit.get_text(dac, 1026), "1.585");
}

// What the engine takes for numbers below its thresholds, shown in the field
// and held by the record once the page is read: a coefficient below 0.001
// mm-1 is the anode's (Mo: diamond 0.202, beryllium 0.047 mm-1) on the first
// side and the first side's on the second, none beside a first plate
// thinner than 0.001 mm; a second anvil thinner than 0.1 mm, or a second
// plate thinner than 0.001 mm, is as thick as the first.
TEST_F(DacPage, NumbersBelowTheEnginesThresholdsShowWhatTheEngineTakes) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, const char*>> typed;
        std::vector<std::pair<int, const char*>> shown;
        std::array<bool, 2> anvil_of_anode, plate_of_anode;
    };
    const std::vector<Case> cases = {
        {"first anvil coefficient of 0", {{1103, "0"}}, {{1103, "0.202"}, {1026, "0.210"}}, {true, false}, {false, false}},
        {"first anvil coefficient of 0.0005", {{1103, "0.0005"}}, {{1103, "0.202"}}, {true, false}, {false, false}},
        {"second anvil coefficient of 0 beside the first's own",
         {{1026, "0"}},
         {{1103, "0.202"}, {1026, "0.202"}},
         {false, false},
         {false, false}},
        {"both anvil coefficients of 0", {{1103, "0"}, {1026, "0"}}, {{1026, "0.202"}}, {true, true}, {false, false}},
        {"second anvil of 0.05 mm", {{1024, "0.05"}}, {{1024, "1.80"}}, {false, false}, {false, false}},
        {"second anvil left at 0", {{1024, "0"}, {1026, "0.3"}}, {{1024, "1.80"}, {1026, "0.3"}}, {false, false}, {false, false}},
        {"plates: first coefficient of 0", {{1097, nullptr}, {1028, "0"}}, {{1028, "0.047"}, {1104, "0.350"}}, {false, false}, {true, false}},
        {"plates: second plate of 0.0005 mm", {{1097, nullptr}, {1029, "0.0005"}}, {{1029, "1.50"}}, {false, false}, {false, false}},
        {"plates: second coefficient of 0 beside a first plate of none",
         {{1097, nullptr}, {1027, "0"}, {1104, "0"}},
         {{1104, "0"}},
         {false, false},
         {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill_sample_experiment(ed);
        fill_pages();
        go_to(dac);
        for (const auto& [field, text] : c.typed) {
            if (text) {
                kit.user_type(dac, field, text);
            } else {
                kit.user_click(dac, field);   // the plates no longer identical
            }
            pump();
        }
        GET_DAC_TAB(ed);
        EXPECT_EQ(ed.state.EDIT_ERROR, 0);
        for (const auto& [field, text] : c.shown) EXPECT_EQ(kit.get_text(dac, field), text) << field;
        EXPECT_EQ(ed.DAC_RECORD.ANVIL_MU_OF_ANODE, c.anvil_of_anode);
        EXPECT_EQ(ed.DAC_RECORD.PLATE_MU_OF_ANODE, c.plate_of_anode);
        // the page read again holds what it shows
        const DacRecord read = ed.DAC_RECORD;
        GET_DAC_TAB(ed);
        EXPECT_EQ(ed.DAC_RECORD.ANVIL, read.ANVIL);
        EXPECT_EQ(ed.DAC_RECORD.PLATE, read.PLATE);
    }
}

TEST_F(DacPage, AcceptedAndRefusedInputs) {
    struct Case {
        const char* name;
        int field;
        const char* text;
        int error;
        const char* box;
    };
    const std::vector<Case> cases = {
        {"incident anvil", 1103, "", 1, "Values for Incident-beam side for Anvils were undefined!"},
        {"diffracted anvil", 1024, "x", 1, "Values for Diffracted-beam side for Anvils were undefined!"},
        {"incident plate", 1027, "", 1, "Values for Incident-beam side for Backing Plates were undefined!"},
        {"incident opening", 1060, "", 1, "Value for Incident-beam side for Opening angle was undefined!"},
        {"diffracted opening", 1061, "", 1, "Value for Diffracted-beam side for Opening angle was undefined!"},
        {"gasket", 1101, "", 1, "Values on Gasket Definition was undefined!"},
        {"medium", 1034, "", 1, "Value for Medium was undefined!"},
        {"phi beyond 180", 1112, "181", 1, "DAC Phi Orientation must lie between -180 and 180 degrees!"},
        {"empty phi is 0", 1112, "", 0, ""},
        {"phi of 180", 1112, "180", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kit.boxes.clear();
        open_dac_page();
        kit.user_type(dac, c.field, c.text);
        pump();
        ed.DAC_RECORD.MUMEDIA = 7.0;  // a value only a committed check replaces
        GET_DAC_TAB(ed);
        EXPECT_EQ(ed.state.EDIT_ERROR, c.error);
        EXPECT_EQ(last_box(), c.box);
        EXPECT_DOUBLE_EQ(ed.DAC_RECORD.MUMEDIA, c.error ? 7.0 : 0.12);
    }
}

TEST_F(DacPage, ACrystalOnAnAnvilWithoutTheCellStillReadsTheGasket) {
    open_dac_page();
    click(1095);
    EXPECT_EQ(kit.field_state(dac, 1099), FieldState::Disabled);
    kit.put_text(dac, 1099, "90");
    GET_DAC_TAB(ed);
    EXPECT_FALSE(ed.DAC_RECORD.DAC_ACTIVE);
    EXPECT_DOUBLE_EQ(ed.DAC_RECORD.GASKET_THICKNESS, 90.0);
}

TEST_F(DacPage, TheFilledGasketSwitchesTheMediumOff) {
    fill_sample_experiment(ed);
    ed.EXPERIMENT_RECORD.MODEL_CHOICE = 5;
    fill_pages();
    go_to(dac);
    EXPECT_EQ(kit.field_state(dac, 1065), FieldState::Disabled);
    EXPECT_EQ(kit.field_state(dac, 1034), FieldState::Disabled);
    GET_DAC_TAB(ed);
    EXPECT_FALSE(ed.DAC_RECORD.MEDIUM_ACTIVE);
    EXPECT_DOUBLE_EQ(ed.DAC_RECORD.MUMEDIA, 0.0);
}

TEST_F(DacPage, PsiTableKeepsTheCompleteRowsInOrder) {
    open_dac_page();
    use_user_curve();
    psi_dialog([this] {
        EXPECT_EQ(kit.field_state(psi, 1030), FieldState::Disabled);
        kit.user_click(psi, 1121);
        kit.when_idle([this] {
            EXPECT_EQ(kit.field_state(psi, 1030), FieldState::Enabled);
            const std::vector<std::array<const char*, 3>> rows = {
                {"0", "1.0", "0.98"}, {"10", "0.95", "0.9"}, {"20", "0.9", ""}, {"30", "0.8", "0.7"}};
            for (int r = 0; r < 4; ++r)
                for (int k = 0; k < 3; ++k) kit.user_type_cell(psi, 1030, k + 1, r + 1, rows[r][k]);
            kit.user_push(psi, 1);
        });
    });
    EXPECT_FALSE(kit.dialog_loaded(psi));
    const DacRecord& r = ed.DAC_RECORD;
    EXPECT_EQ(ed.state.EDIT_ERROR, 0);
    EXPECT_TRUE(r.ABSPSI_ACTIVE);
    ASSERT_EQ(r.NPSI, 3);
    EXPECT_DOUBLE_EQ(r.PSIABS[0][2], 30.0);
    EXPECT_DOUBLE_EQ(r.PSIABS[2][2], 0.7);
    EXPECT_TRUE(ed.state.FILE_MODIFIED);
    EXPECT_TRUE(kit.command_enabled(cmd::save));
}

TEST_F(DacPage, ARefusedOkFollowedByCancelKeepsTheStoredTable) {
    fill_sample_experiment(ed);
    ed.DAC_RECORD.DAC_TYPE_CHOICE = 2;
    ed.DAC_RECORD.ABSPSI_ACTIVE = true;
    ed.DAC_RECORD.ABSPSI_IDENTICAL = true;
    ed.DAC_RECORD.NPSI = 2;
    ed.DAC_RECORD.PSIABS[0][0] = 5.0;
    ed.DAC_RECORD.PSIABS[1][0] = 0.9;
    ed.DAC_RECORD.PSIABS[0][1] = 15.0;
    ed.DAC_RECORD.PSIABS[1][1] = 0.8;
    fill_pages();
    go_to(dac);
    ed.state.FILE_MODIFIED = false;
    psi_dialog([this] {
        EXPECT_EQ(kit.grid_row_label(psi, 1030, 2), "  2");
        EXPECT_EQ(kit.grid_column_state(psi, 1030, 3), ColumnState::ReadOnly);
        EXPECT_EQ(kit.grid_get_text(psi, 1030, 1, 2), "15.00");
        kit.clear_field(psi, 1030);
        kit.user_push(psi, 1);
        kit.when_idle([this] {
            EXPECT_EQ(last_box(), "No valid points for PSI Curve were found!!");
            EXPECT_TRUE(kit.dialog_shown(psi));  // the dialog stays open
            kit.user_push(psi, 2);
        });
    });
    EXPECT_EQ(ed.state.EDIT_ERROR, 602);
    EXPECT_EQ(ed.DAC_RECORD.NPSI, 2);
    EXPECT_DOUBLE_EQ(ed.DAC_RECORD.PSIABS[0][1], 15.0);
    EXPECT_FALSE(ed.state.FILE_MODIFIED);
}

TEST_F(DacPage, EpsilonCurveChecks) {
    struct Case {
        const char* incident;
        const char* diffracted;
        bool identical;
        int error;
        const char* shown_back;  // the incident field when the dialog opens again
    };
    const std::vector<Case> cases = {
        {"12345.67", "0.5", false, 0, "12345.67"},
        {"0.25", "", true, 0, "0.25"},
        {"0.25", "", false, 601, nullptr},
        {"1000000", "0.004", false, 0, "1000000"},
        {"", "1", false, 601, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.incident);
        open_dac_page();
        use_user_curve();
        psi_dialog([&] {
            if (c.identical) kit.user_click(psi, 1021);
            kit.when_idle([&] {
                kit.user_type(psi, 1022, c.incident);
                if (!c.identical) kit.user_type(psi, 1023, c.diffracted);
                kit.user_push(psi, 1);
                if (c.error) kit.when_idle([&] { kit.user_push(psi, 2); });
            });
        });
        EXPECT_EQ(ed.state.EDIT_ERROR, c.error);
        if (!c.shown_back) continue;
        EXPECT_EQ(ed.DAC_RECORD.EPSILON_IDENTICAL, c.identical);
        psi_dialog([&] {
            EXPECT_EQ(kit.get_text(psi, 1022), c.shown_back);
            kit.user_push(psi, 2);
        });
    }
}

TEST_F(DacPage, HelpInThePsiDialogOpensTheHelpTopic) {
    ed.state.INSTALL_DIR = "/opt/kolvex/";
    open_dac_page();
    use_user_curve();
    psi_dialog([this] {
        kit.user_ask_help(psi);
        kit.user_push(psi, 2);
    });
    ASSERT_EQ(kit.help_requests.size(), 1u);
    EXPECT_EQ(kit.help_requests[0].file, "/opt/kolvex/kolvex.html");
    EXPECT_EQ(kit.help_requests[0].topic, 37);
}

}  // namespace
}  // namespace kolvex::gui::testing
