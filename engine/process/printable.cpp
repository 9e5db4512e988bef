// The fatal error for a value that a record of the run's files cannot print.
#include "process/printable.h"

#include <string>
#include <variant>

#include "input/card_limits.h"
#include "services/messages.h"

namespace kolvex {

namespace {
// A double is shown through input::value_text and an integer through std::to_string, and anything
// else is read as the string alternative.
std::string shown(const rec::Value& v) {
    if (const auto* x = std::get_if<double>(&v)) return input::value_text(*x);
    if (const auto* i = std::get_if<long long>(&v)) return std::to_string(*i);
    return std::get<std::string>(v);
}
}  // namespace

void refuse_unprintable(Engine& e, std::string_view subject, std::string_view file, const rec::Value& value) {
    ERROR(e, rec::format1("(A,' CANNOT BE PRINTED IN THE ',A,': ',A)",
                          {std::string(subject), std::string(file), shown(value)}));
}

// For example, the name "FSQ" and the indices 1, -2, 3 give "FSQ OF REFLECTION 1 -2 3".
std::string of_reflection(const Reflection& r, std::string_view name) {
    return std::string(name) + " OF REFLECTION " + std::to_string(r.IH[0]) + " " + std::to_string(r.IH[1]) + " " +
           std::to_string(r.IH[2]);
}

// substr clamps a column beyond the record's end, so the whole record is taken. For example, "
// SCALE   1.2" with column 9 gives "SCALE".
std::string text_before(const std::string& record, std::size_t column) {
    std::string text = record.substr(0, column);
    const std::size_t first = text.find_first_not_of(' ');
    // An empty prefix, or one that is all blanks, names nothing and gives an empty string.
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace kolvex
