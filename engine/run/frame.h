// The steps of the run's frame: lock file, error-log clearing, the data
// files, the grid listing, close-down and the edition hooks.
#pragma once

#include <string>

#include "include/state.h"

namespace kolvex {

inline constexpr const char* kLockName = "kolvex.lck";
inline constexpr const char* kGridListingName = "KOLVEX_GRID.LST";

// The directory of the running program file, separator included; empty when
// the operating system does not tell it.
std::string engine_directory();

// MODE 1 creates the lock file kolvex.lck in the engine directory (ierr 1 when
// it exists or cannot be made); any other MODE removes the lock file taken
// before (ierr 1 when it is gone).
void LOCK(Engine& e, int mode, int& ierr);

// Removes kolvex_error.log from the engine directory when it is there.
void DELETE_ERROR_LOG(Engine& e);

// Raises a fatal error naming both files when two of the four data files are
// one and the same file (also through links), before anything is opened, so
// that emptying the output or appending to the print file never destroys
// another of them.
void CHECK_DATA_FILES(Engine& e);

// Opens the experiment, print, input and output files in this order; ierr 0,
// or 1-4 for the file that failed (the files before it stay open).
void OPEN_KOLVEX_FILES(Engine& e, int& ierr);

// Opens KOLVEX_GRID.LST in the print file's directory, or warns and sets IGRID 0.
void OPEN_GRID(Engine& e);

// The lock file taken by this run is still there.
bool lock_held(const Engine& e);

// Closes the output reflection file; a fatal error when a record could not
// be stored. True when it is closed whole.
bool close_output(Engine& e);

// Removes the lock file (a fatal error when it has vanished) and closes the streams.
void CLOSE_PROGRAM(Engine& e);

// Edition switch: both set ISPECIAL 0 in this edition.
void SET_CONFIG(Engine& e);
void PRE_PROCESS(Engine& e);

}  // namespace kolvex
