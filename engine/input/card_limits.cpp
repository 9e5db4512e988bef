// Physical limits of the values on experiment cards.
#include "input/card_limits.h"

#include <string>

#include "fixed_format.h"
#include "services/messages.h"

namespace kolvex::input {

namespace {

// Appends the unit after one blank; with an empty unit the value stands alone, so the message ends
// without a trailing blank.
std::string with_unit(double value, std::string_view unit) {
    std::string text = value_text(value);
    if (!unit.empty()) text.append(" ").append(unit);
    return text;
}

}  // namespace

// Written as "not below zero" so that zero passes; only a value below zero raises the fatal error,
// which gives the subject and the value with its unit.
bool not_negative(Engine& e, double value, std::string_view subject, std::string_view unit) {
    if (!(value < 0.0)) return true;
    ERROR(e, rec::format1("('NEGATIVE ',A,': ',A)", {std::string(subject), with_unit(value, unit)}));
    return false;
}

// Whether the value fits is decided by rec::printable; the message adds the largest value the
// field holds, from rec::largest_in.
bool printable(Engine& e, double value, PrintedField field, std::string_view subject, std::string_view unit) {
    if (rec::printable(value, field)) return true;
    ERROR(e, rec::format1("(A,' IS TOO LARGE: ',A,' (AT MOST ',A,')')",
                          {std::string(subject), with_unit(value, unit), rec::largest_in(field)}));
    return false;
}

}  // namespace kolvex::input
