// Hidden temporary files kept beside a file that is being replaced, named
// with the process id of their owner and six random characters; a process
// killed before it could remove them leaves them to a later one.
//
//   rec::owned_prefix("/data/run.hkl")   // "/data/.run.hkl.kolvex-4711-"
//
// The engine and the editor both keep such files; the engine's previous
// output, held while a new set takes its place, ends in "previous". Each
// holds a lock on its temporary files while it works (lock_open_file):
// whether one belongs to a live run is told by that lock, which ends with
// its process, and never by the id in its name (processes in containers
// share ids).
#pragma once

#include <string>

namespace rec {

// A lock on the whole file open as `fd` (open for writing, unless `shared`),
// taken at once or, with `wait`, once its holder lets it go. It belongs to
// this open file: it holds until the last descriptor of this open file is
// closed, whatever other descriptors of the same file the process opens and
// closes, also where the file system keeps its locks as record locks (NFS),
// and it ends with its process. A shared lock keeps out only the exclusive
// ones. False with errno set: EAGAIN while another holds it, anything else
// where the file system keeps no locks.
bool lock_open_file(int fd, bool wait, bool shared = false);

// The start of the name of every hidden file this process keeps beside `target`.
std::string owned_prefix(const std::string& target);

// The name under which this process keeps the previous `target` while a new
// file takes its place.
std::string previous_name(const std::string& target);

// Creates an empty hidden temporary file beside `target` (owned_prefix and
// six random characters) and locks it (lock_open_file), held while the
// returned descriptor stays open; -1 on failure (errno set). `name` is its name.
int create_locked_temp(const std::string& target, std::string& name);

// Removes the hidden temporary files beside `target` whose lock nobody
// holds: their run has ended without removing them. A previous file is
// never removed here: only the run that holds the journal naming it may.
void remove_unlocked_temps(const std::string& target);

}  // namespace rec
