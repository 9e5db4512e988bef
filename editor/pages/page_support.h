// Pieces the experiment pages share: the model offset text, the x y z point
// texts of corners and faces, grid row labels, and the memory of a page
// whose last check was refused.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "shell/editor.h"

namespace kolvex::gui {

// The offset written into field 1070: three values as 3F10.3, with more
// decimals where a value needs them to be read back as itself, trailing
// blanks dropped; empty when all three are 0.
std::string offset_text(const std::array<double, 3>& origin);

// Reads the offset text of field 1070 of the dialog: blank gives (0, 0, 0),
// otherwise exactly three numbers. On any other count the error box is shown
// and false returned.
bool read_offset(Editor& ed, int dialog, std::array<double, 3>& origin);

// The numbers of a corner or face-point text as the experiment-file reader
// takes them: commas outside double quotes become blanks, then the text must
// hold exactly three numbers.
bool point_text_is_xyz(TextRoutines& text, std::string_view point);

// The text without its trailing blanks.
std::string without_trailing_blanks(std::string text);

// The row label of a filled grid row: its number right-aligned in three characters.
std::string grid_row_label(int row);

// Pages whose last check was refused keep what the user typed: the tab change
// that enters them again does not fill them from the records.
enum class CheckedPage { Diffractometer, Experiment, CrystalModel, Dac };
void remember_check(Editor& ed, CheckedPage page, bool refused);
bool check_was_refused(const Editor& ed, CheckedPage page);

// The Experiment page's check box "Containing wavelength", and the record's
// flag with it, as the instrument (1 Rigaku, 2 Bruker, 3 Varn, 4 custom) sets
// them, so that a later fill of the page shows the same; other values leave both.
void matrix_kind_follows_instrument(Editor& ed, int instrument);

// An error box and the error code in one step.
void refuse(Editor& ed, std::string_view message, int code);

}  // namespace kolvex::gui
