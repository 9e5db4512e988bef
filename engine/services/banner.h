// The banner that opens each run's part of the print file and the error log.
#pragma once

#include <ctime>
#include <string>

namespace kolvex {

// The run date in 24 characters, always in English:
// "Mon Dec 14 09:04:07 2026" (weekday, month, day right-aligned in 2, time, year).
std::string run_date_text(const std::tm& local);
std::string run_date_text();   // now, local time

}  // namespace kolvex
