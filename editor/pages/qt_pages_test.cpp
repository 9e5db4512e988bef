// Every experiment page and the PSI-curve dialog in real Qt windows, drawn off
// screen: filled from an experiment, read back by the checks unchanged, and
// saved as pictures under the build tree for a person to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>

#include "expfile/expfile.h"
#include "kit/qt_kit.h"
#include "kit/qt_test_support.h"
#include "pages/page_test_fixture.h"
#include "support/temp_dir.h"

namespace kolvex::gui::testing {
namespace {

// Each test builds its own QtKit and an Editor bound to it; kit is declared before ed, so it is
// constructed first and still exists when ed takes it. SetUp opens the main window with its
// picture hidden and its tab control enabled; TearDown closes that window after every test.
class QtPages : public ::testing::Test {
protected:
    void SetUp() override {
        application();
        OPEN_MAIN_WINDOW(ed);
        kit.set_field_state(dlg::main, main_dialog::picture, FieldState::Hidden);
        kit.set_field_state(dlg::main, main_dialog::tab_control, FieldState::Enabled);
        kit.main_window()->resize(1150, 820);  // a desktop-sized window; the off-screen display is small
    }
    void TearDown() override { kit.close_main_window(); }

    // Switches the main tab control straight to the page and lets Qt process its pending events so
    // the new page is drawn before the picture is taken; returns the path that save_screenshot
    // reports.
    std::string shoot_page(int page, const std::string& name) {
        kit.set_current_tab(dlg::main, main_dialog::tab_control, page);
        QApplication::processEvents();
        return save_screenshot(kit.main_window(), name);
    }

    QtKit kit;
    Editor ed{kit};
};

// The records are copied before the pages are filled, because they are emptied further down and
// the checks must rebuild them from the Qt fields alone.
TEST_F(QtPages, EveryPageFillsReadsBackAndIsPictured) {
    fill_sample_experiment(ed);
    const ExperimentRecord experiment = ed.EXPERIMENT_RECORD;
    const DacRecord cell = ed.DAC_RECORD;
    FILL_ALL_TABS(ed);
    // Only the existence of each picture file is asserted; a person has to open the pictures to
    // judge them.
    for (auto [page, name] : {std::pair{dlg::diffractometer, "pages_diffractometer.png"},
                              std::pair{dlg::experiment, "pages_experiment.png"},
                              std::pair{dlg::crystal_model, "pages_crystal_model.png"},
                              std::pair{dlg::dac, "pages_dac.png"}})
        EXPECT_TRUE(std::filesystem::exists(shoot_page(page, name)));
    // The tabs are set directly and no event reaches TAB_CHANGED, so the crystal-on-anvil sub-page
    // is filled here by calling its PUT routine.
    kit.set_current_tab(dlg::main, main_dialog::tab_control, dlg::crystal_model);
    kit.set_current_tab(dlg::crystal_model, 1019, dlg::dac_crystal);
    PUT_DAC_CRYSTAL_PAGE(ed);
    QApplication::processEvents();
    save_screenshot(kit.main_window(), "pages_crystal_on_anvil.png");

    // What the Qt fields show, the checks read back as it was.
    ed.EXPERIMENT_RECORD = ExperimentRecord{};
    ed.EXPERIMENT_RECORD.MODEL_CHOICE = experiment.MODEL_CHOICE;
    ed.DAC_RECORD = DacRecord{};
    ed.TITLE.clear();
    VALIDATE_ALL_TABS(ed);
    EXPECT_EQ(ed.state.EDIT_ERROR, 0);
    const ExperimentRecord& r = ed.EXPERIMENT_RECORD;
    EXPECT_EQ(ed.TITLE, "Quartz at 3.1 GPa");
    EXPECT_DOUBLE_EQ(r.WAVEL, experiment.WAVEL);
    EXPECT_EQ(r.PARITY, experiment.PARITY);
    EXPECT_EQ(r.IBL, experiment.IBL);
    // CELL is compared exactly, so the five decimals the sample holds must survive being shown in
    // the fields and read back.
    EXPECT_EQ(r.CELL, experiment.CELL);
    EXPECT_EQ(r.UB, experiment.UB);
    EXPECT_DOUBLE_EQ(r.SCALE, experiment.SCALE);
    EXPECT_EQ(r.NEGINT_CHOICE, experiment.NEGINT_CHOICE);
    EXPECT_EQ(r.CONTENTS, experiment.CONTENTS);
    EXPECT_EQ(r.Z_UNITS, experiment.Z_UNITS);
    EXPECT_EQ(r.NGRID, experiment.NGRID);
    EXPECT_EQ(r.MODEL_ORIGIN, experiment.MODEL_ORIGIN);
    EXPECT_EQ(r.NFACE_CARDS, experiment.NFACE_CARDS);
    EXPECT_EQ(r.FACE_POINTS, experiment.FACE_POINTS);
    EXPECT_EQ(r.DAC_CRYSTAL_ANVIL, experiment.DAC_CRYSTAL_ANVIL);
    const DacRecord& c = ed.DAC_RECORD;
    EXPECT_DOUBLE_EQ(c.PHIZERO, cell.PHIZERO);
    EXPECT_EQ(c.ANVIL, cell.ANVIL);
    EXPECT_EQ(c.PLATE, cell.PLATE);
    EXPECT_EQ(c.OPEN_ANGLE, cell.OPEN_ANGLE);
    EXPECT_DOUBLE_EQ(c.GASKET_MU, cell.GASKET_MU);
    EXPECT_DOUBLE_EQ(c.MUMEDIA, cell.MUMEDIA);
}

TEST_F(QtPages, ARealExperimentFileGoesThroughThePagesAndBackUnchanged) {
    // Starts from an example experiment file shipped with the program instead of the sample, so
    // the data is whatever that file holds.
    ed.state.CURRENT_EXP_FILE = std::string(KOLVEX_EXAMPLES_DIR) + "/highpressure/hp.exp";
    READ_EXPERIMENT_FILE(ed);
    ASSERT_EQ(ed.state.EDIT_ERROR, 0);
    const std::string title = ed.TITLE;
    const ExperimentRecord experiment = ed.EXPERIMENT_RECORD;
    const DacRecord cell = ed.DAC_RECORD;
    FILL_ALL_TABS(ed);
    for (auto [page, name] : {std::pair{dlg::diffractometer, "pages_example_diffractometer.png"},
                              std::pair{dlg::experiment, "pages_example_experiment.png"},
                              std::pair{dlg::crystal_model, "pages_example_crystal_model.png"},
                              std::pair{dlg::dac, "pages_example_dac.png"}})
        shoot_page(page, name);

    // The round trip runs from fields to records, then through a file written in a temporary
    // directory, then back into records; the values read from that file are compared with those of
    // the first read.
    VALIDATE_ALL_TABS(ed);
    ASSERT_EQ(ed.state.EDIT_ERROR, 0);
    const kolvex::test::TempDir dir{"kolvex_pages"};
    const std::string saved = (dir.path() / "saved.exp").string();
    WRITE_EXPERIMENT_FILE(ed, saved);
    ed.state.CURRENT_EXP_FILE = saved;
    READ_EXPERIMENT_FILE(ed);
    ASSERT_EQ(ed.state.EDIT_ERROR, 0);

    const ExperimentRecord& r = ed.EXPERIMENT_RECORD;
    EXPECT_EQ(ed.TITLE, title);
    EXPECT_DOUBLE_EQ(r.WAVEL, experiment.WAVEL);
    EXPECT_EQ(r.CELL, experiment.CELL);
    EXPECT_EQ(r.UB_GIVEN, experiment.UB_GIVEN);
    // Each UB element may move by up to 5e-6 over the round trip, while the other values must
    // match exactly.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) EXPECT_NEAR(r.UB[row][col], experiment.UB[row][col], 5e-6);
    EXPECT_DOUBLE_EQ(r.TWOTHETA_MIN, experiment.TWOTHETA_MIN);
    EXPECT_DOUBLE_EQ(r.TWOTHETA_MAX, experiment.TWOTHETA_MAX);
    EXPECT_DOUBLE_EQ(r.MU, experiment.MU);
    EXPECT_EQ(r.MODEL_CHOICE, experiment.MODEL_CHOICE);
    EXPECT_EQ(r.NGRID, experiment.NGRID);
    EXPECT_EQ(r.NFACE_CARDS, experiment.NFACE_CARDS);
    EXPECT_EQ(r.FACE_HKL, experiment.FACE_HKL);
    EXPECT_EQ(r.FACE_DIST, experiment.FACE_DIST);
    EXPECT_EQ(r.DAC_CRYSTAL_ANVIL, experiment.DAC_CRYSTAL_ANVIL);
    EXPECT_DOUBLE_EQ(r.DAC_CRYSTAL_THICKNESS, experiment.DAC_CRYSTAL_THICKNESS);
    const DacRecord& c = ed.DAC_RECORD;
    EXPECT_EQ(c.DAC_ACTIVE, cell.DAC_ACTIVE);
    EXPECT_EQ(c.ANVIL, cell.ANVIL);
    EXPECT_EQ(c.OPEN_ANGLE, cell.OPEN_ANGLE);
    EXPECT_DOUBLE_EQ(c.GASKET_RADIUS, cell.GASKET_RADIUS);
    EXPECT_DOUBLE_EQ(c.MUMEDIA, cell.MUMEDIA);
}

TEST_F(QtPages, ThePsiDialogShowsItsTableAndCancelKeepsIt) {
    fill_sample_experiment(ed);
    DacRecord& c = ed.DAC_RECORD;
    // Type 2 with the table active is a cell whose absorption comes from the user's PSI table, so
    // the DAC page shows the user-curve layout.
    c.DAC_TYPE_CHOICE = 2;
    c.ABSPSI_ACTIVE = true;
    c.NPSI = 3;
    // Three rows: ψ of 0, 10 and 20, with factors 1.0, 0.95 and 0.90 in the second column and 1.0,
    // 0.92 and 0.84 in the third.
    for (int i = 0; i < 3; ++i) {
        c.PSIABS[0][i] = 10.0 * i;
        c.PSIABS[1][i] = 1.0 - 0.05 * i;
        c.PSIABS[2][i] = 1.0 - 0.08 * i;
    }
    FILL_ALL_TABS(ed);
    shoot_page(dlg::dac, "pages_dac_user_curve.png");

    std::string picture;
    // PSI_CURVE_DIALOG blocks in its own event loop, so this zero-delay timer fires from inside
    // that loop. It pictures the open dialog and then presses control 2, which is Cancel.
    QTimer::singleShot(0, kit.main_window(), [&] {
        QWidget* dialog = kit.dialog_widget(dlg::psi_curve);
        ASSERT_NE(dialog, nullptr);
        picture = save_screenshot(dialog, "pages_psi_curve.png");
        static_cast<QPushButton*>(kit.control_widget(dlg::psi_curve, 2))->click();
    });
    // PSI_CURVE_DIALOG returns at once unless the event that called it came from the PSI button.
    ed.state.EVENT_MESSAGE[1] = 1066;
    PSI_CURVE_DIALOG(ed);
    EXPECT_TRUE(std::filesystem::exists(picture));
    // Cancel closes the dialog without calling read, so the three stored rows are kept; the dialog
    // is unloaded, so the kit has no widget for it any more.
    EXPECT_EQ(ed.DAC_RECORD.NPSI, 3);
    EXPECT_EQ(kit.dialog_widget(dlg::psi_curve), nullptr);
}

}  // namespace
}  // namespace kolvex::gui::testing
