// The help command through the Qt kit, off screen: the built help page opens
// at the anchor of the page in front.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QTextBrowser>
#include <cstdlib>
#include <filesystem>

#include "kit/qt_kit.h"
#include "kit/qt_test_support.h"
#include "support/temp_dir.h"
#include "shell/resource_ids.h"
#include "shell/shell.h"

namespace kolvex::gui {
namespace {

namespace fs = std::filesystem;

TEST(QtHelp, OpensTheHelpPageAtTheTopicAnchor) {
    application();

    // An installation directory holding the built help page.
    const test::TempDir tmp("qt_help");
    const fs::path install = tmp.path();
    fs::copy_file(KOLVEX_HELP_FILE, install / "kolvex.html", fs::copy_options::overwrite_existing);
    setenv("KOLVEX", install.c_str(), 1);

    QtKit kit;
    Editor ed(kit);
    GET_INSTALL_DIRECTORY(ed);
    OPEN_MAIN_WINDOW(ed);
    kit.set_field_state(dlg::main, main_dialog::picture, FieldState::Hidden);
    kit.set_field_state(dlg::main, main_dialog::tab_control, FieldState::Enabled);
    kit.set_current_tab(dlg::main, main_dialog::tab_control, dlg::crystal_model);
    ed.state.EVENT_MESSAGE.fill(0);
    ed.state.EVENT_MESSAGE[1] = help_button;
    PUSH_BUTTON(ed);
    QApplication::processEvents();

    auto* browser = kit.main_window()->findChild<QTextBrowser*>();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->source().toLocalFile().toStdString(), fs::canonical(install / "kolvex.html").string());
    EXPECT_EQ(browser->source().fragment().toStdString(), "topic10");
    EXPECT_TRUE(browser->toPlainText().contains("Crystal Model page"));
    kit.close_main_window();
}

}  // namespace
}  // namespace kolvex::gui
