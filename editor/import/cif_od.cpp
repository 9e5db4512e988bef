// Rigaku/Agilent *.cif_od files: CIF items for wavelength, theta range, cell,
// orientation matrix, absorption coefficient or formula and Z, and the loop
// of crystal faces (Miller indices and perpendicular distance in mm).
#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "expfile/expfile.h"
#include "import/import_common.h"
#include "import/importers.h"
#include "text/messages.h"

namespace kolvex::gui {

namespace {

using import::Face;
using import::FileLines;
using import::lower_case;
using import::moved_left;

// CIF face distances are in millimetres; the crystal model is in micrometres.
constexpr double kMillimetresToMicrometres = 1000.0;
// Coefficients up to this (mm-1) count as no absorption.
constexpr double kNoAbsorption = 0.01;

int last_line(const FileLines& lines) { return static_cast<int>(lines.size()); }

// CIF comment lines take no part in the search.
void blank_comments(FileLines& lines) {
    for (std::string& line : lines) {
        const std::string left = moved_left(line);
        if (!left.empty() && left[0] == '#') line.clear();
    }
}

// One number of an item searched from `first`: the value, or nothing after
// the item's error box. `first` moves to the item's line when it was read.
std::optional<double> item_number(Editor& ed, const FileLines& lines, int& first,
                                  std::string_view item, std::string_view message) {
    Numbers n;
    ed.text.FIND_KEY_NUMBERS(lines, first, last_line(lines), item, n);
    if (n.count == 1) return n.real[0];
    MESSAGE_ERROR(ed.kit, message);
    return std::nullopt;
}

// The six cell items, values with or without their deviations, each searched
// after the one before (from where a missing one was searched).
void read_cell(Editor& ed, const FileLines& lines) {
    static constexpr std::array<const char*, 6> names = {"a", "b", "c", "alpha", "beta", "gamma"};
    static constexpr std::array<const char*, 6> items = {
        "_cell_length_a", "_cell_length_b", "_cell_length_c",
        "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
    int start = 1;
    for (int i = 0; i < 6; ++i) {
        int first = start;
        std::array<double, numbers_per_line> values{}, deviations{};
        int count = 0;
        ed.text.FIND_KEY_NUMBERS_STD(lines, first, last_line(lines), items[i], values, deviations, count);
        if (count == 1) {
            ed.EXPERIMENT_RECORD.CELL[i] = values[0];
            start = first + 1;
        } else {
            // the next item is searched from here: a missing item must not hide the next one
            MESSAGE_ERROR(ed.kit, std::string("No found a correct value for Cell parameter: ") + names[i] + "!!");
        }
    }
}

// The nine UB items, each searched after the one before (from where a
// missing one was searched). The matrix counts as given only when all nine were read.
void read_orientation_matrix(Editor& ed, const FileLines& lines) {
    std::array<std::array<double, 3>, 3> ub{};
    int read = 0;
    int start = 1;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            const std::string digits = std::to_string(i) + std::to_string(j);
            int first = start;
            const auto v = item_number(ed, lines, first, "_diffrn_orient_matrix_UB_" + digits,
                                       "No found a correct value for UB" + digits + "!!");
            if (v) {
                ub[i - 1][j - 1] = *v;
                ++read;
                start = first + 1;
            }
        }
    if (read != 9) return;
    auto& r = ed.EXPERIMENT_RECORD;
    r.UB = ub;
    r.UB_GIVEN = true;
    r.UBL_GIVEN = true;
}

// Formula and Z, read when the file gives no absorption coefficient.
void read_contents(Editor& ed, const FileLines& lines) {
    auto& r = ed.EXPERIMENT_RECORD;
    int first = 1;
    std::string text;
    ed.text.FIND_KEY_TEXT(lines, first, last_line(lines), "_chemical_oxdiff_formula", text,
                          import::value_line_length);
    for (char& c : text)
        if (c == '"' || c == '\'') c = ' ';
    text = TRIM_BLANKS(text);
    if (!text.empty()) r.CONTENTS = text.substr(0, import::contents_length);
    first = 1;
    if (const auto z = item_number(ed, lines, first, "_cell_formula_units_Z",
                                   "No found a correct value for Z!!"))
        r.Z_UNITS = static_cast<int>(std::lround(*z));  // halves away from zero
    r.CRYSTAL_ACTIVE = !TRIM_BLANKS(r.CONTENTS).empty();
}

// ---- the loop of crystal faces ----------------------------------------------

// The first line holding the text in any case; 0 when none does.
int line_holding(const FileLines& lines, std::string_view text) {
    for (int i = 1; i <= last_line(lines); ++i)
        if (lower_case(lines[i - 1]).find(text) != std::string::npos) return i;
    return 0;
}

// A line that starts a data item (its name, perhaps with its value).
bool is_item(const std::string& line) {
    const std::string left = moved_left(line);
    return !left.empty() && left[0] == '_';
}

// A line of a loop header: a data name standing alone.
bool is_loop_name(const std::string& line) {
    return is_item(line) && TRIM_BLANKS(import::after_first_word(line)).empty();
}

std::string first_word_lower(const std::string& line) {
    const std::string left = moved_left(line);
    return lower_case(left.substr(0, left.find(' ')));
}

// Where the face values stand in the loop's rows.
struct FaceLayout {
    int first_row = 0;                      // line of the first row, from 1
    std::array<int, 4> column{0, 1, 2, 3};  // h, k, l and distance, from 0
    int least_numbers = 5;                  // a row gives at least this many numbers
};

// The loop's item names around the line of the h item give the columns of
// h, k, l and the perpendicular distance; the rows follow the last name.
// Without those names the rows are taken from the tenth line below the h
// item, in the column order h k l distance.
FaceLayout face_layout(const FileLines& lines, int h_line) {
    int head = h_line;
    while (head > 1 && is_loop_name(lines[head - 2])) --head;
    int tail = h_line;
    while (tail < last_line(lines) && is_loop_name(lines[tail])) ++tail;

    static constexpr std::array<const char*, 4> names = {
        "_exptl_crystal_face_index_h", "_exptl_crystal_face_index_k",
        "_exptl_crystal_face_index_l", "_exptl_crystal_face_perp_dist"};
    FaceLayout layout;
    int highest = 0;
    for (int c = 0; c < 4; ++c) {
        int found = -1;
        for (int i = head; i <= tail && found < 0; ++i)
            if (first_word_lower(lines[i - 1]) == names[c]) found = i - head;
        if (found < 0) {
            layout = FaceLayout{};
            layout.first_row = h_line + 10;
            return layout;
        }
        layout.column[c] = found;
        highest = std::max(highest, found);
    }
    layout.first_row = tail + 1;
    layout.least_numbers = highest + 1;
    return layout;
}

// The faces of the loop, row by row until the loop ends: a line of item
// names, a new loop or data block, or a line without the row's numbers.
std::vector<Face> face_loop(Editor& ed, const FileLines& lines) {
    std::vector<Face> faces;
    const int h_line = line_holding(lines, "_exptl_crystal_face_index_h");
    if (h_line == 0 || h_line == last_line(lines)) return faces;

    const FaceLayout layout = face_layout(lines, h_line);
    Numbers n;
    for (int i = layout.first_row; i <= last_line(lines); ++i) {
        const std::string row = lines[i - 1].substr(0, import::value_line_length);
        const std::string word = first_word_lower(row);
        if (is_item(row) || word.rfind("loop_", 0) == 0 || word.rfind("data_", 0) == 0) break;
        ed.text.GETNUM(row, n);
        if (n.count < layout.least_numbers) break;
        const auto& c = layout.column;
        faces.push_back({n.integer[c[0]], n.integer[c[1]], n.integer[c[2]],
                         kMillimetresToMicrometres * n.real[c[3]]});
    }
    return faces;
}

void import_cif_od(Editor& ed, const std::string& name) {
    FileLines lines;
    if (!import::load_lines(ed, name, "No lines were readen from Agilent file!!", lines)) return;
    RESET_EXPERIMENT(ed);
    auto& r = ed.EXPERIMENT_RECORD;
    r.DIFFRACTOMETER_CHOICE = 1;
    r.IBL = {-2, 1, 3};
    blank_comments(lines);

    int first = 1;
    if (const auto v = item_number(ed, lines, first, "_diffrn_radiation_wavelength",
                                   "No found a correct value for Wavelength!!")) {
        r.IWAVEL = 1;
        r.WAVEL = *v;
    }
    first = 1;
    if (const auto v = item_number(ed, lines, first, "_diffrn_reflns_theta_min",
                                   "No found a correct value for Theta min!!"))
        r.TWOTHETA_MIN = 2.0 * *v;
    first = 1;
    if (const auto v = item_number(ed, lines, first, "_diffrn_reflns_theta_max",
                                   "No found a correct value for Theta max!!"))
        r.TWOTHETA_MAX = 2.0 * *v;
    read_cell(ed, lines);
    read_orientation_matrix(ed, lines);
    first = 1;
    if (const auto v = item_number(ed, lines, first, "_exptl_absorpt_coefficient_mu",
                                   "No found a correct value for Mu Coefficient!!")) {
        r.MU = *v;
        r.MU_GIVEN = r.MU > kNoAbsorption;
    }

    r.CRYSTAL_ACTIVE = false;
    if (r.MU_GIVEN)
        r.CRYSTAL_ACTIVE = true;
    else
        read_contents(ed, lines);
    import::store_faces(ed, face_loop(ed, lines));
}

}  // namespace

void IMPORT_CIF_OD(Editor& ed, const std::string& name) {
    ed.state.EDIT_ERROR = edit_error::none;
    import::import_into_scratch(ed, [&](Editor& scratch) { import_cif_od(scratch, name); });
}

}  // namespace kolvex::gui
