// CIF items by their whole names and the loop of crystal faces.
#include "import/cif_items.h"

#include <algorithm>
#include <array>
#include <optional>

#include "text/messages.h"

namespace kolvex::gui::import {

namespace {

int last_line(const FileLines& lines) { return static_cast<int>(lines.size()); }

bool is_cif_blank(char c) { return c == ' ' || c == '\t'; }

// The words of a line, up to a comment: a word that begins with "#".
std::vector<std::string> cif_words(std::string_view line) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && is_cif_blank(line[at])) ++at;
        if (at == line.size() || line[at] == '#') break;
        const std::size_t end = std::min(line.size(), line.find_first_of(" \t", at));
        words.emplace_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

std::string first_word_lower(std::string_view line) {
    const auto words = cif_words(line);
    return words.empty() ? std::string() : lower_case(words.front());
}

// A data name standing alone on its line, as the names of a loop's header stand.
bool is_loop_name(std::string_view line) {
    const auto words = cif_words(line);
    return words.size() == 1 && words.front()[0] == '_';
}

bool is_blank_line(std::string_view line) { return cif_words(line).empty(); }

// A line that ends a loop's rows: a data name, a new loop, data block or save frame.
bool ends_loop(std::string_view line) {
    const std::string word = first_word_lower(line);
    static constexpr std::array<std::string_view, 4> openers = {"loop_", "data_", "save_", "global_"};
    if (!word.empty() && word[0] == '_') return true;
    return std::any_of(openers.begin(), openers.end(),
                       [&](std::string_view opener) { return word.rfind(opener, 0) == 0; });
}

// The names of the loop whose header holds line `name_line`, blank lines
// between them passed over, and the line of the last name.
struct LoopHeader {
    std::vector<std::string> names;  // lower case
    int last_name_line = 0;
};

LoopHeader loop_header(const FileLines& lines, int name_line) {
    LoopHeader header;
    if (!is_loop_name(lines[name_line - 1])) return header;
    int head = name_line;
    for (int i = name_line - 1; i >= 1; --i) {
        if (is_loop_name(lines[i - 1])) head = i;
        else if (!is_blank_line(lines[i - 1])) break;
    }
    int tail = name_line;
    for (int i = name_line + 1; i <= last_line(lines); ++i) {
        if (is_loop_name(lines[i - 1])) tail = i;
        else if (!is_blank_line(lines[i - 1])) break;
    }
    for (int i = head; i <= tail; ++i)
        if (is_loop_name(lines[i - 1])) header.names.push_back(first_word_lower(lines[i - 1]));
    header.last_name_line = tail;
    return header;
}

// Where h, k, l and the distance stand in a row of `width` values.
struct FaceColumns {
    std::array<std::size_t, 4> column{};
    std::size_t width = 0;
};

constexpr std::array<std::string_view, 4> face_names = {
    "_exptl_crystal_face_index_h", "_exptl_crystal_face_index_k", "_exptl_crystal_face_index_l",
    "_exptl_crystal_face_perp_dist"};

// Each column from its name; `missing` lists the names the loop lacks.
FaceColumns face_columns(const LoopHeader& header, std::vector<std::string>& missing) {
    FaceColumns columns;
    columns.width = header.names.size();
    for (std::size_t c = 0; c < face_names.size(); ++c) {
        const auto at = std::find(header.names.begin(), header.names.end(), face_names[c]);
        if (at == header.names.end()) missing.emplace_back(face_names[c]);
        else columns.column[c] = static_cast<std::size_t>(at - header.names.begin());
    }
    return columns;
}

// The rows of a loop, each with the line it starts on.
struct LoopRow {
    int line = 0;
    std::vector<std::string> values;
};

// Reads the face of one complete row; a value that is no number gets the row's box.
void read_face_row(Editor& ed, const FileLines& lines, const LoopRow& row,
                   const FaceColumns& columns, double to_micrometres, std::vector<Face>& faces) {
    std::array<double, 4> numbers{};
    Numbers n;
    for (std::size_t c = 0; c < numbers.size(); ++c) {
        const std::string& value = row.values[columns.column[c]];
        ed.text.GETNUM(value, n);
        if (is_cif_null(value) || ed.text.STRING_ERROR || n.count != 1) {
            report_unread_face(ed, row.line, "a face row whose h, k, l or distance is not a number",
                               lines[row.line - 1]);
            return;
        }
        numbers[c] = n.real[0];
    }
    if (const auto face = face_of(ed, numbers, to_micrometres, row.line, lines[row.line - 1]))
        faces.push_back(*face);
}

void report_short_row(Editor& ed, const FileLines& lines, const LoopRow& row, std::size_t width) {
    report_unread_face(ed, row.line,
                       "a face row with " + std::to_string(row.values.size()) + " of the loop's " +
                           std::to_string(width) + " values",
                       lines[row.line - 1]);
}

}  // namespace

void as_cif_lines(FileLines& lines) {
    for (std::string& line : lines) {
        std::replace(line.begin(), line.end(), '\t', ' ');
        const auto first = line.find_first_not_of(' ');
        if (first != std::string::npos && line[first] == '#') line.clear();
    }
}

bool is_cif_null(std::string_view value) { return value == "." || value == "?"; }

std::string cif_item_value(const FileLines& lines, int line) {
    const auto words = cif_words(lines[line - 1]);
    return words.size() < 2 ? std::string() : words[1];
}

int cif_item_line(const FileLines& lines, std::string_view item, int from) {
    const std::string name = lower_case(item);
    for (int i = std::max(from, 1); i <= last_line(lines); ++i)
        if (first_word_lower(lines[i - 1]) == name) return i;
    return 0;
}

std::vector<Face> cif_face_loop(Editor& ed, const FileLines& lines, double to_micrometres) {
    std::vector<Face> faces;
    const int h_line = cif_item_line(lines, "_exptl_crystal_face_index_h");
    if (h_line == 0) return faces;
    const LoopHeader header = loop_header(lines, h_line);
    if (header.names.empty()) {
        MESSAGE_ERROR(ed.kit, "Line " + std::to_string(h_line) +
                                  " holds _exptl_crystal_face_index_h, but no loop of the four "
                                  "columns h, k, l and distance: no face is imported. Enter the "
                                  "faces on the Crystal Model page!!");
        return faces;
    }
    std::vector<std::string> missing;
    const FaceColumns columns = face_columns(header, missing);
    if (!missing.empty()) {
        MESSAGE_ERROR(ed.kit, "The loop of crystal faces on line " + std::to_string(h_line) + " has no column " +
                                  listed(missing) + ": no face is imported. Enter the faces on the "
                                  "Crystal Model page!!");
        return faces;
    }
    // A row may run over several lines, and a line may hold several rows; a
    // row left short where the next line's values do not end on a row's end is
    // a row that lost values.
    LoopRow row;
    for (int i = header.last_name_line + 1; i <= last_line(lines); ++i) {
        if (ends_loop(lines[i - 1])) break;
        const auto words = cif_words(lines[i - 1]);
        if (words.empty()) continue;
        const std::size_t together = row.values.size() + words.size();
        if (!row.values.empty() && together > columns.width && together % columns.width != 0) {
            report_short_row(ed, lines, row, columns.width);
            row = {};
        }
        for (const std::string& word : words) {
            if (row.values.empty()) row.line = i;
            row.values.push_back(word);
            if (row.values.size() == columns.width) {
                read_face_row(ed, lines, row, columns, to_micrometres, faces);
                row = {};
            }
        }
    }
    if (!row.values.empty()) report_short_row(ed, lines, row, columns.width);
    return faces;
}

}  // namespace kolvex::gui::import
