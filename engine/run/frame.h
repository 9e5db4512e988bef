// The steps of the run's frame: lock file, error-log clearing, the data
// files, the grid listing, close-down and the edition hooks.
#pragma once

#include <string>
#include <vector>

#include "include/state.h"

namespace kolvex {

inline constexpr const char* kLockName = "kolvex.lck";
inline constexpr const char* kGridListingName = "KOLVEX_GRID.LST";

// The directory of the running program file, separator included; empty when
// the operating system does not tell it.
std::string engine_directory();

// MODE 1 creates the lock file kolvex.lck in the engine directory, holding
// this process's id for people to read (ierr 1 when it exists or cannot be
// made), and holds an flock on it until the close-down; any other MODE
// removes the lock file taken before and lets the lock go (ierr 1 when it
// is gone, is another file than the one this run created, e.g. another
// engine's made after this run's was deleted, whatever id it holds, cannot
// be read, or cannot be removed: a lock that is not surely this run's stays).
void LOCK(Engine& e, int mode, int& ierr);

// Why LOCK(0) failed, for the user: the lock file was deleted (or taken by
// another engine), or it could not be read or removed, with the system's
// reason and what became of the outputs.
std::string lock_release_failure(const Engine& e);

// Why LOCK(1) failed, for the user: another engine holds the lock (with the
// process id written in it, and whether a run still holds its flock: a lock
// that no run holds was left by a run that ended abnormally), or the lock
// file could not be created for another reason (a read-only directory).
std::string lock_refusal(const Engine& e);

// Removes kolvex_error.log from the engine directory when it is there.
void DELETE_ERROR_LOG(Engine& e);

// Raises a fatal error naming both files when two files of the run are one
// and the same file: the four data files, the scale-factor and CIF files,
// the error log, lock and configuration files of the engine directory, and
// the program file itself.
// Existing files are compared by device and inode (through every link and
// spelling), others by their names with links followed, so that a dangling
// link to a file the run creates is caught as well. Called before the files
// are opened and again after, before anything is written; a print file
// that is another file is closed first, so that the message never reaches it.
void CHECK_DATA_FILES(Engine& e);

// Raises a fatal error naming the output, scale-factor or CIF file whose
// name cannot be resolved (its links lead round in a loop, or through too
// many): nothing could tell which file it replaces, or which folder's lock
// guards it. Called before anything is put back, swept or replaced. False
// after the error.
bool output_names_resolve(Engine& e);

// Opens the experiment, print, input and output files in this order; ierr 0,
// or 1-4 for the file that failed (the files before it stay open, and so
// does the print file when the experiment file failed), with the system's
// reason in `why` (when given).
void OPEN_KOLVEX_FILES(Engine& e, int& ierr, std::string* why = nullptr);

// Opens KOLVEX_GRID.LST in the print file's directory, or warns and sets
// IGRID 0. The listing is written under a temporary name and takes its own
// name with the run's other outputs. When it cannot be made, an earlier
// run's listing there is taken away with the run's outputs (companions),
// and where the folder takes no new file, so that it could not be taken
// away either, the warning says that the listing there is an earlier run's.
// A name whose links cannot be resolved is a fatal error.
void OPEN_GRID(Engine& e);

// The files that go with the run's outputs, taken away at the commit unless
// the run wrote them: the scale-factor and CIF files, and an earlier run's
// grid listing when this run's could not be made.
std::vector<std::string> commit_companions(const Engine& e);

// Closes the grid listing at the end of a run without a fatal error: whole,
// it is renamed into place with the other outputs; a listing that could not
// be stored whole is a warning, and the old one goes (as for the
// scale-factor and CIF files).
void close_grid_listing(Engine& e);

// The lock file taken by this run is still there and still the file this
// run created, so that its outputs may be committed. A lock file that
// cannot be read is a fatal error naming it and the reason (the previous
// outputs stay), given once; one that is gone or another engine's is
// reported at the close-down.
bool lock_still_held(Engine& e);

// Puts back the previous output set when a run killed between two renames
// left a mixed one in a folder of the run's output, scale-factor, CIF and
// grid listing files, then removes the staged outputs beside them that
// earlier runs, killed before they could, left behind. When another engine
// holds a folder's commit lock right now, the killed run's journal and
// previous files there stay for that engine, or for a later run, to put
// back. False after a fatal error (the previous set could not be put back;
// nothing is removed then).
bool sweep_orphaned_outputs(Engine& e);

// The print file's records have reached it and every message has reached the
// error log; else a fatal error. Asked before the outputs are renamed into
// place, so that a run that ends with an error leaves the old outputs.
bool records_stored(Engine& e);

// Closes the output reflection file; a fatal error when a record could not
// be stored. True when it is closed whole.
bool close_output(Engine& e);

// Removes the lock file (a fatal error when it has vanished or cannot be
// read or removed) and closes the streams. A print file whose records
// cannot be stored after the outputs took their names says so.
void CLOSE_PROGRAM(Engine& e);

// Winds up a run stopped by signal `signo` (SIGTERM, SIGINT, SIGHUP), from
// a thread other than the run's: removes the staged outputs and leaves the
// old ones, writes a fatal error to standard error and, while the lock file
// is still this run's, a fatal-error block to the error log before it
// removes the lock (another engine's directory is left alone), and ends the
// process with status 128 + signo.
[[noreturn]] void stop_on_signal(Engine& e, int signo);

// Edition switch: both set ISPECIAL 0 in this edition.
void SET_CONFIG(Engine& e);
void PRE_PROCESS(Engine& e);

}  // namespace kolvex
