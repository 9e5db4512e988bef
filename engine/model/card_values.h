// List-directed reading of the numbers on a FACE or CORNER card: values are
// separated by blanks or by one comma; values beyond those asked for are ignored.
#pragma once

#include <span>
#include <string_view>

namespace kolvex {

enum class CardRead { Ok, TooFew, Malformed };

// What each value must look like: a whole number (Miller index) or any real.
enum class CardValue { Integer, Real };

// Reads one value of the given kind into each element of `out` in turn.
// Malformed: the first value that is needed is not a number of its kind (also a
// null value between two commas); TooFew: the card ends (or a "/" ends its data)
// before all values were read.
CardRead read_card_values(std::string_view text, std::span<const CardValue> kinds, std::span<double> out);

}  // namespace kolvex
