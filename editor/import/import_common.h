// Shared pieces of the instrument-file importers: the file's lines, imports
// into a scratch copy of the records, start-of-line card searches, the face
// table and chemical formulas as the engine reads them.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/editor.h"

namespace kolvex::gui::import {

// Lines of an instrument file as the importers read them, whole: a value past
// any column is read or reported, never cut off.
using FileLines = std::vector<std::string>;

// Counts and loads the file's lines, every tab turned into a blank: a tab
// separates words as a blank does. False, with the error box
// `no_lines_message` and EDIT_ERROR 9001, when the file is missing or empty.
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

// The Miller index a number stands for: nothing when it is not a whole number
// an integer holds ("1.50", "1e308").
std::optional<int> miller_index(double value);

// The face of three indices and a distance as written, the distance scaled by
// `to_micrometres`; nothing, after a box naming the line, when an index is not
// whole or the distance is beyond a double.
std::optional<Face> face_of(Editor& ed, const std::array<double, 4>& numbers,
                            double to_micrometres, int line, std::string_view text);

// The box of a face that cannot be read: it names the line, quotes its text and
// says that the face is left out; the import goes on with the other faces.
void report_unread_face(Editor& ed, int line, std::string_view what, std::string_view text);

// The text of a file's line as a box quotes it: trimmed, control characters
// shown as "?", cut after `quoted_length` characters.
std::string quoted_line(std::string_view text);

// A number as a box shows it: the shortest text that reads back as the same double.
std::string number_text(double value);

// The box of a line that was found but cannot be read: the importer's own
// words, then the line's number and its text.
void report_bad_line(Editor& ed, const FileLines& lines, int line, std::string_view words);

// The box of a value given twice, differently: `what` names it, both lines
// are quoted, `consequence` says what the import does about it.
void report_given_twice(Editor& ed, const FileLines& lines, std::string_view what, int first,
                        int second, std::string_view consequence);

// The second line, after `first`, whose first word is `keyword`; 0 when there is none.
int repeated_card(const FileLines& lines, int first, std::string_view keyword);

// Z as the record holds it: nothing when the number is not whole.
std::optional<int> whole_z(double value);

// Why a cell parameter (`index` 0-2 the lengths a, b, c, 3-5 the angles) closes
// no cell: a length not above 0, an angle not strictly between 0 and 180
// degrees. Empty when the value can be the cell's.
std::string impossible_cell_value(int index, double value);

// Names as a box lists them: "ORT1", "ORT1 and ORT2", "ORT1, ORT2 and ORT3".
std::string listed(const std::vector<std::string>& names);

// The cell parameter's name as the boxes give it: "a" to "gamma".
std::string cell_parameter_name(int index);

// Why the three angles (degrees) of a cell whose every value lies in its
// range still close no cell: each angle must be below the sum of the other
// two, the three below 360 degrees, and the squared volume factor
// 1 - cos2(alpha) - cos2(beta) - cos2(gamma) + 2 cos(alpha) cos(beta) cos(gamma)
// above 0. Empty when they make a cell.
std::string impossible_cell_angles(const std::array<double, 6>& cell);

// Checks the six values of a cell read from one line (`where` names it: "The
// CELL line on line 4"): a value out of range or angles that close no cell
// give a box, EDIT_ERROR 9004 and false; the import then ends and the open
// experiment stays as it was.
bool cell_is_possible(Editor& ed, const std::array<double, 6>& cell, std::string_view where);

// The faces of "FACE h k l d" lines, in order, every FACE line of the file
// read whole. A FACE line without four numbers, with an index that is not whole
// or a distance beyond a double gets a box naming it and is left out; the
// faces after it are read. `to_micrometres` scales the distance column.
std::vector<Face> face_lines(Editor& ed, const FileLines& lines, double to_micrometres);

// The formula with a blank before every element symbol ("C91H96O20" gives
// "C91 H96 O20"), so that the engine never joins the letters of two elements
// into one symbol ("OS" of C2H6OS is not osmium), cut to the record's 80 characters.
std::string formula_with_blanks(std::string_view formula);

// The record's text limit for the cell contents.
inline constexpr std::size_t contents_length = 80;
// Single-value texts (a title, a formula) are read up to this column.
inline constexpr std::size_t value_line_length = 80;
// A box quotes this much of a file's line.
inline constexpr std::size_t quoted_length = 80;

}  // namespace kolvex::gui::import
