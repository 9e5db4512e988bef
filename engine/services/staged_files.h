// Files the run writes: their identity on disk, and the outputs that are
// written whole under a temporary name and then renamed into place.
#pragma once

#include <string>
#include <vector>

#include "include/state.h"

namespace kolvex {

// The name with every symbolic link along it followed, also a link whose
// target does not exist yet; the name itself when it cannot be resolved.
std::string resolve_links(const std::string& name);

// What identifies a file: its device and inode when it exists, otherwise
// its resolved name. Two names with equal keys are one file.
struct FileKey {
    bool exists = false;
    unsigned long long dev = 0, ino = 0;
    std::string path;
    bool operator==(const FileKey& o) const {
        return exists == o.exists && (exists ? dev == o.dev && ino == o.ino : path == o.path);
    }
};
FileKey file_key(const std::string& name);

// Creates an empty temporary file beside `target` (links followed) for an
// output of the run and returns its name; empty when it cannot be made.
std::string stage_output(Engine& e, const std::string& target);

// The output staged for `target` holds every record: it may replace the old file.
void output_whole(Engine& e, const std::string& target);

// Every output staged so far holds all its records (also a device written
// directly), and `target` is among them: the run's outputs are complete.
bool outputs_whole(const Engine& e, const std::string& target);

// Renames every whole output over its real name, and removes the old file
// of an output that was not written whole, and of each of `companions` (files
// that belong to the output) that this run did not write: no new output
// stands beside an old companion. Every whole output is synced to the disk
// before the first rename. False, with the reason in `why`, when a sync or a
// rename failed; after a failed sync no output has been renamed.
bool commit_outputs(Engine& e, const std::vector<std::string>& companions, std::string& why);

// Removes the temporary files that were not renamed (the run failed).
void discard_outputs(Engine& e);

}  // namespace kolvex
