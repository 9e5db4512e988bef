// The chemistry of a CONTENTS card as the engine reads it: the columns that
// follow the word, and where in them Z, the formula units per cell, stands.
// The engine computes the absorption coefficient from them and the editor
// splits them into its formula and Z alike.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rec {

// The columns after the word CONTENTS that hold the chemistry.
inline constexpr std::size_t chemistry_columns = 60;

// Z on the chemistry: the first "Z=", else the first "Z =", and its value,
// which runs from the first non-blank column after the mark to the next
// blank or comma (or to the end), so that an element after it is left alone.
struct ZOnContents {
    static constexpr std::size_t none = std::string::npos;
    std::size_t mark = none;         // where the mark begins; none: no Z given (Z is 1)
    std::size_t value_begin = none;  // none: the mark stands without a value
    std::size_t value_end = none;

    bool given() const { return mark != none; }
    bool has_value() const { return value_begin != none; }
    std::string_view value(std::string_view chemistry) const {
        return chemistry.substr(value_begin, value_end - value_begin);
    }
};

ZOnContents z_on_contents(std::string_view chemistry);

}  // namespace rec
