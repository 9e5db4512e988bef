// The Crystal Model page: crystal absorption on or off, the linear absorption
// coefficient (given, or computed by the engine from the formula and Z), and
// the crystal model with its sub-page.
#include <algorithm>
#include <cmath>
#include <string>

#include "cell_contents.h"
#include "pages/crystal_sub_pages.h"
#include "pages/page_support.h"
#include "pages/pages.h"
#include "shell/resource_ids.h"
#include "text/messages.h"

namespace kolvex::gui {

namespace {

namespace f {
constexpr int active = 1087, formula_radio = 1109, formula = 1089, z = 1039, mu_radio = 1110, mu = 1090;
constexpr int model = 1123, model_tabs = 1019;
}  // namespace f

constexpr int d = dlg::crystal_model;
constexpr std::size_t contents_length = 80;
// The editor writes a blank, the formula, " Z=" and Z in the chemistry's
// columns that follow the word CONTENTS.
// Z is written in three digits (I3).
constexpr int largest_z = 999;
// The file keeps the coefficient in eight columns with three decimals (F8.3);
// a negative one would switch the correction off without a word.
constexpr double largest_mu = 9999.999;

constexpr int default_model = model::hkl;

bool z_and_formula_acceptable(Editor& ed, const ExperimentRecord& r) {
    if (r.Z_UNITS < 1 || r.Z_UNITS > largest_z) {
        refuse(ed,
               "Z, the number of formula units in the cell, must lie between 1 and 999 when the "
               "empirical formula is given!!",
               edit_error::page_check);
        return false;
    }
    const std::string z_text = std::to_string(r.Z_UNITS);
    const std::size_t room = rec::chemistry_columns - 1 - 3 - z_text.size();
    const std::string formula = without_trailing_blanks(r.CONTENTS);
    if (formula.size() > room) {
        refuse(ed,
               "The empirical formula is too long: with Z=" + z_text + " it may hold at most " +
                   std::to_string(room) + " characters!!",
               edit_error::page_check);
        return false;
    }
    return true;
}

// A crystal that does not sit on an anvil leaves no anvil number and no
// small-beam flag behind for the file's DAC section; a model other than the
// small beam leaves no small-beam flag either.
void forget_crystal_on_anvil(ExperimentRecord& r, DacRecord& dac) {
    if (r.MODEL_CHOICE != model::small_beam) dac.SMALLBEAM = false;
    if (r.DAC_CRYSTAL_ACTIVE) return;
    r.DAC_CRYSTAL_ANVIL = 0;
    dac.SMALLBEAM = false;
}

bool takes_points(int choice) {
    return choice == model::corners || choice == model::hkl || choice == model::three_points;
}

// Faces or corners that the chosen model takes none of (a sphere, the
// filled gasket, the small beam, no crystal) stay held, so that a change to
// a model that takes them shows them again. Save writes them for such a
// model, and beside the sphere and the filled gasket, where they stay in a
// file edited by hand, as the kind of the model they were chosen with
// (POINTS_BESIDE_MODEL, set when the model is changed).
void keep_unused_points(const ExperimentRecord& was, ExperimentRecord& r) {
    if (takes_points(r.MODEL_CHOICE)) {
        if (r.MODEL_CHOICE != r.POINTS_BESIDE_MODEL) r.POINTS_BESIDE_MODEL = 0;
        return;
    }
    r.NFACE_CARDS = was.NFACE_CARDS;
    r.FACE_POINTS = was.FACE_POINTS;
    r.FACE_HKL = was.FACE_HKL;
    r.FACE_DIST = was.FACE_DIST;
}

void show_formula_or_mu(Editor& ed, bool mu_given) {
    ed.kit.put_radio(d, mu_given ? f::mu_radio : f::formula_radio);
    const FieldState formula = mu_given ? FieldState::Disabled : FieldState::Enabled;
    ed.kit.set_field_state(d, f::formula, formula);
    ed.kit.set_field_state(d, f::z, formula);
    ed.kit.set_field_state(d, f::mu, mu_given ? FieldState::Enabled : FieldState::Disabled);
}

}  // namespace

void SET_MODEL_PAGE(Editor& ed, int state) {
    if (state != 0 && state != 1) return;
    const FieldState s = state == 1 ? FieldState::Enabled : FieldState::Disabled;
    ed.kit.set_field_state(d, f::formula_radio, s);
    ed.kit.set_field_state(d, f::mu_radio, s);
    if (state == 1) {
        show_formula_or_mu(ed, ed.EXPERIMENT_RECORD.MU_GIVEN);
    } else {
        for (int id : {f::formula, f::z, f::mu}) ed.kit.set_field_state(d, id, s);
    }
    ed.kit.set_field_state(d, f::model_tabs, s);
    set_sub_page_fields(ed, ed.kit.current_tab(d, f::model_tabs), state == 1);
}

void CRYSTAL_CHANGED(Editor& ed) {
    switch (ed.state.EVENT_MESSAGE[2]) {
        case f::active: SET_MODEL_PAGE(ed, ed.kit.get_check(d, f::active) ? 1 : 0); break;
        case f::formula_radio: show_formula_or_mu(ed, false); break;
        case f::mu_radio: show_formula_or_mu(ed, true); break;
        case f::model: {
            ExperimentRecord& r = ed.EXPERIMENT_RECORD;
            hold_the_card_shown(ed);
            const int left = r.MODEL_CHOICE;
            r.MODEL_CHOICE = ed.kit.get_option(d, f::model);
            // The faces or corners of the model left stay beside one that takes none.
            const bool of_the_model_left = r.POINTS_BESIDE_MODEL == 0 || r.POINTS_BESIDE_MODEL == left;
            if (!takes_points(r.MODEL_CHOICE) && takes_points(left) && r.NFACE_CARDS > 0 && of_the_model_left)
                r.POINTS_BESIDE_MODEL = left;
            take_model_card(r);
            show_model(ed, false);
            break;
        }
        default: break;
    }
    ed.state.FILE_MODIFIED = true;
}

void GET_CRYSTAL_TAB(Editor& ed) {
    ed.kit.take_error();
    ed.state.EDIT_ERROR = edit_error::none;
    ExperimentRecord r = ed.EXPERIMENT_RECORD;
    DacRecord dac = ed.DAC_RECORD;
    r.DAC_CRYSTAL_ACTIVE = r.MU_GIVEN = r.CRYSTAL_ACTIVE = false;
    r.CONTENTS.clear();
    r.MU = 0.0;
    r.Z_UNITS = 0;
    r.MODEL_CHOICE = 0;
    clear_model(r);

    // A model that the file gave without a coefficient stays: the engine
    // corrects no absorption in the crystal, but the gasket still shadows it.
    const ExperimentRecord was = ed.EXPERIMENT_RECORD;
    const bool model_without_mu = was.CRYSTAL_ACTIVE && was.MODEL_CHOICE != 0 && TRIM_BLANKS(was.CONTENTS).empty() &&
                                  !(std::abs(was.MU) > no_crystal_mu);
    const bool accepted = [&] {
        if (!ed.kit.get_check(d, f::active)) {
            // Absorption off: the coefficient and model stay held, to show
            // when it is ticked again; Save writes a model the user had on.
            r = was;
            r.MODEL_WITHOUT_ABSORPTION = was.CRYSTAL_ACTIVE || was.MODEL_WITHOUT_ABSORPTION;
            r.CRYSTAL_ACTIVE = false;
            return true;
        }
        r.MODEL_WITHOUT_ABSORPTION = false;
        if (ed.kit.get_radio(d, f::formula_radio) == 1) {
            r.CONTENTS = ed.kit.get_text(d, f::formula).substr(0, contents_length);
            r.Z_UNITS = static_cast<int>(std::clamp<long long>(ed.kit.get_integer(d, f::z), -1, largest_z + 1));
        } else {
            r.MU = ed.kit.get_real(d, f::mu);
            r.MU_GIVEN = true;
        }
        ed.kit.take_error();
        if (TRIM_BLANKS(r.CONTENTS).empty() && std::abs(r.MU) <= no_crystal_mu) {
            MESSAGE_INFO(ed.kit,
                         "No crystal absorption will be perfomed because contents and Z or Mu are equal to zero!");
            if (!model_without_mu) return true;
            r.CONTENTS.clear();
            r.CRYSTAL_ACTIVE = true;
            r.MODEL_CHOICE = ed.kit.get_option(d, f::model);
            return get_model_page(ed, r, dac);
        }
        if (r.MU_GIVEN && (r.MU < 0.0 || r.MU > largest_mu)) {
            refuse(ed, "Mu must lie between 0 and 9999.999 mm-1!!", edit_error::page_check);
            return false;
        }
        if (!r.MU_GIVEN && !z_and_formula_acceptable(ed, r)) return false;
        r.CRYSTAL_ACTIVE = true;
        r.MODEL_CHOICE = ed.kit.get_option(d, f::model);
        return get_model_page(ed, r, dac);
    }();

    remember_check(ed, CheckedPage::CrystalModel, !accepted);
    if (!accepted) return;
    keep_unused_points(was, r);
    // The filled gasket's page takes no offset: the file's ORIGIN card stays,
    // for the engine shifts the crystal that fills the hole by it too.
    if (r.MODEL_CHOICE == model::filled_gasket) r.MODEL_ORIGIN = was.MODEL_ORIGIN;
    // Faces by three points and the filled gasket have no page for a crystal
    // on an anvil: the DAC CRYSTAL card held stays with them (the engine
    // prints it, or warns that it ignores it).
    if ((r.MODEL_CHOICE == model::three_points || r.MODEL_CHOICE == model::filled_gasket) &&
        was.DAC_CRYSTAL_ACTIVE) {
        r.DAC_CRYSTAL_ACTIVE = true;
        r.DAC_CRYSTAL_ANVIL = was.DAC_CRYSTAL_ANVIL;
        r.DAC_CRYSTAL_THICKNESS = was.DAC_CRYSTAL_THICKNESS;
    }
    forget_crystal_on_anvil(r, dac);
    ed.EXPERIMENT_RECORD = r;
    ed.DAC_RECORD.SMALLBEAM = dac.SMALLBEAM;
}

// The page of the empty experiment: no crystal absorption, the formula
// chosen and blank, the list's default model with its sub-pages empty; every
// field disabled until "Active" is ticked. A sphere no longer locks the DAC page.
void RESET_CRYSTAL_TAB(Editor& ed) {
    remember_check(ed, CheckedPage::CrystalModel, false);
    ed.kit.put_check(d, f::active, false);
    ed.kit.put_text(d, f::formula, "");
    ed.kit.put_integer(d, f::z, 0);
    ed.kit.put_real(d, f::mu, 0.0);
    ed.kit.put_radio(d, f::formula_radio);
    ed.kit.put_option(d, f::model, default_model);
    reset_model_pages(ed, default_model);
    SET_MODEL_PAGE(ed, 0);
    ed.kit.set_tab_enabled(dlg::main, main_dialog::tab_control, dlg::dac, true);
}

// The page shows what the record holds whether crystal absorption is on or
// off: ticking "Active" shows the coefficient and model held.
void PUT_CRYSTAL_TAB(Editor& ed) {
    ExperimentRecord& r = ed.EXPERIMENT_RECORD;
    ed.state.EDIT_ERROR = edit_error::none;
    ed.kit.take_error();
    remember_check(ed, CheckedPage::CrystalModel, false);
    for (int id : {f::formula, f::mu, f::z}) ed.kit.report_edits(d, id);

    ed.kit.put_check(d, f::active, r.CRYSTAL_ACTIVE);
    SET_MODEL_PAGE(ed, r.CRYSTAL_ACTIVE ? 1 : 0);
    if (r.MU_GIVEN) {
        ed.kit.put_real(d, f::mu, r.MU);
    } else {
        ed.kit.put_text(d, f::formula, without_trailing_blanks(r.CONTENTS));
        ed.kit.put_integer(d, f::z, r.Z_UNITS);
    }
    if (!r.CRYSTAL_ACTIVE) {
        if (r.MODEL_CHOICE < model::small_beam || r.MODEL_CHOICE > model::sphere) return;
        ed.kit.put_option(d, f::model, r.MODEL_CHOICE);
        show_model(ed, true);
        SET_MODEL_PAGE(ed, 0);
        return;
    }
    if (r.MODEL_CHOICE <= 0) r.MODEL_CHOICE = default_model;
    ed.kit.put_option(d, f::model, r.MODEL_CHOICE);
    show_model(ed, true);
}

}  // namespace kolvex::gui
