// Values that a record cannot print: a field of asterisks, NaN or an infinity
// in a file that refinement programs read would pass for a number or stop
// them, so the writers of the run's files refuse the value with a fatal error
// that names it, and the run commits none of its outputs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "fixed_format.h"
#include "include/state.h"

namespace kolvex {

// The fatal error "<subject> CANNOT BE PRINTED IN THE <file>: <value>".
void refuse_unprintable(Engine& e, std::string_view subject, std::string_view file, const rec::Value& value);

// The subject for a value of the current reflection: "<name> OF REFLECTION h k l".
std::string of_reflection(const Reflection& r, std::string_view name);

// The text a record holds before column `column`, without its blanks at
// either end: names what a value of a summary or CIF record is.
std::string text_before(const std::string& record, std::size_t column);

}  // namespace kolvex
