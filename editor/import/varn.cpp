// Varn files: the summary file (*.sum) gives wavelength, 2theta range, cell
// and orientation matrix; the crystal file (*.crs) gives absorption
// coefficient, formula, Z and faces, and on its own also wavelength, cell and matrix.
#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "expfile/expfile.h"
#include "import/import_common.h"
#include "import/importers.h"
#include "text/messages.h"

namespace kolvex::gui {

namespace {

using import::FileLines;

constexpr const char* kNoLines = "No lines were readen from Varn file!!";
constexpr std::size_t kTextLength = import::value_line_length;
// More SFAC symbols than the formula table holds.
constexpr int kMaxSymbols = 10;
// ABSC gives the coefficient in cm-1; the record holds mm-1.
constexpr double kPerCentimetreToPerMillimetre = 0.1;
// Coefficients up to this (mm-1) count as no absorption.
constexpr double kNoAbsorption = 0.01;
// Face distances of the crystal file are taken as micrometres.
constexpr double kDistanceAsWritten = 1.0;

void set_varn_diffractometer(ExperimentRecord& r) {
    r.DIFFRACTOMETER_CHOICE = 3;
    r.IBL = {1, 3, -2};
}

// The text after the first ":" of a value line, or all of it without one.
std::string after_colon(const std::string& text) {
    const auto colon = text.find(':');
    return colon == std::string::npos ? text : text.substr(colon + 1);
}

// The box of a value line that cannot be read, naming it; the import ends.
void fail(Editor& ed, const FileLines& lines, int line, std::string_view message, int code) {
    import::report_bad_line(ed, lines, line, message);
    ed.state.EDIT_ERROR = code;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// True when the line opens with the label, in any case, as whole words
// ("Wavelength : 0.71", "Wavelength 0.71"): a label inside another line's
// text ("Data collection summary, wavelength: 1.54") is not its value line.
bool opens_with_label(std::string_view line, std::string_view label) {
    if (line.size() < label.size()) return false;
    for (std::size_t i = 0; i < label.size(); ++i)
        if (lower(line[i]) != lower(label[i])) return false;
    if (line.size() == label.size()) return true;
    const char next = line[label.size()];
    return !(std::isalnum(static_cast<unsigned char>(next)) || next == '_');
}

// A value line of the summary: the first line from `first` on that opens
// with the label. Its text is what follows the label's first word (so that
// "2Theta range : 3 - 60" gives "range : 3 - 60"), cut to the value
// column. `first` moves to the line found.
struct LabelLine {
    int line = 0;  // from 1; 0 when there is none
    std::string text;
};
LabelLine find_label(const FileLines& lines, int& first, std::string_view label) {
    for (int i = std::max(first, 1); i <= static_cast<int>(lines.size()); ++i) {
        const std::string line = import::moved_left(lines[i - 1]);
        if (line.empty() || line[0] == '!' || !opens_with_label(line, label)) continue;
        first = i;
        return {i, import::after_first_word(line).substr(0, kTextLength)};
    }
    return {};
}

// The last line holding "Cell refinement" as written; 0 when there is none.
int last_cell_refinement(const FileLines& lines) {
    for (int i = static_cast<int>(lines.size()); i >= 1; --i)
        if (lines[i - 1].find("Cell refinement") != std::string::npos) return i;
    return 0;
}

// The "Orienting matrix" line gives row 1 after its ":", the next two lines rows 2 and 3.
bool read_sum_matrix(Editor& ed, const FileLines& lines, int first) {
    const LabelLine label = find_label(lines, first, "Orienting matrix");
    if (label.text.empty()) return true;
    constexpr const char* bad_row = "No found a correct values for UB parameters";
    std::array<std::string, 3> rows = {after_colon(label.text), "", ""};
    for (int row = 1; row < 3; ++row) {
        // A matrix line too near the end of the file has no lines for its last rows.
        if (first + row > static_cast<int>(lines.size())) {
            fail(ed, lines, label.line, bad_row, edit_error::import_varn_matrix_row);
            return false;
        }
        rows[row] = lines[first + row - 1].substr(0, kTextLength);
    }
    Numbers n;
    auto& r = ed.EXPERIMENT_RECORD;
    for (int row = 0; row < 3; ++row) {
        ed.text.GETNUM(rows[row], n);
        if (n.count != 3) {
            fail(ed, lines, label.line + row, bad_row, edit_error::import_varn_matrix_row);
            return false;
        }
        r.UB[row] = {n.real[0], n.real[1], n.real[2]};
    }
    r.UB_GIVEN = true;
    return true;
}

void import_sum(Editor& ed, const std::string& name) {
    FileLines lines;
    if (!import::load_lines(ed, name, kNoLines, lines)) return;
    RESET_EXPERIMENT(ed);
    auto& r = ed.EXPERIMENT_RECORD;
    set_varn_diffractometer(r);
    int first = 1;
    Numbers n;

    if (const LabelLine w = find_label(lines, first, "Wavelength"); !w.text.empty()) {
        ed.text.GETNUM(after_colon(w.text), n);
        if (n.count != 1)
            return fail(ed, lines, w.line, "No found a correct value for Wavelength", edit_error::import_wavelength);
        r.IWAVEL = 1;
        r.WAVEL = n.real[0];
    }

    if (const LabelLine range_line = find_label(lines, first, "2Theta range"); !range_line.text.empty()) {
        std::string range = after_colon(range_line.text);
        if (const auto dash = range.find('-'); dash != std::string::npos) range[dash] = ' ';
        ed.text.GETNUM(range, n);
        if (n.count != 2)
            return fail(ed, lines, range_line.line, "No found a correct values for 2Theta range",
                        edit_error::import_2theta_range);
        r.TWOTHETA_MIN = n.real[0];
        r.TWOTHETA_MAX = n.real[1];
    }

    // The refined cell follows the last refinement heading.
    first = last_cell_refinement(lines) + 1;
    if (const LabelLine c = find_label(lines, first, "Cell"); !c.text.empty()) {
        ed.text.GETNUM(after_colon(c.text), n);
        if (n.count < 6)
            return fail(ed, lines, c.line, "No found a correct values for cell parameters",
                        edit_error::import_cell_or_matrix);
        std::array<double, 6> cell{};
        for (int i = 0; i < 6; ++i) cell[i] = n.real[i];
        if (!import::cell_is_possible(ed, cell, "The Cell line on line " + std::to_string(c.line))) return;
        r.CELL = cell;
    }

    r.UBL_GIVEN = false;
    read_sum_matrix(ed, lines, first);
}

// The numbers of the first line from `from` on whose first word is the
// keyword; the line's number, 0 when there is none. A line without the
// `wanted` count because a word on it is not a number gets a box naming it
// and is passed over as the crystal file's other unreadable lines are.
int card_numbers(Editor& ed, const FileLines& lines, int from, std::string_view keyword, Numbers& n,
                 std::initializer_list<int> wanted) {
    n = Numbers{};
    const import::Card c = import::find_card(lines, from, keyword);
    if (c.line == 0) return 0;
    ed.text.GETNUM(c.after, n);
    const bool counted = std::find(wanted.begin(), wanted.end(), n.count) != wanted.end();
    if (!counted && ed.text.STRING_ERROR)
        MESSAGE_ERROR(ed.kit, "The " + std::string(keyword) + " line on line " + std::to_string(c.line) +
                                  " holds a word that is not a number: \"" + import::quoted_line(lines[c.line - 1]) +
                                  "\". The line is not imported!!");
    return c.line;
}

// CELL <wavelength> a b c alpha beta gamma, and OMAX, OMAY, OMAZ, the rows
// of the orientation matrix, each searched from the one before. Values no
// cell can have end the import (false).
bool read_crs_cell_and_matrix(Editor& ed, const FileLines& lines) {
    auto& r = ed.EXPERIMENT_RECORD;
    Numbers n;
    r.IWAVEL = 1;
    if (const int line = card_numbers(ed, lines, 1, "CELL", n, {7}); n.count == 7) {
        std::array<double, 6> cell{};
        for (int i = 0; i < 6; ++i) cell[i] = n.real[i + 1];
        if (!import::cell_is_possible(ed, cell, "The CELL line on line " + std::to_string(line))) return false;
        r.WAVEL = n.real[0];
        r.CELL = cell;
    }
    r.UBL_GIVEN = false;
    static constexpr std::array<const char*, 3> keys = {"OMAX", "OMAY", "OMAZ"};
    std::array<std::array<double, 3>, 3> ub{};
    int first = 1;
    for (int row = 0; row < 3; ++row) {
        const int line = card_numbers(ed, lines, first, keys[row], n, {3});
        if (n.count != 3) return true;
        first = line;
        ub[row] = {n.real[0], n.real[1], n.real[2]};
    }
    r.UB = ub;
    r.UB_GIVEN = true;
    return true;
}

// SFAC symbols with their UNIT counts make the formula "Fe2 Si4". False
// after an error box when the symbols outnumber the formula table.
bool read_crs_formula(Editor& ed, const FileLines& lines) {
    const std::string text = import::find_card(lines, 1, "SFAC").after.substr(0, kTextLength);
    if (TRIM_BLANKS(text).empty()) return true;
    std::array<std::string, kMaxSymbols> symbols;
    int count = 0;
    ed.text.SPLIT_WORDS(text, symbols, count, 4);
    if (count == count_overflow) {
        MESSAGE_ERROR(ed.kit, "More than 10 element symbols on the SFAC line: the formula cannot be imported!!");
        ed.state.EDIT_ERROR = edit_error::import_table_full;
        return false;
    }
    if (count < 1) return true;
    Numbers n;
    card_numbers(ed, lines, 1, "UNIT", n, {count});
    std::string formula;
    if (n.count == count) {
        for (int i = 0; i < count; ++i) {
            if (i > 0) formula += ' ';
            formula += TRIM_BLANKS(symbols[i]) + std::to_string(n.integer[i]);
        }
    }
    ed.EXPERIMENT_RECORD.CONTENTS = formula.substr(0, import::contents_length);
    return true;
}

void import_crs(Editor& ed, const std::string& name, bool read_cell_and_matrix) {
    FileLines lines;
    if (!import::load_lines(ed, name, kNoLines, lines)) return;
    auto& r = ed.EXPERIMENT_RECORD;
    if (read_cell_and_matrix) {
        RESET_EXPERIMENT(ed);
        set_varn_diffractometer(r);
        if (!read_crs_cell_and_matrix(ed, lines)) return;
    }
    r.MU_GIVEN = false;
    r.CRYSTAL_ACTIVE = false;
    Numbers n;
    if (card_numbers(ed, lines, 1, "ABSC", n, {2}); n.count == 2) {
        r.MU = kPerCentimetreToPerMillimetre * n.real[1];
        r.MU_GIVEN = r.MU > kNoAbsorption;
    }
    if (!read_crs_formula(ed, lines)) return;
    // ZERR: Z, then the deviations of the cell; SHELX writes all six of them
    // (seven numbers), the shorter six-number line is read as well.
    if (const int line = card_numbers(ed, lines, 1, "ZERR", n, {6, 7}); n.count == 6 || n.count == 7) {
        // a cell holds whole formula units: 2.5 is a fault of the file, not a Z to cut
        if (const auto z = import::whole_z(n.real[0]))
            r.Z_UNITS = *z;
        else
            MESSAGE_ERROR(ed.kit, "The ZERR line on line " + std::to_string(line) + " gives Z = " +
                                      import::number_text(n.real[0]) +
                                      ": Z, the number of formula units in the cell, must be a whole "
                                      "number, and the value is not imported!!");
    }
    r.CRYSTAL_ACTIVE = r.MU_GIVEN || !TRIM_BLANKS(r.CONTENTS).empty();
    import::store_faces(ed, import::face_lines(ed, lines, kDistanceAsWritten));
}

}  // namespace

void IMPORT_VARN_SUM(Editor& ed, const std::string& name) {
    ed.state.EDIT_ERROR = edit_error::none;
    import::import_into_scratch(ed, [&](Editor& scratch) { import_sum(scratch, name); });
}

void IMPORT_VARN_CRS(Editor& ed, const std::string& name, bool read_cell_and_matrix) {
    ed.state.EDIT_ERROR = edit_error::none;
    import::import_into_scratch(
        ed, [&](Editor& scratch) { import_crs(scratch, name, read_cell_and_matrix); });
}

}  // namespace kolvex::gui
