// The PSI-curve dialog: the cell's own absorption given either by the epsilon
// coefficients of a curve or by a table of transmission factors against ψ,
// the angle of a beam to the cell axis. It runs its own event loop.
#include <algorithm>
#include <array>

#include "pages/page_support.h"
#include "pages/pages.h"
#include "shell/resource_ids.h"

namespace kolvex::gui {

namespace {

namespace f {
constexpr int epsilon_identical = 1021, epsilon_in = 1022, epsilon_out = 1023;
constexpr int table_active = 1121, table_identical = 1051, table = 1030;
constexpr int ok = 1, cancel = 2;
}  // namespace f

constexpr int d = dlg::psi_curve;
constexpr int psi_button = 1066;
constexpr int help_topic = 37;

void set(Editor& ed, int id, bool enabled) {
    ed.kit.set_field_state(d, id, enabled ? FieldState::Enabled : FieldState::Disabled);
}

void set_third_column(Editor& ed) {
    ed.kit.set_grid_column_state(d, f::table, 3,
                                 ed.kit.get_check(d, f::table_identical) ? ColumnState::ReadOnly : ColumnState::Enabled);
}

void curve_layout(Editor& ed) {
    set(ed, f::epsilon_identical, true);
    set(ed, f::epsilon_in, true);
    set(ed, f::epsilon_out, !ed.kit.get_check(d, f::epsilon_identical));
    set(ed, f::table_identical, false);
    set(ed, f::table, false);
}

void table_layout(Editor& ed) {
    for (int id : {f::epsilon_identical, f::epsilon_in, f::epsilon_out}) set(ed, id, false);
    set(ed, f::table_identical, true);
    set(ed, f::table, true);
    set_third_column(ed);
}

void fill(Editor& ed) {
    const DacRecord& r = ed.DAC_RECORD;
    ed.kit.put_check(d, f::epsilon_identical, r.EPSILON_IDENTICAL);
    ed.kit.put_real(d, f::epsilon_in, r.ABSPSI_PAR[0]);
    ed.kit.put_real(d, f::epsilon_out, r.ABSPSI_PAR[1]);
    ed.kit.put_check(d, f::table_active, r.ABSPSI_ACTIVE);
    ed.kit.put_check(d, f::table_identical, r.ABSPSI_IDENTICAL);
    ed.kit.clear_field(d, f::table);
    const int rows = std::min(r.NPSI, max_psi_rows);
    for (int n = 1; n <= rows; ++n) {
        ed.kit.label_grid_row(d, f::table, n, grid_row_label(n));
        for (int k = 0; k < 3; ++k) ed.kit.grid_put_real(d, f::table, k + 1, n, r.PSIABS[k][n - 1]);
    }
    if (r.ABSPSI_ACTIVE) table_layout(ed);
    else curve_layout(ed);
}

void field_changed(Editor& ed, int field) {
    switch (field) {
        case f::epsilon_identical: set(ed, f::epsilon_out, !ed.kit.get_check(d, f::epsilon_identical)); break;
        case f::table_identical: set_third_column(ed); break;
        case f::table_active:
            if (ed.kit.get_check(d, f::table_active)) table_layout(ed);
            else curve_layout(ed);
            break;
        default: break;
    }
}

// Reads the dialog into a copy of the record; the copy replaces the record only
// when the whole dialog is accepted, so a refused OK loses nothing stored.
// The curve or the table, whichever is not chosen, stays as held: choosing
// it again shows it, and Save writes the table only while it is chosen.
bool read(Editor& ed) {
    ed.state.EDIT_ERROR = edit_error::none;
    DacRecord r = ed.DAC_RECORD;
    r.ABSPSI_ACTIVE = ed.kit.get_check(d, f::table_active);

    if (!r.ABSPSI_ACTIVE) {
        r.ABSPSI_PAR = {0.0, 0.0};
        r.EPSILON_IDENTICAL = ed.kit.get_check(d, f::epsilon_identical);
        ed.kit.take_error();
        r.ABSPSI_PAR[0] = ed.kit.get_real(d, f::epsilon_in);
        if (!r.EPSILON_IDENTICAL) r.ABSPSI_PAR[1] = ed.kit.get_real(d, f::epsilon_out);
        if (ed.kit.take_error() != KitError::None) {
            refuse(ed, "Epsilon values were not defined in the dialog!!", edit_error::psi_epsilon_missing);
            return false;
        }
    } else {
        r.NPSI = 0;
        r.PSIABS = {};
        r.ABSPSI_IDENTICAL = ed.kit.get_check(d, f::table_identical);
        const int columns = r.ABSPSI_IDENTICAL ? 2 : 3;
        // Rows with an empty or unreadable cell are skipped; the kept rows close up.
        for (int row = 1; row <= ed.kit.grid_rows(d, f::table) && r.NPSI < max_psi_rows; ++row) {
            ed.kit.take_error();
            std::array<double, 3> values{};
            for (int k = 0; k < columns; ++k) values[k] = ed.kit.grid_get_real(d, f::table, k + 1, row);
            if (ed.kit.take_error() != KitError::None) continue;
            for (int k = 0; k < columns; ++k) r.PSIABS[k][r.NPSI] = values[k];
            ++r.NPSI;
        }
        if (r.NPSI == 0) {
            refuse(ed, "No valid points for PSI Curve were found!!", edit_error::psi_table_empty);
            return false;
        }
    }
    ed.DAC_RECORD = r;
    ed.state.FILE_MODIFIED = true;
    ed.kit.set_command_enabled(cmd::save, true);
    return true;
}

}  // namespace

void PSI_CURVE_DIALOG(Editor& ed) {
    if (ed.state.EVENT_MESSAGE[1] != psi_button) return;
    ed.kit.load_dialog(d);
    fill(ed);
    ed.kit.show_dialog(d);
    for (bool open = true; open;) {
        const KitEvent e = ed.kit.next_event();
        ed.state.EVENT_TYPE = static_cast<int>(e.type);
        ed.state.EVENT_MESSAGE.fill(0);
        ed.state.EVENT_MESSAGE[0] = e.dialog;
        ed.state.EVENT_MESSAGE[1] = e.first;
        ed.state.EVENT_MESSAGE[2] = e.second;
        if (e.dialog != d) continue;
        if (e.type == EventType::FieldChanged && e.first == e.second) {
            field_changed(ed, e.first);
        } else if (e.type == EventType::PushButton) {
            if (e.first == help_request_button) ed.kit.show_help(TRIM_BLANKS(ed.state.INSTALL_DIR) + help_file_name, help_topic);
            else if (e.first == f::cancel) open = false;
            else if (e.first == f::ok) open = !read(ed);
        }
    }
    ed.kit.unload_dialog(d);
}

}  // namespace kolvex::gui
