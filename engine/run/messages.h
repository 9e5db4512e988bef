// Warnings and fatal errors: the message blocks in the print file and the
// error log, and the boxes shown when RUN is 1.
#pragma once

#include <string>

#include "include/state.h"

namespace kolvex {

// The run goes on after a warning.
void WARNING(Engine& e, const std::string& text);
// A fatal error sets IABORT; the caller returns at once and the main program
// closes down in order.
void ERROR(Engine& e, const std::string& text);

}  // namespace kolvex
