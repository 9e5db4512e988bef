// Output files written whole or not at all: each is written under a
// temporary name in its own directory (so that the final rename stays on one
// file system and is atomic) and renamed over the old file at the end of a
// run without a fatal error.
#include "services/staged_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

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

// The file's data on the disk before it takes the old file's name, so that a
// machine that fails just after the rename does not leave an empty file.
bool synced(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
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

std::string stage_output(Engine& e, const std::string& target) {
    if (target.empty()) return {};
    const std::string real = resolve_links(target);
    std::error_code ec;
    const fs::file_status st = fs::status(real, ec);
    if (fs::is_directory(st)) return {};
    // A device or a pipe (/dev/null, a FIFO read by another program) is
    // written directly: there is no file to replace.
    if (fs::exists(st) && !fs::is_regular_file(st)) {
        e.io->staged.push_back({real, real, false, true});
        return real;
    }
    const fs::path p(real);
    // A hidden name beside the real one: ".out.hkl.kolvex-" and six random characters.
    std::string hidden(1, '.');
    hidden += p.filename().string();
    hidden += ".kolvex-XXXXXX";
    std::string temp = (p.parent_path() / hidden).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return {};
    ::fchmod(fd, creation_mode());
    ::close(fd);
    e.io->staged.push_back({real, temp, false, false});
    return temp;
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
    // Every file is on the disk before the first takes its name: the first
    // sync commits the journal with the data of all of them, and the others
    // find theirs there already, where a rename between them would start a
    // new commit each time. A file that cannot be stored leaves every old
    // output in place.
    for (const StagedOutput& s : e.io->staged) {
        if (s.temp.empty() || s.direct || !s.whole) continue;
        if (!synced(s.temp)) {
            why = s.target + ": " + std::strerror(errno);
            return false;
        }
    }
    for (StagedOutput& s : e.io->staged) {
        if (s.temp.empty() || s.direct) continue;
        if (s.whole) {
            if (::rename(s.temp.c_str(), s.target.c_str()) != 0) {
                why = s.target + ": " + std::strerror(errno);
                return false;
            }
        } else {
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
    return true;
}

void discard_outputs(Engine& e) {
    for (StagedOutput& s : e.io->staged)
        if (!s.temp.empty() && !s.direct) ::unlink(s.temp.c_str());
    e.io->staged.clear();
}

}  // namespace kolvex
