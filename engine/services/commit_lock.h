// The locks and the journals of the commit of an output set: the renames
// that put a run's outputs in place are made by one process at a time in
// each folder that holds one of them, also by engines started in other
// directories (or in other process namespaces) whose sets share a folder
// or a file, and a commit cut short by a kill is undone, or finished, by
// the next run that takes the folders' locks: for the whole set at once,
// also when its files lie in several folders.
//
//   FolderLocks locks({".../out.hkl", ".../run/KOLVEX_GRID.LST"}, CommitLock::Wait::Yes);
//   locks.of(".../out.hkl")->write_journal({{".../out.hkl", ".../.out.hkl.kolvex-4711-previous"}, ...}, set, why);
//   ... renames ...
//   every lock.mark_committed(); ... previous files removed ...; lock.clear_journal();
//
// The lock is an open-file-description lock on the hidden file
// ".kolvex-commit" of the folder (rec::lock_open_file), held for the time of
// a commit: it ends with its process, so that whether a journal belongs to
// a live run is told by the lock alone, never by a process id (engines in
// containers share ids). While the renames run the file holds their
// journal: the committing process's id (for messages only), the set it
// belongs to (a random name and the folders of all its journals), and, for
// each output in the folder, its name and the hidden name under which its
// previous file is kept ("" when it had none). The file is removed when the
// lock is released with no journal in it, so that nothing stays beside the
// outputs after a commit; one that stays is the mark of a commit that did
// not end.
#pragma once

#include <sys/types.h>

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

// The set a journal belongs to: a name of its own, and the folders of every
// journal of the set, this one's included. A journal of an older engine
// names no set: it is a set of its own folder.
struct CommitSet {
    std::string id;
    std::vector<std::string> folders;
};

// The journal a commit that did not end left: its process's id, its set,
// its outputs, whether it was written whole (one cut short was never
// followed by a rename), and how far it went.
struct LeftJournal {
    long long owner = 0;
    CommitSet set;
    std::vector<JournalEntry> entries;
    bool whole = false;
    JournalState state = JournalState::Open;
};

class CommitLock {
public:
    enum class Wait { Yes, No };

    // The lock of `folder`. Wait::Yes waits while another process commits
    // there; Wait::No gives up at once (busy() then tells so). When the file
    // cannot be made (the folder takes no new file), or the file system
    // keeps no locks, nothing is held: the commit goes on unserialised and
    // without a journal, and no journal found there is taken (nothing would
    // tell whether its run still works). A file of that name that is there
    // but cannot be used (a directory, a symbolic link, unreadable) holds
    // nothing either, and unusable() tells why.
    CommitLock(const std::string& folder, Wait wait);
    ~CommitLock();
    CommitLock(const CommitLock&) = delete;
    CommitLock& operator=(const CommitLock&) = delete;

    bool held() const { return held_; }
    bool busy() const { return busy_; }        // another process commits in the folder right now
    const std::string& path() const { return path_; }
    const std::string& folder() const { return folder_; }
    // What the folder is: its device and inode (0, 0 when it cannot be opened).
    dev_t device() const { return dev_; }
    ino_t inode() const { return ino_; }
    // Why the file of the lock, which is there, cannot be used; empty when it can.
    const std::string& unusable() const { return unusable_; }

    // The journal of a commit that did not end, found in the file; nullopt
    // when the file is empty or the lock is not held. Any journal found
    // under the held lock is one whose process has ended, whatever its id:
    // a live process holds the lock until its journal is cleared.
    std::optional<LeftJournal> left_journal() const;

    // Writes the journal of this process's commit, one of `set`, and syncs
    // it to the disk; false, with the reason in `why`, when it cannot be
    // stored (nothing has been renamed then). Nothing to write without the file.
    bool write_journal(const std::vector<JournalEntry>& entries, const CommitSet& set, std::string& why);
    // Marks the journal found (left_journal) as one whose previous files
    // are being put back, before the first of them moves: a run stopped
    // after its renames leaves the mark, and the run that finishes the
    // job still says that a previous set was put back. The mark is added
    // to the end of the journal, which is never rewritten, so that a kill
    // part way never loses it. False when it cannot be stored.
    bool mark_put_back();
    // Marks this process's journal as that of a commit whose renames are all
    // made and on the disk. Every journal of the set is marked before the
    // first previous file of any folder is removed: a run stopped once it has
    // begun to remove them leaves the marks, and the next run removes the
    // rest of them in every folder instead of putting back a part. A
    // put-back may follow the mark. False when it cannot be stored.
    bool mark_committed();
    // The commit has ended (done or undone): the journal is emptied, or the
    // file removed. False when neither can be done.
    bool clear_journal();

    // The file's name for `folder`.
    static std::string name_for(const std::string& folder);

private:
    bool mark(std::string_view words);

    bool open_file();

    int dir_fd_ = -1;   // the folder, so that its file is found whatever the folder's name
    int fd_ = -1;
    std::string folder_;
    std::string path_;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    bool held_ = false;
    bool busy_ = false;
    std::string unusable_;
};

// The commit locks of every folder that holds a member of an output set,
// and of every folder of the sets whose journals lie in them, so that each
// such set is put back or finished as a whole. A folder is known by what it
// is (device and inode), not by how its name is spelt: one lock per folder.
// The locks are taken in the order of the folders' devices and inodes, so
// that two sets that share a folder never wait for each other's locks in a
// circle.
class FolderLocks {
public:
    // `members`: the files of the set, links followed by the caller.
    FolderLocks(const std::vector<std::string>& members, CommitLock::Wait wait);

    const std::vector<std::unique_ptr<CommitLock>>& all() const { return locks_; }
    // The lock of the folder that holds `member`; null when it is not one of the set's.
    CommitLock* of(const std::string& member) const;
    // The lock of `folder`; null when it is not one of the set's.
    CommitLock* at(const std::string& folder) const;
    // The first lock whose file is there but cannot be used; null when there is none.
    const CommitLock* unusable() const;

    // The folder of a member, as the locks name it.
    static std::string folder_of(const std::string& member);

private:
    void take(const std::vector<std::string>& folders, CommitLock::Wait wait);
    std::vector<std::string> folders_of_left_sets() const;

    std::vector<std::unique_ptr<CommitLock>> locks_;
};

}  // namespace kolvex
