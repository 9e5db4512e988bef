// Replacing a file as a whole through a checked temporary file and a rename.
#include "expfile/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "owned_temp.h"

namespace kolvex::gui::expfile {

namespace fs = std::filesystem;

bool write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

namespace {

// The file the name stands for: a symbolic link is followed, so that the
// file it points to is replaced and the link stays.
fs::path target_of(const std::string& path) {
    std::error_code ec;
    const fs::path p(path);
    if (fs::is_symlink(fs::symlink_status(p, ec))) {
        const fs::path real = fs::weakly_canonical(p, ec);
        if (!ec) return real;
    }
    return p;
}

// The permissions the new file takes: the old file's, or those of a new file.
mode_t mode_for(const fs::path& target) {
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) return old.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

std::string reason(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

std::optional<ReplaceFailure> replace_file(const std::string& path, std::string_view text) {
    const fs::path target = target_of(path);
    std::error_code ec;
    const fs::file_status status = fs::status(target, ec);
    if (fs::is_directory(status)) return ReplaceFailure{false, "the name is a directory"};
    // A device, a pipe or a socket is no file to replace: the rename would put
    // a regular file in its place (for an editor run as root, also in /dev).
    if (fs::exists(status) && !fs::is_regular_file(status))
        return ReplaceFailure{false, "the name is not a regular file"};
    // A file the user made read-only is not replaced behind its back.
    if (fs::exists(target, ec) && ::access(target.c_str(), W_OK) != 0)
        return ReplaceFailure{false, reason("the file is read-only")};
    // Named with this process's id: a save cut short by a kill leaves a file
    // that the next save beside it removes.
    rec::remove_orphans(target.string());
    std::string temp = rec::owned_prefix(target.string()) + "XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return ReplaceFailure{false, reason("cannot create a file in the directory")};
    std::optional<std::string> failure;
    if (::fchmod(fd, mode_for(target)) != 0) failure = reason("cannot set the permissions");
    else if (!write_all(fd, text)) failure = reason("cannot write");
    else if (::fsync(fd) != 0) failure = reason("cannot write");
    if (::close(fd) != 0 && !failure) failure = reason("cannot close");
    if (!failure && ::rename(temp.c_str(), target.c_str()) != 0) failure = reason("cannot replace the file");
    if (!failure) return std::nullopt;
    ::unlink(temp.c_str());
    return ReplaceFailure{true, *failure};
}

}  // namespace kolvex::gui::expfile
