// Number fields of the experiment cards: each card's own fixed-point and
// integer widths, widened where a value would not fit or would run into the
// number before it, and with more decimals where a small value would lose its
// significant digits. Both readers take these cards in free format from
// fixed start columns, so a wider field changes nothing for them.
#pragma once

#include <string>

namespace kolvex::gui::expfile {

// A value is written with at least this many significant digits.
inline constexpr int significant_digits = 3;

// "Fw.d" holding the value: the card's w and d, more decimals when the value
// would keep fewer than significant_digits, and a wider field when the
// number would not fit, or would not leave a blank before itself where no
// blank (a line start, nX, a keyword's own blank) stands before the field.
std::string real_field(double value, int width, int decimals, bool blank_before = false);

// "Iw" holding the value, likewise.
std::string integer_field(long long value, int width, bool blank_before = false);

// The value in the fewest characters with three decimals: 50.000 is "50",
// -0.250 is "-0.25".
std::string compact_number(double value);

}  // namespace kolvex::gui::expfile
