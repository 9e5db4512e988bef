// The window-kit layer: field values and the pending read error, user edits
// and the events they raise, grids, boxes and file choosers of the scripted
// kit, the file filters, and starting a program from an argument vector.
#include <gtest/gtest.h>

#include "kit/headless_kit.h"
#include "kit/process.h"
#include "kit/qt_kit.h"
#include "shell/main_window_resources.h"
#include "shell/resource_ids.h"

namespace kolvex::gui {
namespace {

// Fixture: gtest builds a new one for each test, so every test starts with a new HeadlessKit whose
// main window has just been opened from the resource template and whose tab control is enabled.
class Kit : public ::testing::Test {
protected:
    // The scripted kit under test; its boxes member records each message box call, and the tests
    // check it below.
    HeadlessKit kit;
    void SetUp() override {
        // Opening the main window builds the main dialog and the pages of its tab control, which
        // the tests then address without loading them.
        kit.open_main_window(main_window_template());
        kit.set_field_state(dlg::main, main_dialog::tab_control, FieldState::Enabled);
    }
    // Page ids are the ids of the dialogs loaded as pages, so show_page(dlg::dac) selects the page
    // that holds the dac dialog's fields.
    void show_page(int page) { kit.set_current_tab(dlg::main, main_dialog::tab_control, page); }
    // Empties the event queue in arrival order, so a test can count and inspect every event raised
    // since the previous drain.
    std::vector<KitEvent> drain() {
        std::vector<KitEvent> events;
        while (kit.events_pending()) events.push_back(kit.next_event());
        return events;
    }
};

// Each case puts a real into a field and checks the text made with that field's format. For
// example, 0.5 with two decimals shows "0.50", and 123.0 needs six characters where five are
// allowed, so it shows asterisks. Then empty or malformed text reads as 0.0 and leaves
// EmptyOrNotANumber pending until take_error.
TEST_F(Kit, RealFieldsShowTheirFormatAndAnEmptyOrWrongFieldIsAPendingError) {
    struct Case { int dialog; int field; double value; const char* shown; };
    for (const Case& c : {Case{dlg::diffractometer, 1069, 0.70932, "0.70932"},
                          Case{dlg::dac, 1100, 150.5, "150.500"},
                          Case{dlg::dac, 1101, 0.5, "0.50"},
                          Case{dlg::dac, 1101, 123.0, "*****"},  // too wide for F5.2
                          Case{dlg::experiment, 1084, 180.0, "180.00"}}) {
        kit.put_real(c.dialog, c.field, c.value);
        EXPECT_EQ(kit.get_text(c.dialog, c.field), c.shown) << c.field;
    }
    EXPECT_EQ(kit.get_text(dlg::diffractometer, 1069), "0.70932");  // template default kept format

    // Blank text, letters, trailing junk, NaN, infinity and an overflowing exponent are all
    // refused alike.
    for (const char* typed : {"", "   ", "abc", "1.5x", "nan", "inf", "1e999"}) {
        kit.put_text(dlg::dac, 1102, typed);
        // Writing bad text sets no error; only the read that fails sets one.
        EXPECT_EQ(kit.take_error(), KitError::None);
        EXPECT_EQ(kit.get_real(dlg::dac, 1102), 0.0) << typed;
        EXPECT_EQ(kit.take_error(), KitError::EmptyOrNotANumber) << typed;
        EXPECT_EQ(kit.take_error(), KitError::None);  // taking it clears it
    }
    // Spaces around the number and an exponent are accepted: " -2.5e1 " reads as -25.
    kit.put_text(dlg::dac, 1102, " -2.5e1 ");
    EXPECT_EQ(kit.get_real(dlg::dac, 1102), -25.0);
    EXPECT_EQ(kit.take_error(), KitError::None);

    // Integer reads share the same pending error: the cleared field fails to read even though the
    // call's result is ignored.
    kit.clear_field(dlg::crystal_model, 1039);
    kit.get_integer(dlg::crystal_model, 1039);
    EXPECT_EQ(kit.take_error(), KitError::EmptyOrNotANumber);
}

// A value the editor filled in reads back whole, not as the rounded digits
// its field shows, until the text is another than the one the fill showed.
TEST_F(Kit, AFilledValueReadsBackWholeUntilItsTextChanges) {
    show_page(dlg::experiment);
    // Grid calls take the column before the row, both counted from 1; this cell gets more digits
    // than its format shows.
    kit.grid_put_real(dlg::experiment, 1081, 3, 3, 0.0013373799);
    EXPECT_EQ(kit.grid_get_text(dlg::experiment, 1081, 3, 3), "0.001337");
    EXPECT_EQ(kit.grid_get_real(dlg::experiment, 1081, 3, 3), 0.0013373799);
    kit.user_type_cell(dlg::experiment, 1081, 3, 3, "0.001337");  // typed as it stood
    EXPECT_EQ(kit.grid_get_real(dlg::experiment, 1081, 3, 3), 0.0013373799);
    // Different text: the typed digits win and the remembered value is no longer used.
    kit.user_type_cell(dlg::experiment, 1081, 3, 3, "0.0013374");
    EXPECT_EQ(kit.grid_get_real(dlg::experiment, 1081, 3, 3), 0.0013374);
    EXPECT_EQ(kit.grid_get_real(dlg::experiment, 1081, 2, 3), 0.0);  // never filled: empty
    EXPECT_EQ(kit.take_error(), KitError::EmptyOrNotANumber);

    show_page(dlg::dac);
    // Plain fields keep the same rule: 45.004 reads back whole whatever digits field 1112 shows.
    kit.put_real(dlg::dac, 1112, 45.004);
    EXPECT_EQ(kit.get_real(dlg::dac, 1112), 45.004);
    kit.user_type(dlg::dac, 1112, "45.01");
    EXPECT_EQ(kit.get_real(dlg::dac, 1112), 45.01);
    EXPECT_EQ(kit.take_error(), KitError::None);
}

// A field or cell the editor cleared or gave a text of its own no longer
// stands for the value filled there before: the same digits typed again are
// read as typed, not as that earlier value.
TEST_F(Kit, AFilledValueIsForgottenWhenTheEditorReplacesItsText) {
    show_page(dlg::experiment);
    struct Case {
        const char* what;
        // Each case replaces the cell's text by a different route, and every route must drop the
        // filled value.
        void (*replace)(HeadlessKit&);
    };
    const Case cases[] = {
        {"cleared", [](HeadlessKit& k) { k.clear_field(dlg::experiment, 1081); }},
        {"text", [](HeadlessKit& k) { k.grid_put_text(dlg::experiment, 1081, 3, 3, ""); }},
        {"integer", [](HeadlessKit& k) { k.grid_put_integer(dlg::experiment, 1081, 3, 3, 0); }},
    };
    for (const Case& c : cases) {
        // Refilled on each pass, so every case starts with a remembered value.
        kit.grid_put_real(dlg::experiment, 1081, 3, 3, 0.0013373799);
        c.replace(kit);
        kit.user_type_cell(dlg::experiment, 1081, 3, 3, "0.001337");
        // Reads the typed 0.001337, not the earlier 0.0013373799, because the replacement forgot
        // the fill.
        EXPECT_EQ(kit.grid_get_real(dlg::experiment, 1081, 3, 3), 0.001337) << c.what;
    }
    show_page(dlg::dac);
    kit.put_real(dlg::dac, 1112, 45.004);
    // An empty put_text on a plain field forgets its fill as well.
    kit.put_text(dlg::dac, 1112, "");
    kit.user_type(dlg::dac, 1112, "45.00");
    EXPECT_EQ(kit.get_real(dlg::dac, 1112), 45.0);
    EXPECT_EQ(kit.take_error(), KitError::None);
}

// Puts made by the editor queue nothing. Typing queues FieldChanged only after report_edits, while
// clicks and choices report without it. User edits of a disabled field, or of a page not shown,
// throw ScriptError.
TEST_F(Kit, OnlyTheUsersEditsRaiseEventsAndTextEditsOnlyWhenReported) {
    show_page(dlg::dac);
    kit.put_check(dlg::dac, 1095, true);         // the editor's own changes raise nothing
    kit.put_option(dlg::dac, 1020, 2);
    kit.put_real(dlg::dac, 1112, 10.0);
    EXPECT_FALSE(kit.events_pending());

    kit.user_type(dlg::dac, 1112, "12");          // not reported until asked for
    EXPECT_FALSE(kit.events_pending());
    // From here on, typing in field 1112 queues events; the check box and the drop-down list
    // needed no such call.
    kit.report_edits(dlg::dac, 1112);
    kit.user_type(dlg::dac, 1112, "13");
    kit.user_click(dlg::dac, 1095);
    kit.user_choose(dlg::dac, 1020, 1);
    // One event each from the typing, the click and the choice.
    const auto events = drain();
    ASSERT_EQ(events.size(), 3u);
    for (const auto& e : events) {
        EXPECT_EQ(e.type, EventType::FieldChanged);
        EXPECT_EQ(e.dialog, dlg::dac);
        // A user edit names its field in both first and second.
        EXPECT_EQ(e.first, e.second);
    }
    EXPECT_FALSE(kit.get_check(dlg::dac, 1095));  // the click cleared the box
    EXPECT_EQ(kit.get_option(dlg::dac, 1020), 1);

    kit.set_field_state(dlg::dac, 1024, FieldState::Disabled);
    // A script edit of a disabled field throws instead of being dropped without notice.
    EXPECT_THROW(kit.user_type(dlg::dac, 1024, "1"), ScriptError);
    EXPECT_THROW(kit.user_click(dlg::experiment, 1105), ScriptError);  // page not shown
}

// The help key raises a PushButton event with button 9 for the dialog that is shown; asking it of
// an unloaded dialog throws.
TEST_F(Kit, TheHelpKeyIsPushButtonNineOfTheDialogShown) {
    EXPECT_THROW(kit.user_ask_help(dlg::psi_curve), ScriptError);  // not loaded
    // The main window's content dialog needs no loading.
    kit.user_ask_help(dlg::main);
    kit.load_dialog(dlg::psi_curve);
    kit.show_dialog(dlg::psi_curve);
    kit.user_ask_help(dlg::psi_curve);
    const auto events = drain();
    ASSERT_EQ(events.size(), 2u);
    for (const auto& e : events) {
        EXPECT_EQ(e.type, EventType::PushButton);
        EXPECT_EQ(e.first, 9);
    }
    EXPECT_EQ(events[0].dialog, dlg::main);
    EXPECT_EQ(events[1].dialog, dlg::psi_curve);
}

// A radio read gives the 1-based position, within its group, of the button that is set; setting
// one button clears the others.
TEST_F(Kit, RadioButtonsOfOneGroupExcludeEachOther) {
    EXPECT_EQ(kit.get_radio(dlg::crystal_model, 1110), 1);  // the first is set at load
    kit.put_radio(dlg::crystal_model, 1110);
    // Any member of the group reports the same position: 1110 is the group's second button, so
    // asking through 1109 gives 2, and 1109 itself is now clear.
    EXPECT_EQ(kit.get_radio(dlg::crystal_model, 1109), 2);
    EXPECT_FALSE(kit.get_check(dlg::crystal_model, 1109));
}

TEST_F(Kit, GridCellsHoldTypedValuesAndReadOnlyColumnsRefuseTheUser) {
    kit.load_dialog(dlg::psi_curve);
    kit.show_dialog(dlg::psi_curve);
    // The grid has 100 rows, but only the first 20 are numbered; later rows have empty labels.
    EXPECT_EQ(kit.grid_rows(dlg::psi_curve, 1030), 100);
    EXPECT_EQ(kit.grid_row_label(dlg::psi_curve, 1030, 20), "20");
    EXPECT_EQ(kit.grid_row_label(dlg::psi_curve, 1030, 21), "");
    kit.grid_put_real(dlg::psi_curve, 1030, 2, 1, 0.95);
    // 0.95 is shown with the column's four decimals.
    EXPECT_EQ(kit.grid_get_text(dlg::psi_curve, 1030, 2, 1), "0.9500");
    EXPECT_TRUE(kit.grid_cell_has_value(dlg::psi_curve, 1030, 2, 1));
    // A cell never written counts as having no value, and reading it as a real fails.
    EXPECT_FALSE(kit.grid_cell_has_value(dlg::psi_curve, 1030, 1, 1));
    kit.grid_get_real(dlg::psi_curve, 1030, 1, 1);
    EXPECT_EQ(kit.take_error(), KitError::EmptyOrNotANumber);

    // A read-only column refuses user typing with ScriptError, while column 1 still accepts it.
    kit.set_grid_column_state(dlg::psi_curve, 1030, 3, ColumnState::ReadOnly);
    EXPECT_THROW(kit.user_type_cell(dlg::psi_curve, 1030, 3, 2, "1"), ScriptError);
    kit.user_type_cell(dlg::psi_curve, 1030, 1, 2, "10");
    EXPECT_EQ(kit.grid_get_real(dlg::psi_curve, 1030, 1, 2), 10.0);

    // Clearing a grid empties every cell.
    kit.clear_field(dlg::psi_curve, 1030);
    EXPECT_FALSE(kit.grid_cell_has_value(dlg::psi_curve, 1030, 2, 1));
    // Column 4 lies outside the grid, so even reading its text throws.
    EXPECT_THROW(kit.grid_get_text(dlg::psi_curve, 1030, 4, 1), ScriptError);
    kit.unload_dialog(dlg::psi_curve);
    EXPECT_FALSE(kit.dialog_loaded(dlg::psi_curve));
}

// Boxes with only OK answer themselves; a question needs a queued answer or it throws. A queued
// answer is used by the next box that needs one.
TEST_F(Kit, BoxesAndFileChoosersTakeTheScriptsAnswers) {
    EXPECT_EQ(kit.message_box(BoxKind::Error, "bad", "Error Message"), Answer::Ok);
    EXPECT_THROW(kit.message_box(BoxKind::Question, "delete?", ""), ScriptError);
    kit.answer_box(Answer::No);
    // a box with only OK in between leaves the question's answer for the question
    EXPECT_EQ(kit.message_box(BoxKind::Information, "note", "Information Message"), Answer::Ok);
    EXPECT_EQ(kit.message_box(BoxKind::Question, "delete?", ""), Answer::No);
    EXPECT_EQ(kit.last_answer(), Answer::No);
    // Four boxes are logged, the question that threw included.
    ASSERT_EQ(kit.boxes.size(), 4u);
    EXPECT_EQ(kit.boxes[0].text, "bad");

    // File answers queue in order: the first chooser gets the path, and the second gets nullopt,
    // which counts as Cancel.
    kit.answer_file("/data/x.exp");
    kit.answer_file(std::nullopt);
    EXPECT_EQ(kit.choose_file(FileDialogKind::Open, "Kolvex Input File (*.exp)|*.exp|", "Select"),
              std::optional<std::string>("/data/x.exp"));
    EXPECT_EQ(kit.choose_file(FileDialogKind::Save, "Kolvex Input File (*.exp)|*.exp|", "Select"), std::nullopt);
    EXPECT_EQ(kit.last_answer(), Answer::Cancel);
    // With both queued answers used, another chooser call throws ScriptError.
    EXPECT_THROW(kit.choose_file(FileDialogKind::Open, "", "Select"), ScriptError);
}

// Each description|patterns pair becomes one Qt filter. The description's own bracketed list is
// replaced by the patterns, separators become single spaces, and pairs are joined with ";;".
TEST(FileFilter, PairsBecomeQtFilters) {
    EXPECT_EQ(qt_file_filter("Kolvex Input File (*.exp)|*.exp|"), "Kolvex Input File (*.exp)");
    EXPECT_EQ(qt_file_filter("Kolvex Files (*.cif, *.exp, *.log, *.prt)|*.cif; *.exp; *.log; *.prt|"),
              "Kolvex Files (*.cif *.exp *.log *.prt)");
    EXPECT_EQ(qt_file_filter("A (*.a)|*.a|B|*.b;*.c|"), "A (*.a);;B (*.b *.c)");
}

TEST(Program, ArgumentsReachTheProgramVerbatimWithoutAShell) {
    // "test" compares its arguments: a shell would have expanded them first.
    const std::string odd = "$(echo x) *; 'q'";
    // started is true, and test exits 0 only if both copies of the odd string arrive unchanged.
    ProgramResult same = run_and_wait("/usr/bin/test", {odd, "=", odd}, {});
    EXPECT_TRUE(same.started);
    EXPECT_EQ(same.exit_code, 0);
    ProgramResult differ = run_and_wait("/usr/bin/test", {"a", "=", "b"}, {});
    EXPECT_EQ(differ.exit_code, 1);

    // The callback runs once per wait slice of 100 ms, so a program running 0.35 s must see it at
    // least twice.
    int slices = 0;
    run_and_wait("/bin/sleep", {"0.35"}, [&] { ++slices; });
    EXPECT_GE(slices, 2);  // windows are serviced while the program runs

    // A path that cannot be started reports started as false rather than throwing.
    const ProgramResult missing = run_and_wait("/nonexistent/kolvex", {}, {});
    EXPECT_FALSE(missing.started);
}

}  // namespace
}  // namespace kolvex::gui
