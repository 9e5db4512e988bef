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

#include "owned_temp.h"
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

// One output renamed into place, with its old file kept until the whole set stands.
struct Placed {
    std::string target;
    std::string previous;   // the old file meanwhile; empty when there was none
};

// The old file back under its name (or no file, when there was none).
// False, with the reason added to `why`, when it cannot be put back.
bool put_back(const Placed& p, std::string& why) {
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

// Gives the temporary file its real name. The old file is kept under a
// second name: a hard link, so that the real name never goes missing, or on
// a file system without links the old file itself. False, with the reason
// in `why`, when it fails; the old file is then back under its name unless
// `old_back` says otherwise.
bool place(const StagedOutput& s, Placed& p, std::string& why, bool& old_back) {
    p.target = s.target;
    old_back = true;
    struct stat st {};
    if (::lstat(s.target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            why = failure(s.target);
            return false;
        }
        p.previous = rec::previous_name(s.target);
        ::unlink(p.previous.c_str());   // left by an earlier process of the same id
        if (::link(s.target.c_str(), p.previous.c_str()) != 0 &&
            ::rename(s.target.c_str(), p.previous.c_str()) != 0) {
            why = failure(s.target);
            return false;
        }
    }
    if (::rename(s.temp.c_str(), s.target.c_str()) != 0) {
        why = failure(s.target);
        if (!p.previous.empty()) old_back = put_back(p, why);
        return false;
    }
    return true;
}

// Undoes the renames done so far, the last first.
void roll_back(const std::vector<Placed>& placed, std::string& why, bool whole) {
    for (auto p = placed.rbegin(); p != placed.rend(); ++p) whole = put_back(*p, why) && whole;
    if (whole) why += "; the previous output files are kept";
}

bool targets_synced(const std::vector<Placed>& placed, std::string& why) {
    std::vector<std::string> dirs;
    for (const Placed& p : placed) {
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

// After the set stands: the old files go, and with them the old file of an
// output not written whole and every companion this run did not write.
void clear_old(Engine& e, const std::vector<Placed>& placed, const std::vector<std::string>& companions) {
    for (const Placed& p : placed)
        if (!p.previous.empty()) ::unlink(p.previous.c_str());
    for (StagedOutput& s : e.io->staged) {
        if (s.temp.empty() || s.direct) continue;
        if (!s.whole) {
            ::unlink(s.temp.c_str());
            ::unlink(s.target.c_str());
        }
        s.temp.clear();
    }
    for (const std::string& name : companions) {
        const std::string real = resolve_links(name);
        bool written = false;
        for (const StagedOutput& s : e.io->staged) written = written || s.target == real;
        if (!written) ::unlink(real.c_str());
    }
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
        p = to.is_absolute() ? to : dir / to;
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
    // A hidden name beside the real one: ".out.hkl.kolvex-", the process id, "-" and six random characters.
    std::string temp = rec::owned_prefix(real) + "XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return {};
    ::fchmod(fd, creation_mode());
    ::close(fd);
    e.io->staged.push_back({real, temp, false, false});
    return temp;
}

void remove_orphaned_outputs(const std::string& target) {
    if (target.empty() || names_a_device(target)) return;
    rec::remove_orphans(resolve_links(target));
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

bool commit_outputs(Engine& e, const std::vector<std::string>& companions, std::string& why) {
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
    std::vector<Placed> placed;
    for (const StagedOutput& s : e.io->staged) {
        if (s.temp.empty() || s.direct || !s.whole) continue;
        Placed p;
        bool old_back = true;
        if (!place(s, p, why, old_back)) {
            roll_back(placed, why, old_back);
            return false;
        }
        placed.push_back(p);
    }
    if (!targets_synced(placed, why)) {
        roll_back(placed, why, true);
        return false;
    }
    e.io->committed = !placed.empty();
    clear_old(e, placed, companions);
    return true;
}

void discard_outputs(Engine& e) {
    const std::lock_guard<std::mutex> guard(e.io->frame_guard);
    for (StagedOutput& s : e.io->staged)
        if (!s.temp.empty() && !s.direct) ::unlink(s.temp.c_str());
    e.io->staged.clear();
}

std::vector<std::string> staged_names(const Engine& e) {
    std::vector<std::string> names;
    for (const StagedOutput& s : e.io->staged)
        if (!s.temp.empty() && !s.direct) names.push_back(s.temp);
    return names;
}

}  // namespace kolvex
