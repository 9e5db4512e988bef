// Physical limits of the values on experiment cards.
#include "input/card_limits.h"

#include <cstdio>
#include <string>

#include "fixed_format.h"
#include "services/messages.h"

namespace kolvex::input {

namespace {

std::string with_unit(double value, std::string_view unit) {
    std::string text = value_text(value);
    if (!unit.empty()) text.append(" ").append(unit);
    return text;
}

// The largest value an Fw.d field prints: w - d - 1 nines before the point, d after it.
std::string largest_in(PrintedField field) {
    std::string text(static_cast<std::size_t>(field.width - field.decimals - 1), '9');
    if (field.decimals > 0) text.append(".").append(static_cast<std::size_t>(field.decimals), '9');
    return text;
}

}  // namespace

// Seven significant digits show a card's value as written (-1.6, 0.202, 1E+308)
// and tell a refused value from the largest one its field holds (9999.995).
std::string value_text(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.7G", value);
    return text;
}

bool not_negative(Engine& e, double value, std::string_view subject, std::string_view unit) {
    if (!(value < 0.0)) return true;
    ERROR(e, rec::format1("('NEGATIVE ',A,': ',A)", {std::string(subject), with_unit(value, unit)}));
    return false;
}

bool printable(Engine& e, double value, PrintedField field, std::string_view subject, std::string_view unit) {
    if (rec::fixed_fits(field.width, field.decimals, value)) return true;
    ERROR(e, rec::format1("(A,' IS TOO LARGE: ',A,' (AT MOST ',A,')')",
                          {std::string(subject), with_unit(value, unit), largest_in(field)}));
    return false;
}

}  // namespace kolvex::input
