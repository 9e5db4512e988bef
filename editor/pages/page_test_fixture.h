// The editor as a user finds it with an experiment open: the main window's
// tab control shown on a page, the scripted user's events dispatched as the
// event loop dispatches them, and a sample experiment to fill the pages with.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/headless_kit.h"
#include "pages/pages.h"
#include "shell/resource_ids.h"
#include "shell/shell.h"

namespace kolvex::gui::testing {

// An experiment of a small crystal in a diamond-anvil cell: corner model, Mo
// radiation, a general cell with plates, gasket and medium.
inline void fill_sample_experiment(Editor& ed) {
    ed.TITLE = "Quartz at 3.1 GPa";
    ExperimentRecord& r = ed.EXPERIMENT_RECORD;
    r = ExperimentRecord{};
    r.IWAVEL = 1;
    r.WAVEL = 0.70932;
    r.DIFFRACTOMETER_CHOICE = 4;
    r.PARITY = {1, -1, 1, -1};
    r.IBL = {-2, 1, 3};
    r.CELL = {4.91342, 4.91342, 5.40521, 90.0, 90.0, 120.0};  // five decimals, as the file keeps them
    r.UB_GIVEN = true;
    r.UB = {{{0.1, 0.02, -0.03}, {0.0, 0.12, 0.04}, {-0.05, 0.0, 0.11}}};
    r.SCALE = 0.004;
    r.LESSTHAN = 3.0;
    r.TWOTHETA_MIN = 2.5;
    r.TWOTHETA_MAX = 60.0;
    r.NEGINT_CHOICE = 3;
    r.NEGSIG_CHOICE = 2;
    r.INTREJ_KEEP = true;
    r.CRYSTAL_ACTIVE = true;
    r.MU_GIVEN = false;
    r.CONTENTS = "Si O2";
    r.Z_UNITS = 3;
    r.MODEL_CHOICE = 2;
    r.NGRID = {3, 4, 2};
    r.IGRID = 3;
    r.MODEL_ORIGIN = {1.255, -2.0, 0.0};
    r.NFACE_CARDS = 4;
    r.FACE_POINTS[0][0] = "30 0 30";
    r.FACE_POINTS[0][1] = "30, 0, -30";
    r.FACE_POINTS[0][2] = "-30 0 -30";
    r.FACE_POINTS[0][3] = "-30 0 30";
    r.DAC_CRYSTAL_ACTIVE = true;
    r.DAC_CRYSTAL_ANVIL = 2;
    r.DAC_CRYSTAL_THICKNESS = 25.0;

    DacRecord& c = ed.DAC_RECORD;
    c = DacRecord{};
    c.DAC_ACTIVE = true;
    c.DAC_TYPE_CHOICE = 1;
    c.PHIZERO = -180.0;
    c.ANVIL = {{{1.8, 1.7}, {0.202, 0.21}}};
    c.PLATES_ACTIVE = true;
    c.PLATES_IDENTICAL = true;
    c.PLATE = {{{1.5, 1.5}, {0.35, 0.35}}};
    c.OPEN_ANGLE = {35.0, 40.0};
    c.GASKET_ACTIVE = true;
    c.GASKET_THICKNESS = 80.0;
    c.GASKET_RADIUS = 125.0;
    c.GASKET_MU = 58.0;
    c.GASKET_FRACTION = 0.5;
    c.MEDIUM_ACTIVE = true;
    c.MUMEDIA = 0.12;
}

class PageTest : public ::testing::Test {
protected:
    HeadlessKit kit;
    Editor ed{kit};

    void SetUp() override {
        OPEN_MAIN_WINDOW(ed);
        kit.set_field_state(dlg::main, main_dialog::picture, FieldState::Hidden);
        kit.set_field_state(dlg::main, main_dialog::tab_control, FieldState::Enabled);
        kit.set_current_tab(dlg::main, main_dialog::tab_control, dlg::diffractometer);
    }

    // The scripted events, handled as the event loop handles them; the PSI
    // button opens its dialog as the push-button command does.
    void pump() {
        while (kit.events_pending()) {
            const KitEvent e = kit.next_event();
            ed.state.EVENT_TYPE = static_cast<int>(e.type);
            ed.state.EVENT_MESSAGE.fill(0);
            ed.state.EVENT_MESSAGE[0] = e.dialog;
            ed.state.EVENT_MESSAGE[1] = e.first;
            ed.state.EVENT_MESSAGE[2] = e.second;
            if (e.type == EventType::FieldChanged) FIELD_CHANGED(ed);
            if (e.type == EventType::TabChanged) TAB_CHANGED(ed);
            if (e.type == EventType::PushButton && e.dialog == dlg::dac) PSI_CURVE_DIALOG(ed);
        }
    }

    // The user clicks another page of the main dialog.
    void go_to(int page) {
        kit.user_switch_tab(dlg::main, main_dialog::tab_control, page);
        pump();
    }

    // Fills every page from the records, as Open does.
    void fill_pages() { FILL_ALL_TABS(ed); }

    std::vector<std::string> box_texts() const {
        std::vector<std::string> texts;
        for (const auto& b : kit.boxes) texts.push_back(b.text);
        return texts;
    }
    std::string last_box() const { return kit.boxes.empty() ? std::string() : kit.boxes.back().text; }
};

}  // namespace kolvex::gui::testing
