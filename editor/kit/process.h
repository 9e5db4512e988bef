// Starting a program from an argument vector (never through a shell) and
// waiting for its end in slices, with a callback that keeps windows painted.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kit/window_kit.h"

namespace kolvex::gui {

inline constexpr int wait_slice_ms = 100;

ProgramResult run_and_wait(const std::string& program, const std::vector<std::string>& arguments,
                           const std::function<void()>& between_slices);

}  // namespace kolvex::gui
