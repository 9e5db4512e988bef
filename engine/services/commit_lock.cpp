// The lock and the journal of the commit of one output set.
#include "services/commit_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace kolvex {

namespace {

namespace fs = std::filesystem;

constexpr const char* kSuffix = ".kolvex-commit";
constexpr std::string_view kEnd = "end";   // the last word of a journal written whole
constexpr std::string_view kPutBack = "\nput back";   // after it: a put-back of the journal has begun

mode_t creation_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// A process that exists but belongs to another user still runs (EPERM).
bool runs(long long pid) { return pid == ::getpid() || ::kill(pid_t(pid), 0) == 0 || errno != ESRCH; }

// Writes `text` at `offset` of the file.
bool write_all(int fd, std::string_view text, off_t offset = 0) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, offset + off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}

std::string read_all(int fd) {
    std::string text;
    char buf[4096];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buf, std::size_t(n));
        at += n;
    }
    return text;
}

// "<pid>\n", then the name and the previous name of every output, each
// ended by a NUL (no file name holds one), then "end"; a run that puts the
// previous files back adds "\nput back".
std::string journal_text(const std::vector<JournalEntry>& entries) {
    std::string text = std::to_string(::getpid()) + "\n";
    for (const JournalEntry& j : entries) {
        text += j.target;
        text += '\0';
        text += j.previous;
        text += '\0';
    }
    text += kEnd;
    return text;
}

LeftJournal parse_journal(const std::string& text) {
    LeftJournal left;
    const std::size_t line_end = text.find('\n');
    if (line_end == std::string::npos) return left;
    long long pid = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + line_end, pid);
    if (ec != std::errc() || end != text.data() + line_end || pid <= 0) return left;
    left.owner = pid;
    std::vector<std::string> words;
    std::size_t at = line_end + 1;
    for (std::size_t nul; (nul = text.find('\0', at)) != std::string::npos; at = nul + 1)
        words.push_back(text.substr(at, nul - at));
    const std::string_view tail = std::string_view(text).substr(at);
    if (tail.substr(0, kEnd.size()) != kEnd || words.size() % 2 != 0) return left;
    // A mark cut short by a kill still tells that the put-back began.
    const std::string_view mark = tail.substr(kEnd.size());
    if (mark != kPutBack.substr(0, mark.size())) return left;
    for (std::size_t i = 0; i < words.size(); i += 2) left.entries.push_back({words[i], words[i + 1]});
    left.whole = true;
    left.put_back_begun = !mark.empty();
    return left;
}

}  // namespace

std::string CommitLock::name_for(const std::string& anchor) {
    const fs::path p(anchor);
    std::string hidden(1, '.');
    hidden += p.filename().string();
    hidden += kSuffix;
    return (p.parent_path() / hidden).string();
}

CommitLock::CommitLock(const std::string& anchor, Wait wait) : path_(name_for(anchor)) {
    for (;;) {
        fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, creation_mode());
        if (fd_ < 0) return;
        int locked;
        while ((locked = ::flock(fd_, LOCK_EX | (wait == Wait::No ? LOCK_NB : 0))) != 0 && errno == EINTR) {}
        if (locked != 0) {
            busy_ = errno == EWOULDBLOCK;
            if (busy_) {
                ::close(fd_);
                fd_ = -1;
            }
            return;   // no flock here: the file still carries the journal
        }
        // The file may have been removed by the process that held it before
        // us, and another made in its place: only the file under the name counts.
        struct stat ours {}, named {};
        if (::fstat(fd_, &ours) == 0 && ::stat(path_.c_str(), &named) == 0 && ours.st_dev == named.st_dev &&
            ours.st_ino == named.st_ino) {
            held_ = true;
            return;
        }
        ::close(fd_);
        fd_ = -1;
    }
}

CommitLock::~CommitLock() {
    if (fd_ < 0) return;
    struct stat st {};
    if (held_ && ::fstat(fd_, &st) == 0 && st.st_size == 0) ::unlink(path_.c_str());
    ::close(fd_);   // releases the lock
}

std::optional<LeftJournal> CommitLock::left_journal() const {
    if (fd_ < 0) return std::nullopt;
    const std::string text = read_all(fd_);
    if (text.empty()) return std::nullopt;
    LeftJournal left = parse_journal(text);
    if (left.owner == ::getpid()) return std::nullopt;
    if (!held_ && (left.owner == 0 || runs(left.owner))) return std::nullopt;
    return left;
}

bool CommitLock::write_journal(const std::vector<JournalEntry>& entries, std::string& why) {
    if (fd_ < 0) return true;
    errno = 0;
    if (::ftruncate(fd_, 0) == 0 && write_all(fd_, journal_text(entries)) && ::fsync(fd_) == 0) return true;
    why = path_ + ": " + std::strerror(errno != 0 ? errno : EIO);
    clear_journal();
    return false;
}

bool CommitLock::mark_put_back() {
    if (fd_ < 0) return true;
    const std::string text = read_all(fd_);
    if (!parse_journal(text).whole) return false;
    // Just after the "end" that follows the last name (over a mark cut short).
    const std::size_t nul = text.rfind('\0');
    const std::size_t at = (nul == std::string::npos ? text.find('\n') : nul) + 1 + kEnd.size();
    return write_all(fd_, kPutBack, off_t(at)) && ::fsync(fd_) == 0;
}

bool CommitLock::clear_journal() {
    if (fd_ < 0 || ::ftruncate(fd_, 0) == 0) return true;
    // Held, the file may go with its journal: a waiting process takes the next one.
    return held_ && ::unlink(path_.c_str()) == 0;
}

}  // namespace kolvex
