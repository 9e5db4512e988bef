// Varn files: the summary file (*.sum) gives wavelength, 2theta range, cell
// and orientation matrix; the crystal file (*.crs) gives absorption
// coefficient, formula, Z and faces, and on its own also wavelength, cell and matrix.
#include <array>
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

void fail(Editor& ed, std::string_view message, int code) {
    MESSAGE_ERROR(ed.kit, message);
    ed.state.EDIT_ERROR = code;
}

// The last line holding "Cell refinement" as written; 0 when there is none.
int last_cell_refinement(const FileLines& lines) {
    for (int i = static_cast<int>(lines.size()); i >= 1; --i)
        if (lines[i - 1].find("Cell refinement") != std::string::npos) return i;
    return 0;
}

// The "Orienting matrix" line gives row 1 after its ":", the next two lines rows 2 and 3.
bool read_sum_matrix(Editor& ed, const FileLines& lines, int first) {
    std::string text;
    ed.text.FIND_KEY_TEXT(lines, first, static_cast<int>(lines.size()), "Orienting matrix", text,
                          kTextLength);
    if (text.empty()) return true;
    std::array<std::string, 3> rows = {after_colon(text), "", ""};
    for (int row = 1; row < 3; ++row) {
        // A matrix line too near the end of the file has no lines for its last rows.
        if (first + row > static_cast<int>(lines.size())) {
            fail(ed, "No found a correct values for UB parameters!!", edit_error::import_varn_matrix_row);
            return false;
        }
        rows[row] = lines[first + row - 1].substr(0, kTextLength);
    }
    Numbers n;
    auto& r = ed.EXPERIMENT_RECORD;
    for (int row = 0; row < 3; ++row) {
        ed.text.GETNUM(rows[row], n);
        if (n.count != 3) {
            fail(ed, "No found a correct values for UB parameters!!", edit_error::import_varn_matrix_row);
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
    const int last = static_cast<int>(lines.size());
    int first = 1;
    std::string text;
    Numbers n;

    ed.text.FIND_KEY_TEXT(lines, first, last, "Wavelength", text, kTextLength);
    if (!text.empty()) {
        ed.text.GETNUM(after_colon(text), n);
        if (n.count != 1) return fail(ed, "No found a correct value for Wavelength!!", edit_error::import_wavelength);
        r.IWAVEL = 1;
        r.WAVEL = n.real[0];
    }

    ed.text.FIND_KEY_TEXT(lines, first, last, "2Theta range", text, kTextLength);
    if (!text.empty()) {
        std::string range = after_colon(text);
        if (const auto dash = range.find('-'); dash != std::string::npos) range[dash] = ' ';
        ed.text.GETNUM(range, n);
        if (n.count != 2) return fail(ed, "No found a correct values for 2Theta range!!", edit_error::import_2theta_range);
        r.TWOTHETA_MIN = n.real[0];
        r.TWOTHETA_MAX = n.real[1];
    }

    // The refined cell follows the last refinement heading.
    first = last_cell_refinement(lines) + 1;
    ed.text.FIND_KEY_TEXT(lines, first, last, "Cell", text, kTextLength);
    if (!text.empty()) {
        ed.text.GETNUM(after_colon(text), n);
        if (n.count < 6) return fail(ed, "No found a correct values for cell parameters!!", edit_error::import_cell_or_matrix);
        for (int i = 0; i < 6; ++i) r.CELL[i] = n.real[i];
    }

    r.UBL_GIVEN = false;
    read_sum_matrix(ed, lines, first);
}

// CELL <wavelength> a b c alpha beta gamma, and OMAX, OMAY, OMAZ, the rows
// of the orientation matrix, each searched from the one before.
void read_crs_cell_and_matrix(Editor& ed, const FileLines& lines) {
    auto& r = ed.EXPERIMENT_RECORD;
    const int last = static_cast<int>(lines.size());
    Numbers n;
    r.IWAVEL = 1;
    int first = 1;
    ed.text.FIND_KEY_NUMBERS(lines, first, last, "CELL", n);
    if (n.count == 7) {
        r.WAVEL = n.real[0];
        for (int i = 0; i < 6; ++i) r.CELL[i] = n.real[i + 1];
    }
    r.UBL_GIVEN = false;
    static constexpr std::array<const char*, 3> keys = {"OMAX", "OMAY", "OMAZ"};
    std::array<std::array<double, 3>, 3> ub{};
    first = 1;
    for (int row = 0; row < 3; ++row) {
        ed.text.FIND_KEY_NUMBERS(lines, first, last, keys[row], n);
        if (n.count != 3) return;
        ub[row] = {n.real[0], n.real[1], n.real[2]};
    }
    r.UB = ub;
    r.UB_GIVEN = true;
}

// SFAC symbols with their UNIT counts make the formula "Fe2 Si4". False
// after an error box when the symbols outnumber the formula table.
bool read_crs_formula(Editor& ed, const FileLines& lines) {
    const int last = static_cast<int>(lines.size());
    int first = 1;
    std::string text;
    ed.text.FIND_KEY_TEXT(lines, first, last, "SFAC", text, kTextLength);
    if (TRIM_BLANKS(text).empty()) return true;
    std::array<std::string, kMaxSymbols> symbols;
    int count = 0;
    ed.text.SPLIT_WORDS(text, symbols, count, 4);
    if (count == count_overflow) {
        fail(ed, "More than 10 element symbols on the SFAC line: the formula cannot be imported!!",
             edit_error::import_table_full);
        return false;
    }
    if (count < 1) return true;
    Numbers n;
    first = 1;
    ed.text.FIND_KEY_NUMBERS(lines, first, last, "UNIT", n);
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
        read_crs_cell_and_matrix(ed, lines);
    }
    const int last = static_cast<int>(lines.size());
    r.MU_GIVEN = false;
    r.CRYSTAL_ACTIVE = false;
    Numbers n;
    int first = 1;
    ed.text.FIND_KEY_NUMBERS(lines, first, last, "ABSC", n);
    if (n.count == 2) {
        r.MU = kPerCentimetreToPerMillimetre * n.real[1];
        r.MU_GIVEN = r.MU > kNoAbsorption;
    }
    if (!read_crs_formula(ed, lines)) return;
    // ZERR: Z, then the deviations of the cell; SHELX writes all six of them
    // (seven numbers), the shorter six-number line is read as well.
    first = 1;
    ed.text.FIND_KEY_NUMBERS(lines, first, last, "ZERR", n);
    if (n.count == 6 || n.count == 7) r.Z_UNITS = n.integer[0];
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
