// The frame of a run: lock file, error-log clearing, data files, grid
// listing and close-down.
#include "run/frame.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>

#include "services/messages.h"
#include "services/streams.h"

namespace kolvex {

namespace fs = std::filesystem;

namespace {

// The data files' names in messages, indexed as FNAME.
constexpr std::array<const char*, 4> kRoles = {"exp file", "print file", "input data file", "output data file"};

bool is_directory(const std::string& name) {
    std::error_code ec;
    return fs::is_directory(name, ec);
}

// Two names for one file: the same device and inode when both exist (this
// sees through links and different spellings); the same normalised path when
// neither exists yet; never when only one exists.
bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    bool has_a = ::stat(a.c_str(), &sa) == 0;
    bool has_b = ::stat(b.c_str(), &sb) == 0;
    if (has_a && has_b) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    if (has_a || has_b) return false;
    std::error_code ea, eb;
    fs::path ca = fs::weakly_canonical(a, ea), cb = fs::weakly_canonical(b, eb);
    return ea || eb ? fs::path(a).lexically_normal() == fs::path(b).lexically_normal() : ca == cb;
}

}  // namespace

std::string engine_directory() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty() || !exe.has_parent_path()) return {};
    std::string dir = exe.parent_path().string();
    if (dir.empty()) return {};
    if (dir.back() != '/') dir += '/';
    return dir;
}

void LOCK(Engine& e, int mode, int& ierr) {
    ierr = 0;
    Streams& io = *e.io;
    if (mode == 1) {
        if (e.engine_dir.empty()) {
            ierr = 1;
            return;
        }
        io.lock_path = e.engine_dir + kLockName;
        // Created only when absent: the atomic test that no other engine works here.
        int fd = ::open(io.lock_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            ierr = 1;
            return;
        }
        ::close(fd);
        return;
    }
    if (io.lock_path.empty() || ::unlink(io.lock_path.c_str()) != 0) ierr = 1;
}

void DELETE_ERROR_LOG(Engine& e) {
    if (e.engine_dir.empty()) return;
    ::unlink((e.engine_dir + kErrorLogName).c_str());
}

void CHECK_DATA_FILES(Engine& e) {
    const Files& f = e.files;
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b) {
            if (f.FNAME[a].empty() || f.FNAME[b].empty()) continue;   // reported when opened
            if (!same_file(f.FNAME[a], f.FNAME[b])) continue;
            ERROR(e, std::string("The ") + kRoles[a] + " and the " + kRoles[b] +
                         " are one and the same file: " + f.FNAME[a] + " and " + f.FNAME[b]);
            return;
        }
}

void OPEN_KOLVEX_FILES(Engine& e, int& ierr) {
    Files& f = e.files;
    Streams& io = *e.io;
    ierr = 0;
    f.IOPEN.fill(0);
    auto opened = [&](int k, bool ok) {
        if (ok) f.IOPEN[k] = 1;
        else ierr = k + 1;
        return ok;
    };
    auto open_read = [&](std::ifstream& in, const std::string& name) {
        if (is_directory(name)) return false;
        in.open(name);
        return in.is_open();
    };
    if (!opened(0, open_read(io.exp, f.FNAME[0]))) return;
    // The print file collects the runs one after another: never emptied.
    if (!opened(1, !is_directory(f.FNAME[1]) && io.prt.open(f.FNAME[1], rec::AsaFile::Mode::Append))) return;
    if (!opened(2, open_read(io.inp, f.FNAME[2]))) return;
    io.out = f.FNAME[3].empty() ? nullptr : std::fopen(f.FNAME[3].c_str(), "w");
    opened(3, io.out != nullptr);
}

void OPEN_GRID(Engine& e) {
    const std::string path = e.files.DIR[1] + kGridListingName;
    bool clash = false;
    for (const std::string& name : e.files.FNAME)
        if (!name.empty() && same_file(path, name)) clash = true;
    if (clash || is_directory(path) || !e.io->grid.open(path, rec::AsaFile::Mode::Replace)) {
        WARNING(e, std::string(" KOLVEX_GRID.LST file cannot be opened,") +
                       "no grid listing will be written to this file");
        e.files.IGRID = 0;
    }
}

void CLOSE_PROGRAM(Engine& e) {
    Streams& io = *e.io;
    int ierr = 0;
    LOCK(e, 0, ierr);
    if (ierr != 0) ERROR(e, "Lock file deleted during Kolvex run: your results may be corrupted");

    // The output and print files are complete only when their last records
    // have reached the disk; a run that lost records must not pass for a good one.
    if (io.out) {
        bool written = std::fflush(io.out) == 0 && !std::ferror(io.out);
        written = std::fclose(io.out) == 0 && written;
        io.out = nullptr;
        if (!written) ERROR(e, "Error writing output data file");
    }
    if (io.prt.is_open() && (!io.prt.flush() || io.prt_failed)) {
        io.prt_failed = true;
        ERROR(e, "Error writing print file");
    }
    io.exp.close();
    io.prt.close();
    io.inp.close();
    io.errlog.close();
}

}  // namespace kolvex
