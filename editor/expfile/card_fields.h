// Number fields of the experiment cards: each card's own fixed-point and
// integer widths, widened where a value would not fit or would run into the
// number before it, and with more decimals where the value needs them to be
// read back as the very value held. Both readers take these cards in free
// format from fixed start columns, so a wider field changes nothing for them.
#pragma once

#include <array>
#include <string>

namespace kolvex::gui::expfile {

// A value is written with at least this many significant digits.
inline constexpr int significant_digits = 3;
// Significant digits that give back any double when read: its shortest
// exact text never has more.
inline constexpr int round_trip_digits = 17;
// The significant digits a line with too little room for every digit tries
// in turn, most first, before it keeps no more than the card's own decimals.
inline constexpr std::array<int, 5> fewer_digits = {round_trip_digits, 15, 12, 9, 6};

// Decimals of the shortest fixed-point text that reads back as the value,
// cut to at most `most_significant` significant digits (0: no decimals).
int round_trip_decimals(double value, int most_significant = round_trip_digits);

// "Fw.d" holding the value: the card's w and d, more decimals when the value
// would keep fewer than significant_digits or would not read back as itself
// (up to `most_significant` digits), and a wider field when the number would
// not fit, or would not leave a blank before itself where no blank (a line
// start, nX, a keyword's own blank) stands before the field.
std::string real_field(double value, int width, int decimals, bool blank_before = false,
                       int most_significant = round_trip_digits);

// real_field after a blank, when the number keeps within `room` columns;
// else the card's own "Fw.d", whose rounding it then accepts.
std::string bounded_real_field(double value, int width, int decimals, int room);

// "Iw" holding the value, likewise.
std::string integer_field(long long value, int width, bool blank_before = false);

// The value in the fewest characters that read back as itself: 50.000 is
// "50", -0.250 is "-0.25".
std::string compact_number(double value);

}  // namespace kolvex::gui::expfile
