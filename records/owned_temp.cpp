// Hidden temporary files named with their owner's process id, locked while
// their owner works, and the removal of those whose lock nobody holds.
#include "owned_temp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <system_error>

namespace rec {

namespace fs = std::filesystem;

namespace {

constexpr const char* kMarker = ".kolvex-";
constexpr const char* kPrevious = "previous";

std::string hidden_start(const fs::path& target) {
    std::string start(1, '.');
    start += target.filename().string();
    start += kMarker;
    return start;
}

// The owner's id from the rest of a hidden name ("4711-Ab3dE9"); 0 when the
// rest is not of that form.
pid_t owner_of(std::string_view rest, std::string_view& suffix) {
    long long pid = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    if (ec != std::errc() || end == rest.data() || end == rest.data() + rest.size() || *end != '-') return 0;
    if (pid <= 0 || pid > 0x7fffffff) return 0;
    suffix = rest.substr(std::size_t(end - rest.data()) + 1);
    return pid_t(pid);
}

// Two descriptors or names of one file.
bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes the temporary file `path` when no process holds its lock, and
// only while it is still the file that was locked. The file is only read:
// a shared lock, which its owner's lock keeps out, is enough to tell. A
// file system without locks keeps the file (nothing tells then whether its
// owner still works).
void remove_when_unlocked(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat locked {}, named {};
    if (lock_open_file(fd, false, true) && ::fstat(fd, &locked) == 0 && S_ISREG(locked.st_mode) &&
        ::lstat(path.c_str(), &named) == 0 && same_file(locked, named))
        ::unlink(path.c_str());
    ::close(fd);
}

}  // namespace

bool lock_open_file(int fd, bool wait, bool shared) {
    struct flock whole {};
    whole.l_type = shared ? F_RDLCK : F_WRLCK;
    whole.l_whence = SEEK_SET;   // from the start, to the end however far it grows
    int locked;
    while ((locked = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &whole)) != 0 && errno == EINTR) {}
    if (locked != 0 && errno == EACCES) errno = EAGAIN;   // some systems say so for a lock held
    return locked == 0;
}

std::string owned_prefix(const std::string& target) {
    const fs::path p(target);
    return (p.parent_path() / hidden_start(p)).string() + std::to_string(::getpid()) + "-";
}

std::string previous_name(const std::string& target) { return owned_prefix(target) + kPrevious; }

int create_locked_temp(const std::string& target, std::string& name) {
    for (;;) {
        name = owned_prefix(target) + "XXXXXX";
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) return -1;
        // A sweep may have locked and removed the file between its creation
        // and our lock: only a file still under its name is ours.
        const bool locked = lock_open_file(fd, true);
        struct stat ours {}, named {};
        if (!locked || (::fstat(fd, &ours) == 0 && ::lstat(name.c_str(), &named) == 0 && same_file(ours, named)))
            return fd;   // without locks, kept unlocked: no sweep can take it either
        ::close(fd);
    }
}

void remove_unlocked_temps(const std::string& target) {
    const fs::path p(target);
    const std::string start = hidden_start(p);
    const fs::path dir = p.parent_path().empty() ? fs::path(".") : p.parent_path();
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, start.size(), start) != 0) continue;
        std::string_view suffix;
        if (owner_of(std::string_view(name).substr(start.size()), suffix) == 0 || suffix == kPrevious) continue;
        remove_when_unlocked(it->path().string());
    }
}

}  // namespace rec
