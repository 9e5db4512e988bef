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

// Without a message box in a window (RUN 0, or no display) a terminal user
// still learns why a run failed: the fatal error's text goes to standard error
// as it is raised, and this writes one closing line there counting the warnings
// and naming the error log. Nothing when there were no warnings.
void SUMMARISE_WARNINGS(Engine& e);

// A message without its trailing blanks, as the boxes show it.
std::string without_trailing_blanks(const std::string& text);

// Opens the error log kolvex_error.log of the engine directory on
// e.io->errlog: the first call of a run creates it and writes the banner into
// it, later calls append. Leaves the log closed when it cannot be located or
// opened (e.io->errlog_failed is then set).
void OPEN_ERROR_LOG(Engine& e);

// Name of the error log in the engine directory.
inline constexpr const char* kErrorLogName = "kolvex_error.log";

// At most this many characters of a message reach the print file and the log;
// the box shows it whole.
inline constexpr std::size_t kMessageWidth = 100;

}  // namespace kolvex
