// The crystal model's sub-pages: their fills, their reads with each model's
// checks, and the crystal sitting on an anvil of the cell (with the small-beam
// model, the beam much smaller than the crystal).
#include "pages/crystal_sub_pages.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "pages/page_support.h"
#include "pages/pages.h"
#include "shell/resource_ids.h"

namespace kolvex::gui {

namespace {

namespace f {
// Ids shared by the sub-pages: each uses the same id for its offset, listing box and radius, told
// apart by the page argument.
constexpr int offset = 1070, verbose = 1091, radius = 1053;
// One option per grid axis; the sphere uses only the first.
constexpr std::array<int, 3> grid_points = {1092, 1093, 1094};
constexpr int corner_grid = 1088, hkl_grid = 1054, point_grid = 1055;
// Fields of the anvil page, dac_crystal.
constexpr int on_anvil = 1114, anvil = 1116, thickness = 1118, small_beam = 1120;
// On the Crystal Model page itself.
constexpr int crystal_active = 1087, model_tabs = 1019;
}  // namespace f

// The IGRID a ticked listing box gives when the record holds no listing; 0 means no listing.
constexpr int verbose_listing = 3;  // grid limits and coordinates
// Corner and point cells are cut to this many characters before they are checked and stored.
constexpr std::size_t point_text_length = 50;

struct ModelLayout {
    // used.front() is the page show_model_pages brings forward.
    std::vector<int> pages;  // sub-pages enabled, the one shown first
};

// Entry choice - 1 serves each choice, so choice must lie in 1..6 for the index to stay in range.
// Example: 3 enables faces_hkl and dac_crystal and shows faces_hkl; 4, 5 and 6 have no anvil page.
const ModelLayout& layout_of(int model_choice) {
    static const std::array<ModelLayout, 6> layouts = {{
        {{dlg::dac_crystal}},
        {{dlg::corners, dlg::dac_crystal}},
        {{dlg::faces_hkl, dlg::dac_crystal}},
        {{dlg::faces_xyz}},
        {{dlg::filled_gasket}},
        {{dlg::sphere}},
    }};
    return layouts[model_choice - 1];
}

// Only the corner and face pages have a grid; every other page gives 0.
int grid_of(int page) {
    switch (page) {
        case dlg::corners: return f::corner_grid;
        case dlg::faces_hkl: return f::hkl_grid;
        case dlg::faces_xyz: return f::point_grid;
        default: return 0;
    }
}

// --- fills ------------------------------------------------------------------------------

void put_grid_settings(Editor& ed, int page, const ExperimentRecord& r, int axes) {
    ed.kit.put_text(page, f::offset, offset_text(r.MODEL_ORIGIN));
    // Grid powers are clamped to 0..rec::largest_grid_power and shown one higher, as the option
    // list counts from 1: NGRID 2 shows option 3, and get_grid_settings takes the one off again.
    for (int k = 0; k < axes; ++k)
        ed.kit.put_option(page, f::grid_points[k], std::clamp(r.NGRID[k], 0, rec::largest_grid_power) + 1);
    // Any nonzero IGRID ticks the box, so a partial listing looks like the full one;
    // get_grid_settings keeps the partial value on read.
    ed.kit.put_check(page, f::verbose, r.IGRID != 0);
    ed.kit.report_edits(page, f::offset);
}

// Indices 0 0 0 at distance 0 are no face: the record holds faces of
// another kind (by points, or corners) in that row, which the page of Miller
// indices leaves empty rather than show as a face.
bool is_hkl_face(const ExperimentRecord& r, int j) {
    return r.FACE_HKL[0][j] != 0 || r.FACE_HKL[1][j] != 0 || r.FACE_HKL[2][j] != 0 || r.FACE_DIST[j] != 0.0;
}

// The rows of a face or corner grid, emptied first so that no row of an
// earlier experiment stays behind to be read as part of this one.
void put_face_rows(Editor& ed, int page, const ExperimentRecord& r) {
    const int grid = grid_of(page);
    ed.kit.clear_field(page, grid);
    ed.kit.report_edits(page, grid);
    // The count is clamped to 0..max_face_cards so no row runs past the arrays; grid row n shows
    // card n - 1.
    const int rows = std::clamp(r.NFACE_CARDS, 0, max_face_cards);
    for (int n = 1; n <= rows; ++n) {
        ed.kit.label_grid_row(page, grid, n, grid_row_label(n));
        // Corners take column 1 from FACE_POINTS[0]; three-point faces take columns 1 to 3 from
        // the three point arrays; faces by hkl write indices and distance only for rows
        // is_hkl_face accepts, while every row still gets its label.
        if (page == dlg::corners) {
            ed.kit.grid_put_text(page, grid, 1, n, r.FACE_POINTS[0][n - 1]);
        } else if (page == dlg::faces_xyz) {
            for (int k = 0; k < 3; ++k) ed.kit.grid_put_text(page, grid, k + 1, n, r.FACE_POINTS[k][n - 1]);
        } else if (is_hkl_face(r, n - 1)) {
            for (int k = 0; k < 3; ++k) ed.kit.grid_put_integer(page, grid, k + 1, n, r.FACE_HKL[k][n - 1]);
            ed.kit.grid_put_real(page, grid, 4, n, r.FACE_DIST[n - 1]);
        }
    }
}

// Fills one sub-page from the record: the sphere shows one axis and its radius, the gasket only
// its grid settings, and the anvil page is left to PUT_DAC_CRYSTAL_PAGE.
void fill_sub_page(Editor& ed, int page) {
    const ExperimentRecord& r = ed.EXPERIMENT_RECORD;
    switch (page) {
        case dlg::corners:
        case dlg::faces_hkl:
        case dlg::faces_xyz:
            put_grid_settings(ed, page, r, 3);
            put_face_rows(ed, page, r);
            break;
        case dlg::filled_gasket: put_grid_settings(ed, page, r, 3); break;
        case dlg::sphere:
            put_grid_settings(ed, page, r, 1);
            ed.kit.put_real(page, f::radius, r.SPHERE_RADIUS);
            ed.kit.report_edits(page, f::radius);
            break;
        case dlg::dac_crystal: PUT_DAC_CRYSTAL_PAGE(ed); break;
        default: break;
    }
}

// --- reads -------------------------------------------------------------------------------

// The sub-page of a model that has a MODEL card, 0 for another.
int model_page(int choice) {
    // The small beam has no such card: it falls to 0, and hold_the_card_shown then does nothing.
    switch (choice) {
        case model::corners: return dlg::corners;
        case model::hkl: return dlg::faces_hkl;
        case model::three_points: return dlg::faces_xyz;
        case model::filled_gasket: return dlg::filled_gasket;
        case model::sphere: return dlg::sphere;
        default: return 0;
    }
}

void get_grid_settings(Editor& ed, int page, ExperimentRecord& r, int axes) {
    // Option back to power, one lower: option 3 gives 2, and an option below 1 gives 0 rather than
    // a negative power.
    for (int k = 0; k < axes; ++k) r.NGRID[k] = std::max(0, ed.kit.get_option(page, f::grid_points[k]) - 1);
    // A listing that the file asked for in part (limits or coordinates alone) stays as it was.
    const int listed = ed.EXPERIMENT_RECORD.IGRID;
    // Ticked with 1 held keeps 1; ticked with 0 held gives 3; unticked gives 0.
    r.IGRID = ed.kit.get_check(page, f::verbose) ? (listed != 0 ? listed : verbose_listing) : 0;
}

std::string point_cell(Editor& ed, int page, int column, int row) {
    return ed.kit.grid_get_text(page, grid_of(page), column, row).substr(0, point_text_length);
}

// The offset is read first, so a bad offset refuses before any corner; counting starts from
// r.NFACE_CARDS, 0 after clear_model, and stops at max_face_cards even when more rows are filled.
bool get_corner_page(Editor& ed, ExperimentRecord& r) {
    const int page = dlg::corners;
    if (!read_offset(ed, page, r.MODEL_ORIGIN)) return false;
    get_grid_settings(ed, page, r, 3);
    for (int row = 1; row <= ed.kit.grid_rows(page, f::corner_grid) && r.NFACE_CARDS < max_face_cards; ++row) {
        // Empty rows are skipped and do not count, so corners are numbered without gaps.
        if (!ed.kit.grid_cell_has_value(page, f::corner_grid, 1, row)) continue;
        const std::string corner = point_cell(ed, page, 1, row);
        if (!point_text_is_xyz(ed.text, corner)) {
            // The message names the grid row, not the card: with rows 1 and 3 typed and row 3 bad,
            // it reports row 3, though that corner would be card 2.
            refuse(ed, "The corner in row " + std::to_string(row) + " needs exactly three numbers x y z!!",
                   edit_error::corners_missing);
            return false;
        }
        r.FACE_POINTS[0][r.NFACE_CARDS++] = corner;
    }
    // Only filled rows count, so a grid of empty rows is refused like an empty grid.
    if (r.NFACE_CARDS == 0) {
        refuse(ed, "You need specify the cartesian coordinates of all individual corners!!",
               edit_error::corners_missing);
        return false;
    }
    return true;
}

bool get_hkl_page(Editor& ed, ExperimentRecord& r) {
    const int page = dlg::faces_hkl;
    if (!read_offset(ed, page, r.MODEL_ORIGIN)) return false;
    get_grid_settings(ed, page, r, 3);
    // A row counts once it has a distance; its indices are taken as they stand.
    for (int row = 1; row <= ed.kit.grid_rows(page, f::hkl_grid) && r.NFACE_CARDS < max_face_cards; ++row) {
        if (!ed.kit.grid_cell_has_value(page, f::hkl_grid, 4, row)) continue;
        // The count is raised before the indices are read, so a row with a distance counts even
        // when its index cells are blank.
        const int n = r.NFACE_CARDS++;
        for (int k = 0; k < 3; ++k)
            r.FACE_HKL[k][n] = static_cast<int>(ed.kit.grid_get_integer(page, f::hkl_grid, k + 1, row));
        r.FACE_DIST[n] = ed.kit.grid_get_real(page, f::hkl_grid, 4, row);
    }
    // Its result is not looked at: an error left by the index or distance reads above does not
    // refuse the page.
    ed.kit.take_error();
    if (r.NFACE_CARDS == 0) {
        refuse(ed, "You need specify the (h,k,l) indices of the faces defining the crystal!!",
               edit_error::hkl_faces_missing);
        return false;
    }
    return true;
}

bool get_xyz_face_page(Editor& ed, ExperimentRecord& r) {
    const int page = dlg::faces_xyz;
    if (!read_offset(ed, page, r.MODEL_ORIGIN)) return false;
    get_grid_settings(ed, page, r, 3);
    for (int row = 1; row <= ed.kit.grid_rows(page, f::point_grid) && r.NFACE_CARDS < max_face_cards; ++row) {
        // A face counts by its first point cell; its three points must then each hold x y z.
        if (!ed.kit.grid_cell_has_value(page, f::point_grid, 1, row)) continue;
        // n is raised only after all three points pass, so a refused row adds no card, though
        // points already stored for it stay in the arrays.
        const int n = r.NFACE_CARDS;
        for (int k = 0; k < 3; ++k) {
            const std::string point = point_cell(ed, page, k + 1, row);
            if (!point_text_is_xyz(ed.text, point)) {
                refuse(ed,
                       "Point " + std::to_string(k + 1) + " of the face in row " + std::to_string(row) +
                           " needs exactly three numbers x y z!!",
                       edit_error::face_points_missing);
                return false;
            }
            r.FACE_POINTS[k][n] = point;
        }
        ++r.NFACE_CARDS;
    }
    if (r.NFACE_CARDS == 0) {
        refuse(ed, "You need specify the cartesian coordinates of 3 Points to define a face!!",
               edit_error::face_points_missing);
        return false;
    }
    return true;
}

// The gasket reads no offset and has no rows; its read always passes.
bool get_gasket_page(Editor& ed, ExperimentRecord& r) {
    get_grid_settings(ed, dlg::filled_gasket, r, 3);
    return true;
}

bool get_sphere_page(Editor& ed, ExperimentRecord& r) {
    const int page = dlg::sphere;
    if (!read_offset(ed, page, r.MODEL_ORIGIN)) return false;
    get_grid_settings(ed, page, r, 1);
    // Taken first so the check below sees only an error from reading the radius.
    ed.kit.take_error();
    r.SPHERE_RADIUS = ed.kit.get_real(page, f::radius);
    if (ed.kit.take_error() != KitError::None) {
        // A failed read leaves the radius at 0, not at a partial value.
        r.SPHERE_RADIUS = 0.0;
        refuse(ed, "You need specify the radius of crystal!!", edit_error::sphere_without_radius);
        return false;
    }
    return true;
}

// The crystal on an anvil and the small-beam combination of page 121.
bool check_small_beam(Editor& ed, ExperimentRecord& r, DacRecord& dac) {
    // The small-beam box is taken first, then required for the small-beam model and refused for
    // any other; only the small-beam model reads an offset here, from the anvil page into
    // MODEL_ORIGIN, while corners and faces by hkl read theirs from their own page before this
    // check.
    const int page = dlg::dac_crystal;
    ed.kit.take_error();
    dac.SMALLBEAM = ed.kit.get_check(page, f::small_beam);
    if (r.MODEL_CHOICE == model::small_beam) {
        if (!dac.SMALLBEAM) {
            refuse(ed, "DAC SMALL BEAM model was selected but not activated the respective CheckBox!!",
                   edit_error::page_check);
            return false;
        }
        if (!read_offset(ed, page, r.MODEL_ORIGIN)) return false;
    } else if (dac.SMALLBEAM) {
        refuse(ed, "Incompatible SMALL BEAM with Crystal description selected!!", edit_error::page_check);
        return false;
    }
    // With a small beam, the on-anvil box must then be ticked too.
    r.DAC_CRYSTAL_ACTIVE = ed.kit.get_check(page, f::on_anvil);
    if (dac.SMALLBEAM && !r.DAC_CRYSTAL_ACTIVE) {
        refuse(ed,
               "DAC SMALL BEAM model was selected but not activated the respective CheckBox for DAC Descriptions!!",
               edit_error::page_check);
        return false;
    }
    // Anvil and thickness are read only when the box is ticked; unticked, they keep what r holds.
    if (r.DAC_CRYSTAL_ACTIVE) {
        r.DAC_CRYSTAL_ANVIL = ed.kit.get_option(page, f::anvil);
        r.DAC_CRYSTAL_THICKNESS = ed.kit.get_real(page, f::thickness);
        // Its result is dropped, so a thickness that does not read is not refused here.
        ed.kit.take_error();
    }
    return true;
}

// Enables the sub-pages the model uses, disables the others and shows the
// first; returns the page shown.
int show_model_pages(Editor& ed, int choice) {
    // Each of the six pages is enabled exactly when the layout lists it, and the first one listed
    // is made current.
    const std::vector<int>& used = layout_of(choice).pages;
    for (int page : {dlg::corners, dlg::faces_hkl, dlg::faces_xyz, dlg::filled_gasket, dlg::sphere, dlg::dac_crystal})
        ed.kit.set_tab_enabled(dlg::crystal_model, f::model_tabs, page,
                               std::find(used.begin(), used.end(), page) != used.end());
    ed.kit.set_current_tab(dlg::crystal_model, f::model_tabs, used.front());
    return used.front();
}

}  // namespace

// Empties the model data the pages read into; MODEL_CHOICE and the anvil fields are not touched.
void clear_model(ExperimentRecord& r) {
    r.NFACE_CARDS = 0;
    for (auto& points : r.FACE_POINTS) points.fill(std::string());
    for (auto& index : r.FACE_HKL) index.fill(0);
    r.FACE_DIST.fill(0.0);
    // NGRID is taken from a default record, so the reset grid is whatever that default holds.
    r.NGRID = ExperimentRecord{}.NGRID;
    r.IGRID = 0;
    r.SPHERE_RADIUS = 0.0;
    r.MODEL_ORIGIN = {0.0, 0.0, 0.0};
}

// Enables or disables one sub-page's fields; the gasket leaves its offset alone, and the anvil
// page, when enabled, lets anvil and thickness follow the on-anvil box.
void set_sub_page_fields(Editor& ed, int page, bool enabled) {
    const FieldState s = enabled ? FieldState::Enabled : FieldState::Disabled;
    auto set = [&](std::initializer_list<int> ids) {
        for (int id : ids) ed.kit.set_field_state(page, id, s);
    };
    switch (page) {
        case dlg::corners:
        case dlg::faces_hkl:
        case dlg::faces_xyz:
            set({f::offset, f::grid_points[0], f::grid_points[1], f::grid_points[2], f::verbose, grid_of(page)});
            break;
        // The filled gasket takes no offset: its field stays disabled.
        case dlg::filled_gasket: set({f::grid_points[0], f::grid_points[1], f::grid_points[2], f::verbose}); break;
        case dlg::sphere: set({f::offset, f::grid_points[0], f::verbose, f::radius}); break;
        case dlg::dac_crystal:
            if (!enabled) {
                set({f::on_anvil, f::anvil, f::thickness, f::small_beam, f::offset});
                break;
            }
            // The small-beam model always sits on an anvil: its box stays locked.
            if (ed.EXPERIMENT_RECORD.MODEL_CHOICE != model::small_beam) set({f::on_anvil});
            set({f::small_beam, f::offset});
            {
                // Anvil and thickness follow the tick, as DAC_CRYSTAL_CHANGED also makes them do
                // when the box is clicked.
                const FieldState on = ed.kit.get_check(page, f::on_anvil) ? FieldState::Enabled : FieldState::Disabled;
                ed.kit.set_field_state(page, f::anvil, on);
                ed.kit.set_field_state(page, f::thickness, on);
            }
            break;
        default: break;
    }
}

void reset_model_pages(Editor& ed, int model_choice) {
    // A default record gives every page its empty values; the anvil page is cleared field by field
    // with anvil option 1 and both boxes unticked, then the model's pages are shown.
    const ExperimentRecord empty;
    for (int page : {dlg::corners, dlg::faces_hkl, dlg::faces_xyz}) {
        put_grid_settings(ed, page, empty, 3);
        put_face_rows(ed, page, empty);
    }
    put_grid_settings(ed, dlg::filled_gasket, empty, 3);
    put_grid_settings(ed, dlg::sphere, empty, 1);
    ed.kit.put_real(dlg::sphere, f::radius, empty.SPHERE_RADIUS);
    const int page = dlg::dac_crystal;
    ed.kit.put_text(page, f::offset, "");
    ed.kit.put_check(page, f::on_anvil, false);
    ed.kit.put_option(page, f::anvil, 1);
    ed.kit.put_real(page, f::thickness, empty.DAC_CRYSTAL_THICKNESS);
    ed.kit.put_check(page, f::small_beam, false);
    show_model_pages(ed, model_choice);
}

void show_model(Editor& ed, bool whole_page_fill) {
    const ExperimentRecord& r = ed.EXPERIMENT_RECORD;
    const int choice = r.MODEL_CHOICE;
    // A choice outside small_beam..sphere shows no page; only the DAC tab step at the end runs for
    // it.
    if (choice >= model::small_beam && choice <= model::sphere) {
        const int shown = show_model_pages(ed, choice);
        // The shown page's fields follow the crystal_active box on the Crystal Model page.
        set_sub_page_fields(ed, shown, ed.kit.get_check(dlg::crystal_model, f::crystal_active));
        fill_sub_page(ed, shown);
        // The crystal on an anvil that the record holds shows beside the
        // faces or corners, also for a model chosen in place of another.
        if ((choice == model::corners || choice == model::hkl) && (r.DAC_CRYSTAL_ACTIVE || !whole_page_fill))
            PUT_DAC_CRYSTAL_PAGE(ed);
    }
    // A sphere sits in no cell.
    ed.kit.set_tab_enabled(dlg::main, main_dialog::tab_control, dlg::dac, choice != model::sphere);
}

// Only corners and faces by hkl go on to check_small_beam, and only when their own read passed;
// three-point faces, gasket and sphere return their read, the small beam runs only that check, and
// any other choice passes.
bool get_model_page(Editor& ed, ExperimentRecord& r, DacRecord& dac) {
    bool ok = true;
    switch (r.MODEL_CHOICE) {
        case model::small_beam: return check_small_beam(ed, r, dac);
        case model::corners: ok = get_corner_page(ed, r); break;
        case model::hkl: ok = get_hkl_page(ed, r); break;
        case model::three_points: return get_xyz_face_page(ed, r);
        case model::filled_gasket: return get_gasket_page(ed, r);
        case model::sphere: return get_sphere_page(ed, r);
        default: return true;
    }
    return ok && check_small_beam(ed, r, dac);
}

// Takes what the shown model page holds, its grid settings and for the sphere its radius, into the
// record before hold_model_card keeps it.
void hold_the_card_shown(Editor& ed) {
    ExperimentRecord& r = ed.EXPERIMENT_RECORD;
    const int page = model_page(r.MODEL_CHOICE);
    if (page == 0) return;
    get_grid_settings(ed, page, r, page == dlg::sphere ? 1 : 3);
    if (page == dlg::sphere) {
        ed.kit.take_error();
        const double radius = ed.kit.get_real(page, f::radius);
        // The radius is taken only when it reads without error; otherwise the record's stays.
        if (ed.kit.take_error() == KitError::None) r.SPHERE_RADIUS = radius;
    }
    hold_model_card(r);
}

void DAC_CRYSTAL_CHANGED(Editor& ed) {
    const int page = dlg::dac_crystal;
    // Only a click on the on-anvil box changes the anvil and thickness fields; every event marks
    // the experiment modified.
    if (ed.state.EVENT_MESSAGE[2] == f::on_anvil) {
        const FieldState s = ed.kit.get_check(page, f::on_anvil) ? FieldState::Enabled : FieldState::Disabled;
        ed.kit.set_field_state(page, f::anvil, s);
        ed.kit.set_field_state(page, f::thickness, s);
    }
    ed.state.FILE_MODIFIED = true;
}

// Fills the anvil page and writes to the records as well: the small-beam model sets SMALLBEAM and
// DAC_CRYSTAL_ACTIVE, models from corners to the sphere clear SMALLBEAM, and any other choice
// leaves it as held.
void PUT_DAC_CRYSTAL_PAGE(Editor& ed) {
    const int page = dlg::dac_crystal;
    ExperimentRecord& r = ed.EXPERIMENT_RECORD;
    DacRecord& dac = ed.DAC_RECORD;
    ed.kit.report_edits(page, f::offset);
    ed.kit.report_edits(page, f::thickness);
    if (r.MODEL_CHOICE == model::small_beam) {
        dac.SMALLBEAM = true;
        r.DAC_CRYSTAL_ACTIVE = true;
        ed.kit.set_field_state(page, f::on_anvil, FieldState::Disabled);
    } else if (r.MODEL_CHOICE >= model::corners && r.MODEL_CHOICE <= model::sphere) {
        dac.SMALLBEAM = false;
        ed.kit.set_field_state(page, f::on_anvil, FieldState::Enabled);
    }
    // The offset field is live only with the small beam, whose origin is read from this page.
    if (dac.SMALLBEAM) {
        ed.kit.set_field_state(page, f::offset, FieldState::Enabled);
        ed.kit.put_text(page, f::offset, offset_text(r.MODEL_ORIGIN));
        ed.kit.put_check(page, f::small_beam, true);
    } else {
        ed.kit.set_field_state(page, f::offset, FieldState::Disabled);
        ed.kit.put_check(page, f::small_beam, false);
    }
    if (r.DAC_CRYSTAL_ACTIVE) {
        ed.kit.put_check(page, f::on_anvil, true);
        // Only anvil 1 or 2 is written; any other number leaves the option as it was.
        if (r.DAC_CRYSTAL_ANVIL == 1 || r.DAC_CRYSTAL_ANVIL == 2) ed.kit.put_option(page, f::anvil, r.DAC_CRYSTAL_ANVIL);
        ed.kit.put_real(page, f::thickness, r.DAC_CRYSTAL_THICKNESS);
        // The ticked box's anvil and thickness are the user's to change while the page is live.
        const FieldState s = ed.kit.get_check(dlg::crystal_model, f::crystal_active) ? FieldState::Enabled
                                                                                      : FieldState::Disabled;
        ed.kit.set_field_state(page, f::anvil, s);
        ed.kit.set_field_state(page, f::thickness, s);
    } else {
        // The box shows the record: a crystal not on an anvil leaves it cleared,
        // so that the next check does not take a stale tick.
        ed.kit.put_check(page, f::on_anvil, false);
        // All five fields are disabled first, then the box alone is enabled again, so the user can
        // tick it while the rest stay locked.
        for (int id : {f::on_anvil, f::anvil, f::thickness, f::small_beam, f::offset})
            ed.kit.set_field_state(page, id, FieldState::Disabled);
        ed.kit.set_field_state(page, f::on_anvil, FieldState::Enabled);
    }
}

}  // namespace kolvex::gui
