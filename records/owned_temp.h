// Hidden temporary files kept beside a file that is being replaced, named
// with the process id of their owner, so that the files of a process that
// was killed before it could remove them can be told from those of a
// process still at work, and removed by a later one.
//
//   rec::owned_prefix("/data/run.hkl")   // "/data/.run.hkl.kolvex-4711-"
//
// The engine and the editor both keep such files; the engine's previous
// output, held while a new set takes its place, ends in "previous". The
// engine holds an flock on each of its temporary files while it works:
// whether one belongs to a live run is told by that lock, which ends with
// its process, and never by the id in its name (engines in containers
// share ids).
#pragma once

#include <string>

namespace rec {

// The start of the name of every hidden file this process keeps beside `target`.
std::string owned_prefix(const std::string& target);

// The name under which this process keeps the previous `target` while a new
// file takes its place.
std::string previous_name(const std::string& target);

// What remove_orphans does with a previous file of an owner that no longer
// runs: Remove it when `target` exists (it may otherwise be the only copy of
// the old file left by a process killed mid-way), or Keep it whatever stands
// under `target`, for a process that may still put it back.
enum class Previous { Remove, Keep };

// Removes the hidden files beside `target` whose owner no longer runs,
// the previous file as `previous` says.
void remove_orphans(const std::string& target, Previous previous = Previous::Remove);

// Creates an empty hidden temporary file beside `target` (owned_prefix and
// six random characters) and takes an flock on it, held while the returned
// descriptor stays open; -1 on failure (errno set). `name` is its name.
int create_locked_temp(const std::string& target, std::string& name);

// Removes the hidden temporary files beside `target` whose lock nobody
// holds: their run has ended without removing them. A previous file is
// never removed here: only the run that holds the journal naming it may.
void remove_unlocked_temps(const std::string& target);

}  // namespace rec
