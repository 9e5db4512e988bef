// Output files written whole or not at all: each is written under a
// temporary name in its own directory (so that the final rename stays on one
// file system and is atomic) and the set is renamed over the old files at
// the end of a run without a fatal error, or not at all.
#include "services/staged_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <utility>

#include "owned_temp.h"
#include "services/message_text.h"
#include "services/messages.h"
#include "services/streams.h"

namespace kolvex {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxLinks = 40;   // as the kernel's own limit on links followed in one name

mode_t creation_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

std::string failure(const std::string& name) { return name + ": " + std::strerror(errno); }

// The file's data on the disk before it takes the old file's name, so that a
// machine that fails just after the rename does not leave an empty file.
bool synced(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

// The renames on the disk: the directory's own entries synced. A file
// system that cannot sync a directory (EINVAL) keeps its entries its own way.
bool directory_synced(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return ok;
}

// One step of a commit: a new file put in place (`temp`), or an old file
// taken away (`temp` empty: an output not written whole, a companion this
// run did not write). Either way the old file is kept under
// `names.previous` until the whole set stands.
struct Step {
    JournalEntry names;
    std::string temp;
};

// The old file back under its name (or no file, when there was none).
// False, with the reason added to `why`, when it cannot be put back.
bool put_back(const JournalEntry& p, std::string& why) {
    if (p.previous.empty()) {
        if (::unlink(p.target.c_str()) == 0 || errno == ENOENT) return true;
    } else if (::rename(p.previous.c_str(), p.target.c_str()) == 0) {
        ::unlink(p.previous.c_str());   // still there when it was a link to the file it replaced
        return true;
    }
    why += "; " + failure(p.target) + " (not put back";
    why += p.previous.empty() ? std::string(")") : ": the previous file is " + p.previous + ")";
    return false;
}

bool is_directory(const std::string& name) {
    struct stat st {};
    return ::lstat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& name) {
    struct stat st {};
    return ::lstat(name.c_str(), &st) == 0;
}

// Gives the temporary file its real name. The old file is kept under a
// second name: a hard link, so that the real name never goes missing, or on
// a file system without links the old file itself. False, with the reason
// in `why`, when it fails; the old file is then back under its name unless
// `old_back` says otherwise.
bool place(const Step& s, std::string& why, bool& old_back) {
    const JournalEntry& p = s.names;
    old_back = true;
    if (is_directory(p.target)) {
        errno = EISDIR;
        why = failure(p.target);
        return false;
    }
    if (!p.previous.empty()) {
        // Under the folder's lock, once its journal is put back, a file of
        // this name is named by no journal: left by a run of the same id.
        ::unlink(p.previous.c_str());
        if (::link(p.target.c_str(), p.previous.c_str()) != 0 &&
            ::rename(p.target.c_str(), p.previous.c_str()) != 0) {
            why = failure(p.target);
            return false;
        }
    }
    if (::rename(s.temp.c_str(), p.target.c_str()) != 0) {
        why = failure(p.target);
        if (!p.previous.empty()) old_back = put_back(p, why);
        return false;
    }
    return true;
}

// Takes an old file away, keeping it under its previous name. A file that
// cannot be moved stays, as it would have when it could not be deleted.
bool retire(const JournalEntry& p) {
    ::unlink(p.previous.c_str());
    return ::rename(p.target.c_str(), p.previous.c_str()) == 0;
}

// Undoes the steps done so far, the last first; true when every old file is back.
bool roll_back(const std::vector<JournalEntry>& done, std::string& why, bool whole) {
    for (auto p = done.rbegin(); p != done.rend(); ++p) whole = put_back(*p, why) && whole;
    if (whole) why += "; the previous output files are kept";
    return whole;
}

bool targets_synced(const std::vector<JournalEntry>& done, std::string& why) {
    std::vector<std::string> dirs;
    for (const JournalEntry& p : done) {
        const std::string dir = fs::path(p.target).parent_path().string();
        if (std::find(dirs.begin(), dirs.end(), dir) != dirs.end()) continue;
        dirs.push_back(dir);
        if (!directory_synced(dir.empty() ? "." : dir)) {
            why = failure(dir);
            return false;
        }
    }
    return true;
}

// The steps of the commit, in order: every whole output put in place, then
// the old file of an output not written whole and of each of `companions`
// that this run did not write taken away, so that no new output stands
// beside an old companion.
std::vector<Step> commit_steps(const Engine& e, const std::vector<std::string>& companions) {
    std::vector<Step> steps;
    for (const StagedOutput& s : e.io->staged) {
        if (s.temp.empty() || s.direct || !s.whole) continue;
        const bool old = exists(s.target) && !is_directory(s.target);
        steps.push_back({{s.target, old ? rec::previous_name(s.target) : std::string()}, s.temp});
    }
    auto take_away = [&](const std::string& target) {
        if (exists(target) && !is_directory(target)) steps.push_back({{target, rec::previous_name(target)}, {}});
    };
    for (const StagedOutput& s : e.io->staged)
        if (!s.temp.empty() && !s.direct && !s.whole) take_away(s.target);
    for (const std::string& name : companions) {
        const std::string real = resolve_links(name);
        bool written = false;
        for (const StagedOutput& s : e.io->staged) written = written || s.target == real;
        if (!written) take_away(real);
    }
    return steps;
}

// The temporary file's lock is let go: the file has its real name, or is gone.
void release(StagedOutput& s) {
    if (s.lock_fd >= 0) ::close(s.lock_fd);
    s.lock_fd = -1;
}

// After the set stands: the old files go, and so do the temporary files of
// the outputs not written whole.
void clear_old(Engine& e, const std::vector<JournalEntry>& done) {
    for (const JournalEntry& p : done)
        if (!p.previous.empty()) ::unlink(p.previous.c_str());
    for (StagedOutput& s : e.io->staged) {
        if (s.temp.empty() || s.direct) continue;
        if (!s.whole) ::unlink(s.temp.c_str());
        s.temp.clear();
        release(s);
    }
}

// The journal of each folder: the steps whose files lie in it. A step in a
// folder the caller holds no lock of goes unjournaled.
std::vector<std::pair<CommitLock*, std::vector<JournalEntry>>> journals(const FolderLocks& locks,
                                                                       const std::vector<Step>& steps) {
    std::vector<std::pair<CommitLock*, std::vector<JournalEntry>>> per_folder;
    for (const auto& lock : locks.all()) {
        std::vector<JournalEntry> entries;
        for (const Step& s : steps)
            if (locks.of(s.names.target) == lock.get()) entries.push_back(s.names);
        if (!entries.empty()) per_folder.emplace_back(lock.get(), entries);
    }
    return per_folder;
}

}  // namespace

std::string resolve_links(const std::string& name) {
    std::error_code ec;
    fs::path p = fs::absolute(name, ec);
    if (ec) return name;
    for (int i = 0; i < kMaxLinks; ++i) {
        // The directories along the name, then the last component itself.
        fs::path dir = fs::weakly_canonical(p.parent_path(), ec);
        if (ec) return name;
        p = dir / p.filename();
        if (!fs::is_symlink(fs::symlink_status(p, ec))) return p.lexically_normal().string();
        fs::path to = fs::read_symlink(p, ec);
        if (ec) return name;
        to = to.is_absolute() ? to : dir / to;
        // A link of /proc/PID/fd that stands for an open pipe or socket
        // ("pipe:[4711]": /dev/stdout piped into another program) leads to
        // no name: the system opens it by the link itself.
        if (fs::exists(fs::status(p, ec)) && !fs::exists(fs::symlink_status(to, ec))) return p.lexically_normal().string();
        p = to;
    }
    return name;
}

FileKey file_key(const std::string& name) {
    FileKey k;
    struct stat st {};
    if (::stat(name.c_str(), &st) == 0) {
        k.exists = true;
        k.dev = st.st_dev;
        k.ino = st.st_ino;
    } else {
        k.path = resolve_links(name);
    }
    return k;
}

bool names_a_device(const std::string& output) {
    if (output.empty()) return false;
    std::error_code ec;
    const fs::file_status st = fs::status(resolve_links(output), ec);
    if (fs::exists(st) && !fs::is_regular_file(st) && !fs::is_directory(st)) return true;
    const fs::path dir = fs::absolute(output, ec).lexically_normal().parent_path();
    return !ec && dir == "/dev";
}

std::string stage_output(Engine& e, const std::string& target) {
    if (target.empty()) return {};
    const std::string real = resolve_links(target);
    std::error_code ec;
    const fs::file_status st = fs::status(real, ec);
    if (fs::is_directory(st)) return {};
    const std::lock_guard<std::mutex> guard(e.io->frame_guard);
    // A device or a pipe (/dev/null, a FIFO read by another program) is
    // written directly: there is no file to replace.
    if (fs::exists(st) && !fs::is_regular_file(st)) {
        e.io->staged.push_back({real, real, false, true});
        return real;
    }
    // A hidden name beside the real one: ".out.hkl.kolvex-", the process id,
    // "-" and six random characters; locked while this run works.
    std::string temp;
    const int fd = rec::create_locked_temp(real, temp);
    if (fd < 0) return {};
    ::fchmod(fd, creation_mode());
    e.io->staged.push_back({real, temp, false, false, fd});
    return temp;
}

void unstage_output(Engine& e, const std::string& temp) {
    const std::lock_guard<std::mutex> guard(e.io->frame_guard);
    auto& staged = e.io->staged;
    for (auto s = staged.begin(); s != staged.end(); ++s) {
        if (s->temp != temp) continue;
        if (!s->direct) ::unlink(s->temp.c_str());
        release(*s);
        staged.erase(s);
        return;
    }
}

void remove_orphaned_outputs(const std::string& target) {
    if (target.empty() || names_a_device(target)) return;
    rec::remove_unlocked_temps(resolve_links(target));
}

void output_whole(Engine& e, const std::string& target) {
    const std::string real = resolve_links(target);
    for (StagedOutput& s : e.io->staged)
        if (s.target == real) s.whole = true;
}

bool outputs_whole(const Engine& e, const std::string& target) {
    const std::string real = resolve_links(target);
    bool found = false;
    for (const StagedOutput& s : e.io->staged) {
        if (!s.whole) return false;
        found = found || s.target == real;
    }
    return found;
}

std::vector<std::string> commit_members(const Engine& e, const std::vector<std::string>& companions) {
    std::vector<std::string> members;
    for (const StagedOutput& s : e.io->staged)
        if (!s.temp.empty() && !s.direct) members.push_back(s.target);
    for (const std::string& name : companions) members.push_back(resolve_links(name));
    return members;
}

bool commit_outputs(Engine& e, const FolderLocks& locks, const std::vector<std::string>& companions,
                    std::string& why, const std::function<void(const std::string&)>& after_rename) {
    const std::lock_guard<std::mutex> guard(e.io->frame_guard);
    // Every file is on the disk before the first takes its name: the first
    // sync commits the journal with the data of all of them, and the others
    // find theirs there already, where a rename between them would start a
    // new commit each time. A file that cannot be stored leaves every old
    // output in place.
    for (const StagedOutput& s : e.io->staged) {
        if (s.temp.empty() || s.direct || !s.whole) continue;
        if (!synced(s.temp)) {
            why = failure(s.target) + "; the previous output files are kept";
            return false;
        }
    }
    const std::vector<Step> steps = commit_steps(e, companions);
    const auto per_folder = journals(locks, steps);
    std::vector<CommitLock*> written;
    auto clear_written = [&] {
        for (CommitLock* lock : written) lock->clear_journal();
    };
    for (const auto& [lock, entries] : per_folder) {
        if (!lock->write_journal(entries, why)) {
            clear_written();
            why += "; the previous output files are kept";
            return false;
        }
        written.push_back(lock);
    }
    // A commit that cannot be finished is undone; when even that fails, the
    // journals stay, and the next run puts back what is left.
    auto undo = [&](const std::vector<JournalEntry>& done, bool whole) {
        if (roll_back(done, why, whole)) clear_written();
        return false;
    };
    std::vector<JournalEntry> done;
    for (const Step& s : steps) {
        if (s.temp.empty()) continue;
        bool old_back = true;
        if (!place(s, why, old_back)) return undo(done, old_back);
        done.push_back(s.names);
        if (after_rename) after_rename(s.names.target);
    }
    bool placed_any = !done.empty();
    for (const Step& s : steps)
        if (s.temp.empty() && retire(s.names)) done.push_back(s.names);
    if (!targets_synced(done, why)) return undo(done, true);
    // The set stands: a journal marked so (or cleared) is never put back. A
    // journal that can be neither would be taken for a commit cut short.
    for (CommitLock* lock : written) {
        if (!lock->mark_committed() && !lock->clear_journal()) {
            why = failure(lock->path());
            return undo(done, true);
        }
    }
    e.io->committed = placed_any;
    clear_old(e, done);
    // A journal that stays is marked: the next run only removes what is left.
    clear_written();
    return true;
}

namespace {

// The output of an interrupted commit is not as it was before it: its
// previous file is still kept aside, or a new file stands where there was
// none. A previous file that is not there was never kept, or is back
// already (a put-back that was itself cut short).
bool to_restore(const JournalEntry& p) {
    if (!p.previous.empty()) return exists(p.previous);
    return exists(p.target) && !is_directory(p.target);
}

// An old file of an interrupted commit back in place; `changed` counts the
// files that moved.
bool restore(const JournalEntry& p, std::string& why, int& changed) {
    if (!to_restore(p)) return true;
    if (!put_back(p, why)) return false;
    ++changed;
    return true;
}

}  // namespace

namespace {

// The previous file of an output is still kept (or it had none).
bool previous_kept(const JournalEntry& p) { return p.previous.empty() || exists(p.previous); }

// The previous files of a journal whose renames were all made: its set is
// whole, and only they are left of its commit.
void remove_previous(const LeftJournal& left) {
    for (const JournalEntry& p : left.entries)
        if (!p.previous.empty()) ::unlink(p.previous.c_str());
}

// The previous files of a journal cut short at a rename back in place; true
// when the previous set is whole again. `changed` counts the files that moved.
bool put_back_all(CommitLock& lock, const LeftJournal& left, std::string& why, int& changed) {
    if (!left.whole) return true;   // cut short while it was written: nothing had been renamed yet
    // Marked first: a kill after the renames leaves the journal (and the
    // mark) for the next run, which then has nothing left to move.
    if (left.state != JournalState::PutBackBegun && std::any_of(left.entries.begin(), left.entries.end(), to_restore))
        lock.mark_put_back();
    bool whole = true;
    for (auto p = left.entries.rbegin(); p != left.entries.rend(); ++p) whole = restore(*p, why, changed) && whole;
    if (whole && changed > 0 && !targets_synced(left.entries, why)) {
        why = "; " + why;
        return false;
    }
    return whole;
}

}  // namespace

bool put_back_interrupted_commit(Engine& e, CommitLock& lock, const std::function<void()>& after_put_back) {
    const std::optional<LeftJournal> left = lock.left_journal();
    if (!left) return true;
    const std::string set = left->entries.empty() ? lock.folder() : left->entries.front().target;
    const std::string process = "process " + std::to_string(left->owner);
    int changed = 0;
    std::string why;
    // A commit whose renames were all made still goes back while there is a
    // previous set and every file of it is kept (its run was killed before
    // it removed one): the killed run's results are not kept, as after any
    // other kill.
    const auto& entries = left->entries;
    const bool had_previous = std::any_of(entries.begin(), entries.end(),
                                          [](const JournalEntry& p) { return !p.previous.empty(); });
    const bool committed = left->whole && left->state == JournalState::Committed &&
                           !(had_previous && std::all_of(entries.begin(), entries.end(), previous_kept));
    if (committed) {
        remove_previous(*left);
    } else if (!put_back_all(lock, *left, why, changed)) {
        ERROR(e, naming("Cannot put back the previous output files that " + process + " left while it replaced ",
                        set, why));
        return false;
    }
    if (after_put_back) after_put_back();
    // The journal, and with it the mark of the put-back, goes only once the
    // warning is stored: a run killed before that leaves both, and the next
    // run gives the warning in its place.
    std::string not_cleared;
    auto clear = [&] {
        if (!lock.clear_journal()) not_cleared = system_reason(errno);
    };
    if (!committed && (changed > 0 || left->state == JournalState::PutBackBegun))
        WARNING(e, naming("The previous output files are put back: " + process +
                              " was stopped while it replaced them, ",
                          set),
                clear);
    else
        clear();
    if (!not_cleared.empty()) {
        ERROR(e, naming("The journal of the output files that " + process + " left cannot be cleared: ",
                        lock.path(), ": " + not_cleared));
        return false;
    }
    return true;
}

void discard_outputs(Engine& e) {
    const std::lock_guard<std::mutex> guard(e.io->frame_guard);
    for (StagedOutput& s : e.io->staged) {
        if (!s.temp.empty() && !s.direct) ::unlink(s.temp.c_str());
        release(s);
    }
    e.io->staged.clear();
}

std::vector<std::string> staged_names(const Engine& e) {
    std::vector<std::string> names;
    for (const StagedOutput& s : e.io->staged)
        if (!s.temp.empty() && !s.direct) names.push_back(s.temp);
    return names;
}

}  // namespace kolvex
