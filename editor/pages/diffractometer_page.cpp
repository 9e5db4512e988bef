// The Diffractometer page: radiation (an anode's Kα1 line or a custom
// wavelength), the instrument, and the rotation senses and axis mapping that
// relate the instrument's circles and axes to the Busing & Levy (1967) frame.
#include <array>
#include <cmath>

#include "anodes.h"
#include "pages/page_support.h"
#include "pages/pages.h"
#include "shell/resource_ids.h"

namespace kolvex::gui {

namespace {

namespace f {
constexpr int anode = 1067, wavelength = 1069, instrument = 1072;
constexpr std::array<int, 4> senses = {1073, 1074, 1075, 1076};  // 2theta, omega, chi, phi
constexpr std::array<int, 3> axes = {1077, 1078, 1079};           // X, Y, Z of the instrument
}  // namespace f

constexpr int d = dlg::diffractometer;

// The list's item after the anodes.
constexpr int custom_anode = rec::anode_count + 1;
constexpr int molybdenum = rec::molybdenum;
// A wavelength within this of an anode's line shows that anode.
constexpr double anode_match = 0.001;

enum Instrument { rigaku = 1, bruker = 2, varn = 3, custom = 4 };

// Axis list items, in list order: +X, -X, +Y, -Y, +Z, -Z as signed axis codes.
constexpr std::array<int, 6> axis_codes = {1, -1, 2, -2, 3, -3};

int axis_code(int item) { return item >= 1 && item <= 6 ? axis_codes[item - 1] : 0; }
int axis_item(int code) {
    for (int i = 0; i < 6; ++i)
        if (axis_codes[i] == code) return i + 1;
    return 0;
}

void forget_file_wavelength(ExperimentRecord& r) {
    r.WAVE_ANODE = 0;
    r.EARLIER_ANODE = 0;
    r.NO_WAVELENGTH_CARD = false;
}

// The user's own radiation: the file's WAVE card no longer holds, and the
// file gives the engine the wavelength the page shows (a file without any
// wavelength card still gets none while that is the engine's default). The
// anode held for the tabulated coefficients (crystal, anvils, plates) is the
// one the user chose last, else the one the file's cards before its last
// WAVEL card gave: never one that only the replaced wavelength named.
void users_radiation(ExperimentRecord& r, int chosen_anode) {
    if (chosen_anode != 0) r.EARLIER_ANODE = chosen_anode;
    r.WAVE_ANODE = 0;
    if (chosen_anode != 0) r.NO_WAVELENGTH_CARD = false;
}

void set_lists_state(Editor& ed, bool enabled) {
    const FieldState s = enabled ? FieldState::Enabled : FieldState::Disabled;
    for (int id : f::senses) ed.kit.set_field_state(d, id, s);
    for (int id : f::axes) ed.kit.set_field_state(d, id, s);
}

// The fixed senses and axes of a named instrument, or the identity for "Custom".
void show_instrument_preset(Editor& ed, int instrument) {
    for (int id : f::senses) ed.kit.put_option(d, id, 1);
    // Rigaku and Bruker: X = -Y, Y = +X, Z = +Z; Varn: X = +X, Y = +Z, Z = -Y.
    std::array<int, 3> items = {4, 1, 5};
    if (instrument == varn) items = {1, 5, 4};
    if (instrument == custom) items = {1, 3, 5};
    for (int k = 0; k < 3; ++k) ed.kit.put_option(d, f::axes[k], items[k]);
    set_lists_state(ed, instrument == custom);
}

void show_anode(Editor& ed, int item) {
    ed.kit.set_field_state(d, f::wavelength, item == custom_anode ? FieldState::Enabled : FieldState::Disabled);
}

}  // namespace

void DIFFRACTOMETER_CHANGED(Editor& ed) {
    const int field = ed.state.EVENT_MESSAGE[2];
    if (field == f::anode) {
        const int item = ed.kit.get_option(d, f::anode);
        if (item >= 1 && item <= 6) {
            ed.kit.put_real(d, f::wavelength, anode_kalpha1_wavelengths[item - 1]);
        } else if (item == custom_anode) {
            ed.kit.put_real(d, f::wavelength, 0.0);
        }
        show_anode(ed, item);
    } else if (field == f::instrument) {
        const int item = ed.kit.get_option(d, f::instrument);
        if (item >= rigaku && item <= custom) show_instrument_preset(ed, item);
        // The matrix's kind follows the instrument at once, not only when the
        // Experiment page is filled again.
        matrix_kind_follows_instrument(ed, item);
    }
    if (field == f::anode || field == f::wavelength) {
        const int item = field == f::anode ? ed.kit.get_option(d, f::anode) : 0;
        users_radiation(ed.EXPERIMENT_RECORD, item >= 1 && item <= rec::anode_count ? item : 0);
    }
    ed.state.FILE_MODIFIED = true;
}

void GET_DIFFRACTOMETER_TAB(Editor& ed) {
    ed.state.EDIT_ERROR = edit_error::none;
    ed.kit.take_error();
    ExperimentRecord r = ed.EXPERIMENT_RECORD;
    r.WAVEL = 0.0;
    r.PARITY = {1, 1, 1, 1};
    r.IBL = {1, 2, 3};
    r.DIFFRACTOMETER_CHOICE = custom;
    r.IWAVEL = 1;

    r.WAVEL = ed.kit.get_real(d, f::wavelength);
    if (ed.kit.take_error() != KitError::None) {
        refuse(ed, "Wavelength radiation was empty!!", edit_error::page_check);
        remember_check(ed, CheckedPage::Diffractometer, true);
        return;
    }
    r.DIFFRACTOMETER_CHOICE = ed.kit.get_option(d, f::instrument);
    for (int k = 0; k < 4; ++k) r.PARITY[k] = ed.kit.get_option(d, f::senses[k]) == 2 ? -1 : 1;
    for (int k = 0; k < 3; ++k) r.IBL[k] = axis_code(ed.kit.get_option(d, f::axes[k]));
    ed.EXPERIMENT_RECORD = r;
    remember_check(ed, CheckedPage::Diffractometer, false);
}

void PUT_DIFFRACTOMETER_TAB(Editor& ed) {
    ExperimentRecord& r = ed.EXPERIMENT_RECORD;
    ed.state.EDIT_ERROR = edit_error::none;
    ed.kit.take_error();
    remember_check(ed, CheckedPage::Diffractometer, false);
    ed.kit.report_edits(d, f::wavelength);

    int anode = custom_anode;
    for (int i = 0; i < rec::anode_count; ++i)
        if (std::fabs(anode_kalpha1_wavelengths[i] - r.WAVEL) <= anode_match) {
            anode = i + 1;
            break;
        }
    ed.kit.put_option(d, f::anode, anode);
    ed.kit.put_real(d, f::wavelength, r.WAVEL);
    show_anode(ed, anode);

    if (r.DIFFRACTOMETER_CHOICE < rigaku || r.DIFFRACTOMETER_CHOICE > custom) r.DIFFRACTOMETER_CHOICE = custom;
    ed.kit.put_option(d, f::instrument, r.DIFFRACTOMETER_CHOICE);
    if (r.DIFFRACTOMETER_CHOICE != custom) {
        show_instrument_preset(ed, r.DIFFRACTOMETER_CHOICE);
        // A file whose own PARITY or BLAXES card differs from its instrument's
        // keeps them: the engine reads the cards, not the instrument's name.
        if (r.PARITY == instrument_parity && r.IBL == instrument_axes[r.DIFFRACTOMETER_CHOICE - 1]) return;
    } else {
        set_lists_state(ed, true);
    }
    for (int k = 0; k < 4; ++k) {
        if (r.PARITY[k] == 1) ed.kit.put_option(d, f::senses[k], 1);
        if (r.PARITY[k] == -1) ed.kit.put_option(d, f::senses[k], 2);
    }
    for (int k = 0; k < 3; ++k)
        if (const int item = axis_item(r.IBL[k]); item != 0) ed.kit.put_option(d, f::axes[k], item);
}

void RESET_DIFFRACTOMETER_TAB(Editor& ed) {
    remember_check(ed, CheckedPage::Diffractometer, false);
    ed.kit.put_option(d, f::anode, molybdenum);
    ed.kit.put_real(d, f::wavelength, anode_kalpha1_wavelengths[molybdenum - 1]);
    show_anode(ed, molybdenum);
    ed.EXPERIMENT_RECORD.DIFFRACTOMETER_CHOICE = rigaku;
    forget_file_wavelength(ed.EXPERIMENT_RECORD);
    ed.kit.put_option(d, f::instrument, rigaku);
    show_instrument_preset(ed, rigaku);
    matrix_kind_follows_instrument(ed, rigaku);
}

}  // namespace kolvex::gui
