// The narrowest fields of the experiment cards' values.
#include "printed_fields.h"

#include <cstdio>

namespace rec {

std::string largest_in(PrintedField field) {
    std::string text(static_cast<std::size_t>(field.width - field.decimals - 1), '9');
    if (field.decimals > 0) text.append(".").append(static_cast<std::size_t>(field.decimals), '9');
    return text;
}

std::string value_text(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.7G", value);
    return text;
}

}  // namespace rec
