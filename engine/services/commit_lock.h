// The locks and the journals of the commit of an output set: the renames
// that put a run's outputs in place are made by one process at a time in
// each folder that holds one of them, also by engines started in other
// directories (or in other process namespaces) whose sets share a folder
// or a file, and a commit cut short by a kill is undone by the next run
// that takes the folder's lock.
//
//   FolderLocks locks({".../out.hkl", ".../run/KOLVEX_GRID.LST"}, CommitLock::Wait::Yes);
//   locks.of(".../out.hkl")->write_journal({{".../out.hkl", ".../.out.hkl.kolvex-4711-previous"}, ...}, why);
//   ... renames ...
//   lock.mark_committed(); ... previous files removed ...; lock.clear_journal();
//
// The lock is an flock on the hidden file ".kolvex-commit" of the folder,
// held for the time of a commit: it ends with its process, so that whether
// a journal belongs to a live run is told by the lock alone, never by a
// process id (engines in containers share ids). While the renames run the
// file holds their journal: the committing process's id (for messages
// only) and, for each output in the folder, its name and the hidden name
// under which its previous file is kept ("" when it had none). The file is
// removed when the lock is released with no journal in it, so that nothing
// stays beside the outputs after a commit; one that stays is the mark of a
// commit that did not end.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kolvex {

// One output of a commit: after it, `target` is the new file (or none);
// before it, `previous` (when not empty) held the old one.
struct JournalEntry {
    std::string target;
    std::string previous;
};

// How far the commit of a journal found in the file went.
enum class JournalState {
    Open,           // renames may have been made: the previous files go back
    PutBackBegun,   // a later run began to put the previous files back (and was stopped too)
    Committed,      // every rename was made and is on the disk: the new set is whole
};

// The journal a commit that did not end left: its process's id, its
// outputs, whether it was written whole (one cut short was never followed
// by a rename), and how far it went.
struct LeftJournal {
    long long owner = 0;
    std::vector<JournalEntry> entries;
    bool whole = false;
    JournalState state = JournalState::Open;
};

class CommitLock {
public:
    enum class Wait { Yes, No };

    // The lock of `folder`. Wait::Yes waits while another process commits
    // there; Wait::No gives up at once (busy() then tells so). When the file
    // cannot be made, or the file system has no flock, nothing is held: the
    // commit goes on unserialised and without a journal, and no journal
    // found there is taken (nothing would tell whether its run still works).
    CommitLock(const std::string& folder, Wait wait);
    ~CommitLock();
    CommitLock(const CommitLock&) = delete;
    CommitLock& operator=(const CommitLock&) = delete;

    bool held() const { return held_; }
    bool busy() const { return busy_; }        // another process commits in the folder right now
    const std::string& path() const { return path_; }
    const std::string& folder() const { return folder_; }

    // The journal of a commit that did not end, found in the file; nullopt
    // when the file is empty or the lock is not held. Any journal found
    // under the held lock is one whose process has ended, whatever its id:
    // a live process holds the lock until its journal is cleared.
    std::optional<LeftJournal> left_journal() const;

    // Writes the journal of this process's commit and syncs it to the disk;
    // false, with the reason in `why`, when it cannot be stored (nothing
    // has been renamed then). Nothing to write without the file.
    bool write_journal(const std::vector<JournalEntry>& entries, std::string& why);
    // Marks the journal found (left_journal) as one whose previous files
    // are being put back, before the first of them moves: a run stopped
    // after its renames leaves the mark, and the run that finishes the
    // job still says that a previous set was put back. The mark is added
    // to the end of the journal, which is never rewritten, so that a kill
    // part way never loses it. False when it cannot be stored.
    bool mark_put_back();
    // Marks this process's journal as that of a commit whose renames are all
    // made and on the disk: a run stopped once it has begun to remove the
    // previous files leaves the mark, and the next run removes the rest of
    // them instead of putting back a part. A put-back may follow the mark.
    // False when it cannot be stored.
    bool mark_committed();
    // The commit has ended (done or undone): the journal is emptied, or the
    // file removed. False when neither can be done.
    bool clear_journal();

    // The file's name for `folder`.
    static std::string name_for(const std::string& folder);

private:
    bool mark(std::string_view words);

    int fd_ = -1;
    std::string folder_;
    std::string path_;
    bool held_ = false;
    bool busy_ = false;
};

// The commit locks of every folder that holds a member of an output set,
// taken in the order of the folders' names, so that two sets that share a
// folder never wait for each other's locks in a circle.
class FolderLocks {
public:
    // `members`: the files of the set, links followed by the caller.
    FolderLocks(const std::vector<std::string>& members, CommitLock::Wait wait);

    const std::vector<std::unique_ptr<CommitLock>>& all() const { return locks_; }
    // The lock of the folder that holds `member`; null when it is not one of the set's.
    CommitLock* of(const std::string& member) const;

    // The folder of a member, as the locks name it.
    static std::string folder_of(const std::string& member);

private:
    std::vector<std::unique_ptr<CommitLock>> locks_;
};

}  // namespace kolvex
