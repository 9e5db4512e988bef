// The lock and the journal of the commit of one output set: the renames that
// put a run's outputs in place are made by one process at a time, also by
// engines started in other directories that write the same outputs, and a
// commit cut short by a kill can be undone by the next run.
//
//   CommitLock lock(".../out.hkl", CommitLock::Wait::Yes);   // ".../.out.hkl.kolvex-commit"
//   lock.write_journal({{".../out.hkl", ".../.out.hkl.kolvex-4711-previous"}, ...}, why);
//   ... renames ...
//   lock.clear_journal();
//
// The lock is an flock on a hidden file beside the set's output file, held
// for the time of a commit. While the renames run the file holds their
// journal: the committing process's id and, for each output, its name and
// the hidden name under which its previous file is kept ("" when it had
// none). The file is removed when the lock is released with no journal in
// it, so that nothing stays beside the outputs after a commit; one that
// stays is the mark of a commit that did not end.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kolvex {

// One output of a commit: after it, `target` is the new file (or none);
// before it, `previous` (when not empty) held the old one.
struct JournalEntry {
    std::string target;
    std::string previous;
};

// The journal another process left: its id, its outputs, and whether it was
// written whole (one cut short was never followed by a rename); and whether
// a later run began to put its previous files back (and was stopped too).
struct LeftJournal {
    long long owner = 0;
    std::vector<JournalEntry> entries;
    bool whole = false;
    bool put_back_begun = false;
};

class CommitLock {
public:
    enum class Wait { Yes, No };

    // The lock of the set whose output file is `anchor` (links followed by
    // the caller). Wait::Yes waits while another process commits the set;
    // Wait::No gives up at once (busy() then tells so). When the file cannot
    // be made, or the file system has no flock, nothing is held and the
    // commit goes on unserialised as before.
    CommitLock(const std::string& anchor, Wait wait);
    ~CommitLock();
    CommitLock(const CommitLock&) = delete;
    CommitLock& operator=(const CommitLock&) = delete;

    bool held() const { return held_; }
    bool busy() const { return busy_; }        // another process commits the set right now
    const std::string& path() const { return path_; }

    // The journal of a commit that did not end, found in the file; nullopt
    // when the file is empty (or could not be opened). Taken only while the
    // lock is held, or, on a file system without flock, when its owner no
    // longer runs: else a commit may be at work.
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
    // The commit has ended (done or undone): the journal is emptied, or the
    // file removed. False when neither can be done: a later run would take
    // the commit for one cut short.
    bool clear_journal();

    // The file's name for the set of `anchor`.
    static std::string name_for(const std::string& anchor);

private:
    int fd_ = -1;
    std::string path_;
    bool held_ = false;
    bool busy_ = false;
};

}  // namespace kolvex
