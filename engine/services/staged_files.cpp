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
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <random>
#include <system_error>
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
// Synced through the descriptor that holds its lock: no other descriptor of
// the file is opened and closed, which would drop the lock where the file
// system keeps locks per process (record locks).
bool synced(const StagedOutput& s) {
    if (s.lock_fd >= 0) return ::fsync(s.lock_fd) == 0;
    const int fd = ::open(s.temp.c_str(), O_RDONLY | O_CLOEXEC);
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

// Two names of one file: a previous file kept as a hard link of an output
// that has not been replaced yet.
bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    return ::lstat(a.c_str(), &sa) == 0 && ::lstat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// What a test is told after each step of a commit (tests kill it there).
using StepHook = std::function<void(CommitStep)>;

void step_done(const StepHook& after_step, CommitStep step) {
    if (after_step) after_step(step);
}

// Gives the temporary file its real name. The old file is kept under a
// second name: a hard link, so that the real name never goes missing, or on
// a file system without links the old file itself. False, with the reason
// in `why`, when it fails; the old file is then back under its name unless
// `old_back` says otherwise.
bool place(const Step& s, std::string& why, bool& old_back, const StepHook& after_step) {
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
        step_done(after_step, CommitStep::PreviousKept);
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
void clear_old(Engine& e, const std::vector<JournalEntry>& done, const StepHook& after_step) {
    for (const JournalEntry& p : done) {
        if (p.previous.empty()) continue;
        ::unlink(p.previous.c_str());
        step_done(after_step, CommitStep::PreviousRemoved);
    }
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

// A name for the set that no other commit gives its own.
std::string new_set_id() {
    std::random_device random;
    const unsigned long long id = (static_cast<unsigned long long>(random()) << 32) ^ random();
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", id);
    return text;
}

// The set of the journals: its name and every folder that holds one of them.
CommitSet commit_set(const std::vector<std::pair<CommitLock*, std::vector<JournalEntry>>>& per_folder) {
    CommitSet set{new_set_id(), {}};
    // Whole names: the run that reads them may work in another directory.
    std::error_code ec;
    for (const auto& folder : per_folder) {
        const fs::path whole = fs::absolute(folder.first->folder(), ec);
        set.folders.push_back(ec ? folder.first->folder() : whole.lexically_normal().string());
    }
    return set;
}

}  // namespace

namespace {

// The name with its links followed; none, with the reason in `ec`, when it cannot be resolved.
std::optional<std::string> resolved_name(const std::string& name, std::error_code& ec) {
    ec.clear();
    fs::path p = fs::absolute(name, ec);
    if (ec) return std::nullopt;
    for (int i = 0; i < kMaxLinks; ++i) {
        // The directories along the name, then the last component itself.
        fs::path dir = fs::weakly_canonical(p.parent_path(), ec);
        if (ec) return std::nullopt;
        p = dir / p.filename();
        if (!fs::is_symlink(fs::symlink_status(p, ec))) {
            ec.clear();
            return p.lexically_normal().string();
        }
        fs::path to = fs::read_symlink(p, ec);
        if (ec) return std::nullopt;
        to = to.is_absolute() ? to : dir / to;
        // A link of /proc/PID/fd that stands for an open pipe or socket
        // ("pipe:[4711]": /dev/stdout piped into another program) leads to
        // no name: the system opens it by the link itself.
        if (fs::exists(fs::status(p, ec)) && !fs::exists(fs::symlink_status(to, ec))) {
            ec.clear();
            return p.lexically_normal().string();
        }
        p = to;
    }
    ec = std::make_error_code(std::errc::too_many_symbolic_link_levels);
    return std::nullopt;
}

}  // namespace

std::string resolve_links(const std::string& name) {
    std::error_code ec;
    return resolved_name(name, ec).value_or(name);
}

bool leads_through_too_many_links(const std::string& name, int& err) {
    std::error_code ec;
    if (resolved_name(name, ec) || ec.value() != ELOOP) return false;
    err = ec.value();
    return true;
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
                    std::string& why, const StepHook& after_step) {
    const std::lock_guard<std::mutex> guard(e.io->frame_guard);
    // Every file is on the disk before the first takes its name: the first
    // sync commits the journal with the data of all of them, and the others
    // find theirs there already, where a rename between them would start a
    // new commit each time. A file that cannot be stored leaves every old
    // output in place.
    for (const StagedOutput& s : e.io->staged) {
        if (s.temp.empty() || s.direct || !s.whole) continue;
        if (!synced(s)) {
            why = failure(s.target) + "; the previous output files are kept";
            return false;
        }
    }
    const std::vector<Step> steps = commit_steps(e, companions);
    const auto per_folder = journals(locks, steps);
    // A journal of a commit that did not end is never written over: it is
    // put back (or finished) first, under the same locks.
    for (const auto& [lock, entries] : per_folder) {
        if (lock->left_journal()) {
            why = lock->path() + ": the journal of a commit that did not end is still there; "
                                 "the previous output files are kept";
            return false;
        }
    }
    const CommitSet set = commit_set(per_folder);
    std::vector<CommitLock*> written;
    auto clear_written = [&] {
        for (CommitLock* lock : written)
            if (lock->clear_journal()) step_done(after_step, CommitStep::JournalCleared);
    };
    for (const auto& [lock, entries] : per_folder) {
        if (!lock->write_journal(entries, set, why)) {
            clear_written();
            why += "; the previous output files are kept";
            return false;
        }
        written.push_back(lock);
        step_done(after_step, CommitStep::JournalWritten);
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
        if (!place(s, why, old_back, after_step)) return undo(done, old_back);
        done.push_back(s.names);
        step_done(after_step, CommitStep::Renamed);
    }
    bool placed_any = !done.empty();
    for (const Step& s : steps) {
        if (!s.temp.empty() || !retire(s.names)) continue;
        done.push_back(s.names);
        step_done(after_step, CommitStep::TakenAway);
    }
    if (!targets_synced(done, why)) return undo(done, true);
    // The set stands: every journal of it says so before the first previous
    // file of any folder goes, so that the next run, finding one gone,
    // finishes the set in every folder. A journal that cannot say so undoes
    // the commit while every previous file is still there.
    for (CommitLock* lock : written) {
        if (!lock->mark_committed()) {
            why = failure(lock->path());
            return undo(done, true);
        }
        step_done(after_step, CommitStep::JournalMarked);
    }
    e.io->committed = placed_any;
    clear_old(e, done, after_step);
    // A journal that stays is marked: the next run only removes what is left.
    clear_written();
    return true;
}

namespace {

// The output of an interrupted commit is not as it was before it: its
// previous file is still kept aside (and is not the output's own file, kept
// as a hard link before the output was replaced), or a new file stands
// where there was none. A previous file that is not there was never kept,
// or is back already (a put-back that was itself cut short).
bool to_restore(const JournalEntry& p) {
    if (!p.previous.empty()) return exists(p.previous) && !same_file(p.previous, p.target);
    return exists(p.target) && !is_directory(p.target);
}

// An old file of an interrupted commit back in place; `changed` counts the
// files that moved. A previous file that is the output's own file (its
// output was never replaced) only goes.
bool restore(const JournalEntry& p, std::string& why, int& changed) {
    if (!to_restore(p)) {
        if (!p.previous.empty() && same_file(p.previous, p.target)) ::unlink(p.previous.c_str());
        return true;
    }
    if (!put_back(p, why)) return false;
    ++changed;
    return true;
}

// The previous file of an output is still kept (or it had none).
bool previous_kept(const JournalEntry& p) { return p.previous.empty() || exists(p.previous); }

// The journals that one interrupted commit left, one in each folder of its
// set that still holds its journal.
struct LeftSet {
    std::vector<std::pair<CommitLock*, LeftJournal>> parts;

    // Every output of the set named by a journal written whole (one cut
    // short was never followed by a rename).
    std::vector<JournalEntry> entries() const {
        std::vector<JournalEntry> all;
        for (const auto& [lock, left] : parts)
            if (left.whole) all.insert(all.end(), left.entries.begin(), left.entries.end());
        return all;
    }
    bool any(JournalState state) const {
        return std::any_of(parts.begin(), parts.end(),
                           [state](const auto& part) { return part.second.whole && part.second.state == state; });
    }
    // The set was past its point of no return: its renames were all made,
    // every journal said so, and a previous file of some folder is gone
    // already. Its new set then stands in every folder. While every
    // previous file is still kept, the set goes back as after any other
    // kill (the killed run's results are not kept); so it does once a
    // put-back of it has begun.
    bool new_set_stands() const {
        if (any(JournalState::PutBackBegun) || !any(JournalState::Committed)) return false;
        const std::vector<JournalEntry> all = entries();
        const bool had_previous =
            std::any_of(all.begin(), all.end(), [](const JournalEntry& p) { return !p.previous.empty(); });
        return !(had_previous && std::all_of(all.begin(), all.end(), previous_kept));
    }
    // The process that left the set, for messages (its id only tells the user which run it was).
    long long owner() const {
        for (const auto& [lock, left] : parts)
            if (left.owner > 0) return left.owner;
        return 0;
    }
    // The name of the set for messages: its first output.
    std::string name() const {
        for (const auto& [lock, left] : parts)
            if (!left.entries.empty()) return left.entries.front().target;
        return parts.front().first->folder();
    }
};

// The journals found under the held locks, gathered by the set they belong
// to. A set with a folder whose lock another process holds right now is
// left to that process, or to a later run.
std::vector<LeftSet> left_sets(const FolderLocks& locks) {
    std::vector<std::pair<std::string, LeftSet>> sets;
    for (const auto& lock : locks.all()) {
        std::optional<LeftJournal> left = lock->left_journal();
        if (!left) continue;
        // A journal of an older engine, or one cut short before its set, is a set of its own.
        const std::string key = left->set.id.empty() ? "\n" + lock->path() : left->set.id;
        auto set = std::find_if(sets.begin(), sets.end(), [&](const auto& s) { return s.first == key; });
        if (set == sets.end()) set = sets.insert(sets.end(), {key, LeftSet{}});
        set->second.parts.emplace_back(lock.get(), std::move(*left));
    }
    std::vector<LeftSet> found;
    for (auto& [key, set] : sets) {
        bool busy = false;
        for (const auto& [lock, left] : set.parts)
            for (const std::string& folder : left.set.folders) {
                const CommitLock* other = locks.at(folder);
                busy = busy || (other && other->busy());
            }
        if (!busy) found.push_back(std::move(set));
    }
    return found;
}

// The previous files of a set whose renames were all made: its new set is
// whole, and only they are left of its commit.
void remove_previous(const LeftSet& set) {
    for (const JournalEntry& p : set.entries())
        if (!p.previous.empty()) ::unlink(p.previous.c_str());
}

// The previous files of a set cut short back in place in every folder; true
// when the previous set is whole again. `changed` counts the files that moved.
bool put_back_all(const LeftSet& set, std::string& why, int& changed) {
    const std::vector<JournalEntry> all = set.entries();
    // Every journal marked first: a kill after the renames leaves the marks
    // for the next run, which then has nothing left to move but still says
    // that the set was put back.
    if (std::any_of(all.begin(), all.end(), to_restore))
        for (const auto& [lock, left] : set.parts)
            if (left.whole && left.state != JournalState::PutBackBegun) lock->mark_put_back();
    bool whole = true;
    for (const auto& [lock, left] : set.parts) {
        if (!left.whole) continue;
        for (auto p = left.entries.rbegin(); p != left.entries.rend(); ++p) whole = restore(*p, why, changed) && whole;
    }
    if (whole && changed > 0 && !targets_synced(all, why)) {
        why = "; " + why;
        return false;
    }
    return whole;
}

// Puts back, or finishes, one set that a killed commit left; false after a fatal error.
bool settle(Engine& e, const LeftSet& set, const std::function<void()>& after_put_back) {
    const std::string process = "process " + std::to_string(set.owner());
    const bool stands = set.new_set_stands();
    int changed = 0;
    std::string why;
    if (stands) {
        remove_previous(set);
    } else if (!put_back_all(set, why, changed)) {
        ERROR(e, naming("Cannot put back the previous output files that " + process + " left while it replaced ",
                        set.name(), why));
        return false;
    }
    if (after_put_back) after_put_back();
    // The journals, and with them the marks of the put-back, go only once
    // the warning is stored: a run killed before that leaves them, and the
    // next run gives the warning in its place. Said once for the set,
    // however many folders it spans, and only when a file moved.
    std::string not_cleared, journal;
    auto clear = [&] {
        for (const auto& [lock, left] : set.parts) {
            if (lock->clear_journal() || !not_cleared.empty()) continue;
            not_cleared = system_reason(errno);
            journal = lock->path();
        }
    };
    if (!stands && (changed > 0 || set.any(JournalState::PutBackBegun)))
        WARNING(e, naming("The previous output files are put back: " + process + " was stopped while it replaced them, ",
                          set.name()),
                clear);
    else
        clear();
    if (!not_cleared.empty()) {
        ERROR(e, naming("The journal of the output files that " + process + " left cannot be cleared: ", journal,
                        ": " + not_cleared));
        return false;
    }
    return true;
}

}  // namespace

bool put_back_interrupted_commits(Engine& e, const FolderLocks& locks, const std::function<void()>& after_put_back) {
    if (const CommitLock* bad = locks.unusable()) {
        ERROR(e, naming("Cannot use the journal of the output files ", bad->path(),
                        ": " + bad->unusable() +
                            ": it must be a file of Kolvex's own; remove it, then run again; "
                            "the previous output files are kept"));
        return false;
    }
    for (const LeftSet& set : left_sets(locks))
        if (!settle(e, set, after_put_back)) return false;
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
