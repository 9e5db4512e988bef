// Shared pieces of the instrument-file importers.
#include "import/import_common.h"

#include <algorithm>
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
    ed.text.LOAD_FILE_LINES(name, count, lines, loaded_line_length);
    return true;
}

void import_into_scratch(Editor& ed, const std::function<void(Editor&)>& import) {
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
        if (!first_word.empty() && same_letters(first_word, keyword))
            return {i, after_first_word(line)};
    }
    return {};
}

bool store_faces(Editor& ed, const std::vector<Face>& faces) {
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
    if (r.NFACE_CARDS > 0) {
        r.MODEL_CHOICE = 3;  // faces by hkl and distance
        r.NGRID = {4, 4, 4};
        r.IGRID = 0;
    }
    return true;
}

std::vector<Face> face_lines(Editor& ed, const FileLines& lines, double to_micrometres) {
    std::vector<Face> faces;
    Numbers n;
    for (const std::string& raw : lines) {
        const std::string line = moved_left(raw).substr(0, value_line_length);
        if (line.rfind("FACE", 0) != 0) continue;
        ed.text.GETNUM(std::string_view(line).substr(4), n);
        if (n.count != 4) break;
        faces.push_back({n.integer[0], n.integer[1], n.integer[2], n.real[3] * to_micrometres});
    }
    return faces;
}

std::string formula_with_blanks(std::string_view formula) {
    std::string out;
    for (char c : formula) {
        if (is_capital(c) && !out.empty() && out.back() != ' ') out += ' ';
        out += c;
    }
    out = TRIM_BLANKS(out);
    if (out.size() > contents_length) out.resize(contents_length);
    return out;
}

}  // namespace kolvex::gui::import
