// The Experiment page: title, unit cell, orientation matrix (UB, or UBL with
// the wavelength folded in), 2θ limits, scale factor and the handling of
// unobserved, rejected and negative reflections.
#include <cmath>

#include "pages/page_support.h"
#include "pages/pages.h"
#include "shell/resource_ids.h"

namespace kolvex::gui {

namespace {

namespace f {
constexpr int title = 1080, cell = 1035, matrix_has_wavelength = 1082, matrix = 1081;
constexpr int twotheta_min = 1083, twotheta_max = 1084, scale = 1085, lessthan = 1086;
constexpr int keep_rejected = 1105, negative_intensities = 1106, negative_sigmas = 1107;
}  // namespace f

constexpr int d = dlg::experiment;
constexpr std::size_t title_length = 255;

// The unobserved criterion's field shows three decimals in eight columns
// (F8.3, as the file keeps it): the page accepts what that field holds.
constexpr double largest_f83 = 9999.999;
double to_thousandths(double v) { return std::round(v * 1000.0) / 1000.0; }

enum Instrument { rigaku = 1, bruker = 2, varn = 3, custom = 4 };

// Reads a real field; an empty or unreadable one gives the fallback.
double real_or(Editor& ed, int field, double fallback) {
    const double v = ed.kit.get_real(d, field);
    return ed.kit.take_error() == KitError::None ? v : fallback;
}

// Rigaku's software writes its matrix with the wavelength folded in (UBL);
// Bruker's and Varn's without it; a custom instrument leaves the choice to the user.
void show_matrix_box_for(Editor& ed, int instrument) {
    if (instrument < rigaku || instrument > custom) return;
    ed.kit.put_check(d, f::matrix_has_wavelength, instrument == rigaku);
    ed.kit.set_field_state(d, f::matrix_has_wavelength,
                           instrument == custom ? FieldState::Enabled : FieldState::Disabled);
}

// The limits, scale and unobserved criterion the page accepts; false after the box.
bool limits_acceptable(Editor& ed, const ExperimentRecord& r) {
    for (double limit : {r.TWOTHETA_MIN, r.TWOTHETA_MAX})
        if (limit < 0.0 || limit > 180.0) {
            refuse(ed, "2Theta limits must lie between 0 and 180 degrees!!", edit_error::page_check);
            return false;
        }
    // A scale of zero or below would wipe or invert every intensity.
    if (!(r.SCALE > 0.0)) {
        refuse(ed, "Scale Factor must be greater than zero!!", edit_error::page_check);
        return false;
    }
    const double lessthan = to_thousandths(r.LESSTHAN);
    if (lessthan < 0.0 || lessthan > largest_f83) {
        refuse(ed, "Unobserved criterium must lie between 0 and 9999.999!!", edit_error::page_check);
        return false;
    }
    return true;
}

}  // namespace

void matrix_kind_follows_instrument(Editor& ed, int instrument) {
    if (instrument < rigaku || instrument > custom) return;
    show_matrix_box_for(ed, instrument);
    ed.EXPERIMENT_RECORD.UBL_GIVEN = instrument == rigaku;
}

void EXPERIMENT_CHANGED(Editor& ed) { ed.state.FILE_MODIFIED = true; }

void GET_EXPERIMENT_TAB(Editor& ed) {
    ed.state.EDIT_ERROR = edit_error::none;
    ed.kit.take_error();
    ExperimentRecord r = ed.EXPERIMENT_RECORD;
    r.CELL = {};
    r.UB = {};
    r.UB_GIVEN = r.UBL_GIVEN = false;
    r.SCALE = 1.0;
    r.LESSTHAN = 0.0;
    r.TWOTHETA_MIN = 0.0;
    r.TWOTHETA_MAX = 180.0;
    r.INTREJ_KEEP = false;
    r.NEGINT_CHOICE = r.NEGSIG_CHOICE = 1;

    std::string title = ed.kit.get_text(d, f::title);
    if (title.size() > title_length) title.resize(title_length);
    r.UBL_GIVEN = ed.kit.get_check(d, f::matrix_has_wavelength);

    // Grid row r holds matrix row r, the r-th UB card.
    for (int row = 1; row <= 3; ++row)
        for (int col = 1; col <= 3; ++col) r.UB[row - 1][col - 1] = ed.kit.grid_get_real(d, f::matrix, col, row);
    r.UB_GIVEN = ed.kit.take_error() == KitError::None;

    for (int col = 1; col <= 6; ++col) r.CELL[col - 1] = ed.kit.grid_get_real(d, f::cell, col, 1);
    const bool cell_given = ed.kit.take_error() == KitError::None;
    if (!cell_given) r.CELL = {};

    bool refused = false;
    if (!r.UB_GIVEN && !cell_given) {
        refuse(ed, "You need define UB Matrix or Cell Parameters!!", edit_error::page_check);
        refused = true;
    } else {
        r.TWOTHETA_MIN = real_or(ed, f::twotheta_min, 0.0);
        r.TWOTHETA_MAX = real_or(ed, f::twotheta_max, 180.0);
        r.SCALE = real_or(ed, f::scale, 1.0);
        r.LESSTHAN = real_or(ed, f::lessthan, 0.0);
        r.INTREJ_KEEP = ed.kit.get_check(d, f::keep_rejected);
        r.NEGINT_CHOICE = ed.kit.get_option(d, f::negative_intensities);
        r.NEGSIG_CHOICE = ed.kit.get_option(d, f::negative_sigmas);
        refused = !limits_acceptable(ed, r);
    }
    remember_check(ed, CheckedPage::Experiment, refused);
    if (refused) return;
    ed.TITLE = title;
    ed.EXPERIMENT_RECORD = r;
}

void PUT_EXPERIMENT_TAB(Editor& ed) {
    const ExperimentRecord& r = ed.EXPERIMENT_RECORD;
    ed.state.EDIT_ERROR = edit_error::none;
    ed.kit.take_error();
    remember_check(ed, CheckedPage::Experiment, false);
    for (int id : {f::title, f::cell, f::matrix, f::twotheta_min, f::twotheta_max, f::scale, f::lessthan})
        ed.kit.report_edits(d, id);

    ed.kit.put_text(d, f::title, without_trailing_blanks(ed.TITLE));
    bool any_cell = false;
    for (double v : r.CELL) any_cell = any_cell || v > 0.0;
    if (any_cell) {
        for (int col = 1; col <= 6; ++col) ed.kit.grid_put_real(d, f::cell, col, 1, r.CELL[col - 1]);
    } else {
        ed.kit.clear_field(d, f::cell);
    }
    show_matrix_box_for(ed, r.DIFFRACTOMETER_CHOICE);
    if (r.UB_GIVEN) {
        ed.kit.put_check(d, f::matrix_has_wavelength, r.UBL_GIVEN);
        for (int row = 1; row <= 3; ++row)
            for (int col = 1; col <= 3; ++col) ed.kit.grid_put_real(d, f::matrix, col, row, r.UB[row - 1][col - 1]);
    } else {
        ed.kit.clear_field(d, f::matrix);
    }
    ed.kit.put_real(d, f::twotheta_min, r.TWOTHETA_MIN);
    ed.kit.put_real(d, f::twotheta_max, r.TWOTHETA_MAX);
    ed.kit.put_real(d, f::scale, r.SCALE);
    ed.kit.put_real(d, f::lessthan, r.LESSTHAN);
    ed.kit.put_check(d, f::keep_rejected, r.INTREJ_KEEP);
    ed.kit.put_option(d, f::negative_intensities, r.NEGINT_CHOICE);
    ed.kit.put_option(d, f::negative_sigmas, r.NEGSIG_CHOICE);
}

void RESET_EXPERIMENT_TAB(Editor& ed) {
    remember_check(ed, CheckedPage::Experiment, false);
    ExperimentRecord& r = ed.EXPERIMENT_RECORD;
    ed.TITLE.clear();
    r.UB_GIVEN = r.UBL_GIVEN = false;
    r.SCALE = 1.0;
    r.CELL = {};
    r.UB = {};
    r.LESSTHAN = 0.0;
    r.TWOTHETA_MIN = 0.0;
    r.TWOTHETA_MAX = 180.0;
    r.INTREJ_KEEP = false;
    r.NEGINT_CHOICE = r.NEGSIG_CHOICE = 1;

    ed.kit.clear_field(d, f::title);
    ed.kit.clear_field(d, f::cell);
    ed.kit.clear_field(d, f::matrix);
    ed.kit.put_check(d, f::matrix_has_wavelength, false);
    ed.kit.put_real(d, f::twotheta_min, 0.0);
    ed.kit.put_real(d, f::twotheta_max, 180.0);
    ed.kit.put_real(d, f::scale, 1.0);
    ed.kit.put_real(d, f::lessthan, 0.0);
    ed.kit.put_check(d, f::keep_rejected, false);
    ed.kit.put_option(d, f::negative_intensities, 1);
    ed.kit.put_option(d, f::negative_sigmas, 1);
}

}  // namespace kolvex::gui
