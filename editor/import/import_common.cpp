// Shared pieces of the instrument-file importers.
#include "import/import_common.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "import/importers.h"
#include "text/messages.h"

namespace kolvex::gui::import {

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool same_letters(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return upper(x) == upper(y); });
}

bool is_capital(char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

std::string moved_left(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

std::string lower_case(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

// A count below 1 stops the import before anything is read, with the caller's box and EDIT_ERROR
// import_no_line_read, and leaves `lines` untouched.
bool load_lines(Editor& ed, const std::string& name, std::string_view no_lines_message,
                FileLines& lines) {
    int count = 0;
    COUNT_FILE_LINES(name, count);
    if (count < 1) {
        MESSAGE_ERROR(ed.kit, no_lines_message);
        ed.state.EDIT_ERROR = edit_error::import_no_line_read;
        return false;
    }
    // A file that shrank since it was counted leaves its missing lines blank.
    ed.text.LOAD_FILE_LINES(name, count, lines, std::string::npos);
    // Tabs become blanks so that moved_left, the first-word search in find_card and the number
    // readers all treat them as word separators.
    for (std::string& line : lines) std::replace(line.begin(), line.end(), '\t', ' ');
    return true;
}

void import_into_scratch(Editor& ed, const std::function<void(Editor&)>& import) {
    // The import works on a full copy of the editor. The text part is always taken back, but
    // records and state are taken back only when EDIT_ERROR stays none, so a failed import changes
    // only EDIT_ERROR and the text part of `ed`.
    Editor scratch = ed;
    import(scratch);
    ed.text = scratch.text;
    if (scratch.state.EDIT_ERROR != edit_error::none) {
        ed.state.EDIT_ERROR = scratch.state.EDIT_ERROR;
        return;
    }
    ed.state = scratch.state;
    ed.TITLE = scratch.TITLE;
    ed.EXPERIMENT_RECORD = scratch.EXPERIMENT_RECORD;
    ed.DAC_RECORD = scratch.DAC_RECORD;
}

std::string after_first_word(std::string_view line) {
    std::string rest = moved_left(line);
    CUT_FIRST_WORD(rest);
    return rest;
}

Card find_card(const FileLines& lines, int from, std::string_view keyword) {
    for (int i = std::max(from, 1); i <= static_cast<int>(lines.size()); ++i) {
        const std::string line = moved_left(lines[i - 1]);
        const std::string_view first_word =
            std::string_view(line).substr(0, line.find(' '));
        // same_letters compares lengths first, so "CELLS" is not the card "CELL".
        if (!first_word.empty() && same_letters(first_word, keyword))
            return {i, after_first_word(line)};
    }
    return {};
}

bool store_faces(Editor& ed, const std::vector<Face>& faces) {
    // The size check comes before any row is written, so either all the faces go in or none does.
    // Rows are appended after the NFACE_CARDS already in the record.
    if (faces.size() > static_cast<std::size_t>(max_face_cards)) {
        MESSAGE_ERROR(ed.kit, "The file holds " + std::to_string(faces.size()) +
                                  " faces: no more than " + std::to_string(max_face_cards) +
                                  " can be imported!!");
        ed.state.EDIT_ERROR = edit_error::import_table_full;
        return false;
    }
    auto& r = ed.EXPERIMENT_RECORD;
    for (const Face& f : faces) {
        const int row = r.NFACE_CARDS++;
        r.FACE_HKL[0][row] = f.h;
        r.FACE_HKL[1][row] = f.k;
        r.FACE_HKL[2][row] = f.l;
        r.FACE_DIST[row] = f.distance;
    }
    // An empty face list leaves the model choice and grid as they were.
    if (r.NFACE_CARDS > 0) {
        r.MODEL_CHOICE = 3;  // faces by hkl and distance
        r.NGRID = {4, 4, 4};
        r.IGRID = 0;
    }
    return true;
}

std::optional<int> miller_index(double value) {
    // NaN, infinities and fractions such as 1.5 give nothing, while -3.0 gives -3.
    if (!std::isfinite(value) || value != std::trunc(value)) return std::nullopt;
    // The range is tested before the cast because casting a double beyond int's range is
    // undefined. So 1e308 is rejected here.
    if (std::fabs(value) > static_cast<double>(std::numeric_limits<int>::max())) return std::nullopt;
    return static_cast<int>(value);
}

std::string number_text(double value) {
    std::array<char, 32> buffer{};
    // to_chars without a format writes the shortest text that reads back to the same double. For
    // example, 0.1 gives "0.1", and 32 characters hold any such text.
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
    return std::string(buffer.data(), end);
}

std::string quoted_line(std::string_view text) {
    std::string out = TRIM_BLANKS(text);
    // Only a cut text gets "...", so a quote is at most quoted_length + 3 characters.
    const bool cut = out.size() > quoted_length;
    if (cut) out.resize(quoted_length);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return cut ? out + "..." : out;
}

void report_unread_face(Editor& ed, int line, std::string_view what, std::string_view text) {
    MESSAGE_ERROR(ed.kit, "Line " + std::to_string(line) + " holds " + std::string(what) + ": \"" +
                              quoted_line(text) +
                              "\". The face is not imported: enter it on the Crystal Model page!!");
}

std::optional<Face> face_of(Editor& ed, const std::array<double, 4>& numbers,
                            double to_micrometres, int line, std::string_view text) {
    std::array<int, 3> hkl{};
    // The first index that is not whole ends the face with a single box, and the later indices are
    // not checked.
    for (int i = 0; i < 3; ++i) {
        const auto index = miller_index(numbers[i]);
        if (!index) {
            report_unread_face(ed, line, "a face whose Miller index " + number_text(numbers[i]) +
                                             " is not a whole number", text);
            return std::nullopt;
        }
        hkl[i] = *index;
    }
    // Finiteness is tested after scaling because a finite distance can overflow once multiplied
    // (1e308 times 1000 gives infinity). A NaN distance fails here too.
    const double distance = numbers[3] * to_micrometres;
    if (!std::isfinite(distance)) {
        report_unread_face(ed, line, "a face whose distance is too large", text);
        return std::nullopt;
    }
    return Face{hkl[0], hkl[1], hkl[2], distance};
}

void report_bad_line(Editor& ed, const FileLines& lines, int line, std::string_view words) {
    // `line` counts from 1 and must lie within the lines, because it indexes `lines` directly.
    MESSAGE_ERROR(ed.kit, std::string(words) + " on line " + std::to_string(line) + ": \"" +
                              quoted_line(lines[line - 1]) + "\"!!");
}

void report_given_twice(Editor& ed, const FileLines& lines, std::string_view what, int first,
                        int second, std::string_view consequence) {
    MESSAGE_ERROR(ed.kit, "The file gives " + std::string(what) + " twice, with different values: on line " +
                              std::to_string(first) + " \"" + quoted_line(lines[first - 1]) + "\" and on line " +
                              std::to_string(second) + " \"" + quoted_line(lines[second - 1]) + "\". " +
                              std::string(consequence) + "!!");
}

int repeated_card(const FileLines& lines, int first, std::string_view keyword) {
    // The search starts one past `first` so that the first card is not found again.
    return find_card(lines, first + 1, keyword).line;
}

std::optional<int> whole_z(double value) { return miller_index(value); }

std::string impossible_cell_value(int index, double value) {
    // three edges and the three angles between them; a straight angle flattens the cell
    constexpr double kStraightAngle = 180.0;
    // The tests are written as "value > 0.0" so that a NaN fails them and is reported rather than
    // passed.
    if (index < 3) return value > 0.0 ? std::string() : "a cell length must be above 0";
    return value > 0.0 && value < kStraightAngle
               ? std::string()
               : "a cell angle must lie between 0 and 180 degrees";
}

std::string listed(const std::vector<std::string>& names) {
    std::string out;
    // The separators are none before the first name, " and " before the last, and ", " otherwise.
    // For example, three names give "A, B and C", one name stands alone, and an empty list gives
    // "".
    for (std::size_t i = 0; i < names.size(); ++i)
        out += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return out;
}

std::string cell_parameter_name(int index) {
    static constexpr std::array<const char*, 6> names = {"a", "b", "c", "alpha", "beta", "gamma"};
    // at throws std::out_of_range for an index outside 0 to 5.
    return names.at(static_cast<std::size_t>(index));
}

std::string impossible_cell_angles(const std::array<double, 6>& cell) {
    constexpr double kFullTurn = 360.0;
    constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;
    const double alpha = cell[3], beta = cell[4], gamma = cell[5];
    const double ca = std::cos(alpha * kRadiansPerDegree);
    const double cb = std::cos(beta * kRadiansPerDegree);
    const double cg = std::cos(gamma * kRadiansPerDegree);
    // the squared volume of the cell of unit edges
    const double volume_factor = 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg;
    // For example, 90, 90, 90 gives a volume factor of 1 and makes a cell. 120, 120, 120 fails
    // twice over: the sum is 360, which is not below 360, and with each cosine at -0.5 the factor
    // is 1 - 0.75 - 0.25 = 0.
    const bool makes_a_cell = alpha < beta + gamma && beta < alpha + gamma && gamma < alpha + beta &&
                              alpha + beta + gamma < kFullTurn && volume_factor > 0.0;
    if (makes_a_cell) return {};
    return "the angles alpha = " + number_text(alpha) + ", beta = " + number_text(beta) + " and gamma = " +
           number_text(gamma) + " degrees, which close no cell";
}

bool cell_is_possible(Editor& ed, const std::array<double, 6>& cell, std::string_view where) {
    std::string fault;
    // The loop stops at the first value out of range, so the box names only that one.
    for (int i = 0; i < 6 && fault.empty(); ++i) {
        const std::string why = impossible_cell_value(i, cell[i]);
        if (!why.empty()) fault = cell_parameter_name(i) + " = " + number_text(cell[i]) + ": " + why;
    }
    // The angle test runs only once all six values lie in their ranges.
    if (fault.empty()) fault = impossible_cell_angles(cell);
    if (fault.empty()) return true;
    MESSAGE_ERROR(ed.kit, std::string(where) + " gives " + fault + "!!");
    ed.state.EDIT_ERROR = edit_error::import_cell_or_matrix;
    return false;
}

std::vector<Face> face_lines(Editor& ed, const FileLines& lines, double to_micrometres) {
    std::vector<Face> faces;
    Numbers n;
    for (int i = 1; i <= static_cast<int>(lines.size()); ++i) {
        const std::string line = moved_left(lines[i - 1]);
        // The match is a case-sensitive prefix test on "FACE", unlike the any-case first-word
        // match of find_card. The four letters are then skipped by substr(4).
        if (line.rfind("FACE", 0) != 0) continue;
        // words after the four numbers (a note) are passed over, as on the other cards
        ed.text.GETNUM(std::string_view(line).substr(4), n);
        if (n.count != 4) {
            report_unread_face(ed, i, "a FACE line without its four numbers h k l and distance", line);
            continue;
        }
        const auto face = face_of(ed, {n.real[0], n.real[1], n.real[2], n.real[3]}, to_micrometres, i, line);
        if (face) faces.push_back(*face);
    }
    return faces;
}

std::string formula_with_blanks(std::string_view formula) {
    std::string out;
    for (char c : formula) {
        // A blank goes before each capital except at the start or after an existing blank. For
        // example, "C2H6OS" gives "C2 H6 O S".
        if (is_capital(c) && !out.empty() && out.back() != ' ') out += ' ';
        out += c;
    }
    out = TRIM_BLANKS(out);
    // The cut comes after trimming, so leading blanks do not use up the record's 80 characters.
    if (out.size() > contents_length) out.resize(contents_length);
    return out;
}

}  // namespace kolvex::gui::import
