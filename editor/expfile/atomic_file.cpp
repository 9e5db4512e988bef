// Replacing a file as a whole through a checked temporary file and a rename.
#include "expfile/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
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

std::string reason(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

ReplaceFailure refused(std::string why) { return ReplaceFailure{false, std::move(why)}; }

// The file the name stands for: a chain of symbolic links is followed to the
// file it ends in, so that this file is replaced and the links stay. A link
// that leads to nothing, or links that lead round in a loop, stand for no
// file: the rename would put a regular file in the link's place.
std::optional<ReplaceFailure> follow_links(const fs::path& name, fs::path& target) {
    std::error_code ec;
    target = name;
    if (!fs::is_symlink(fs::symlink_status(name, ec))) return std::nullopt;
    target = fs::canonical(name, ec);
    if (!ec) return std::nullopt;
    if (ec == std::errc::too_many_symbolic_link_levels) return refused("the name's links lead round in a loop");
    if (ec == std::errc::no_such_file_or_directory) return refused("the name is a link that leads to no file");
    return refused("the name's link cannot be followed: " + ec.message());
}

// The hidden temporary file is named after the file, with a dot before and
// the owner's mark and six random characters after: a name near the folder's
// limit leaves it no room.
std::optional<ReplaceFailure> room_for(const fs::path& target, const std::string& temp_pattern) {
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (limit <= 0) limit = NAME_MAX;
    const std::size_t allowed = static_cast<std::size_t>(limit);
    const std::size_t own = target.filename().string().size();
    const std::size_t hidden = fs::path(temp_pattern).filename().string().size();
    if (own > allowed)
        return refused("the file's name has " + std::to_string(own) + " characters, more than the " +
                       std::to_string(allowed) + " its folder allows");
    if (hidden > allowed)
        return refused("the file's name is too long: the hidden temporary file that a save writes first "
                       "beside it would need " + std::to_string(hidden) + " characters, more than the " +
                       std::to_string(allowed) + " the folder allows");
    return std::nullopt;
}

// A file the user made read-only is not replaced behind its back. The
// superuser may write any file, so for it a file is read-only when it
// grants no one the right to write.
bool read_only(const fs::path& target, const struct stat& old) {
    if (::geteuid() == 0) return (old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    return ::access(target.c_str(), W_OK) != 0;
}

// The new file takes the old one's owner and group, which the superuser can
// always give; another user cannot give a file away, and the file becomes
// his, as any file he makes.
bool keep_owner(int fd, const struct stat& old) {
    struct stat made {};
    if (::fstat(fd, &made) != 0) return false;
    if (made.st_uid == old.st_uid && made.st_gid == old.st_gid) return true;
    if (::fchown(fd, old.st_uid, old.st_gid) == 0) return true;
    return errno == EPERM && ::geteuid() != 0;
}

mode_t new_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Writes the text to a hidden temporary file beside `target` and renames it
// over `target`; the file takes the old file's owner and permissions when
// there is one. On a failure the temporary file is removed.
std::optional<ReplaceFailure> write_and_rename(const fs::path& target, std::string_view text,
                                               const struct stat* old) {
    // The temporary file is locked while this save works on it: a save cut
    // short by a kill leaves an unlocked file that the next save beside it
    // removes, whatever process ids the two editors had.
    rec::remove_unlocked_temps(target.string());
    std::string temp = rec::owned_prefix(target.string()) + "XXXXXX";
    if (auto no_room = room_for(target, temp)) return no_room;
    const int fd = rec::create_locked_temp(target.string(), temp);
    if (fd < 0) return refused(reason("cannot create a file in the directory"));
    std::optional<std::string> failure;
    if (old && !keep_owner(fd, *old)) failure = reason("cannot keep the file's owner");
    else if (::fchmod(fd, old ? old->st_mode & 07777 : new_file_mode()) != 0)
        failure = reason("cannot set the permissions");
    else if (!write_all(fd, text)) failure = reason("cannot write");
    else if (::fsync(fd) != 0) failure = reason("cannot write");
    // The lock is held through the rename, so that no other save takes the
    // file for a leftover; the data is on disk once fsync has returned.
    if (!failure && ::rename(temp.c_str(), target.c_str()) != 0) failure = reason("cannot replace the file");
    if (!failure) {
        ::close(fd);
        return std::nullopt;
    }
    ::unlink(temp.c_str());
    ::close(fd);
    return ReplaceFailure{true, *failure};
}

}  // namespace

std::optional<ReplaceFailure> replace_file(const std::string& path, std::string_view text) {
    fs::path target;
    if (auto no_file = follow_links(fs::path(path), target)) return no_file;
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) return refused("the name is a directory");
    // A device, a pipe or a socket is no file to replace: the rename would put
    // a regular file in its place (for an editor run as root, also in /dev).
    if (exists && !S_ISREG(old.st_mode)) return refused("the name is not a regular file");
    if (exists && read_only(target, old)) return refused("the file is read-only");
    return write_and_rename(target, text, exists ? &old : nullptr);
}

std::optional<ReplaceFailure> write_new_file(const std::string& path, std::string_view text) {
    return write_and_rename(fs::path(path), text, nullptr);
}

}  // namespace kolvex::gui::expfile
