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
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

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

// What the lock file tells of its owner.
enum class LockOwner {
    Ours,         // this process's id: the lock is this run's own
    Other,        // another id, or anything but one whole number ("12abc"): no lock of this run
    Gone,         // no file under the name
    Unreadable,   // the file cannot be opened or read: nothing tells whose it is
};

// Reads the lock file: its owner's id in `pid` (0 when it holds none), the
// system's error number in `err` when it cannot be read.
LockOwner read_lock(const std::string& path, long long& pid, int& err) {
    pid = 0;
    err = 0;
    if (path.empty()) return LockOwner::Gone;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        err = errno;
        return err == ENOENT ? LockOwner::Gone : LockOwner::Unreadable;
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
    if (err != 0) return LockOwner::Unreadable;
    text.resize(got);
    if (text.size() > kLongest) return LockOwner::Other;
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    if (first == std::string::npos) return LockOwner::Other;
    const char* end = text.data() + last + 1;
    const auto [stop, ec] = std::from_chars(text.data() + first, end, pid);
    if (ec != std::errc() || stop != end || pid <= 0) {
        pid = 0;
        return LockOwner::Other;
    }
    return pid == ::getpid() ? LockOwner::Ours : LockOwner::Other;
}

// The process id the lock file holds; 0 when there is none to read.
long long lock_owner(const std::string& path) {
    long long pid = 0;
    int err = 0;
    read_lock(path, pid, err);
    return pid;
}

// The lock file holds this process's id: the lock is this run's own, not
// one that another engine took after this run's lock was deleted.
bool lock_is_ours(const std::string& path) {
    long long pid = 0;
    int err = 0;
    return read_lock(path, pid, err) == LockOwner::Ours;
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
        // Created only when absent: the atomic test that no other engine works here.
        int fd = ::open(io.lock_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            io.lock_errno = errno;
            ierr = 1;
            return;
        }
        // The owner's process id, so that a lock left by a run that ended
        // abnormally can be told from one held by a running engine, and so
        // that this run removes only its own lock at the end.
        const std::string pid = std::to_string(::getpid()) + "\n";
        // A lock without it could never be told from another run's: not taken.
        errno = 0;
        const bool written = ::write(fd, pid.data(), pid.size()) == ssize_t(pid.size());
        const int write_errno = errno != 0 ? errno : ENOSPC;
        const bool closed = ::close(fd) == 0;
        if (!written || !closed) {
            io.lock_errno = written ? errno : write_errno;
            ::unlink(io.lock_path.c_str());
            ierr = 1;
        }
        return;
    }
    // Another engine's lock, taken after this run's was deleted, stays, and
    // so does a lock that cannot be read: nothing tells whose it is.
    long long pid = 0;
    const LockOwner owner = read_lock(io.lock_path, pid, io.unlock_errno);
    io.unlock_unreadable = owner == LockOwner::Unreadable;
    if (owner != LockOwner::Ours) {
        ierr = 1;
    } else if (::unlink(io.lock_path.c_str()) != 0) {
        io.unlock_errno = errno;
        ierr = 1;
    }
}

std::string lock_release_failure(const Engine& e) {
    const Streams& io = *e.io;
    if (io.unlock_errno == 0 || io.unlock_errno == ENOENT)
        return "Lock file deleted during Kolvex run: your results may be corrupted";
    const std::string outcome = "; " + outputs_now(e) + "; delete the lock file before the next run";
    if (io.unlock_unreadable)
        return naming("Cannot read the Kolvex lock file ", io.lock_path,
                      ": " + system_reason(io.unlock_errno) + ": it is left in place" + outcome);
    return naming("Cannot remove the Kolvex lock file ", io.lock_path, ": " + system_reason(io.unlock_errno) + outcome);
}

std::string lock_refusal(const Engine& e) {
    const Streams& io = *e.io;
    if (io.lock_path.empty()) return "Kolvex cannot find its own directory: no lock file can be taken";
    if (io.lock_errno != EEXIST)
        return "Cannot create the Kolvex lock file " + io.lock_path + ": " + std::strerror(io.lock_errno);
    std::string text = "Kolvex lock file exists: another version of the program may be running";
    const long long pid = lock_owner(io.lock_path);
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return text + " (lock file " + io.lock_path + ")";
    const bool running = ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
    if (running) return text + " (process " + std::to_string(pid) + ", lock file " + io.lock_path + ")";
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

void OPEN_GRID(Engine& e) {
    const std::string path = grid_listing_name(e);
    bool clash = false;
    const FileKey grid = file_key(path);
    for (const RunFile& f : run_files(e))
        if (!f.name.empty() && file_key(f.name) == grid) clash = true;
    bool opened = false;
    int err = 0;
    if (!clash && !is_directory(path)) {
        // Written under a temporary name and renamed with the other outputs:
        // a run that fails or is stopped leaves the previous listing whole.
        errno = 0;
        const std::string temp = stage_output(e, path);
        err = errno;
        if (!temp.empty()) {
            opened = e.io->grid.open(temp, rec::AsaFile::Mode::Existing);
            err = e.io->grid.error();
            if (!opened) unstage_output(e, temp);
        }
    }
    if (!opened) {
        const std::string reason = clash ? "it is another file of the run" : open_reason(path, err);
        WARNING(e, naming(std::string(" KOLVEX_GRID.LST file cannot be opened,") +
                              "no grid listing will be written to this file: ",
                          path, ": " + reason));
        e.files.IGRID = 0;
    }
}

void close_grid_listing(Engine& e) {
    rec::AsaFile& grid = e.io->grid;
    if (!grid.is_open()) return;
    const bool stored = grid.flush();
    if (grid.close() && stored) output_whole(e, grid_listing_name(e));
    else WARNING(e, naming("ERROR WRITING KOLVEX_GRID.LST FILE ", grid_listing_name(e), ": " + system_reason(grid.error())));
}

bool lock_still_held(Engine& e) {
    const Streams& io = *e.io;
    long long pid = 0;
    int err = 0;
    const LockOwner owner = read_lock(io.lock_path, pid, err);
    if (owner == LockOwner::Unreadable)
        ERROR(e, naming("Cannot read the Kolvex lock file ", io.lock_path,
                        ": " + system_reason(err) + ": the previous output files are kept"));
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
    // engine, or for a later run.
    const FolderLocks locks(members, CommitLock::Wait::No);
    for (const auto& lock : locks.all())
        if (!put_back_interrupted_commit(e, *lock)) return false;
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
    if (ierr != 0) ERROR(e, lock_release_failure(e));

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
        if (ec != std::errc() || *end != '\0' || fd == ::dirfd(fds) || ::fstat(fd, &open_file) != 0) continue;
        if (open_file.st_dev == st.st_dev && open_file.st_ino == st.st_ino) found = fd;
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
        struct stat named {};
        if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_size != 0) continue;
        const int fd = own_descriptor_of(named);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(path.c_str());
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
    if (lock_is_ours(io.lock_path)) {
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
