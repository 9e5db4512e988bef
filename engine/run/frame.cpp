// The frame of a run: lock file, error-log clearing, data files, grid
// listing and close-down.
#include "run/frame.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <vector>

#include "owned_temp.h"
#include "process/outputs.h"
#include "run/config.h"
#include "services/message_text.h"
#include "services/messages.h"
#include "services/streams.h"
#include "services/staged_files.h"

namespace kolvex {

namespace fs = std::filesystem;

namespace {

// The data files' names in messages, indexed as FNAME.
constexpr std::array<const char*, 4> kRoles = {"exp file", "print file", "input data file", "output data file"};

bool is_directory(const std::string& name) {
    std::error_code ec;
    return fs::is_directory(name, ec);
}

// A staged output (or the device it writes directly) opened for writing
// only and emptied, so that a pipe whose reader goes away fails the write
// (EPIPE) instead of filling up for ever; a FIFO that no program reads fails
// at once (ENXIO) instead of waiting for a reader. Never created: a
// temporary file that a stopping signal removed meanwhile must not come
// back under its name. Null on failure, with errno set.
std::FILE* open_for_writing(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return nullptr;
    const int status = ::fcntl(fd, F_GETFL);
    std::FILE* f = status >= 0 && ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == 0 ? ::fdopen(fd, "w") : nullptr;
    if (!f) {
        const int err = errno;
        ::close(fd);
        errno = err;
    }
    return f;
}

// The running program file, as the operating system tells it; empty when it does not.
std::string program_file() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

}  // namespace

std::string engine_directory() {
    const fs::path exe = program_file();
    if (exe.empty() || !exe.has_parent_path()) return {};
    std::string dir = exe.parent_path().string();
    if (dir.empty()) return {};
    if (dir.back() != '/') dir += '/';
    return dir;
}

namespace {

// Whose the lock file is. Whether a run holds it is told by the flock that
// run holds on it for its whole length, never by the process id written in
// it (ids repeat, in containers each engine may be process 1): the id is
// for people.
enum class LockOwner {
    Ours,         // the very file this run created and holds its lock on
    Other,        // another file under the name: another engine's, or one put there by hand
    Gone,         // no file under the name
    Unreadable,   // the name cannot be looked at or read: nothing tells whose it is
};

// Two descriptions of one file.
bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The file under `path` is the one the descriptor `held` is open on.
bool same_file(int held, const std::string& path) {
    struct stat mine {}, named {};
    return held >= 0 && ::fstat(held, &mine) == 0 && ::stat(path.c_str(), &named) == 0 && same_file(mine, named);
}

// The process id a lock file holds, for messages (0 when it holds none: one
// whole number alone on its line); the system's error number in `err` when
// it cannot be opened or read.
long long written_id(const std::string& path, int& err) {
    err = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        err = errno;
        return 0;
    }
    constexpr std::size_t kLongest = 64;   // far more than any process id with its line end
    std::string text(kLongest + 1, '\0');
    std::size_t got = 0;
    for (;;) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) err = errno;
        if (n <= 0) break;
        got += std::size_t(n);
        if (got == text.size()) break;
    }
    ::close(fd);
    text.resize(got);
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    if (err != 0 || text.size() > kLongest || first == std::string::npos) return 0;
    long long pid = 0;
    const char* end = text.data() + last + 1;
    const auto [stop, ec] = std::from_chars(text.data() + first, end, pid);
    return ec == std::errc() && stop == end && pid > 0 ? pid : 0;
}

// Whose the file under the lock's name is; the system's error number in
// `err` when it cannot be looked at or read. The run's own file is known
// by its identity and never opened again by name: where flock is emulated
// by record locks (NFS), closing another descriptor of it would drop the lock.
LockOwner lock_owner(const Streams& io, int& err) {
    err = 0;
    struct stat named {};
    if (io.lock_path.empty()) return LockOwner::Gone;
    if (::stat(io.lock_path.c_str(), &named) != 0) {
        err = errno;
        return err == ENOENT ? LockOwner::Gone : LockOwner::Unreadable;
    }
    if (same_file(io.lock_fd, io.lock_path)) return LockOwner::Ours;
    written_id(io.lock_path, err);
    return err != 0 ? LockOwner::Unreadable : LockOwner::Other;
}

bool lock_is_ours(const Streams& io) {
    int err = 0;
    return lock_owner(io, err) == LockOwner::Ours;
}

// The lock file's text: the owner's process id, for people.
bool write_id(int fd) {
    const std::string pid = std::to_string(::getpid()) + "\n";
    errno = 0;
    const bool written = ::write(fd, pid.data(), pid.size()) == ssize_t(pid.size());
    if (!written && errno == 0) errno = ENOSPC;
    return written;
}

// Holds the lock for the whole run (another engine that finds the file
// only looks at the lock for a moment). Without flock (some file systems)
// the file alone guards the directory, as it always did.
void hold(int fd) {
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {}
}

// The lock file made whole (locked, its text written) before it takes its
// name, so that no other engine ever finds it unlocked or empty: an
// unnamed file in the directory, then linked under the name, which fails
// when the name is taken. -1 with errno set when it fails; ENOTSUP when
// the system has no unnamed files, so that the caller makes it by name.
int lock_linked_whole(const std::string& dir, const std::string& path) {
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) {
        errno = ENOTSUP;
        return -1;
    }
    hold(fd);
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (write_id(fd) && ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return fd;
    // Only a name already taken is final; any other failure is met again, and named, by name.
    const int err = errno == EEXIST ? EEXIST : ENOTSUP;
    ::close(fd);
    errno = err;
    return -1;
}

// The lock file created by name, only when absent (the atomic test that no
// other engine works here), then locked and given its text.
int lock_created_by_name(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    hold(fd);
    if (write_id(fd)) return fd;
    const int err = errno;
    ::unlink(path.c_str());
    ::close(fd);
    errno = err;
    return -1;
}

// What the outputs are after a run: for a message that comes when nothing can change them any more.
std::string outputs_now(const Engine& e) {
    return e.io->committed ? "the new output files are whole and in place" : "the previous output files are kept";
}

}  // namespace

void LOCK(Engine& e, int mode, int& ierr) {
    ierr = 0;
    Streams& io = *e.io;
    const std::lock_guard<std::mutex> guard(io.frame_guard);
    if (mode == 1) {
        io.lock_errno = 0;
        if (e.engine_dir.empty()) {
            ierr = 1;
            return;
        }
        io.lock_path = e.engine_dir + kLockName;
        int fd = lock_linked_whole(e.engine_dir, io.lock_path);
        if (fd < 0 && errno == ENOTSUP) fd = lock_created_by_name(io.lock_path);
        if (fd < 0) {
            io.lock_errno = errno;
            ierr = 1;
            return;
        }
        io.lock_fd = fd;
        return;
    }
    // Another engine's lock, taken after this run's was deleted, stays, and
    // so does a lock that cannot be read: nothing tells whose it is.
    const LockOwner owner = lock_owner(io, io.unlock_errno);
    io.unlock_unreadable = owner == LockOwner::Unreadable;
    if (owner != LockOwner::Ours) {
        ierr = 1;
    } else if (::unlink(io.lock_path.c_str()) != 0) {
        io.unlock_errno = errno;
        ierr = 1;
    }
    if (io.lock_fd >= 0) ::close(io.lock_fd);   // the lock is let go
    io.lock_fd = -1;
}

std::string lock_release_failure(const Engine& e) {
    const Streams& io = *e.io;
    if (io.unlock_errno == 0 || io.unlock_errno == ENOENT)
        return std::string("Lock file deleted during Kolvex run: your results may be corrupted") +
               (io.committed ? "" : ": the previous output files are kept");
    const std::string outcome = "; " + outputs_now(e) + "; delete the lock file before the next run";
    if (io.unlock_unreadable)
        return naming("Cannot read the Kolvex lock file ", io.lock_path,
                      ": " + system_reason(io.unlock_errno) + ": it is left in place" + outcome);
    return naming("Cannot remove the Kolvex lock file ", io.lock_path, ": " + system_reason(io.unlock_errno) + outcome);
}

namespace {

// Whether a run holds the lock file found: Yes, No, or Unknown (it cannot
// be opened, or the file system has no flock).
enum class Held { Yes, No, Unknown };

Held lock_held(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return Held::Unknown;
    int locked;
    while ((locked = ::flock(fd, LOCK_SH | LOCK_NB)) != 0 && errno == EINTR) {}
    const Held held = locked == 0 ? Held::No : errno == EWOULDBLOCK ? Held::Yes : Held::Unknown;
    ::close(fd);
    return held;
}

}  // namespace

std::string lock_refusal(const Engine& e) {
    const Streams& io = *e.io;
    if (io.lock_path.empty()) return "Kolvex cannot find its own directory: no lock file can be taken";
    if (io.lock_errno != EEXIST)
        return "Cannot create the Kolvex lock file " + io.lock_path + ": " + std::strerror(io.lock_errno);
    std::string text = "Kolvex lock file exists: another version of the program may be running";
    int err = 0;
    const long long pid = written_id(io.lock_path, err);
    // A lock file without an id may be that of an engine that takes no
    // flock: nothing tells whether it still runs.
    if (pid <= 0) return text + " (lock file " + io.lock_path + ")";
    if (lock_held(io.lock_path) != Held::No)
        return text + " (process " + std::to_string(pid) + ", lock file " + io.lock_path + ")";
    return text + ". Its owner, process " + std::to_string(pid) +
           ", no longer runs: the lock was left by a run that ended abnormally and " + io.lock_path +
           " may be deleted";
}

void DELETE_ERROR_LOG(Engine& e) {
    if (e.engine_dir.empty()) return;
    const std::lock_guard<std::mutex> guard(e.io->frame_guard);
    ::unlink((e.engine_dir + kErrorLogName).c_str());
}

namespace {

// Every file a run reads or writes, under its role in messages. Inputs are
// only read; every other file is written, emptied, replaced or deleted.
struct RunFile {
    const char* role;
    std::string name;
};

std::vector<RunFile> run_files(const Engine& e) {
    const Files& f = e.files;
    std::vector<RunFile> files;
    for (int k = 0; k < 4; ++k) files.push_back({kRoles[k], f.FNAME[k]});
    if (!f.FNAME[3].empty()) {
        files.push_back({"scale-factor file", scale_file_name(f.FNAME[3])});
        files.push_back({"CIF file", cif_file_name(f.FNAME[3])});
    }
    if (!e.engine_dir.empty()) {
        files.push_back({"error log", e.engine_dir + kErrorLogName});
        files.push_back({"lock file", e.engine_dir + kLockName});
        files.push_back({"configuration file", e.engine_dir + kConfigName});
        // The program itself: an output written over it would leave no engine.
        files.push_back({"Kolvex program file", program_file()});
    }
    return files;
}

// The engine's own files in its directory have names of their own; only
// the user's names can meet them.
bool engine_own(const RunFile& f) {
    for (const char* own : {"error log", "lock file", "configuration file", "Kolvex program file"})
        if (f.role == std::string(own)) return true;
    return false;
}

// The first pair of the list that is one file, or false.
bool find_clash(const std::vector<RunFile>& files, std::size_t& a, std::size_t& b) {
    std::vector<FileKey> keys;
    for (const RunFile& f : files) keys.push_back(file_key(f.name));
    for (a = 0; a < files.size(); ++a)
        for (b = a + 1; b < files.size(); ++b) {
            if (files[a].name.empty() || files[b].name.empty()) continue;   // reported when opened
            if (engine_own(files[a]) && engine_own(files[b])) continue;
            if (keys[a] == keys[b]) return true;
        }
    return false;
}

}  // namespace

void CHECK_DATA_FILES(Engine& e) {
    const std::vector<RunFile> files = run_files(e);
    std::size_t a = 0, b = 0;
    if (!find_clash(files, a, b)) return;
    // Nothing more goes into a print file that is another file too.
    if (e.files.IOPEN[1] == 1) {
        e.io->prt.close();
        e.files.IOPEN[1] = 0;
    }
    ERROR(e, std::string("The ") + files[a].role + " and the " + files[b].role +
                 " are one and the same file: " + files[a].name + " and " + files[b].name);
}

void OPEN_KOLVEX_FILES(Engine& e, int& ierr, std::string* why) {
    Files& f = e.files;
    Streams& io = *e.io;
    ierr = 0;
    f.IOPEN.fill(0);
    auto opened = [&](int k, bool ok) {
        if (ok) f.IOPEN[k] = 1;
        else ierr = k + 1;
        if (!ok && why) *why = open_reason(f.FNAME[k], errno);
        return ok;
    };
    auto open_read = [&](std::ifstream& in, const std::string& name) {
        if (is_directory(name)) return false;
        in.open(name);
        return in.is_open();
    };
    errno = 0;
    const bool exp_open = opened(0, open_read(io.exp, f.FNAME[0]));
    // The print file collects the runs one after another: never emptied. It
    // is opened when the experiment file cannot be, too, so that the fatal
    // error reaches it (a print file whose last words were the previous
    // run's completion would pass this run off as that one).
    const bool prt_open = !is_directory(f.FNAME[1]) && io.prt.open(f.FNAME[1], rec::AsaFile::Mode::Append);
    if (!exp_open) {
        if (prt_open) f.IOPEN[1] = 1;
        return;
    }
    if (!opened(1, prt_open)) return;
    if (!opened(2, open_read(io.inp, f.FNAME[2]))) return;
    // The output is written under a temporary name and takes its own name
    // only when the run ends well: the previous output stays until then.
    const std::string temp = stage_output(e, f.FNAME[3]);
    io.out = temp.empty() ? nullptr : open_for_writing(temp);
    opened(3, io.out != nullptr);
}

namespace {

// Beside the print file, or in the working directory when that is a device.
std::string grid_listing_name(const Engine& e) {
    const std::string dir = names_a_device(e.files.FNAME[1]) ? std::string() : e.files.DIR[1];
    return dir + kGridListingName;
}

}  // namespace

namespace {

// A name that cannot be resolved is a fatal error naming it; false then.
bool name_resolves(Engine& e, const char* role, const std::string& name) {
    int err = 0;
    if (name.empty() || !leads_through_too_many_links(name, err)) return true;
    ERROR(e, naming(std::string("Cannot follow the links of the ") + role + " ", name,
                    ": " + system_reason(err) +
                        ": make the name lead to a file (remove a link that leads back to itself); the previous "
                        "output files are kept"));
    return false;
}

// An earlier run's listing under `path` (links followed): a file, not a directory.
bool earlier_listing(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(resolve_links(path), ec);
}

// The folder takes no new file: nor could a file in it be removed.
bool folder_read_only(int err) { return err == EACCES || err == EPERM || err == EROFS; }

}  // namespace

bool output_names_resolve(Engine& e) {
    const std::string& out = e.files.FNAME[3];
    if (out.empty()) return true;
    return name_resolves(e, "output data file", out) && name_resolves(e, "scale-factor file", scale_file_name(out)) &&
           name_resolves(e, "CIF file", cif_file_name(out));
}

void OPEN_GRID(Engine& e) {
    const std::string path = grid_listing_name(e);
    if (!name_resolves(e, "grid listing", path)) return;
    bool clash = false;
    const FileKey grid = file_key(path);
    for (const RunFile& f : run_files(e))
        if (!f.name.empty() && file_key(f.name) == grid) clash = true;
    bool opened = false;
    int err = 0;
    bool staged = false;
    if (!clash && !is_directory(path)) {
        // Written under a temporary name and renamed with the other outputs:
        // a run that fails or is stopped leaves the previous listing whole.
        errno = 0;
        const std::string temp = stage_output(e, path);
        err = errno;
        staged = !temp.empty();
        if (staged) {
            opened = e.io->grid.open(temp, rec::AsaFile::Mode::Existing);
            err = e.io->grid.error();
            if (!opened) unstage_output(e, temp);
        }
    }
    if (opened) return;
    std::string reason = clash ? "it is another file of the run" : open_reason(path, err);
    // An earlier run's listing never stands beside this run's outputs unsaid:
    // it goes with them, or, where the folder takes no new file, the warning
    // says whose it is.
    if (!clash && earlier_listing(path)) {
        if (!staged && folder_read_only(err)) reason += "; the listing there belongs to an earlier run";
        else e.io->grid_unmade = true;
    }
    WARNING(e, naming(std::string(" KOLVEX_GRID.LST file cannot be opened,") +
                          "no grid listing will be written to this file: ",
                      path, ": " + reason));
    e.files.IGRID = 0;
}

std::vector<std::string> commit_companions(const Engine& e) {
    const std::string& out = e.files.FNAME[3];
    std::vector<std::string> companions = {scale_file_name(out), cif_file_name(out)};
    if (e.io->grid_unmade) companions.push_back(grid_listing_name(e));
    return companions;
}

void close_grid_listing(Engine& e) {
    rec::AsaFile& grid = e.io->grid;
    if (!grid.is_open()) return;
    const bool stored = grid.flush();
    if (grid.close() && stored) output_whole(e, grid_listing_name(e));
    else WARNING(e, naming("ERROR WRITING KOLVEX_GRID.LST FILE ", grid_listing_name(e), ": " + system_reason(grid.error())));
}

bool lock_still_held(Engine& e) {
    Streams& io = *e.io;
    int err = 0;
    const LockOwner owner = lock_owner(io, err);
    if (owner == LockOwner::Unreadable) {
        ERROR(e, naming("Cannot read the Kolvex lock file ", io.lock_path,
                        ": " + system_reason(err) + ": the previous output files are kept"));
        io.unreadable_lock_told = true;   // once: the close-down finds it so again
    }
    return owner == LockOwner::Ours;
}

namespace {

// The files of the run's output set that lie in a folder (not devices), links followed.
std::vector<std::string> set_members(const Engine& e) {
    const std::string& out = e.files.FNAME[3];
    std::vector<std::string> members;
    if (out.empty()) return members;
    for (const std::string& name : {out, scale_file_name(out), cif_file_name(out), grid_listing_name(e)})
        if (!names_a_device(name)) members.push_back(resolve_links(name));
    return members;
}

}  // namespace

bool sweep_orphaned_outputs(Engine& e) {
    if (e.files.FNAME[3].empty()) return true;
    const std::vector<std::string> members = set_members(e);
    // Held until the journals are put back. A folder whose lock another
    // engine holds right now keeps its journal and previous files for that
    // engine, or for a later run. A put-back's box waits until they are let go.
    const BoxesAfterLocks boxes(e);
    const FolderLocks locks(members, CommitLock::Wait::No);
    if (!put_back_interrupted_commits(e, locks)) return false;
    for (const std::string& name : members) remove_orphaned_outputs(name);
    return true;
}

bool close_output(Engine& e) {
    Streams& io = *e.io;
    if (!io.out) return false;
    bool written = !std::ferror(io.out);
    if (std::fflush(io.out) != 0) {
        note_output_error(e, errno);
        written = false;
    }
    if (std::fclose(io.out) != 0) {
        note_output_error(e, errno);
        written = false;
    }
    io.out = nullptr;
    if (!written) {
        ERROR(e, naming("Error writing output data file ", e.files.FNAME[3], ": " + system_reason(io.out_errno)));
        return false;
    }
    output_whole(e, e.files.FNAME[3]);
    return true;
}

namespace {

// The print file's records have reached it (or it is not open); else a fatal error naming it.
bool print_file_stored(Engine& e) {
    Streams& io = *e.io;
    if (!io.prt.is_open() || (io.prt.flush() && !io.prt_failed)) return true;
    io.prt_failed = true;
    // After the commit the new outputs stand, whatever the print file lacks.
    const std::string after = io.committed ? ": the new output files are in place; the print file is incomplete" : "";
    ERROR(e, naming("Error writing print file ", e.files.FNAME[1], ": " + system_reason(io.prt.error()) + after));
    return false;
}

}  // namespace

bool records_stored(Engine& e) {
    Streams& io = *e.io;
    if (!print_file_stored(e)) {
        // Reported once: the close-down finds it closed.
        io.prt.close();
        e.files.IOPEN[1] = 0;
        return false;
    }
    if (io.errlog_failed) {
        ERROR(e, naming("Error writing error log file ", io.errlog_path));
        return false;
    }
    return true;
}

void CLOSE_PROGRAM(Engine& e) {
    Streams& io = *e.io;
    int ierr = 0;
    LOCK(e, 0, ierr);
    if (ierr != 0 && !(io.unlock_unreadable && io.unreadable_lock_told)) ERROR(e, lock_release_failure(e));

    // The output and print files are complete only when their last records
    // have reached the disk; a run that lost records must not pass for a good one.
    if (io.out) {   // a run that failed: what it wrote is discarded
        std::fclose(io.out);
        io.out = nullptr;
    }
    print_file_stored(e);
    io.exp.close();
    io.prt.close();
    io.inp.close();
    io.errlog.close();
}

namespace {

const char* signal_name(int signo) {
    switch (signo) {
        case SIGTERM: return "SIGTERM";
        case SIGINT: return "SIGINT";
        case SIGHUP: return "SIGHUP";
        default: return "a signal";
    }
}

// The file a descriptor of this process is open on, looked up by the
// descriptor's name in /proc rather than on the descriptor itself: the run's
// own thread may open or close descriptors meanwhile.
bool open_file_of(int fd, struct stat& st) { return ::stat(("/proc/self/fd/" + std::to_string(fd)).c_str(), &st) == 0; }

// A descriptor of this process open on the file `st` describes; -1 when none is.
int own_descriptor_of(const struct stat& st) {
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds) return -1;
    int found = -1;
    while (const dirent* entry = ::readdir(fds)) {
        int fd = -1;
        const char* name = entry->d_name;
        const auto [end, ec] = std::from_chars(name, name + std::strlen(name), fd);
        struct stat open_file {};
        if (ec != std::errc() || *end != '\0' || fd == ::dirfd(fds) || !open_file_of(fd, open_file)) continue;
        if (same_file(open_file, st)) found = fd;
    }
    ::closedir(fds);
    return found;
}

// The commit-lock files of the run's folders that a sweep or a commit of
// this run made and the signal cut short before it let them go: removed
// when they hold no journal and this process holds (or can take) their
// lock, as the release would have. One with a journal stays for the next
// run, and so does one that another engine holds.
void remove_own_commit_locks(const Engine& e) {
    std::vector<std::string> folders;
    for (const std::string& member : set_members(e)) folders.push_back(FolderLocks::folder_of(member));
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    for (const std::string& folder : folders) {
        const std::string path = CommitLock::name_for(folder);
        struct stat named {}, locked {};
        if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_size != 0) continue;
        const int fd = own_descriptor_of(named);
        if (fd >= 0 && rec::lock_open_file(fd, false) && open_file_of(fd, locked) && same_file(locked, named))
            ::unlink(path.c_str());
    }
}

}  // namespace

void stop_on_signal(Engine& e, int signo) {
    Streams& io = *e.io;
    // Held to the end: the run's own thread cannot stage, rename, log or
    // unlock any more, and finds nothing half done when it was doing so.
    io.frame_guard.lock();
    for (const std::string& name : staged_names(e)) ::unlink(name.c_str());
    if (io.configured) remove_own_commit_locks(e);
    const std::string text = std::string("Run stopped by ") + signal_name(signo) +
                             (io.committed ? " after the output files were replaced"
                                           : ": the previous output files are left as they were");
    if (lock_is_ours(io)) {
        // The block goes to the error log and standard error through an engine
        // of its own, so that nothing of the run's state (its print file) is touched.
        auto note = std::make_unique<Engine>();
        note->engine_dir = e.engine_dir;
        note->files.IRUN = 0;
        if (io.configured) note->files.FNAME = e.files.FNAME;
        note->io->errlog_calls = io.errlog_calls;
        note->io->errlog_path = io.errlog_path;
        ERROR(*note, text);
        ::unlink(io.lock_path.c_str());
    } else {
        // The directory belongs to the engine that holds the lock.
        std::cerr << "kolvex: FATAL ERROR: " << text << std::endl;
    }
    ::_exit(128 + signo);
}

}  // namespace kolvex
