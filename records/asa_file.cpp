// ASA carriage control turned into plain text as the POSIX asa utility
// prints it: every record ends with a newline at once, and a "+" record
// takes that newline back and returns the carriage instead.
#include "asa_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rec {
namespace {

// Records are collected and handed to the system in blocks of about this size.
constexpr std::size_t kBlockSize = 64 * 1024;

bool write_all(int fd, const char* data, std::size_t n, long long offset, bool positioned) {
    while (n > 0) {
        ssize_t done = positioned ? ::pwrite(fd, data, n, offset) : ::write(fd, data, n);
        if (done < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += done;
        n -= static_cast<std::size_t>(done);
        offset += done;
    }
    return true;
}

// The last byte of the regular file `st` describes, read through a
// descriptor of its own; 0, or the error number of the failure. A file
// replaced or emptied meanwhile has no line of ours to end: "\n".
int last_byte(const std::string& path, const struct stat& st, char& last) {
    last = '\n';
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno;
    struct stat now {};
    int err = 0;
    if (::fstat(fd, &now) != 0) err = errno;
    else if (now.st_dev == st.st_dev && now.st_ino == st.st_ino && ::pread(fd, &last, 1, st.st_size - 1) < 0)
        err = errno;
    ::close(fd);
    return err;
}

}  // namespace

AsaFile::~AsaFile() { close(); }

bool AsaFile::open(const std::string& path, Mode mode) {
    close();
    path_ = path;
    pending_.clear();
    stored_ = 0;
    line_open_ = false;
    failed_ = false;
    error_ = 0;
    appending_ = mode == Mode::Append;
    // Written only, never read: a pipe whose reader goes away then fails the
    // write (EPIPE) where a descriptor of our own on its reading end would
    // keep it open and let it fill up. O_NONBLOCK only for the open: a FIFO
    // that no program reads fails at once (ENXIO) instead of waiting for a
    // reader; the writes block as usual. Appending goes through O_APPEND:
    // every block lands at the end of the file as it is then, also when
    // another program appends to it meanwhile.
    int flags = O_WRONLY | O_CLOEXEC | O_NONBLOCK | (appending_ ? O_APPEND : O_TRUNC);
    if (mode != Mode::Existing) flags |= O_CREAT;
    fd_ = ::open(path.c_str(), flags, 0666);
    if (fd_ < 0) {
        error_ = errno;
        return false;
    }
    struct stat st {};
    const int status = ::fcntl(fd_, F_GETFL);
    if (status < 0 || ::fcntl(fd_, F_SETFL, status & ~O_NONBLOCK) != 0 || ::fstat(fd_, &st) != 0) {
        error_ = errno;
        close();
        return false;
    }
    seekable_ = S_ISREG(st.st_mode) && !appending_;
    if (!appending_ || !S_ISREG(st.st_mode)) return true;

    // Append: carry on after what earlier runs wrote, on a line of our own.
    if (st.st_size > 0) {
        char last = 0;
        const int err = last_byte(path, st, last);
        if (err != 0) {
            error_ = err;
            close();
            return false;
        }
        if (last != '\n') pending_.push_back('\n');
    }
    return true;
}

bool AsaFile::write(std::string_view record) {
    if (!good()) return false;
    char control = record.empty() ? ' ' : record.front();
    std::string_view text = record.empty() ? record : record.substr(1);
    switch (control) {
        case '+':  // overprint: back over the line end to the start of the line
            if (line_open_ && !pending_.empty()) {
                pending_.pop_back();
                pending_ += '\r';
            } else if (line_open_ && seekable_) {
                --stored_;  // the newline is on disk; the next block overwrites it
                pending_ += '\r';
            }  // appending: the newline on disk stays, and the record starts a line of its own
            break;
        case '0':
            pending_ += '\n';
            break;
        case '1':
            pending_ += '\f';
            break;
        default:
            break;
    }
    pending_ += text;
    pending_ += '\n';
    line_open_ = true;
    return pending_.size() < kBlockSize || store(holds_newline());
}

bool AsaFile::write(const std::vector<std::string>& records) {
    for (const auto& r : records)
        if (!write(r)) return false;
    return true;
}

// Hands pending_ to the system. A pipe or device cannot take a newline
// back, so there the last one waits in pending_ until the next record or
// the close decides about it.
bool AsaFile::store(bool keep_last_newline) {
    if (!good()) return false;
    std::size_t n = pending_.size();
    if (keep_last_newline && n > 0 && pending_.back() == '\n') --n;
    if (n == 0) return true;
    if (!write_all(fd_, pending_.data(), n, stored_, seekable_)) {
        note_error(errno);
        failed_ = true;
        return false;
    }
    stored_ += static_cast<long long>(n);
    if (n == pending_.size()) pending_.clear();
    else pending_.assign(1, '\n');  // only the held-back newline stays
    return true;
}

bool AsaFile::flush() { return store(holds_newline()); }

bool AsaFile::rewind_truncate() {
    if (!is_open() || !seekable_) return false;
    pending_.clear();
    if (::ftruncate(fd_, 0) != 0) {
        note_error(errno);
        failed_ = true;
        return false;
    }
    stored_ = 0;
    line_open_ = false;
    failed_ = false;
    return true;
}

bool AsaFile::close() {
    if (fd_ < 0) return true;
    bool ok = store(false);
    if (::close(fd_) != 0) {
        note_error(errno);
        ok = false;
    }
    fd_ = -1;
    pending_.clear();
    return ok && !failed_;
}

}  // namespace rec
