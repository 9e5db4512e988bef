// The engine's main program and the order of one run.
#pragma once

namespace kolvex {

// One whole run; returns the process exit status (1 after a fatal error).
int run_engine();

}  // namespace kolvex
