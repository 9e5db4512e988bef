// The Crystal Model page driven as a user drives it: the absorption
// coefficient or formula, every model's sub-page with its check, and the
// crystal on an anvil with the small-beam combinations.
#include <algorithm>
#include <string>

#include "expfile/experiment_text.h"
#include "pages/crystal_sub_pages.h"
#include "pages/page_test_fixture.h"

namespace kolvex::gui::testing {
namespace {

// crystal is the Crystal Model page; tabs is its sub-page tab control, the id the sub-page code
// calls model_tabs.
constexpr int crystal = dlg::crystal_model, tabs = 1019;

// Each helper follows its user action with pump(), as the tests do after typing, so that pump()
// runs before any check reads the page or the record.
class CrystalPage : public PageTest {
protected:
    // The sample experiment on screen and the Crystal Model page shown.
    void open_crystal_page() {
        // The record is filled before the pages so that fill_pages shows the sample experiment;
        // go_to then brings the Crystal Model page forward.
        fill_sample_experiment(ed);
        fill_pages();
        go_to(crystal);
    }
    void choose_model(int item) {
        // The item goes to control 1123, the option the model-zero test reads back equal to
        // MODEL_CHOICE: 1 small beam, 2 corners, 3 faces by hkl, 4 three-point faces, 5 filled
        // gasket, 6 sphere.
        kit.user_choose(crystal, 1123, item);
        pump();
    }
    void show_sub_page(int page) {
        // Switches the shown sub-page as a click on its tab would.
        kit.user_switch_tab(crystal, tabs, page);
        pump();
    }
};

TEST_F(CrystalPage, FillAndCheckKeepTheCornerModelAndTheCrystalOnItsAnvil) {
    open_crystal_page();
    // The sample opens on the corner model: its page is shown, the offset reads back in fixed
    // columns, row 4 is labelled with two leading spaces, and the anvil page is enabled with its
    // box ticked while faces by hkl is not.
    EXPECT_EQ(kit.current_tab(crystal, tabs), dlg::corners);
    EXPECT_EQ(kit.get_text(dlg::corners, 1070), "     1.255    -2.000     0.000");
    EXPECT_EQ(kit.grid_row_label(dlg::corners, 1088, 4), "  4");
    EXPECT_TRUE(kit.tab_enabled(crystal, tabs, dlg::dac_crystal));
    EXPECT_FALSE(kit.tab_enabled(crystal, tabs, dlg::faces_hkl));
    EXPECT_TRUE(kit.get_check(dlg::dac_crystal, 1114));
    const ExperimentRecord before = ed.EXPERIMENT_RECORD;
    // The record is emptied before the read so that each value checked below can only have come
    // from the page; MODEL_CHOICE is set to 2 by hand because the read dispatches on the record's
    // choice.
    ed.EXPERIMENT_RECORD = ExperimentRecord{};
    ed.EXPERIMENT_RECORD.MODEL_CHOICE = 2;
    GET_CRYSTAL_TAB(ed);
    const ExperimentRecord& r = ed.EXPERIMENT_RECORD;
    EXPECT_EQ(ed.state.EDIT_ERROR, 0);
    EXPECT_TRUE(r.CRYSTAL_ACTIVE);
    EXPECT_EQ(r.CONTENTS, "Si O2");
    EXPECT_EQ(r.Z_UNITS, 3);
    // NGRID and the origin must match the record the fill showed, so a fill followed by a read
    // gives back the same grid and offset.
    EXPECT_EQ(r.NGRID, before.NGRID);
    // 3 is verbose_listing: the listing box is ticked and the emptied record holds no listing of
    // its own, so get_grid_settings gives the full listing.
    EXPECT_EQ(r.IGRID, 3);
    EXPECT_EQ(r.MODEL_ORIGIN, before.MODEL_ORIGIN);
    EXPECT_EQ(r.NFACE_CARDS, 4);
    // Card 1 holds the sample's second corner row as typed, commas and spaces kept.
    EXPECT_EQ(r.FACE_POINTS[0][1], "30, 0, -30");
    EXPECT_TRUE(r.DAC_CRYSTAL_ACTIVE);
    // The anvil and thickness come from the anvil page, which the corner model reads after its
    // corners.
    EXPECT_EQ(r.DAC_CRYSTAL_ANVIL, 2);
    EXPECT_DOUBLE_EQ(r.DAC_CRYSTAL_THICKNESS, 25.0);
}

// One row of the model checks: page is the sub-page whose grid takes the cells, empty_grid clears
// that grid first so only the listed cells count, error is the EDIT_ERROR expected and box the
// last message box's text, empty when none is expected.
struct CrystalCase {
    const char* name;
    int model;                    // list item chosen; 0 keeps the corners
    int page;                     // the sub-page the grid texts go to
    std::vector<std::tuple<int, int, std::string>> cells;  // column, row, text
    bool empty_grid;
    int error;
    const char* box;
};

TEST_F(CrystalPage, ModelChecksAcceptAndRefuseWithTheirCodes) {
    // Codes per model: 303 for corners, 305 for three-point faces, 304 for faces by hkl, 302 for
    // the sphere radius and 1 for an offset with too few values; model 0 leaves the sample's
    // corner model chosen.
    const std::vector<CrystalCase> cases = {
        {"corners with commas", 0, dlg::corners, {{1, 5, "1.0,2.0,3.0"}}, false, 0, ""},
        {"corner with two numbers names its row", 0, dlg::corners, {{1, 3, "10 20"}}, false, 303,
         "The corner in row 3 needs exactly three numbers x y z!!"},
        {"corner with a plus sign is no number", 0, dlg::corners, {{1, 2, "1 +2 3"}}, false, 303,
         "The corner in row 2 needs exactly three numbers x y z!!"},
        {"corner with four numbers", 0, dlg::corners, {{1, 1, "1 2 3 4"}}, false, 303,
         "The corner in row 1 needs exactly three numbers x y z!!"},
        // words that only look like numbers are none: a lone sign, a second point, an exponent without digits
        {"corner with a lone minus", 0, dlg::corners, {{1, 2, "1 - 3"}}, false, 303,
         "The corner in row 2 needs exactly three numbers x y z!!"},
        {"corner with two points in a number", 0, dlg::corners, {{1, 4, "1.2.3 2 3"}}, false, 303,
         "The corner in row 4 needs exactly three numbers x y z!!"},
        {"three-point face with an exponent without digits", 4, dlg::faces_xyz,
         {{1, 1, "0 0 10"}, {2, 1, "10 0 5e"}, {3, 1, "0 10 10"}}, true, 305,
         "Point 2 of the face in row 1 needs exactly three numbers x y z!!"},
        {"no corner", 0, dlg::corners, {}, true, 303,
         "You need specify the cartesian coordinates of all individual corners!!"},
        {"three points", 4, dlg::faces_xyz, {{1, 1, "0 0 10"}, {2, 1, "10,0,10"}, {3, 1, "0 10 10"}}, true, 0, ""},
        {"three-point face with a short point", 4, dlg::faces_xyz,
         {{1, 2, "0 0 10"}, {2, 2, "10 0"}, {3, 2, "0 10 10"}}, true, 305,
         "Point 2 of the face in row 2 needs exactly three numbers x y z!!"},
        {"three-point face with an empty point", 4, dlg::faces_xyz, {{1, 1, "0 0 10"}, {2, 1, "1 1 1"}}, true, 305,
         "Point 3 of the face in row 1 needs exactly three numbers x y z!!"},
        {"no three-point face", 4, dlg::faces_xyz, {}, true, 305,
         "You need specify the cartesian coordinates of 3 Points to define a face!!"},
        {"hkl row without a distance is dropped", 3, dlg::faces_hkl, {{1, 1, "1"}, {2, 1, "0"}, {3, 1, "0"}}, true,
         304, "You need specify the (h,k,l) indices of the faces defining the crystal!!"},
        {"hkl row with a distance", 3, dlg::faces_hkl, {{4, 7, "12.5"}}, true, 0, ""},
        {"sphere without a radius", 6, dlg::sphere, {}, false, 302, "You need specify the radius of crystal!!"},
        {"offset with two numbers", 5, dlg::corners, {}, false, 1, "You need specify 3 values for the offset!"},
    };
    for (const CrystalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Boxes are cleared and the page reopened for each case, so last_box shows only this
        // case's message and no typing carries over.
        kit.boxes.clear();
        open_crystal_page();
        if (c.model) choose_model(c.model);
        // Grid ids as the sub-page code names them: 1088 corners, 1055 three-point faces, 1054
        // faces by hkl.
        const int grid = c.page == dlg::corners ? 1088 : c.page == dlg::faces_xyz ? 1055 : 1054;
        // Without clearing, the sample's corners stay and the typed cell joins them, as in the
        // case with commas.
        if (c.empty_grid) kit.clear_field(c.page, grid);
        // Emptying the radius makes the sphere's read fail and refuse with 302.
        if (c.model == 6) kit.user_type(dlg::sphere, 1053, "");
        // This case goes by name: it returns to the corner model and types an offset of two
        // numbers, which is refused before any corner is looked at, since get_corner_page reads
        // the offset first.
        if (std::string(c.name) == "offset with two numbers") {
            choose_model(2);
            kit.user_type(dlg::corners, 1070, "1.5 2");
        }
        for (const auto& [column, row, text] : c.cells) kit.user_type_cell(c.page, grid, column, row, text);
        pump();
        // Taken after the typing and before the read: a refused read is expected to leave the face
        // count and points untouched.
        const ExperimentRecord before = ed.EXPERIMENT_RECORD;
        GET_CRYSTAL_TAB(ed);
        EXPECT_EQ(ed.state.EDIT_ERROR, c.error);
        EXPECT_EQ(last_box(), c.box);
        if (c.error != 0) {
            EXPECT_EQ(ed.EXPERIMENT_RECORD.NFACE_CARDS, before.NFACE_CARDS);  // nothing committed
            EXPECT_EQ(ed.EXPERIMENT_RECORD.FACE_POINTS, before.FACE_POINTS);
        }
    }
}

// Empty rows are skipped and kept corners numbered without gaps: typed rows 1 and 3 become cards 0
// and 1, so row 3's text lands in FACE_POINTS[0][1] and the count is 2.
TEST_F(CrystalPage, CornerRowsOneAndThreeGiveTwoCornersNumberedOneAndTwo) {
    open_crystal_page();
    kit.clear_field(dlg::corners, 1088);
    kit.user_type_cell(dlg::corners, 1088, 1, 1, "1 2 3");
    kit.user_type_cell(dlg::corners, 1088, 1, 3, "4 5 6");
    GET_CRYSTAL_TAB(ed);
    EXPECT_EQ(ed.EXPERIMENT_RECORD.NFACE_CARDS, 2);
    EXPECT_EQ(ed.EXPERIMENT_RECORD.FACE_POINTS[0][1], "4 5 6");
}

TEST_F(CrystalPage, FormulaChecks) {
    struct Case {
        const char* formula;
        const char* z;
        int error;
        const char* box;
    };
    const char* z_box = "Z, the number of formula units in the cell, must lie between 1 and 999 when the "
                        "empirical formula is given!!";
    const std::string longest(53, 'C');  // " " + formula + " Z=" + "999" fills the engine's 60 columns
    // One character more is refused only with a three-digit Z: at Z=12 the line is 1 + 54 + 3 + 2
    // = 60 columns and passes, at Z=999 it would be 61.
    const std::string too_long(54, 'C');
    // Z must lie between 1 and 999; an empty Z is refused like 0 and 1000.
    const std::vector<Case> cases = {
        {"Fe2 O3", "6", 0, ""},
        {"Fe2 O3", "0", 1, z_box},
        {"Fe2 O3", "", 1, z_box},
        {"Fe2 O3", "1000", 1, z_box},
        {longest.c_str(), "999", 0, ""},
        {too_long.c_str(), "999", 1, "The empirical formula is too long: with Z=999 it may hold at most 53 characters!!"},
        {too_long.c_str(), "12", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.formula) + " Z=" + c.z);
        kit.boxes.clear();
        open_crystal_page();
        kit.user_type(crystal, 1089, c.formula);
        kit.user_type(crystal, 1039, c.z);
        pump();
        GET_CRYSTAL_TAB(ed);
        EXPECT_EQ(ed.state.EDIT_ERROR, c.error);
        EXPECT_EQ(last_box(), c.box);
    }
}

TEST_F(CrystalPage, NoFormulaAndNoCoefficientSwitchesCrystalAbsorptionOffWithAnInformationBox) {
    open_crystal_page();
    // Clicking 1110 disables the formula field 1089 and the coefficient is typed in 1090; the read
    // is expected to pass with a single Information box, not an error code, and to leave crystal
    // absorption off.
    kit.user_click(crystal, 1110);
    pump();
    EXPECT_EQ(kit.field_state(crystal, 1089), FieldState::Disabled);
    kit.user_type(crystal, 1090, "0.0005");
    GET_CRYSTAL_TAB(ed);
    EXPECT_EQ(ed.state.EDIT_ERROR, 0);
    ASSERT_EQ(kit.boxes.size(), 1u);
    EXPECT_EQ(kit.boxes[0].kind, BoxKind::Information);
    EXPECT_FALSE(ed.EXPERIMENT_RECORD.CRYSTAL_ACTIVE);
    // No crystal, so no crystal on an anvil left for the DAC section.
    EXPECT_EQ(ed.EXPERIMENT_RECORD.DAC_CRYSTAL_ANVIL, 0);
    EXPECT_FALSE(ed.DAC_RECORD.SMALLBEAM);
}

TEST_F(CrystalPage, AGivenCoefficientMustBePositiveAndFitTheFile) {
    struct Case {
        const char* mu;
        int error;
    };
    // 10000 lies just above the largest accepted 9999.999 and -3 below zero; 1500.25 passes.
    for (const Case& c : {Case{"1500.25", 0}, Case{"-3", 1}, Case{"10000", 1}}) {
        SCOPED_TRACE(c.mu);
        kit.boxes.clear();
        open_crystal_page();
        kit.user_click(crystal, 1110);
        pump();
        kit.user_type(crystal, 1090, c.mu);
        GET_CRYSTAL_TAB(ed);
        EXPECT_EQ(ed.state.EDIT_ERROR, c.error);
        EXPECT_EQ(last_box(), c.error ? "Mu must lie between 0 and 9999.999 mm-1!!" : "");
        if (c.error) continue;
        // Only an accepted value is written back, to check that it fits the field: 1500.25 shows
        // as 1500.2500 with four decimals.
        PUT_CRYSTAL_TAB(ed);
        EXPECT_EQ(kit.get_text(crystal, 1090), "1500.2500");  // no asterisks
    }
}

TEST_F(CrystalPage, UntickingActiveDisablesThePageAndTickingRestoresTheRadioChoice) {
    open_crystal_page();
    // 1087 is the crystal_active box: unticked, it disables every field listed and the corner
    // grid; ticked again, the formula field returns but 1090 stays disabled, as the radio choice
    // made before is kept.
    kit.user_click(crystal, 1087);
    pump();
    for (int id : {1109, 1089, 1039, 1110, 1090, 1019}) EXPECT_EQ(kit.field_state(crystal, id), FieldState::Disabled);
    EXPECT_EQ(kit.field_state(dlg::corners, 1088), FieldState::Disabled);
    kit.user_click(crystal, 1087);
    pump();
    EXPECT_EQ(kit.field_state(crystal, 1089), FieldState::Enabled);
    EXPECT_EQ(kit.field_state(crystal, 1090), FieldState::Disabled);
    EXPECT_EQ(kit.field_state(dlg::corners, 1088), FieldState::Enabled);
}

TEST_F(CrystalPage, TheSphereSwitchesTheDacPageOffAndLeavesTheCellInactive) {
    open_crystal_page();
    // Choosing the sphere disables the main dialog's DAC tab at once, as show_model's last step
    // does for the sphere; validating all tabs then leaves the cell inactive, and faces by hkl
    // enables the tab again.
    choose_model(6);
    EXPECT_FALSE(kit.tab_enabled(dlg::main, main_dialog::tab_control, dlg::dac));
    kit.user_type(dlg::sphere, 1053, "45");
    // Leaving the page is expected to take the typed radius into the record.
    go_to(dlg::diffractometer);
    EXPECT_DOUBLE_EQ(ed.EXPERIMENT_RECORD.SPHERE_RADIUS, 45.0);
    VALIDATE_ALL_TABS(ed);
    EXPECT_EQ(ed.state.EDIT_ERROR, 0);
    EXPECT_FALSE(ed.DAC_RECORD.DAC_ACTIVE);
    EXPECT_EQ(ed.EXPERIMENT_RECORD.DAC_CRYSTAL_ANVIL, 0);
    go_to(crystal);
    choose_model(3);
    EXPECT_TRUE(kit.tab_enabled(dlg::main, main_dialog::tab_control, dlg::dac));
}

TEST_F(CrystalPage, UntickingCrystalOnDacClearsTheAnvilNumber) {
    open_crystal_page();
    show_sub_page(dlg::dac_crystal);
    // 1114 is the on-anvil box: unticking it disables the anvil option 1116 through
    // DAC_CRYSTAL_CHANGED, and the read is expected to clear the anvil number as well.
    kit.user_click(dlg::dac_crystal, 1114);
    pump();
    EXPECT_EQ(kit.field_state(dlg::dac_crystal, 1116), FieldState::Disabled);
    GET_CRYSTAL_TAB(ed);
    EXPECT_EQ(ed.state.EDIT_ERROR, 0);
    EXPECT_FALSE(ed.EXPERIMENT_RECORD.DAC_CRYSTAL_ACTIVE);
    EXPECT_EQ(ed.EXPERIMENT_RECORD.DAC_CRYSTAL_ANVIL, 0);
}

// The filled gasket has no page for a crystal on an anvil: the one held
// stays, as it stays in a file edited by hand; the small beam goes.
TEST_F(CrystalPage, AModelWithoutAnAnvilPageKeepsTheAnvilHeldAndClearsTheSmallBeam) {
    open_crystal_page();
    // Set by hand after the fill, so only the model change and the read can clear it.
    ed.DAC_RECORD.SMALLBEAM = true;
    const ExperimentRecord before = ed.EXPERIMENT_RECORD;
    ASSERT_TRUE(before.DAC_CRYSTAL_ACTIVE);
    // Model 5, the filled gasket, has no anvil page and takes no offset; get_model_page returns
    // its read without calling check_small_beam.
    choose_model(5);
    GET_CRYSTAL_TAB(ed);
    EXPECT_EQ(ed.state.EDIT_ERROR, 0);
    EXPECT_TRUE(ed.EXPERIMENT_RECORD.DAC_CRYSTAL_ACTIVE);
    EXPECT_EQ(ed.EXPERIMENT_RECORD.DAC_CRYSTAL_ANVIL, before.DAC_CRYSTAL_ANVIL);
    EXPECT_EQ(ed.EXPERIMENT_RECORD.DAC_CRYSTAL_THICKNESS, before.DAC_CRYSTAL_THICKNESS);
    EXPECT_FALSE(ed.DAC_RECORD.SMALLBEAM);
    // the page takes no offset: the record's stays, to shift the crystal that fills the hole
    EXPECT_EQ(ed.EXPERIMENT_RECORD.MODEL_ORIGIN, before.MODEL_ORIGIN);
}

TEST_F(CrystalPage, SmallBeamCombinations) {
    open_crystal_page();
    // Model 1 shows only the anvil page, with the on-anvil box ticked and locked and the
    // small-beam box ticked.
    choose_model(1);
    EXPECT_EQ(kit.current_tab(crystal, tabs), dlg::dac_crystal);
    EXPECT_TRUE(kit.get_check(dlg::dac_crystal, 1114));
    EXPECT_EQ(kit.field_state(dlg::dac_crystal, 1114), FieldState::Disabled);
    EXPECT_TRUE(kit.get_check(dlg::dac_crystal, 1120));
    // With the small beam the offset is typed on the anvil page; check_small_beam reads it into
    // MODEL_ORIGIN.
    kit.user_type(dlg::dac_crystal, 1070, "0 5 0");
    GET_CRYSTAL_TAB(ed);
    EXPECT_EQ(ed.state.EDIT_ERROR, 0);
    EXPECT_TRUE(ed.DAC_RECORD.SMALLBEAM);
    EXPECT_EQ(ed.EXPERIMENT_RECORD.MODEL_ORIGIN, (std::array<double, 3>{0.0, 5.0, 0.0}));

    // Unticking the small-beam box under model 1 meets the first refusal in check_small_beam.
    kit.user_click(dlg::dac_crystal, 1120);
    GET_CRYSTAL_TAB(ed);
    EXPECT_EQ(last_box(), "DAC SMALL BEAM model was selected but not activated the respective CheckBox!!");
    EXPECT_TRUE(ed.DAC_RECORD.SMALLBEAM);  // the refused check changed nothing

    // The corner model with the small-beam box ticked on page 121.
    choose_model(2);
    // A valid corner lets get_corner_page pass, so check_small_beam is reached and refuses the
    // ticked small-beam box beside the corner model.
    kit.user_type_cell(dlg::corners, 1088, 1, 1, "1 2 3");
    show_sub_page(dlg::dac_crystal);
    kit.user_click(dlg::dac_crystal, 1120);
    GET_CRYSTAL_TAB(ed);
    EXPECT_EQ(last_box(), "Incompatible SMALL BEAM with Crystal description selected!!");
}

TEST_F(CrystalPage, AModelZeroRecordShowsFacesByHkl) {
    // The record is not filled with the sample here; only absorption and a coefficient are set,
    // and the fill is expected to pick faces by hkl, select it in the list, show its page and
    // print the coefficient with four decimals.
    ed.EXPERIMENT_RECORD.CRYSTAL_ACTIVE = true;
    ed.EXPERIMENT_RECORD.MU_GIVEN = true;
    ed.EXPERIMENT_RECORD.MU = 1.25;
    PUT_CRYSTAL_TAB(ed);
    EXPECT_EQ(ed.EXPERIMENT_RECORD.MODEL_CHOICE, 3);
    EXPECT_EQ(kit.get_option(crystal, 1123), 3);
    EXPECT_EQ(kit.current_tab(crystal, tabs), dlg::faces_hkl);
    EXPECT_EQ(kit.get_text(crystal, 1090), "1.2500");
    EXPECT_EQ(kit.get_radio(crystal, 1109), 2);
}

TEST_F(CrystalPage, FillingAnotherExperimentLeavesNoStaleRows) {
    open_crystal_page();
    // Row 9 is typed and the record cut to two cards; put_face_rows empties the grid before
    // writing, so rows 3 and 9 come back empty and the read counts two.
    kit.user_type_cell(dlg::corners, 1088, 1, 9, "9 9 9");
    ed.EXPERIMENT_RECORD.NFACE_CARDS = 2;
    PUT_CRYSTAL_TAB(ed);
    EXPECT_FALSE(kit.grid_cell_has_value(dlg::corners, 1088, 1, 3));
    EXPECT_FALSE(kit.grid_cell_has_value(dlg::corners, 1088, 1, 9));
    GET_CRYSTAL_TAB(ed);
    EXPECT_EQ(ed.EXPERIMENT_RECORD.NFACE_CARDS, 2);
}

TEST_F(CrystalPage, ARefusedCheckKeepsTheTypedRowsWhenTheUserComesBack) {
    open_crystal_page();
    // Row 6 holds two numbers, a corner the read would refuse; leaving the page is still expected
    // to report no error and keep the record's four cards, and the typed text is still in the grid
    // on return.
    kit.user_type_cell(dlg::corners, 1088, 1, 6, "7 8");
    go_to(dlg::dac);
    EXPECT_EQ(ed.state.EDIT_ERROR, 0);
    EXPECT_EQ(ed.EXPERIMENT_RECORD.NFACE_CARDS, 4);
    go_to(crystal);
    EXPECT_EQ(kit.grid_get_text(dlg::corners, 1088, 1, 6), "7 8");
}

// Corners held beside a sphere stay through the sphere's check, still to be
// written beside it; the corner model shows them, and the page of Miller
// indices, which they are none of, stays empty.
TEST_F(CrystalPage, CornersBesideASphereStayAndShowOnTheCornerModel) {
    fill_sample_experiment(ed);
    ExperimentRecord& r = ed.EXPERIMENT_RECORD;
    r.MODEL_CHOICE = 6;
    r.SPHERE_RADIUS = 40.0;
    // Set before fill_pages, so the pages are filled from a record with the sphere chosen and two
    // points held beside it.
    r.POINTS_BESIDE_MODEL = 2;
    const ExperimentRecord before = r;
    fill_pages();
    go_to(crystal);
    EXPECT_EQ(kit.current_tab(crystal, tabs), dlg::sphere);
    GET_CRYSTAL_TAB(ed);
    EXPECT_EQ(ed.state.EDIT_ERROR, 0);
    EXPECT_EQ(r.NFACE_CARDS, before.NFACE_CARDS);
    EXPECT_EQ(r.FACE_POINTS, before.FACE_POINTS);
    EXPECT_EQ(r.POINTS_BESIDE_MODEL, 2);

    choose_model(3);
    // The corner rows carry zero indices and distance, so is_hkl_face leaves row 1 of the hkl grid
    // empty.
    EXPECT_FALSE(kit.grid_cell_has_value(dlg::faces_hkl, 1054, 4, 1));
    choose_model(2);
    // The corner page shows the first corner held, and reading it keeps the count and the points
    // beside the model.
    EXPECT_EQ(kit.grid_get_text(dlg::corners, 1088, 1, 1), before.FACE_POINTS[0][0]);
    GET_CRYSTAL_TAB(ed);
    EXPECT_EQ(ed.state.EDIT_ERROR, 0);
    EXPECT_EQ(r.MODEL_CHOICE, 2);
    EXPECT_EQ(r.NFACE_CARDS, before.NFACE_CARDS);
    EXPECT_EQ(r.POINTS_BESIDE_MODEL, 2);
}

// Each model shows the MODEL card held for it (the file's, or the one its
// page last gave); a model without one keeps the grid of the model before it,
// as a file edited by hand at the card's word would.
TEST_F(CrystalPage, EachModelShowsItsOwnCard) {
    fill_sample_experiment(ed);
    ExperimentRecord& r = ed.EXPERIMENT_RECORD;
    // The option shown is the held grid power plus one: {2, 2, 2} gives 3 on the sphere's single
    // axis and {1, 2, 3} gives 2, 3 and 4 on the gasket.
    r.MODEL_CARDS[model::sphere] = {true, {2, 2, 2}, 0, 45.0};
    r.MODEL_CARDS[model::filled_gasket] = {true, {1, 2, 3}, 0, 0.0};
    const ExperimentRecord before = r;
    fill_pages();
    go_to(crystal);
    choose_model(6);
    EXPECT_EQ(kit.get_option(dlg::sphere, 1092), 3);
    EXPECT_EQ(kit.get_text(dlg::sphere, 1053), "45.00");
    choose_model(5);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(kit.get_option(dlg::filled_gasket, 1092 + k), k + 2);
    choose_model(2);
    // Corners and faces by hkl have no card of their own here, so they show the record's NGRID,
    // again one higher.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(kit.get_option(dlg::corners, 1092 + k), before.NGRID[k] + 1);
    EXPECT_TRUE(kit.get_check(dlg::corners, 1091));
    choose_model(3);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(kit.get_option(dlg::faces_hkl, 1092 + k), before.NGRID[k] + 1);
    // what the user chose on a model's page stays with that model
    choose_model(6);
    // Option 5 and radius 50 are expected to stay with the sphere across a change to the gasket
    // and back.
    kit.user_choose(dlg::sphere, 1092, 5);
    kit.user_type(dlg::sphere, 1053, "50");
    pump();
    choose_model(5);
    choose_model(6);
    EXPECT_EQ(kit.get_option(dlg::sphere, 1092), 5);
    EXPECT_EQ(kit.get_text(dlg::sphere, 1053), "50.00");
}

// Crystal absorption switched off keeps the coefficient and the model held:
// Save leaves out the formula and keeps the model, whose shape the gasket
// still shadows; ticked again, the page reads as before.
TEST_F(CrystalPage, AbsorptionSwitchedOffKeepsTheModel) {
    open_crystal_page();
    const ExperimentRecord before = ed.EXPERIMENT_RECORD;
    // Unticking 1087 switches crystal absorption off; the read keeps the model, its cards and the
    // anvil, and marks the model as held without absorption.
    kit.user_click(crystal, 1087);
    pump();
    GET_CRYSTAL_TAB(ed);
    const ExperimentRecord& r = ed.EXPERIMENT_RECORD;
    EXPECT_EQ(ed.state.EDIT_ERROR, 0);
    EXPECT_FALSE(r.CRYSTAL_ACTIVE);
    EXPECT_TRUE(r.MODEL_WITHOUT_ABSORPTION);
    EXPECT_EQ(r.MODEL_CHOICE, before.MODEL_CHOICE);
    EXPECT_EQ(r.NFACE_CARDS, before.NFACE_CARDS);
    EXPECT_TRUE(r.DAC_CRYSTAL_ACTIVE);
    // experiment_lines gives the lines of the experiment file; holds tells whether any line starts
    // with the given card word.
    const auto lines = expfile::experiment_lines({"", r, ed.DAC_RECORD}).lines;
    const auto holds = [&lines](const std::string& card) {
        return std::any_of(lines.begin(), lines.end(), [&card](const std::string& l) { return l.starts_with(card); });
    };
    EXPECT_TRUE(holds("KOLVEX MODEL XYZCORNER") && holds("KOLVEX CORNER"));
    // Neither the formula nor the coefficient is written while absorption is off.
    EXPECT_FALSE(holds("CONTENTS") || holds("KOLVEX MU"));

    // Ticking again brings back the held formula and the cards.
    kit.user_click(crystal, 1087);
    pump();
    GET_CRYSTAL_TAB(ed);
    EXPECT_TRUE(r.CRYSTAL_ACTIVE);
    EXPECT_FALSE(r.MODEL_WITHOUT_ABSORPTION);
    EXPECT_EQ(r.CONTENTS, before.CONTENTS);
    EXPECT_EQ(r.NFACE_CARDS, before.NFACE_CARDS);
}

TEST_F(CrystalPage, SubPageEditsMarkTheExperimentModified) {
    open_crystal_page();
    // Cleared first so that only the typing on the corner page can set it again, with Save
    // expected to be enabled alongside it.
    ed.state.FILE_MODIFIED = false;
    kit.user_type(dlg::corners, 1070, "1 1 1");
    pump();
    EXPECT_TRUE(ed.state.FILE_MODIFIED);
    EXPECT_TRUE(kit.command_enabled(cmd::save));
}

}  // namespace
}  // namespace kolvex::gui::testing
