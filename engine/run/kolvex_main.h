// The engine's main program and the order of one run.
#pragma once

#include "include/state.h"

namespace kolvex {

// One whole run in the program's own directory, with message boxes chosen by
// the display; returns the process exit status.
int run_engine();

// One whole run of `e`, whose engine_dir (directory of the lock file, error
// log and configuration file) and message boxes are set by the caller.
// Returns 1 after a fatal error, or when a message could not be written to
// the error log, else 0.
int run_engine(Engine& e);

}  // namespace kolvex
