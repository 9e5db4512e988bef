// The locks and the journals of the commit of an output set.
#include "services/commit_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace kolvex {

namespace {

namespace fs = std::filesystem;

constexpr const char* kName = ".kolvex-commit";
constexpr std::string_view kEnd = "end";                // the last word of a journal written whole
// After it, the marks, in this order: each may be cut short by a kill, and
// they begin differently, so that a mark cut short still tells which it was.
constexpr std::string_view kCommitted = " committed";   // every rename of the journal is made
constexpr std::string_view kPutBack = "\nput back";     // a put-back of the journal has begun

mode_t creation_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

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
// ended by a NUL (no file name holds one), then "end"; a mark may follow.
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

// A journal read back, and where each mark goes (over one cut short): the
// commit's just after its "end", the put-back's after the commit's.
struct Parsed {
    LeftJournal left;
    std::size_t committed_at = 0;
    std::size_t put_back_at = 0;
};

// `tail` is empty or a start of `mark` (a mark cut short by a kill).
bool starts_mark(std::string_view tail, std::string_view mark) {
    return !tail.empty() && mark.substr(0, tail.size()) == tail;
}

Parsed parse_journal(const std::string& text) {
    Parsed parsed;
    LeftJournal& left = parsed.left;
    const std::size_t line_end = text.find('\n');
    if (line_end == std::string::npos) return parsed;
    long long pid = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + line_end, pid);
    if (ec != std::errc() || end != text.data() + line_end || pid <= 0) return parsed;
    left.owner = pid;
    std::vector<std::string> words;
    std::size_t at = line_end + 1;
    for (std::size_t nul; (nul = text.find('\0', at)) != std::string::npos; at = nul + 1)
        words.push_back(text.substr(at, nul - at));
    const std::string_view tail = std::string_view(text).substr(at);
    if (tail.substr(0, kEnd.size()) != kEnd || words.size() % 2 != 0) return parsed;
    const std::size_t end_at = at + kEnd.size();
    std::size_t mark_at = end_at;
    std::string_view marks = tail.substr(kEnd.size());
    if (marks.substr(0, kCommitted.size()) == kCommitted) {
        left.state = JournalState::Committed;
        mark_at += kCommitted.size();
        marks.remove_prefix(kCommitted.size());
    } else if (starts_mark(marks, kCommitted)) {
        left.state = JournalState::Committed;   // cut short: nothing follows it
        marks = {};
    }
    if (starts_mark(marks, kPutBack)) left.state = JournalState::PutBackBegun;
    else if (!marks.empty()) return parsed;
    for (std::size_t i = 0; i < words.size(); i += 2) left.entries.push_back({words[i], words[i + 1]});
    left.whole = true;
    parsed.committed_at = end_at;
    parsed.put_back_at = mark_at;
    return parsed;
}

}  // namespace

std::string CommitLock::name_for(const std::string& folder) { return (fs::path(folder) / kName).string(); }

CommitLock::CommitLock(const std::string& folder, Wait wait) : folder_(folder), path_(name_for(folder)) {
    for (;;) {
        fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, creation_mode());
        if (fd_ < 0) return;
        int locked;
        while ((locked = ::flock(fd_, LOCK_EX | (wait == Wait::No ? LOCK_NB : 0))) != 0 && errno == EINTR) {}
        if (locked != 0) {
            busy_ = errno == EWOULDBLOCK;
            ::close(fd_);   // no flock here: nothing tells whose a journal is
            fd_ = -1;
            return;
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
    if (::fstat(fd_, &st) == 0 && st.st_size == 0) ::unlink(path_.c_str());
    ::close(fd_);   // releases the lock
}

std::optional<LeftJournal> CommitLock::left_journal() const {
    if (fd_ < 0) return std::nullopt;
    const std::string text = read_all(fd_);
    if (text.empty()) return std::nullopt;
    return parse_journal(text).left;
}

bool CommitLock::write_journal(const std::vector<JournalEntry>& entries, std::string& why) {
    if (fd_ < 0) return true;
    errno = 0;
    if (::ftruncate(fd_, 0) == 0 && write_all(fd_, journal_text(entries)) && ::fsync(fd_) == 0) return true;
    why = path_ + ": " + std::strerror(errno != 0 ? errno : EIO);
    clear_journal();
    return false;
}

bool CommitLock::mark(std::string_view words) {
    if (fd_ < 0) return true;
    const Parsed parsed = parse_journal(read_all(fd_));
    if (!parsed.left.whole) return false;
    const std::size_t at = words == kCommitted ? parsed.committed_at : parsed.put_back_at;
    return write_all(fd_, words, off_t(at)) && ::fsync(fd_) == 0;
}

bool CommitLock::mark_put_back() { return mark(kPutBack); }

bool CommitLock::mark_committed() { return mark(kCommitted); }

bool CommitLock::clear_journal() {
    if (fd_ < 0 || ::ftruncate(fd_, 0) == 0) return true;
    // Held, the file may go with its journal: a waiting process takes the next one.
    return ::unlink(path_.c_str()) == 0;
}

std::string FolderLocks::folder_of(const std::string& member) {
    const fs::path folder = fs::path(member).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

FolderLocks::FolderLocks(const std::vector<std::string>& members, CommitLock::Wait wait) {
    std::vector<std::string> folders;
    for (const std::string& m : members) folders.push_back(folder_of(m));
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    for (const std::string& f : folders) locks_.push_back(std::make_unique<CommitLock>(f, wait));
}

CommitLock* FolderLocks::of(const std::string& member) const {
    const std::string folder = folder_of(member);
    for (const auto& lock : locks_)
        if (lock->folder() == folder) return lock.get();
    return nullptr;
}

}  // namespace kolvex
