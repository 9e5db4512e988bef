// The real Qt main window, drawn off screen: title, menu, toolbar and status
// bar, the events its widgets raise, and a screenshot kept as an artefact.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <cstdlib>
#include <filesystem>

#include "kit/qt_kit.h"
#include "kit/qt_test_support.h"
#include "shell/resource_ids.h"
#include "shell/shell.h"
#include "support/temp_dir.h"

namespace kolvex::gui {
namespace {

namespace fs = std::filesystem;

// Flattens actions to their texts, writing each separator as "-" so the expected lists show where
// separators fall.
std::vector<std::string> texts_of(const QList<QAction*>& actions) {
    std::vector<std::string> texts;
    for (QAction* a : actions) texts.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    return texts;
}

// Finds a top-level menu by its exact title. Gives nullptr when no item matches or when the
// matching item has no submenu.
QMenu* menu_titled(QMenuBar* bar, const QString& title) {
    for (QAction* a : bar->actions())
        if (a->text() == title) return a->menu();
    return nullptr;
}


// Each test gets a fresh temporary install directory, passed to the editor through the KOLVEX
// variable, which overwrites any value already set.
class QtMainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        application();
        setenv("KOLVEX", install.c_str(), 1);
    }
    // Declared before install, which is initialised from it; members are built in declaration
    // order.
    kolvex::test::TempDir install_dir{"kolvex_qt"};
    fs::path install = install_dir.path();
};

// Runs the editor's own start-up macros against the real kit, then checks the window they built.
TEST_F(QtMainWindow, OpensWithTitleMenuToolbarAndStatusBar) {
    QtKit kit;
    Editor ed(kit);
    GET_INSTALL_DIRECTORY(ed);
    OPEN_MAIN_WINDOW(ed);
    QMainWindow* window = kit.main_window();
    ASSERT_NE(window, nullptr);

    // The user closes the window once the loop runs; the loop then returns.
    QTimer::singleShot(0, window, [window] { window->close(); });
    // EVENT_LOOP returns on the close request queued above, since the single-shot timer fires only
    // once the loop processes events.
    EVENT_LOOP(ed);
    EXPECT_EQ(ed.state.EVENT_TYPE, static_cast<int>(EventType::CloseRequest));
    EXPECT_TRUE(window->isVisible());  // closing is the editor's decision, not the window's

    EXPECT_EQ(window->windowTitle(), "KolvexGUI Program");
    EXPECT_EQ(texts_of(window->menuBar()->actions()), (std::vector<std::string>{"File", "Run", "Help"}));
    QMenu* file = menu_titled(window->menuBar(), "File");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(texts_of(file->actions()),
              (std::vector<std::string>{"New", "Open...", "Close", "-", "Save", "Save As...", "-", "Import...",
                                        "-", "Print", "-", "Exit"}));
    // Index 7 is Import... in the list above, counting separators: New 0, Open 1, Close 2,
    // separator 3, Save 4, Save As 5, separator 6.
    QMenu* import = menu_titled(window->menuBar(), "File")->actions()[7]->menu();
    ASSERT_NE(import, nullptr);
    EXPECT_EQ(texts_of(import->actions()), (std::vector<std::string>{"...Rigaku", "... Bruker", "... Varn"}));
    EXPECT_EQ(import->actions()[0]->statusTip(), "Import files form Rigaku Systems");
    EXPECT_EQ(texts_of(menu_titled(window->menuBar(), "Help")->actions()),
              (std::vector<std::string>{"Kolvex GUI Help", "About..."}));

    // Menu item and toolbar button are one action: enabled and disabled together.
    QToolBar* toolbar = window->findChild<QToolBar*>();
    ASSERT_NE(toolbar, nullptr);
    std::vector<std::string> tips;
    for (QAction* a : toolbar->actions()) tips.push_back(a->isSeparator() ? "-" : a->toolTip().toStdString());
    EXPECT_EQ(tips, (std::vector<std::string>{"New experiment file", "Close experiment file", "Open experiment file",
                                              "Save experiment file", "Print experiment file", "-", "View files",
                                              "-", "Run Kolvex program", "-", "Help for Kolvex program", "-",
                                              "Close GUI"}));
    // Toolbar index 3 and File menu index 4 are both Save. Both start disabled, as does View files
    // at toolbar index 6.
    EXPECT_FALSE(toolbar->actions()[3]->isEnabled());  // Save
    EXPECT_FALSE(file->actions()[4]->isEnabled());
    EXPECT_TRUE(toolbar->actions()[0]->isEnabled());   // New
    EXPECT_FALSE(toolbar->actions()[6]->isEnabled());  // View files
    kit.set_command_enabled(cmd::save, true);
    EXPECT_TRUE(toolbar->actions()[3]->isEnabled());
    EXPECT_TRUE(file->actions()[4]->isEnabled());
    kit.set_command_enabled(cmd::save, false);
    // Run is a menu bar entry in its own right. Toolbar index 8 is its button, counting the
    // separators at 5 and 7.
    QAction* run_item = window->menuBar()->actions()[1];
    EXPECT_EQ(run_item->statusTip(), "Run Kolvex program");
    kit.set_command_enabled(cmd::run, false);  // the menu bar's own item and the button
    EXPECT_FALSE(run_item->isEnabled());
    EXPECT_FALSE(toolbar->actions()[8]->isEnabled());
    kit.set_command_enabled(cmd::run, true);

    // The status bar holds exactly four labels; the one at index 1, after " File:", is not checked
    // here.
    std::vector<std::string> parts;
    for (QLabel* l : window->statusBar()->findChildren<QLabel*>()) parts.push_back(l->text().toStdString());
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[0], " File:");
    EXPECT_EQ(parts[2], " Date:");
    EXPECT_EQ(parts[3], today_text());

    // No experiment open: the picture shows, the tab control does not.
    EXPECT_FALSE(kit.control_widget(dlg::main, main_dialog::tab_control)->isVisible());
    EXPECT_TRUE(kit.control_widget(dlg::main, main_dialog::picture)->isVisible());
    // save_screenshot returns the path it wrote; a file over 1000 bytes shows an image was
    // actually drawn.
    const std::string shot = save_screenshot(window, "main_window.png");
    EXPECT_TRUE(fs::file_size(shot) > 1000) << shot;

    // Unlike the user's close, close_main_window hides the window.
    kit.close_main_window();
    EXPECT_FALSE(window->isVisible());
}

// Checks which changes reach the event queue: clicks, typing into a reported field and tab picks
// do, while the editor's puts do not.
TEST_F(QtMainWindow, UserEditsRaiseEventsAndTheEditorsOwnChangesDoNot) {
    QtKit kit;
    Editor ed(kit);
    GET_INSTALL_DIRECTORY(ed);
    OPEN_MAIN_WINDOW(ed);
    // Hides the picture and shows the tab control, as with an experiment open, then brings the dac
    // page forward so its controls can be used.
    kit.set_field_state(dlg::main, main_dialog::picture, FieldState::Hidden);
    kit.set_field_state(dlg::main, main_dialog::tab_control, FieldState::Enabled);
    kit.set_current_tab(dlg::main, main_dialog::tab_control, dlg::dac);
    kit.put_check(dlg::dac, 1095, true);
    kit.put_real(dlg::dac, 1112, 45.004);
    kit.put_option(dlg::dac, 1020, 2);
    // Delivers any signals the puts caused now, so that if they had raised events, the loop below
    // would count them.
    QApplication::processEvents();
    EXPECT_EQ(kit.get_text(dlg::dac, 1112), "45.00");
    EXPECT_EQ(kit.get_real(dlg::dac, 1112), 45.004);  // the value filled, while its text stands
    EXPECT_EQ(kit.get_option(dlg::dac, 1020), 2);

    // The user clicks the check box and types into a reported field.
    static_cast<QCheckBox*>(kit.control_widget(dlg::dac, 1095))->click();
    kit.report_edits(dlg::dac, 1112);
    // A 5 typed at the end of "45.00" makes "45.005", which reads back as 45.005.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, "5");
    QApplication::sendEvent(kit.control_widget(dlg::dac, 1112), &key);
    // The user picks another page.
    static_cast<QTabWidget*>(kit.control_widget(dlg::main, main_dialog::tab_control))->setCurrentIndex(0);
    // Queued behind the user's actions, so the loop below drains their events before the close
    // request ends it.
    QTimer::singleShot(0, kit.main_window(), [&kit] { kit.main_window()->close(); });

    std::vector<KitEvent> edits;
    KitEvent tab{};
    for (KitEvent e = kit.next_event(); e.type != EventType::CloseRequest; e = kit.next_event()) {
        // Keeps only FieldChanged events whose first and second match. Exactly two are expected,
        // the click and the keystroke, and none from the puts.
        if (e.type == EventType::FieldChanged && e.first == e.second) edits.push_back(e);
        if (e.type == EventType::TabChanged) tab = e;
    }
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(edits[0].first, 1095);
    EXPECT_EQ(edits[1].first, 1112);
    EXPECT_EQ(kit.get_real(dlg::dac, 1112), 45.005);  // the text typed
    // The check was put ticked at the start, so the user's click left it cleared.
    EXPECT_FALSE(kit.get_check(dlg::dac, 1095));
    // Index 0 is the diffractometer page, so the event reports leaving dac for diffractometer.
    EXPECT_EQ(tab.dialog, dlg::main);
    EXPECT_EQ(tab.first, dlg::dac);
    EXPECT_EQ(tab.second, dlg::diffractometer);

    // A text the editor puts in, or a grid it clears, no longer stands for the
    // value filled before, even where the digits are the same.
    kit.put_real(dlg::dac, 1112, 45.004);
    kit.put_text(dlg::dac, 1112, "45.00");
    EXPECT_EQ(kit.get_real(dlg::dac, 1112), 45.0);
    // The value goes to column 3, row 3, shown at item(2, 2). The clear drops both the text and
    // the kept 0.0013373799, so get_real returns the text typed afterwards.
    kit.grid_put_real(dlg::experiment, 1081, 3, 3, 0.0013373799);
    kit.clear_field(dlg::experiment, 1081);
    static_cast<QTableWidget*>(kit.control_widget(dlg::experiment, 1081))->item(2, 2)->setText("0.001337");
    EXPECT_EQ(kit.grid_get_real(dlg::experiment, 1081, 3, 3), 0.001337);

    kit.set_current_tab(dlg::main, main_dialog::tab_control, dlg::dac);
    kit.main_window()->resize(1150, 820);  // a desktop-sized window; the off-screen display is small
    QApplication::processEvents();
    save_screenshot(kit.main_window(), "dac_page.png");
    kit.close_main_window();
}

TEST_F(QtMainWindow, TheHelpKeyIsPushButtonNineOfTheWindowOrDialog) {
    QtKit kit;
    Editor ed(kit);
    OPEN_MAIN_WINDOW(ed);
    kit.load_dialog(dlg::psi_curve);
    kit.show_dialog(dlg::psi_curve);
    for (QWidget* w : {static_cast<QWidget*>(kit.main_window()), kit.dialog_widget(dlg::psi_curve)}) {
        // Only direct children are searched, so each window's own shortcut is found rather than
        // one belonging to a widget inside it.
        auto* help = w->findChild<QShortcut*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->key(), QKeySequence(QKeySequence::HelpContents));
        // Emitting the signal acts as a press of the key. Each press should queue a PushButton
        // event numbered 9 for its own window.
        emit help->activated();
    }
    QTimer::singleShot(0, kit.main_window(), [&kit] { kit.main_window()->close(); });
    std::vector<KitEvent> pushes;
    for (KitEvent e = kit.next_event(); e.type != EventType::CloseRequest; e = kit.next_event())
        if (e.type == EventType::PushButton) pushes.push_back(e);
    ASSERT_EQ(pushes.size(), 2u);
    EXPECT_EQ(pushes[0].dialog, dlg::main);
    // Events keep the order of the presses: the main window first, then the dialog.
    EXPECT_EQ(pushes[1].dialog, dlg::psi_curve);
    for (const auto& e : pushes) EXPECT_EQ(e.first, 9);
    kit.unload_dialog(dlg::psi_curve);
    kit.close_main_window();
}

TEST_F(QtMainWindow, AnUnloadedDialogLeavesNoCloseRequestForTheMainLoop) {
    QtKit kit;
    Editor ed(kit);
    OPEN_MAIN_WINDOW(ed);
    kit.load_dialog(dlg::run);
    kit.show_dialog(dlg::run);
    // Any close request the dialog raised must not outlive unload_dialog, so the first
    // CloseRequest read below must be the main window's.
    kit.dialog_widget(dlg::run)->close();  // the user closes the dialog as its own loop ends
    kit.unload_dialog(dlg::run);
    QTimer::singleShot(0, kit.main_window(), [&kit] { kit.main_window()->close(); });
    // Reads until the first close request; a leftover one from the dialog would arrive before the
    // main window's.
    KitEvent e = kit.next_event();
    while (e.type != EventType::CloseRequest) e = kit.next_event();
    EXPECT_EQ(e.dialog, 0);  // the main window's request, not the dialog's
    kit.close_main_window();
}

// EXPECT_NONFATAL_FAILURE cannot refer to local non-static variables, so the kit is reached
// through this file-level pointer, which is reset to nullptr before the test ends.
QtKit* guarded_kit = nullptr;

TEST_F(QtMainWindow, AModalBoxFailsTheTestInsteadOfHanging) {
    QtKit kit;
    guarded_kit = &kit;
    // In tests, a modal run is reported as a nonfatal failure naming the window title.
    // EXPECT_NONFATAL_FAILURE checks that exactly one such failure with this text occurs and that
    // the call returns.
    EXPECT_NONFATAL_FAILURE(guarded_kit->message_box(BoxKind::Error, "x", "Error Message"),
                            "a window ran modally in a test: \"Error Message\"");
    // The viewer's title is the one the editor gives, nothing added.
    EXPECT_NONFATAL_FAILURE(guarded_kit->view_text_file("/nonexistent/a.prt", "KolvexGUI Editor"),
                            "a window ran modally in a test: \"KolvexGUI Editor\"");
    guarded_kit = nullptr;
}

TEST_F(QtMainWindow, DialogsBuildFromTheirTemplates) {
    QtKit kit;
    Editor ed(kit);
    OPEN_MAIN_WINDOW(ed);
    // Each dialog is loaded, shown, compared against its template's title and captured in a
    // screenshot, then unloaded, after which its widget must be gone.
    for (int dialog : {dlg::run, dlg::psi_curve, dlg::about}) {
        kit.load_dialog(dialog);
        kit.show_dialog(dialog);
        QApplication::processEvents();
        QWidget* window = kit.dialog_widget(dialog);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle().toStdString(), find_dialog_template(dialog)->title);
        save_screenshot(window, "dialog_" + std::to_string(dialog) + ".png");
        kit.unload_dialog(dialog);
        EXPECT_EQ(kit.dialog_widget(dialog), nullptr);
    }
    // Same setup as with an experiment open: the picture hidden and the tab control shown, so each
    // page can be brought forward and captured at desktop size.
    kit.set_field_state(dlg::main, main_dialog::picture, FieldState::Hidden);
    kit.set_field_state(dlg::main, main_dialog::tab_control, FieldState::Enabled);
    for (int page : {dlg::diffractometer, dlg::experiment, dlg::crystal_model}) {
        kit.set_current_tab(dlg::main, main_dialog::tab_control, page);
        kit.main_window()->resize(1150, 820);
        QApplication::processEvents();
        save_screenshot(kit.main_window(), "page_" + std::to_string(page) + ".png");
    }
    kit.close_main_window();
}

}  // namespace
}  // namespace kolvex::gui
