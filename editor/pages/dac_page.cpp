// The DAC page: the diamond-anvil cell's correction on or off, its type, its
// rotation about the φ axis, anvils and backing plates on the incident- and
// diffracted-beam sides, opening angles, gasket and pressure medium.
#include <array>
#include <cmath>
#include <initializer_list>

#include "pages/crystal_sub_pages.h"
#include "pages/page_support.h"
#include "pages/pages.h"
#include "shell/resource_ids.h"

namespace kolvex::gui {

namespace {

namespace f {
constexpr int active = 1095, type = 1020, phizero = 1112;
constexpr int anvils_identical = 1096, anvil_in_t = 1102, anvil_in_mu = 1103, anvil_out_t = 1024, anvil_out_mu = 1026;
constexpr int plates_active = 1119, plates_identical = 1097;
constexpr int plate_in_t = 1027, plate_in_mu = 1028, plate_out_t = 1029, plate_out_mu = 1104;
constexpr int open_identical = 1098, open_in = 1060, open_out = 1061;
constexpr int gasket_active = 1063, gasket_t = 1099, gasket_radius = 1100, gasket_mu = 1068, gasket_fraction = 1101;
constexpr int medium_active = 1065, medium_mu = 1034;
constexpr int psi_button = 1066;
// The coefficients, whose edits make them the user's own.
constexpr std::array<int, 4> coefficients = {anvil_in_mu, anvil_out_mu, plate_in_mu, plate_out_mu};
}  // namespace f

constexpr int d = dlg::dac;
enum DacType { general = 1, user_curve = 2 };
// The rotation of the cell about φ that the page accepts.
constexpr double largest_phizero = 180.0;

void set(Editor& ed, std::initializer_list<int> ids, bool enabled) {
    for (int id : ids) ed.kit.set_field_state(d, id, enabled ? FieldState::Enabled : FieldState::Disabled);
}
bool ticked(Editor& ed, int id) { return ed.kit.get_check(d, id); }

void opening_layout(Editor& ed) {
    set(ed, {f::open_identical, f::open_in}, true);
    set(ed, {f::open_out}, !ticked(ed, f::open_identical));
}

// The layout of the user-supplied curve: no anvils or plates, the PSI button live.
void user_curve_layout(Editor& ed) {
    set(ed,
        {f::anvil_in_t, f::anvil_in_mu, f::anvils_identical, f::anvil_out_t, f::anvil_out_mu, f::plates_active,
         f::plate_in_t, f::plate_in_mu, f::plates_identical, f::plate_out_t, f::plate_out_mu},
        false);
    opening_layout(ed);
    set(ed, {f::psi_button}, true);
}

void plate_layout(Editor& ed) {
    const bool on = ticked(ed, f::plates_active);
    set(ed, {f::plate_in_t, f::plate_in_mu, f::plates_identical}, on);
    set(ed, {f::plate_out_t, f::plate_out_mu}, on && !ticked(ed, f::plates_identical));
}

// Copies an incident-side field into its diffracted-side twin as the field shows it.
void copy_field(Editor& ed, int from, int to) { ed.kit.put_text(d, to, ed.kit.get_text(d, from)); }

// Reads fields into values; an empty or unreadable one shows the message and zeroes them.
template <std::size_t N>
bool read_fields(Editor& ed, const std::array<int, N>& ids, const std::array<double*, N>& values,
                 const char* message) {
    ed.kit.take_error();
    for (std::size_t k = 0; k < N; ++k) *values[k] = ed.kit.get_real(d, ids[k]);
    if (ed.kit.take_error() == KitError::None) return true;
    for (double* v : values) *v = 0.0;
    refuse(ed, message, edit_error::page_check);
    return false;
}

// The coefficients that are the anode's take the value the engine will use
// for the anode that the radiation cards give it.
void follow_the_anode(const ExperimentRecord& experiment, DacRecord& r) {
    take_the_engines_pair(r.ANVIL, r.ANVIL_MU_OF_ANODE, false);
    take_the_engines_pair(r.PLATE, r.PLATE_MU_OF_ANODE, true);
    const int anode = engine_anode(experiment);
    for (int side = 0; side < 2; ++side) {
        if (r.ANVIL_MU_OF_ANODE[side]) r.ANVIL[1][side] = rec::anvil_mu(anode);
        if (r.PLATE_MU_OF_ANODE[side]) r.PLATE[1][side] = rec::plate_mu(anode);
    }
}

// A coefficient field that no longer shows the anode's value, as the page
// was filled with it, holds the user's own.
void keep_the_typed_coefficients(const DacRecord& shown, DacRecord& r) {
    for (int side = 0; side < 2; ++side) {
        if (r.ANVIL[1][side] != shown.ANVIL[1][side]) r.ANVIL_MU_OF_ANODE[side] = false;
        if (r.PLATES_ACTIVE && r.PLATE[1][side] != shown.PLATE[1][side]) r.PLATE_MU_OF_ANODE[side] = false;
    }
    // identical sides are the first side's
    if (r.ANVILS_IDENTICAL) r.ANVIL_MU_OF_ANODE[1] = r.ANVIL_MU_OF_ANODE[0];
    if (r.PLATES_IDENTICAL) r.PLATE_MU_OF_ANODE[1] = r.PLATE_MU_OF_ANODE[0];
}

bool read_gasket(Editor& ed, DacRecord& r) {
    return read_fields<4>(ed, {f::gasket_t, f::gasket_radius, f::gasket_mu, f::gasket_fraction},
                          {&r.GASKET_THICKNESS, &r.GASKET_RADIUS, &r.GASKET_MU, &r.GASKET_FRACTION},
                          "Values on Gasket Definition was undefined!");
}

bool read_anvils_and_plates(Editor& ed, DacRecord& r) {
    if (!read_fields<2>(ed, {f::anvil_in_t, f::anvil_in_mu}, {&r.ANVIL[0][0], &r.ANVIL[1][0]},
                        "Values for Incident-beam side for Anvils were undefined!"))
        return false;
    if (ticked(ed, f::anvils_identical)) {
        r.ANVILS_IDENTICAL = true;
        r.ANVIL[0][1] = r.ANVIL[0][0];
        r.ANVIL[1][1] = r.ANVIL[1][0];
    } else if (!read_fields<2>(ed, {f::anvil_out_t, f::anvil_out_mu}, {&r.ANVIL[0][1], &r.ANVIL[1][1]},
                               "Values for Diffracted-beam side for Anvils were undefined!")) {
        return false;
    }
    if (!ticked(ed, f::plates_active)) return true;
    r.PLATES_ACTIVE = true;
    if (!read_fields<2>(ed, {f::plate_in_t, f::plate_in_mu}, {&r.PLATE[0][0], &r.PLATE[1][0]},
                        "Values for Incident-beam side for Backing Plates were undefined!"))
        return false;
    if (ticked(ed, f::plates_identical)) {
        r.PLATES_IDENTICAL = true;
        r.PLATE[0][1] = r.PLATE[0][0];
        r.PLATE[1][1] = r.PLATE[1][0];
        return true;
    }
    return read_fields<2>(ed, {f::plate_out_t, f::plate_out_mu}, {&r.PLATE[0][1], &r.PLATE[1][1]},
                          "Values for Diffracted-beam side for Backing Plates were undefined!");
}

bool read_opening(Editor& ed, DacRecord& r) {
    r.OPEN_ANGLE = {0.0, 0.0};
    r.OPEN_IDENTICAL = false;
    if (!read_fields<1>(ed, {f::open_in}, {&r.OPEN_ANGLE[0]},
                        "Value for Incident-beam side for Opening angle was undefined!"))
        return false;
    if (ticked(ed, f::open_identical)) {
        r.OPEN_IDENTICAL = true;
        r.OPEN_ANGLE[1] = r.OPEN_ANGLE[0];
        return true;
    }
    if (!read_fields<1>(ed, {f::open_out}, {&r.OPEN_ANGLE[1]},
                        "Value for Diffracted-beam side for Opening angle was undefined!"))
        return false;
    // The engine opens the diffracted side as wide as the incident side for an angle it takes for none.
    if (r.OPEN_ANGLE[1] < rec::no_second_opening) r.OPEN_ANGLE[1] = r.OPEN_ANGLE[0];
    return true;
}

// The page's reads for an active cell; false after the error box.
bool read_active_cell(Editor& ed, DacRecord& r) {
    r.DAC_TYPE_CHOICE = ed.kit.get_option(d, f::type);
    ed.kit.take_error();
    r.PHIZERO = ed.kit.get_real(d, f::phizero);
    if (ed.kit.take_error() != KitError::None) r.PHIZERO = 0.0;
    if (std::fabs(r.PHIZERO) > largest_phizero) {
        refuse(ed, "DAC Phi Orientation must lie between -180 and 180 degrees!", edit_error::page_check);
        return false;
    }
    // The user's curve keeps the anvils and plates held, which the general
    // type shows again; Save writes them only for that type.
    if (r.DAC_TYPE_CHOICE != user_curve) {
        r.ANVIL = {};
        r.PLATE = {};
        r.ANVILS_IDENTICAL = r.PLATES_ACTIVE = r.PLATES_IDENTICAL = false;
        if (!read_anvils_and_plates(ed, r)) return false;
        keep_the_typed_coefficients(ed.DAC_RECORD, r);
    }
    follow_the_anode(ed.EXPERIMENT_RECORD, r);
    if (!read_opening(ed, r)) return false;

    r.GASKET_THICKNESS = r.GASKET_RADIUS = r.GASKET_MU = r.GASKET_FRACTION = 0.0;
    r.GASKET_ACTIVE = false;
    if (ticked(ed, f::gasket_active)) {
        if (!read_gasket(ed, r)) return false;
        r.GASKET_ACTIVE = true;
    }
    r.MUMEDIA = 0.0;
    r.MEDIUM_ACTIVE = false;
    // The filled gasket replaces the medium by its own model.
    if (ed.EXPERIMENT_RECORD.MODEL_CHOICE == model::filled_gasket) return true;
    if (ticked(ed, f::medium_active)) {
        if (!read_fields<1>(ed, {f::medium_mu}, {&r.MUMEDIA}, "Value for Medium was undefined!")) return false;
        r.MEDIUM_ACTIVE = true;
    }
    return true;
}

// The coefficient fields of the anode's coefficients show its value, also
// while the cell is off: ticking it shows them as they stand.
void show_anode_coefficients(Editor& ed) {
    const DacRecord& r = ed.DAC_RECORD;
    const std::array<int, 2> anvil_mu = {f::anvil_in_mu, f::anvil_out_mu}, plate_mu = {f::plate_in_mu, f::plate_out_mu};
    for (int side = 0; side < 2; ++side) {
        if (r.ANVIL_MU_OF_ANODE[side]) ed.kit.put_real(d, anvil_mu[side], r.ANVIL[1][side]);
        if (r.PLATE_MU_OF_ANODE[side]) ed.kit.put_real(d, plate_mu[side], r.PLATE[1][side]);
    }
}

void put_pair(Editor& ed, int thickness, int mu, double t, double m) {
    ed.kit.put_real(d, thickness, t);
    ed.kit.put_real(d, mu, m);
}

// The anvils and plates as the record holds them, whatever the type and
// whether the cell is on: a change to the general type shows them.
void put_anvils_and_plates(Editor& ed, const DacRecord& r) {
    for (int id : {f::anvil_in_t, f::anvil_in_mu, f::anvil_out_t, f::anvil_out_mu}) ed.kit.report_edits(d, id);
    ed.kit.put_check(d, f::anvils_identical, r.ANVILS_IDENTICAL);
    const int out = r.ANVILS_IDENTICAL ? 0 : 1;
    put_pair(ed, f::anvil_in_t, f::anvil_in_mu, r.ANVIL[0][0], r.ANVIL[1][0]);
    put_pair(ed, f::anvil_out_t, f::anvil_out_mu, r.ANVIL[0][out], r.ANVIL[1][out]);
    for (int id : {f::plate_in_t, f::plate_in_mu, f::plate_out_t, f::plate_out_mu}) ed.kit.report_edits(d, id);
    ed.kit.put_check(d, f::plates_active, r.PLATES_ACTIVE);
    ed.kit.put_check(d, f::plates_identical, r.PLATES_IDENTICAL);
    put_pair(ed, f::plate_in_t, f::plate_in_mu, r.PLATE[0][0], r.PLATE[1][0]);
    put_pair(ed, f::plate_out_t, f::plate_out_mu, r.PLATE[0][1], r.PLATE[1][1]);
}

// A field that shows other than the value the engine will take shows that value.
void show_the_engines_value(Editor& ed, int id, double value) {
    ed.kit.take_error();
    const double shown = ed.kit.get_real(d, id);
    if (ed.kit.take_error() != KitError::None || shown != value) ed.kit.put_real(d, id, value);
}

// The anvils, plates and openings as the engine will take them from what was typed.
void show_the_engines_pairs(Editor& ed) {
    const DacRecord& r = ed.DAC_RECORD;
    if (!r.DAC_ACTIVE) return;
    show_the_engines_value(ed, f::open_out, r.OPEN_ANGLE[1]);
    if (r.DAC_TYPE_CHOICE != general) return;
    // [thickness | coefficient][side], as the record holds them
    using Fields = std::array<std::array<int, 2>, 2>;
    const Fields anvil = {{{f::anvil_in_t, f::anvil_out_t}, {f::anvil_in_mu, f::anvil_out_mu}}};
    const Fields plate = {{{f::plate_in_t, f::plate_out_t}, {f::plate_in_mu, f::plate_out_mu}}};
    for (int k = 0; k < 2; ++k) {
        for (int side = 0; side < 2; ++side) {
            show_the_engines_value(ed, anvil[k][side], r.ANVIL[k][side]);
            if (r.PLATES_ACTIVE) show_the_engines_value(ed, plate[k][side], r.PLATE[k][side]);
        }
    }
}

// The type, rotation, openings, gasket and medium as the record holds them,
// whatever the state of the cell; the field states are the caller's.
void put_held_cell(Editor& ed, const DacRecord& r) {
    ed.kit.put_option(d, f::type, r.DAC_TYPE_CHOICE == user_curve ? user_curve : general);
    ed.kit.put_real(d, f::phizero, r.PHIZERO);
    ed.kit.report_edits(d, f::open_in);
    ed.kit.report_edits(d, f::open_out);
    ed.kit.put_check(d, f::open_identical, r.OPEN_IDENTICAL);
    ed.kit.put_real(d, f::open_in, r.OPEN_ANGLE[0]);
    ed.kit.put_real(d, f::open_out, r.OPEN_ANGLE[1]);
    for (int id : {f::gasket_t, f::gasket_radius, f::gasket_mu, f::gasket_fraction}) ed.kit.report_edits(d, id);
    ed.kit.put_check(d, f::gasket_active, r.GASKET_ACTIVE);
    ed.kit.put_real(d, f::gasket_t, r.GASKET_THICKNESS);
    ed.kit.put_real(d, f::gasket_radius, r.GASKET_RADIUS);
    ed.kit.put_real(d, f::gasket_mu, r.GASKET_MU);
    ed.kit.put_real(d, f::gasket_fraction, r.GASKET_FRACTION);
    ed.kit.report_edits(d, f::medium_mu);
    ed.kit.put_check(d, f::medium_active, r.MEDIUM_ACTIVE);
    ed.kit.put_real(d, f::medium_mu, r.MUMEDIA);
}

}  // namespace

void SET_DAC_FIELD_STATES(Editor& ed, int state) {
    if (state == 0) {
        set(ed,
            {f::type, f::phizero, f::anvil_in_t, f::anvil_in_mu, f::anvils_identical, f::anvil_out_t, f::anvil_out_mu,
             f::plates_active, f::plate_in_t, f::plate_in_mu, f::plates_identical, f::plate_out_t, f::plate_out_mu,
             f::open_identical, f::open_in, f::open_out, f::gasket_active, f::gasket_t, f::gasket_radius,
             f::gasket_mu, f::gasket_fraction, f::medium_active, f::medium_mu, f::psi_button},
            false);
        return;
    }
    if (state != 1) return;
    set(ed, {f::type, f::phizero, f::anvil_in_t, f::anvil_in_mu, f::anvils_identical}, true);
    set(ed, {f::anvil_out_t, f::anvil_out_mu}, !ticked(ed, f::anvils_identical));
    set(ed, {f::plates_active}, true);
    plate_layout(ed);
    opening_layout(ed);
    set(ed, {f::gasket_active}, true);
    set(ed, {f::gasket_t, f::gasket_radius, f::gasket_mu, f::gasket_fraction}, ticked(ed, f::gasket_active));
    set(ed, {f::medium_active}, true);
    set(ed, {f::medium_mu}, ticked(ed, f::medium_active));
    set(ed, {f::psi_button}, false);
}

// The page of the empty experiment: no cell, every box cleared, every value
// 0 but the opening angles, which start at the engine's own default (an
// opening of 0 would reject every reflection), the general type, all fields
// disabled.
void RESET_DAC_TAB(Editor& ed) {
    remember_check(ed, CheckedPage::Dac, false);
    for (int id : {f::active, f::anvils_identical, f::plates_active, f::plates_identical, f::open_identical,
                   f::gasket_active, f::medium_active})
        ed.kit.put_check(d, id, false);
    ed.kit.put_option(d, f::type, general);
    for (int id : {f::phizero, f::anvil_in_t, f::anvil_in_mu, f::anvil_out_t, f::anvil_out_mu, f::plate_in_t,
                   f::plate_in_mu, f::plate_out_t, f::plate_out_mu, f::gasket_t, f::gasket_radius, f::gasket_mu,
                   f::gasket_fraction, f::medium_mu})
        ed.kit.put_real(d, id, 0.0);
    for (int id : {f::open_in, f::open_out}) ed.kit.put_real(d, id, rec::default_opening);
    // The coefficients of the anode, which a new experiment's cell takes, show its value.
    for (int id : f::coefficients) ed.kit.report_edits(d, id);
    follow_the_anode(ed.EXPERIMENT_RECORD, ed.DAC_RECORD);
    show_anode_coefficients(ed);
    SET_DAC_FIELD_STATES(ed, 0);
}

void DAC_CHANGED(Editor& ed) {
    switch (ed.state.EVENT_MESSAGE[2]) {
        case f::active: SET_DAC_FIELD_STATES(ed, ticked(ed, f::active) ? 1 : 0); break;
        case f::type:
            if (ed.kit.get_option(d, f::type) == general) SET_DAC_FIELD_STATES(ed, 1);
            else if (ed.kit.get_option(d, f::type) == user_curve) user_curve_layout(ed);
            break;
        case f::anvils_identical:
            if (ticked(ed, f::anvils_identical)) {
                copy_field(ed, f::anvil_in_t, f::anvil_out_t);
                copy_field(ed, f::anvil_in_mu, f::anvil_out_mu);
            }
            set(ed, {f::anvil_out_t, f::anvil_out_mu}, !ticked(ed, f::anvils_identical));
            break;
        case f::plates_identical:
            if (ticked(ed, f::plates_identical)) {
                copy_field(ed, f::plate_in_t, f::plate_out_t);
                copy_field(ed, f::plate_in_mu, f::plate_out_mu);
            }
            set(ed, {f::plate_out_t, f::plate_out_mu}, !ticked(ed, f::plates_identical));
            break;
        case f::open_identical:
            if (ticked(ed, f::open_identical)) copy_field(ed, f::open_in, f::open_out);
            set(ed, {f::open_out}, !ticked(ed, f::open_identical));
            break;
        case f::plates_active: plate_layout(ed); break;
        case f::gasket_active:
            set(ed, {f::gasket_t, f::gasket_radius, f::gasket_mu, f::gasket_fraction}, ticked(ed, f::gasket_active));
            break;
        case f::medium_active: set(ed, {f::medium_mu}, ticked(ed, f::medium_active)); break;
        // A coefficient the user types is the card's, not the engine's value for the anode.
        case f::anvil_in_mu: ed.DAC_RECORD.ANVIL_MU_OF_ANODE[0] = false; break;
        case f::anvil_out_mu: ed.DAC_RECORD.ANVIL_MU_OF_ANODE[1] = false; break;
        case f::plate_in_mu: ed.DAC_RECORD.PLATE_MU_OF_ANODE[0] = false; break;
        case f::plate_out_mu: ed.DAC_RECORD.PLATE_MU_OF_ANODE[1] = false; break;
        default: break;
    }
    ed.state.FILE_MODIFIED = true;
}

void GET_DAC_TAB(Editor& ed) {
    ed.kit.take_error();
    ed.state.EDIT_ERROR = edit_error::none;
    DacRecord r = ed.DAC_RECORD;
    r.DAC_ACTIVE = ticked(ed, f::active);

    // A cell switched off keeps all it holds; Save then writes only the
    // crystal's cards, and those of a file whose own cell was off
    // (CARDS_WITHOUT_CELL). Ticking "Active" again shows them all.
    bool accepted = true;
    if (ed.EXPERIMENT_RECORD.MODEL_CHOICE == model::sphere) {
        // A sphere sits in no cell: the cell's correction stays off.
        r.DAC_ACTIVE = false;
    } else if (r.DAC_ACTIVE) {
        accepted = read_active_cell(ed, r);
    } else if (ed.EXPERIMENT_RECORD.DAC_CRYSTAL_ACTIVE) {
        // A crystal on an anvil without the cell's correction still needs the
        // gasket: the file's own, or one the user has given a size.
        accepted = read_gasket(ed, r);
        if (accepted) r.GASKET_ACTIVE = r.GASKET_ACTIVE || (r.GASKET_THICKNESS > 0.0 && r.GASKET_RADIUS > 0.0);
    }
    remember_check(ed, CheckedPage::Dac, !accepted);
    if (!accepted) return;
    ed.DAC_RECORD = r;
    show_the_engines_pairs(ed);
}

// Every field shows what the record holds, whether the cell is on or off and
// whatever its type: ticking "Active" or choosing a type shows the cards the
// file gave for it.
void PUT_DAC_TAB(Editor& ed) {
    DacRecord& r = ed.DAC_RECORD;
    ed.state.EDIT_ERROR = edit_error::none;
    ed.kit.take_error();
    remember_check(ed, CheckedPage::Dac, false);
    ed.kit.report_edits(d, f::phizero);
    SET_DAC_FIELD_STATES(ed, 0);
    ed.kit.put_check(d, f::active, r.DAC_ACTIVE);
    for (int id : f::coefficients) ed.kit.report_edits(d, id);
    follow_the_anode(ed.EXPERIMENT_RECORD, r);
    show_anode_coefficients(ed);
    put_anvils_and_plates(ed, r);
    put_held_cell(ed, r);

    if (!r.DAC_ACTIVE) {
        if (ed.EXPERIMENT_RECORD.DAC_CRYSTAL_ACTIVE) {
            // The page shows the gasket that a crystal on an anvil needs; the
            // record keeps whether the file gave one.
            ed.kit.put_check(d, f::gasket_active, true);
            set(ed, {f::gasket_active, f::gasket_t, f::gasket_radius, f::gasket_mu, f::gasket_fraction}, true);
        }
        return;
    }
    SET_DAC_FIELD_STATES(ed, 1);
    if (r.DAC_TYPE_CHOICE == user_curve) {
        opening_layout(ed);
        set(ed, {f::psi_button}, true);
    }
    set(ed, {f::anvil_out_t, f::anvil_out_mu}, !r.ANVILS_IDENTICAL);
    const std::initializer_list<int> plate_fields = {f::plates_active, f::plate_in_t, f::plate_in_mu,
                                                     f::plates_identical, f::plate_out_t, f::plate_out_mu};
    if (!r.PLATES_ACTIVE) {
        set(ed, plate_fields, false);
        set(ed, {f::plates_active}, true);
    } else {
        set(ed, {f::plates_active, f::plate_in_t, f::plate_in_mu, f::plates_identical}, true);
        set(ed, {f::plate_out_t, f::plate_out_mu}, !r.PLATES_IDENTICAL);
    }
    // The user's curve shows the anvils and plates held, which it does not use.
    if (r.DAC_TYPE_CHOICE == user_curve) {
        set(ed, {f::anvil_in_t, f::anvil_in_mu, f::anvils_identical, f::anvil_out_t, f::anvil_out_mu}, false);
        set(ed, plate_fields, false);
    }
    set(ed, {f::open_out}, !r.OPEN_IDENTICAL);
    set(ed, {f::gasket_t, f::gasket_radius, f::gasket_mu, f::gasket_fraction}, r.GASKET_ACTIVE);
    // The filled gasket replaces the medium by its own model.
    const bool medium = ed.EXPERIMENT_RECORD.MODEL_CHOICE != model::filled_gasket;
    set(ed, {f::medium_active}, medium);
    set(ed, {f::medium_mu}, medium && r.MEDIUM_ACTIVE);
}

}  // namespace kolvex::gui
