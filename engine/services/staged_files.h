// Files the run writes: their identity on disk, and the outputs that are
// written whole under a temporary name and then renamed into place as one set.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "include/state.h"
#include "services/commit_lock.h"

namespace kolvex {

// The name with every symbolic link along it followed, also a link whose
// target does not exist yet; the name itself when it cannot be resolved.
// A link of /proc that stands for an open pipe or socket (/dev/stdout of a
// run piped into another program) is not followed: it names no file.
std::string resolve_links(const std::string& name);

// The name cannot be resolved because its links lead round in a loop or
// through too many of them (ELOOP, in `err`): it names no file.
bool leads_through_too_many_links(const std::string& name, int& err);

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

// The output name stands for a device rather than a file in a directory: it
// leads (links followed) to a device, a pipe or a socket (/dev/stdout of a
// run piped into another program), or it lies in /dev itself (/dev/stdout
// of a run whose standard output is a file). Nothing is ever created beside
// such a name.
bool names_a_device(const std::string& output);

// Creates an empty temporary file beside `target` (links followed) for an
// output of the run and returns its name; empty when it cannot be made. The
// run holds a lock on it until it is renamed or removed, so that a later
// run can tell it from the file of a run still at work; its hidden name
// carries this process's id for the reader only. A device or a pipe is not
// staged: its own name is returned and it is written directly. The caller
// opens the name without creating it (the file is there): a run stopped by
// a signal removes its temporary files from another thread at any moment,
// and an open that created one again would leave it behind.
std::string stage_output(Engine& e, const std::string& target);

// Forgets the output staged under `temp` (it could not be opened after all)
// and removes its temporary file: the old file stays as it is.
void unstage_output(Engine& e, const std::string& temp);

// Removes the staged files beside `target` whose run has ended without
// removing them (killed): those whose lock nobody holds. The previous
// files that a killed commit kept are never removed here: only the run
// that holds the lock of the journal naming them puts them back or, when
// their set is whole, removes them (put_back_interrupted_commits).
void remove_orphaned_outputs(const std::string& target);

// The output staged for `target` holds every record: it may replace the old file.
void output_whole(Engine& e, const std::string& target);

// Every output staged so far holds all its records (also a device written
// directly), and `target` is among them: the run's outputs are complete.
bool outputs_whole(const Engine& e, const std::string& target);

// The files a commit of the run's outputs may replace or take away: every
// output staged in a folder (not a device) and each of `companions`, links
// followed. The commit holds the locks of their folders (FolderLocks).
std::vector<std::string> commit_members(const Engine& e, const std::vector<std::string>& companions);

// The steps of a commit, as a test is told of them.
enum class CommitStep {
    JournalWritten,    // the journal of one folder is on the disk
    PreviousKept,      // an output's old file is kept under its hidden name
    Renamed,           // an output has taken its name
    TakenAway,         // an old file that no new one replaces is kept aside
    JournalMarked,     // one folder's journal says that every rename is made
    PreviousRemoved,   // a kept old file is gone
    JournalCleared,    // one folder's journal is gone
};

// Puts the whole outputs in place as one set, while the caller holds the
// `locks` of their folders (Wait::Yes, built from commit_members), so that
// engines writing the same outputs, or sets that share a folder, commit one
// after the other and the set of the last one stands whole. Every whole
// output is synced to the disk first; the journal of the renames in each
// folder, naming the set's other journals, is written into that folder's
// lock file; then each output is renamed over its real name while the old
// file is kept under a hidden name, the old file of an output that was not
// written whole and of each of `companions` (files that belong to the
// output) that this run did not write is taken away the same way (no new
// output stands beside an old companion), and the directories are synced.
// Only then is every journal marked as committed, and after that the kept
// old files are removed and the journals cleared. When a sync, a rename or
// a mark fails, what was done is undone, so that the old set stays whole;
// false, with the reason in `why`. `after_step` (tests) is called after
// each step.
bool commit_outputs(Engine& e, const FolderLocks& locks, const std::vector<std::string>& companions,
                    std::string& why, const std::function<void(CommitStep)>& after_step = {});

// Settles every commit that did not end (its process was killed part way)
// whose journals lie in the folders of `locks`, one set at a time, with the
// journals of all its folders read together. A set that had passed its
// point of no return (every journal marked as committed, and a previous
// file of some folder removed) stands new in every folder: the rest of its
// previous files are removed, with no warning. Any other set is put back
// in every folder: the previous file of every output goes back under its
// name, and the new file of an output that had none goes, so that the
// previous set is whole again; a warning says so, once for the set and only
// when a file moved back, and only then are its journals cleared, so that a
// run stopped before its warning is stored leaves them to the next run,
// which warns in its place. A fatal error when a set cannot be put back
// (its journals and kept files then stay for a later run), and when a
// folder's journal file is there but cannot be used (a directory, a link,
// unreadable): nothing is settled then. False after a fatal error. Only
// journals under held locks are read, and a set with a folder whose lock
// another process holds right now is left to it: a journal found is never
// this run's own, whatever process id it names. Called before the staged
// files of killed runs are swept away, and before a commit.
// `after_put_back` (tests) is called once a set's files are back, before
// the warning and before its journals are cleared.
bool put_back_interrupted_commits(Engine& e, const FolderLocks& locks, const std::function<void()>& after_put_back = {});

// Removes the temporary files that were not renamed (the run failed).
void discard_outputs(Engine& e);

// The names of the temporary files not yet renamed, for a run stopped from
// outside; the caller holds e.io->frame_guard.
std::vector<std::string> staged_names(const Engine& e);

}  // namespace kolvex
