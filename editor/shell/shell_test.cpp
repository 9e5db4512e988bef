// The editor's frame against the scripted kit: start-up from "KOLVEX", the
// main window's first look, the menu-state tables, the field-changed rule and
// the ways the event loop ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "kit/headless_kit.h"
#include "shell/main_window_resources.h"
#include "shell/resource_ids.h"
#include "shell/shell.h"
#include "support/temp_dir.h"

namespace kolvex::gui {
namespace {

namespace fs = std::filesystem;

// The exact text of the error box for an unset, empty or all-blank "KOLVEX", leading blank
// included, since the boxes are compared whole.
const char* const kolvex_missing = " KOLVEX Variable was not defined!!";

// Sets "KOLVEX" for one test and restores it afterwards.
class KolvexVariable {
public:
    // Keeps any earlier value first; a null value unsets the variable so that the unset case can
    // be tested too.
    explicit KolvexVariable(const char* value) {
        if (const char* old = std::getenv("KOLVEX")) saved_ = old;
        if (value) setenv("KOLVEX", value, 1);
        else unsetenv("KOLVEX");
    }
    // Puts back the saved value, or unsets the variable, so that no test sees the value another
    // one set.
    ~KolvexVariable() {
        if (saved_) setenv("KOLVEX", saved_->c_str(), 1);
        else unsetenv("KOLVEX");
    }

private:
    // Empty when "KOLVEX" was unset before the test.
    std::optional<std::string> saved_;
};

// Each test gets its own install directory, scripted kit and editor. The members are built in
// declaration order: `install` reads `install_dir` and `ed` takes `kit`, so each must stay below
// what it uses.
class Shell : public ::testing::Test {
protected:
    kolvex::test::TempDir install_dir{"kolvex_install"};
    fs::path install = install_dir.path();
    HeadlessKit kit;
    Editor ed{kit};

    // The editor as the user finds it after start-up; the script's events follow.
    void start() {
        // Both read the state that a `KolvexVariable` set up beforehand, so a test creates one
        // before calling this.
        GET_INSTALL_DIRECTORY(ed);
        OPEN_MAIN_WINDOW(ed);
    }
    // Shows the experiment pages, as New, Open and the imports do.
    void show_experiment_page(int page) {
        // Sets the kit's field and tab state directly, with no event, so the editor's handlers do
        // not run for this setup.
        kit.set_field_state(dlg::main, main_dialog::picture, FieldState::Hidden);
        kit.set_field_state(dlg::main, main_dialog::tab_control, FieldState::Enabled);
        kit.set_current_tab(dlg::main, main_dialog::tab_control, page);
    }
};

// Four spellings of one directory (bare, with a trailing "/", padded with blanks, with "/./") must
// all give the same canonical path with exactly one trailing "/", and no box. A relative name is
// then resolved against the working directory.
TEST_F(Shell, InstallDirectoryIsAbsoluteAndEndsInTheSeparator) {
    // The expected values use the canonical path, so the routine must resolve the name the way
    // `fs::canonical` does.
    const std::string dir = fs::canonical(install).string();
    struct Case { std::string value; std::string expected; };
    for (const Case& c : {Case{dir, dir + "/"}, Case{dir + "/", dir + "/"}, Case{"  " + dir + "  ", dir + "/"},
                          Case{dir + "/./", dir + "/"}}) {
        KolvexVariable v(c.value.c_str());
        GET_INSTALL_DIRECTORY(ed);
        EXPECT_EQ(ed.state.EDIT_ERROR, 0) << c.value;
        EXPECT_EQ(ed.state.INSTALL_DIR, c.expected) << c.value;
        EXPECT_EQ(ed.state.PATH_SEPARATOR, "/");
        EXPECT_EQ(ed.state.OS_CODE, "LIN");
    }
    EXPECT_TRUE(kit.boxes.empty());

    // The working directory belongs to the whole process, so it is put back before the check.
    const fs::path old = fs::current_path();
    fs::current_path(install.parent_path());
    {
        // The inner block ends this `KolvexVariable` before the directory is changed back.
        KolvexVariable v(install.filename().c_str());  // relative to the working directory
        GET_INSTALL_DIRECTORY(ed);
    }
    fs::current_path(old);
    EXPECT_EQ(ed.state.INSTALL_DIR, dir + "/");
}

// Five unusable values: unset, empty and blanks count as missing; a path that does not exist and a
// plain file both get the second box, with the value appended as given.
TEST_F(Shell, MissingOrUnusableVariableShowsTheBoxAndEndsTheProgram) {
    // The temporary stream is closed at the end of the statement, so the file exists with its
    // content before the cases run.
    std::ofstream(install / "plain_file") << "x";
    const std::string file = (install / "plain_file").string();
    const std::string nowhere = (install / "nowhere").string();
    const std::string no_directory = " KOLVEX Variable names a directory that does not exist: ";
    struct Case {
        const char* value;
        std::string box;
    };
    for (const Case& c : {Case{nullptr, kolvex_missing}, Case{"", kolvex_missing}, Case{"   ", kolvex_missing},
                          Case{nowhere.c_str(), no_directory + nowhere}, Case{file.c_str(), no_directory + file}}) {
        const char* value = c.value;
        // A fresh kit and editor per case, so that `boxes` holds only this case's box and the main
        // window starts closed.
        HeadlessKit fresh;
        Editor editor(fresh);
        KolvexVariable v(value);
        EDITOR_MAIN(editor);  // no event is scripted: the loop must not wait for one
        ASSERT_EQ(fresh.boxes.size(), 1u) << (value ? value : "(unset)");
        EXPECT_EQ(fresh.boxes[0].kind, BoxKind::Error);
        EXPECT_EQ(fresh.boxes[0].title, "Error Message");
        EXPECT_EQ(fresh.boxes[0].text, c.box);
        EXPECT_FALSE(fresh.boxes[0].over_main_window);  // shown before the window opens
        EXPECT_EQ(editor.state.EDIT_ERROR, edit_error::end_program);
        EXPECT_FALSE(fresh.main_window_open);
    }
}

// A close request is scripted before the loop, so the loop ends at once and leaves the first look
// for the checks. Table 1 enables New, Open and Run; Save As is not in any table and is expected
// off too. The imports, Exit, Help and About stay enabled.
TEST_F(Shell, FirstLookShowsThePictureAndOnlyNewOpenRunEnabled) {
    KolvexVariable v(install.c_str());
    start();
    kit.user_close_window();
    EVENT_LOOP(ed);

    EXPECT_EQ(kit.window_title, "KolvexGUI Program");
    EXPECT_EQ(kit.status[1], " File:");
    EXPECT_EQ(kit.status[3], " Date:");
    EXPECT_EQ(kit.status[4], today_text());
    EXPECT_EQ(kit.field_state(dlg::main, main_dialog::tab_control), FieldState::Hidden);
    EXPECT_EQ(kit.field_state(dlg::main, main_dialog::picture), FieldState::Enabled);

    for (int on : {cmd::new_file, cmd::open, cmd::run, cmd::import_rigaku, cmd::import_bruker, cmd::import_varn,
                   cmd::exit, cmd::help, cmd::about})
        EXPECT_TRUE(kit.command_enabled(on)) << on;
    // no experiment to save as yet
    for (int off : {cmd::close, cmd::save, cmd::save_as, cmd::print, cmd::view_files})
        EXPECT_FALSE(kit.command_enabled(off)) << off;
    // The scripted kit throws `ScriptError` when a script picks a disabled command, so the throw
    // shows that the loop would see Save disabled.
    kit.user_command(cmd::save);
    EXPECT_THROW(EVENT_LOOP(ed), ScriptError);  // no user can choose a disabled command
}

// Each table is applied starting from all-on and from all-off. A -1 entry leaves its command as it
// was, so only table 5 gives different results: from all-off, only View files ends up enabled.
TEST_F(Shell, MenuStateTablesSwitchTheirCommandsAndLeaveTheRest) {
    // The enabled commands each table leaves, from all-enabled and from all-disabled.
    struct Case { int table; std::vector<int> from_on; std::vector<int> from_off; };
    using namespace cmd;
    // In `MENU_ITEMS` order.
    const std::vector<int> all = {new_file, close, open, save, print, view_files, run};
    const std::vector<int> start_state = {new_file, open, run};
    const std::vector<int> imported = {close, open, save, run};
    const std::vector<int> saved = {new_file, close, open, print, view_files, run};
    const std::vector<Case> cases = {
        {1, start_state, start_state}, {2, imported, imported}, {3, imported, imported},
        {4, imported, imported},       {5, all, {view_files}},  {6, start_state, start_state},
        {7, saved, saved},             {8, saved, saved},       {9, saved, saved},
        {10, imported, imported},
    };
    KolvexVariable v(install.c_str());
    start();
    for (const Case& c : cases) {
        for (bool from_on : {true, false}) {
            for (int id : all) kit.set_command_enabled(id, from_on);
            // Save As is set separately because `MENU_ITEMS` does not hold it.
            kit.set_command_enabled(save_as, from_on);
            SET_MENU_STATES(ed, menu_state_table(c.table));
            const auto& expected = from_on ? c.from_on : c.from_off;
            for (int id : all) {
                const bool on = std::find(expected.begin(), expected.end(), id) != expected.end();
                EXPECT_EQ(kit.command_enabled(id), on) << "table " << c.table << " command " << id;
            }
            // in no table: Save As follows Close, and a table that leaves Close leaves it too
            const bool with_close = std::find(expected.begin(), expected.end(), close) != expected.end();
            // Save As ends up as Close does. For example, table 2 enables Close and so Save As,
            // and table 1 disables both. Under table 5 it keeps its starting value.
            EXPECT_EQ(kit.command_enabled(save_as), c.table == 5 ? from_on : with_close) << "table " << c.table;
        }
    }
}

// Moving the focus and typing into field 1102 of the DAC page leave the experiment unmodified. A
// click on check box 1095 marks it modified and enables Save. The click gets its own kit and
// editor, because the first loop used up its close request.
TEST_F(Shell, OnlyAnEditThatKeepsTheFocusMarksTheExperimentModified) {
    KolvexVariable v(install.c_str());
    start();
    show_experiment_page(dlg::dac);
    kit.user_move_focus(dlg::dac, 1112, 1102);   // tabbing between fields
    kit.user_type(dlg::dac, 1102, "2.5");        // a field that does not report edits
    kit.user_close_window();
    EVENT_LOOP(ed);
    EXPECT_FALSE(ed.state.FILE_MODIFIED);
    EXPECT_FALSE(kit.command_enabled(cmd::save));

    HeadlessKit second;
    Editor ed2(second);
    GET_INSTALL_DIRECTORY(ed2);
    OPEN_MAIN_WINDOW(ed2);
    second.set_field_state(dlg::main, main_dialog::tab_control, FieldState::Enabled);
    second.set_current_tab(dlg::main, main_dialog::tab_control, dlg::dac);
    second.user_click(dlg::dac, 1095);           // a check box on the DAC page
    second.user_close_window();
    EVENT_LOOP(ed2);
    EXPECT_TRUE(ed2.state.FILE_MODIFIED);
    EXPECT_TRUE(second.command_enabled(cmd::save));
}

// `FIELD_CHANGED` is called directly with the message's dialog, field and focus field; the other
// thirteen entries are zero. The kit is not reset between cases, so the last two cases expect Save
// off even after earlier cases switched it on.
TEST_F(Shell, FieldChangesByDialog) {
    // Pages and model sub-pages mark the experiment modified; other dialogs do not.
    struct Case { int dialog; int field; bool modified; };
    KolvexVariable v(install.c_str());
    start();
    for (const Case& c : {Case{dlg::diffractometer, 1067, true}, Case{dlg::experiment, 1105, true},
                          Case{dlg::crystal_model, 1087, true}, Case{dlg::dac, 1095, true},
                          Case{dlg::dac_crystal, 1114, true}, Case{dlg::corners, 1091, true},
                          Case{dlg::faces_hkl, 1091, true}, Case{dlg::faces_xyz, 1091, true},
                          Case{dlg::filled_gasket, 1091, true}, Case{dlg::sphere, 1091, true},
                          Case{dlg::run, 1011, false}, Case{dlg::psi_curve, 1121, false}}) {
        ed.state.FILE_MODIFIED = false;
        ed.state.EVENT_MESSAGE = {c.dialog, c.field, c.field};
        FIELD_CHANGED(ed);
        EXPECT_EQ(ed.state.FILE_MODIFIED, c.modified) << c.dialog;
        EXPECT_EQ(kit.command_enabled(cmd::save), c.modified) << c.dialog;
    }
}

// A close request ends the loop with the file modified but asks no question, and the New scripted
// after it stays pending. Exit, through `EDITOR_MAIN`, sets `end_program`, closes the window and
// uses up its event.
TEST_F(Shell, CloseRequestEndsWithoutQuestionAndExitEndsTheLoop) {
    KolvexVariable v(install.c_str());
    start();
    ed.state.FILE_MODIFIED = true;
    kit.user_close_window();
    kit.user_command(cmd::new_file);  // never reached
    EVENT_LOOP(ed);
    EXPECT_TRUE(kit.boxes.empty());
    EXPECT_TRUE(kit.events_pending());

    HeadlessKit second;
    Editor ed2(second);
    {
        // The inner block restores "KOLVEX" to the test's value before the checks.
        KolvexVariable again(install.c_str());
        second.user_command(cmd::exit);
        EDITOR_MAIN(ed2);
    }
    EXPECT_EQ(ed2.state.EDIT_ERROR, edit_error::end_program);
    EXPECT_FALSE(second.main_window_open);
    EXPECT_FALSE(second.events_pending());
}

// Model 6 disables the DAC tab and any other model enables it. The order 6, 3, 6, 0, 1 switches it
// both ways twice.
TEST_F(Shell, SphereModelSwitchesTheDacPageOff) {
    KolvexVariable v(install.c_str());
    start();
    for (int model : {6, 3, 6, 0, 1}) {
        ed.EXPERIMENT_RECORD.MODEL_CHOICE = model;
        FILL_ALL_TABS(ed);
        EXPECT_EQ(kit.tab_enabled(dlg::main, main_dialog::tab_control, dlg::dac), model != 6) << model;
    }
}

// `user_switch_tab` enters the page before any loop runs: the crystal model page and its first
// sub-page, corners. Switching to a disabled tab throws. After the loop, `EVENT_TYPE` holds the
// close request as the last event, and the tab is unchanged by the failed switch.
TEST_F(Shell, TabChangeEntersTheChosenPage) {
    KolvexVariable v(install.c_str());
    start();
    show_experiment_page(dlg::diffractometer);
    kit.user_switch_tab(dlg::main, main_dialog::tab_control, dlg::crystal_model);
    EXPECT_TRUE(kit.dialog_shown(dlg::crystal_model));
    EXPECT_TRUE(kit.dialog_shown(dlg::corners));  // the model's first sub-page
    EXPECT_FALSE(kit.dialog_shown(dlg::dac));
    kit.set_tab_enabled(dlg::main, main_dialog::tab_control, dlg::dac, false);
    EXPECT_THROW(kit.user_switch_tab(dlg::main, main_dialog::tab_control, dlg::dac), ScriptError);
    kit.user_close_window();
    EVENT_LOOP(ed);
    EXPECT_EQ(ed.state.EVENT_TYPE, static_cast<int>(EventType::CloseRequest));
    EXPECT_EQ(kit.current_tab(dlg::main, main_dialog::tab_control), dlg::crystal_model);
}

}  // namespace
}  // namespace kolvex::gui
