// Bruker *.p4p files: title, wavelength, 2theta range, cell, orientation
// matrix, formula and crystal faces for a new experiment.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "expfile/expfile.h"
#include "import/import_common.h"
#include "import/importers.h"
#include "text/messages.h"

namespace kolvex::gui {

namespace {

using import::Card;
using import::FileLines;
using import::find_card;

// Bruker face distances are in millimetres; the crystal model is in micrometres.
constexpr double kMillimetresToMicrometres = 1000.0;

void read_title(Editor& ed, const FileLines& lines) {
    const Card c = find_card(lines, 1, "TITLE");
    const std::string title = TRIM_BLANKS(c.after.substr(0, import::value_line_length));
    if (!title.empty()) ed.TITLE = title;
}

// SOURCE <anode> <wavelength> ...: false after a wavelength error.
bool read_wavelength(Editor& ed, const FileLines& lines) {
    Card c = find_card(lines, 1, "SOURCE");
    if (TRIM_BLANKS(c.after).empty()) return true;
    CUT_FIRST_WORD(c.after);  // the anode symbol
    Numbers n;
    ed.text.GETNUM(c.after, n);
    if (n.count < 2) {
        import::report_bad_line(ed, lines, c.line, "No found a correct value for Wavelength");
        ed.state.EDIT_ERROR = edit_error::import_wavelength;
        return false;
    }
    ed.EXPERIMENT_RECORD.IWAVEL = 1;
    ed.EXPERIMENT_RECORD.WAVEL = n.real[0];
    return true;
}

// SAINGL lines hold the theta range of the integration; the one flagged
// 1 0 0 is taken, its thetas doubled. A SAINGL line without values ends the
// search; one whose first word is not a number is reported like a short one.
bool read_twotheta_range(Editor& ed, const FileLines& lines) {
    Numbers n;
    for (int from = 1;;) {
        const Card c = find_card(lines, from, "SAINGL");
        if (c.line == 0) return true;
        ed.text.GETNUM(c.after, n);
        if (n.count == 0 && !ed.text.STRING_ERROR) return true;
        if (n.count != 6) {
            import::report_bad_line(ed, lines, c.line, "No found a correct values for 2Theta range");
            ed.state.EDIT_ERROR = edit_error::import_2theta_range;
            return false;
        }
        if (n.integer[3] == 1 && n.integer[4] == 0 && n.integer[5] == 0) {
            ed.EXPERIMENT_RECORD.TWOTHETA_MIN = 2.0 * n.real[1];
            ed.EXPERIMENT_RECORD.TWOTHETA_MAX = 2.0 * n.real[2];
            return true;
        }
        from = c.line + 1;
    }
}

// CELL a b c alpha beta gamma [volume]. A missing CELL line leaves the cell
// to be entered by hand (a box says so); a line that cannot be read, a
// second CELL line with other values, or values that close no cell end the import.
void read_cell(Editor& ed, const FileLines& lines) {
    const Card c = find_card(lines, 1, "CELL");
    if (TRIM_BLANKS(c.after).empty()) {
        MESSAGE_ERROR(ed.kit, "The P4P file holds no CELL line with the cell parameters: enter them "
                              "on the Experiment page!!");
        return;
    }
    Numbers n;
    ed.text.GETNUM(c.after, n);
    if (n.count != 6 && n.count != 7) {
        import::report_bad_line(ed, lines, c.line, "No found a correct values for Cell parameters");
        ed.state.EDIT_ERROR = edit_error::import_cell_or_matrix;
        return;
    }
    std::array<double, 6> cell{};
    for (int i = 0; i < 6; ++i) cell[i] = n.real[i];
    for (int again = import::repeated_card(lines, c.line, "CELL"); again != 0;
         again = import::repeated_card(lines, again, "CELL")) {
        Numbers other;
        ed.text.GETNUM(find_card(lines, again, "CELL").after, other);
        if (other.count == n.count && std::equal(n.real.begin(), n.real.begin() + n.count, other.real.begin()))
            continue;
        import::report_given_twice(ed, lines, "the cell", c.line, again,
                                   "Nothing is imported: keep the one CELL line that is right");
        ed.state.EDIT_ERROR = edit_error::import_cell_or_matrix;
        return;
    }
    if (!import::cell_is_possible(ed, cell, "The CELL line on line " + std::to_string(c.line))) return;
    ed.EXPERIMENT_RECORD.CELL = cell;
}

// ORT1-ORT3: the rows of the orientation matrix. The matrix counts as given
// only when all three rows were read; a file without some or all of them gets
// a box naming the missing ones. False after a malformed row.
bool read_orientation_matrix(Editor& ed, const FileLines& lines) {
    static constexpr std::array<const char*, 3> keys = {"ORT1", "ORT2", "ORT3"};
    static constexpr std::array<const char*, 3> messages = {
        "No found a correct value for first row of UB Matrix",
        "No found a correct value for second row of UB Matrix",
        "No found a correct value for third row of UB Matrix"};
    std::array<std::array<double, 3>, 3> ub{};
    std::vector<std::string> missing;  // the keys of the rows not found
    int rows_found = 0;
    bool bad = false;
    int from = 1;
    Numbers n;
    for (int row = 0; row < 3; ++row) {
        const Card c = find_card(lines, from, keys[row]);
        // a missing row does not move the search: the row after it is still found
        from = c.line == 0 ? from : c.line + 1;
        if (c.line == 0) {
            missing.emplace_back(keys[row]);
            continue;
        }
        ++rows_found;
        ed.text.GETNUM(c.after, n);
        if (n.count != 3) {
            import::report_bad_line(ed, lines, c.line, messages[row]);
            bad = true;
            continue;
        }
        ub[row] = {n.real[0], n.real[1], n.real[2]};
    }
    if (bad) {
        ed.state.EDIT_ERROR = edit_error::import_cell_or_matrix;
        return false;
    }
    auto& r = ed.EXPERIMENT_RECORD;
    if (rows_found == 3) {
        r.UB = ub;
        r.UB_GIVEN = true;
    } else {
        // without the matrix the engine refuses the experiment: the user is told
        MESSAGE_ERROR(ed.kit, "The P4P file holds no " + import::listed(missing) + (missing.size() == 1 ? " line" : " lines") +
                                  " of the orientation matrix: the matrix is not imported. "
                                  "Enter it on the Experiment page!!");
    }
    r.UBL_GIVEN = false;
    return true;
}

// CHEM: the formula, without Z, which the file does not hold.
void read_formula(Editor& ed, const FileLines& lines) {
    const std::string text = TRIM_BLANKS(find_card(lines, 1, "CHEM").after.substr(0, import::value_line_length));
    if (text.empty() || text[0] == '?') return;
    ed.EXPERIMENT_RECORD.CONTENTS = import::formula_with_blanks(text);
    ed.EXPERIMENT_RECORD.CRYSTAL_ACTIVE = true;
    MESSAGE_INFO(ed.kit, "The P4P file gives the formula but not Z, the number of formula units "
                         "in the cell: enter Z on the Crystal Model page, or no absorption "
                         "coefficient can be calculated!!");
}

// True when the file holds at least one of the lines the import reads. A file
// in another encoding (UTF-16), a binary file or one with carriage returns
// alone for line ends holds none of them.
bool holds_p4p_lines(const FileLines& lines) {
    static constexpr std::array<const char*, 8> keys = {"TITLE", "SOURCE", "SAINGL", "CELL",
                                                        "ORT1",  "ORT2",   "ORT3",   "CHEM"};
    for (const char* key : keys)
        if (find_card(lines, 1, key).line != 0) return true;
    return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return import::moved_left(line).rfind("FACE", 0) == 0;
    });
}

void import_p4p(Editor& ed, const std::string& name) {
    FileLines lines;
    if (!import::load_lines(ed, name, "No lines were readen from Bruker P4P file!!", lines)) return;
    if (!holds_p4p_lines(lines)) {
        MESSAGE_ERROR(ed.kit, "Nothing could be read from the Bruker P4P file: it holds none of the "
                              "lines TITLE, SOURCE, SAINGL, CELL, ORT1-ORT3, CHEM and FACE. Choose a "
                              "P4P file written as plain text, one line per card!!");
        ed.state.EDIT_ERROR = edit_error::import_no_line_read;
        return;
    }
    RESET_EXPERIMENT(ed);
    auto& r = ed.EXPERIMENT_RECORD;
    r.DIFFRACTOMETER_CHOICE = 2;
    r.IBL = {-2, 1, 3};

    read_title(ed, lines);
    const bool wavelength_read = read_wavelength(ed, lines);
    if (!read_twotheta_range(ed, lines) || !wavelength_read) return;
    read_cell(ed, lines);
    if (!read_orientation_matrix(ed, lines)) return;
    r.MU_GIVEN = false;
    r.CRYSTAL_ACTIVE = false;
    read_formula(ed, lines);
    import::store_faces(ed, import::face_lines(ed, lines, kMillimetresToMicrometres));
}

}  // namespace

void IMPORT_BRUKER_P4P(Editor& ed, const std::string& name) {
    ed.state.EDIT_ERROR = edit_error::none;
    import::import_into_scratch(ed, [&](Editor& scratch) { import_p4p(scratch, name); });
}

}  // namespace kolvex::gui
