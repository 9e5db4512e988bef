// Shared pieces of the instrument-file importers: the file's lines, imports
// into a scratch copy of the records, start-of-line card searches, the face
// table and chemical formulas as the engine reads them.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/editor.h"

namespace kolvex::gui::import {

// Lines of an instrument file as the importers read them (132 characters each).
using FileLines = std::vector<std::string>;

// Counts and loads the file's lines. False, with the error box `no_lines_message`
// and EDIT_ERROR 9001, when the file is missing or empty.
bool load_lines(Editor& ed, const std::string& name, std::string_view no_lines_message,
                FileLines& lines);

// Runs `import` on a copy of the editor and keeps its records only when it
// ends with EDIT_ERROR 0: a failed import leaves the experiment as it was.
void import_into_scratch(Editor& ed, const std::function<void(Editor&)>& import);

// The text without its leading blanks.
std::string moved_left(std::string_view text);
// "A"-"Z" replaced by "a"-"z".
std::string lower_case(std::string_view text);

// The text after the first blank-delimited word of a line, moved left.
std::string after_first_word(std::string_view line);

// A card of a file whose keywords open their lines: the first line from `from`
// whose first word is `keyword` (any case). Keywords that only appear inside
// another line's text (a sample named "cell..." in a title) are not cards.
struct Card {
    int line = 0;          // from 1; 0 when there is none
    std::string after;     // the text after the keyword
};
Card find_card(const FileLines& lines, int from, std::string_view keyword);

// A face of the hkl-and-distance crystal model, the distance in micrometres.
struct Face {
    int h = 0, k = 0, l = 0;
    double distance = 0.0;
};

// Stores the faces in the record with the settings of the hkl-faces model
// (16 Gauss points per axis, no grid listing). False, after an error box and
// with EDIT_ERROR set, when there are more faces than the record holds.
bool store_faces(Editor& ed, const std::vector<Face>& faces);

// The faces of "FACE h k l d" lines, in order: the scan stops at the first
// FACE line that does not hold exactly four numbers. `to_micrometres`
// scales the distance column.
std::vector<Face> face_lines(Editor& ed, const FileLines& lines, double to_micrometres);

// The formula with a blank before every element symbol ("C91H96O20" gives
// "C91 H96 O20"), so that the engine never joins the letters of two elements
// into one symbol ("OS" of C2H6OS is not osmium), cut to the record's 80 characters.
std::string formula_with_blanks(std::string_view formula);

// The record's text limit for the cell contents.
inline constexpr std::size_t contents_length = 80;
// Face-line and single-value texts are read up to this column.
inline constexpr std::size_t value_line_length = 80;

}  // namespace kolvex::gui::import
