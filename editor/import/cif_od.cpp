// Rigaku/Agilent *.cif_od files: CIF items for wavelength, theta range, cell,
// orientation matrix, absorption coefficient or formula and Z, and the loop
// of crystal faces (Miller indices and perpendicular distance in mm).
// Items are found by their whole names, in any order.
#include <array>
#include <optional>
#include <string>

#include "expfile/expfile.h"
#include "import/cif_items.h"
#include "import/import_common.h"
#include "import/importers.h"
#include "text/messages.h"

namespace kolvex::gui {

namespace {

using import::FileLines;

// CIF face distances are in millimetres; the crystal model is in micrometres.
constexpr double kMillimetresToMicrometres = 1000.0;
// Coefficients up to this (mm-1) count as no absorption.
constexpr double kNoAbsorption = 0.01;

// A number read from an item, with the item's line.
struct Found {
    double value = 0.0;
    int line = 0;
};

// The item's message without its closing "!!", to which a box naming the line adds.
std::string without_marks(std::string_view message) {
    return std::string(message.substr(0, message.rfind("!!")));
}

// The item's number on one line: the value, with or without a deviation in
// parentheses where `with_deviation` allows it; nothing when the line gives
// no single number.
std::optional<double> number_on_line(Editor& ed, const FileLines& lines, int line, std::string_view item,
                                     bool with_deviation) {
    if (import::is_cif_null(import::cif_item_value(lines, line))) return std::nullopt;
    std::array<double, numbers_per_line> values{}, deviations{};
    Numbers n;
    int count = 0;
    if (with_deviation) {
        ed.text.FIND_KEY_NUMBERS_STD(lines, line, line, item, values, deviations, count);
    } else {
        ed.text.FIND_KEY_NUMBERS(lines, line, line, item, n);
        count = n.count;
        values[0] = n.real[0];
    }
    if (count != 1) return std::nullopt;
    return values[0];
}

// One number of an item: the value, or nothing after the item's error box.
// A missing item gets the item's own box; a value that is no number, or an
// item given again with another value, a box naming its lines.
std::optional<Found> item_number(Editor& ed, const FileLines& lines, std::string_view item,
                                 std::string_view message, bool with_deviation = false) {
    const int line = import::cif_item_line(lines, item);
    if (line == 0) {
        MESSAGE_ERROR(ed.kit, message);
        return std::nullopt;
    }
    if (const std::string value = import::cif_item_value(lines, line); import::is_cif_null(value)) {
        MESSAGE_ERROR(ed.kit, "The item " + std::string(item) + " on line " + std::to_string(line) +
                                  " gives no value (\"" + value + "\"), and nothing is imported for it!!");
        return std::nullopt;
    }
    const auto value = number_on_line(ed, lines, line, item, with_deviation);
    if (!value) {
        import::report_bad_line(ed, lines, line, without_marks(message));
        return std::nullopt;
    }
    for (int again = import::cif_item_line(lines, item, line + 1); again != 0;
         again = import::cif_item_line(lines, item, again + 1)) {
        if (number_on_line(ed, lines, again, item, with_deviation) == value) continue;
        import::report_given_twice(ed, lines, "the item " + std::string(item), line, again,
                                   "Nothing is imported for it");
        return std::nullopt;
    }
    return Found{*value, line};
}

// The box of an item whose number the crystal cannot have; the value is left out.
void report_impossible(Editor& ed, std::string_view item, const Found& found, std::string_view why) {
    MESSAGE_ERROR(ed.kit, "The item " + std::string(item) + " on line " + std::to_string(found.line) +
                              " gives " + import::number_text(found.value) + ": " + std::string(why) + "!!");
}

// The six cell items, values with or without their deviations, each found by
// its name. A missing or unreadable item is left out with its box; a value no
// cell can have, or angles that close no cell, end the import as in every
// importer. False then.
bool read_cell(Editor& ed, const FileLines& lines) {
    static constexpr std::array<const char*, 6> items = {
        "_cell_length_a", "_cell_length_b", "_cell_length_c",
        "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
    std::array<std::optional<Found>, 6> found;
    for (int i = 0; i < 6; ++i) {
        const std::string message =
            "No found a correct value for Cell parameter: " + import::cell_parameter_name(i) + "!!";
        found[i] = item_number(ed, lines, items[i], message, true);
        if (!found[i]) continue;
        if (const std::string fault = import::impossible_cell_value(i, found[i]->value); !fault.empty()) {
            report_impossible(ed, items[i], *found[i], fault);
            ed.state.EDIT_ERROR = edit_error::import_cell_or_matrix;
            return false;
        }
        ed.EXPERIMENT_RECORD.CELL[i] = found[i]->value;
    }
    if (!found[3] || !found[4] || !found[5]) return true;
    const std::string fault = import::impossible_cell_angles(ed.EXPERIMENT_RECORD.CELL);
    if (fault.empty()) return true;
    MESSAGE_ERROR(ed.kit, "The items _cell_angle_alpha, _cell_angle_beta and _cell_angle_gamma on lines " +
                              std::to_string(found[3]->line) + ", " + std::to_string(found[4]->line) + " and " +
                              std::to_string(found[5]->line) + " give " + fault + "!!");
    ed.state.EDIT_ERROR = edit_error::import_cell_or_matrix;
    return false;
}

// The nine UB items, each found by its name. The matrix counts as given only
// when all nine were read.
void read_orientation_matrix(Editor& ed, const FileLines& lines) {
    std::array<std::array<double, 3>, 3> ub{};
    int read = 0;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            const std::string digits = std::to_string(i) + std::to_string(j);
            const auto v = item_number(ed, lines, "_diffrn_orient_matrix_UB_" + digits,
                                       "No found a correct value for UB" + digits + "!!");
            if (v) {
                ub[i - 1][j - 1] = v->value;
                ++read;
            }
        }
    if (read != 9) return;
    auto& r = ed.EXPERIMENT_RECORD;
    r.UB = ub;
    r.UB_GIVEN = true;
    r.UBL_GIVEN = true;
}

// The absorption coefficient: given when it exceeds what counts as no absorption.
void read_mu(Editor& ed, const FileLines& lines) {
    static constexpr std::string_view item = "_exptl_absorpt_coefficient_mu";
    const auto v = item_number(ed, lines, item, "No found a correct value for Mu Coefficient!!");
    if (!v) return;
    if (v->value < 0.0) {
        report_impossible(ed, item, *v,
                          "an absorption coefficient below zero is not imported, and the "
                          "formula and Z are read instead");
        return;
    }
    auto& r = ed.EXPERIMENT_RECORD;
    r.MU = v->value;
    r.MU_GIVEN = r.MU > kNoAbsorption;
}

// Formula and Z, read when the file gives no absorption coefficient.
void read_contents(Editor& ed, const FileLines& lines) {
    static constexpr std::string_view formula_item = "_chemical_oxdiff_formula";
    auto& r = ed.EXPERIMENT_RECORD;
    std::string text;
    if (int line = import::cif_item_line(lines, formula_item); line != 0)
        ed.text.FIND_KEY_TEXT(lines, line, line, formula_item, text, import::value_line_length);
    for (char& c : text)
        if (c == '"' || c == '\'') c = ' ';
    text = TRIM_BLANKS(text);
    // "?" and "." are CIF's unknown and inapplicable, no formula
    if (!text.empty() && !import::is_cif_null(text)) r.CONTENTS = text.substr(0, import::contents_length);
    static constexpr std::string_view z_item = "_cell_formula_units_Z";
    if (const auto z = item_number(ed, lines, z_item, "No found a correct value for Z!!")) {
        // a cell holds whole formula units: 2.5 is a fault of the file, not a Z to round
        if (const auto whole = import::whole_z(z->value))
            r.Z_UNITS = *whole;
        else
            report_impossible(ed, z_item, *z, "Z, the number of formula units in the cell, must be a "
                                              "whole number, and the value is not imported");
    }
    r.CRYSTAL_ACTIVE = !TRIM_BLANKS(r.CONTENTS).empty();
}

void import_cif_od(Editor& ed, const std::string& name) {
    FileLines lines;
    if (!import::load_lines(ed, name, "No lines were readen from Agilent file!!", lines)) return;
    RESET_EXPERIMENT(ed);
    auto& r = ed.EXPERIMENT_RECORD;
    r.DIFFRACTOMETER_CHOICE = 1;
    r.IBL = {-2, 1, 3};
    import::as_cif_lines(lines);

    if (const auto v = item_number(ed, lines, "_diffrn_radiation_wavelength",
                                   "No found a correct value for Wavelength!!")) {
        r.IWAVEL = 1;
        r.WAVEL = v->value;
    }
    if (const auto v = item_number(ed, lines, "_diffrn_reflns_theta_min",
                                   "No found a correct value for Theta min!!"))
        r.TWOTHETA_MIN = 2.0 * v->value;
    if (const auto v = item_number(ed, lines, "_diffrn_reflns_theta_max",
                                   "No found a correct value for Theta max!!"))
        r.TWOTHETA_MAX = 2.0 * v->value;
    if (!read_cell(ed, lines)) return;
    read_orientation_matrix(ed, lines);
    read_mu(ed, lines);

    r.CRYSTAL_ACTIVE = false;
    if (r.MU_GIVEN)
        r.CRYSTAL_ACTIVE = true;
    else
        read_contents(ed, lines);
    import::store_faces(ed, import::cif_face_loop(ed, lines, kMillimetresToMicrometres));
}

}  // namespace

void IMPORT_CIF_OD(Editor& ed, const std::string& name) {
    ed.state.EDIT_ERROR = edit_error::none;
    import::import_into_scratch(ed, [&](Editor& scratch) { import_cif_od(scratch, name); });
}

}  // namespace kolvex::gui
