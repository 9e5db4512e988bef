// The locks and the journals of the commit of an output set.
#include "services/commit_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "owned_temp.h"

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

// "<pid> <set>\n", the folders of the set, an empty word, then the name
// and the previous name of every output, each word ended by a NUL (no file
// name holds one), then "end"; a mark may follow. The journal of an older
// engine has no set on its first line, and no folders.
std::string journal_text(const std::vector<JournalEntry>& entries, const CommitSet& set) {
    std::string text = std::to_string(::getpid()) + " " + set.id + "\n";
    for (const std::string& folder : set.folders) {
        text += folder;
        text += '\0';
    }
    text += '\0';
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

// The first line: the owner's id and, but for an older engine's journal, the set's name.
bool parse_first_line(std::string_view line, LeftJournal& left, bool& has_set) {
    long long pid = 0;
    const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), pid);
    if (ec != std::errc() || pid <= 0) return false;
    const std::string_view rest = line.substr(std::size_t(end - line.data()));
    has_set = !rest.empty();
    if (has_set && (rest.size() < 2 || rest[0] != ' ')) return false;
    if (has_set) left.set.id = std::string(rest.substr(1));
    left.owner = pid;
    return true;
}

// The set's folders, up to the empty word that ends them, taken from the start of `words`.
bool take_set_folders(std::vector<std::string>& words, CommitSet& set) {
    const auto blank = std::find(words.begin(), words.end(), std::string());
    if (blank == words.end()) return false;
    set.folders.assign(words.begin(), blank);
    words.erase(words.begin(), blank + 1);
    return true;
}

Parsed parse_journal(const std::string& text) {
    Parsed parsed;
    LeftJournal& left = parsed.left;
    const std::size_t line_end = text.find('\n');
    if (line_end == std::string::npos) return parsed;
    bool has_set = false;
    if (!parse_first_line(std::string_view(text).substr(0, line_end), left, has_set)) return parsed;
    std::vector<std::string> words;
    std::size_t at = line_end + 1;
    for (std::size_t nul; (nul = text.find('\0', at)) != std::string::npos; at = nul + 1)
        words.push_back(text.substr(at, nul - at));
    const std::string_view tail = std::string_view(text).substr(at);
    if (tail.substr(0, kEnd.size()) != kEnd) return parsed;
    if (has_set && !take_set_folders(words, left.set)) return parsed;
    if (words.size() % 2 != 0) return parsed;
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

namespace {

// Why a file of the lock's name that is there cannot be used.
std::string why_unusable(int dir_fd, int err) {
    struct stat st {};
    if (::fstatat(dir_fd, kName, &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
    if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
    if (S_ISDIR(st.st_mode)) return "it is a directory";
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    // A read-only file system takes no journal and no renames: as a folder without the file.
    if (err == EROFS) return {};
    return std::strerror(err);
}

}  // namespace

CommitLock::CommitLock(const std::string& folder, Wait wait) : folder_(folder), path_(name_for(folder)) {
    dir_fd_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat dir {};
    if (dir_fd_ < 0 || ::fstat(dir_fd_, &dir) != 0) return;
    dev_ = dir.st_dev;
    ino_ = dir.st_ino;
    while (open_file()) {
        if (!rec::lock_open_file(fd_, wait == Wait::Yes)) {
            busy_ = errno == EAGAIN;
            ::close(fd_);   // no lock here: nothing tells whose a journal is
            fd_ = -1;
            return;
        }
        // The file may have been removed by the process that held it before
        // us, and another made in its place: only the file under the name counts.
        struct stat ours {}, named {};
        if (::fstat(fd_, &ours) == 0 && ::fstatat(dir_fd_, kName, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            ours.st_dev == named.st_dev && ours.st_ino == named.st_ino) {
            held_ = true;
            return;
        }
        ::close(fd_);
        fd_ = -1;
    }
}

// Opens (or makes) the lock's file in the folder; false when there is none
// to lock, with unusable_ set when a file of its name is there but is no
// plain file of its own (a link is not followed).
bool CommitLock::open_file() {
    fd_ = ::openat(dir_fd_, kName, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, creation_mode());
    if (fd_ < 0) {
        unusable_ = why_unusable(dir_fd_, errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) return true;
    unusable_ = "it is not a regular file";
    ::close(fd_);
    fd_ = -1;
    return false;
}

CommitLock::~CommitLock() {
    if (fd_ >= 0) {
        struct stat st {};
        if (::fstat(fd_, &st) == 0 && st.st_size == 0) ::unlinkat(dir_fd_, kName, 0);
        ::close(fd_);   // releases the lock
    }
    if (dir_fd_ >= 0) ::close(dir_fd_);
}

std::optional<LeftJournal> CommitLock::left_journal() const {
    if (fd_ < 0) return std::nullopt;
    const std::string text = read_all(fd_);
    if (text.empty()) return std::nullopt;
    return parse_journal(text).left;
}

bool CommitLock::write_journal(const std::vector<JournalEntry>& entries, const CommitSet& set, std::string& why) {
    if (fd_ < 0) return true;
    errno = 0;
    if (::ftruncate(fd_, 0) == 0 && write_all(fd_, journal_text(entries, set)) && ::fsync(fd_) == 0) return true;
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
    return ::unlinkat(dir_fd_, kName, 0) == 0;
}

std::string FolderLocks::folder_of(const std::string& member) {
    const fs::path folder = fs::path(member).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

namespace {

// A folder by what it is; one that cannot be looked at by its name alone.
struct FolderId {
    bool known = false;
    dev_t dev = 0;
    ino_t ino = 0;
    std::string name;
    bool operator<(const FolderId& o) const {
        if (known != o.known) return known;
        if (known) return dev != o.dev ? dev < o.dev : ino < o.ino;
        return name < o.name;
    }
    bool operator==(const FolderId& o) const { return !(*this < o) && !(o < *this); }
};

FolderId folder_id(const std::string& folder) {
    FolderId id;
    id.name = folder;
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        id.known = true;
        id.dev = st.st_dev;
        id.ino = st.st_ino;
    }
    return id;
}

bool is_of(const CommitLock& lock, const FolderId& id) {
    if (!id.known) return lock.inode() == 0 && lock.folder() == id.name;
    return lock.inode() != 0 && lock.device() == id.dev && lock.inode() == id.ino;
}

// How often the locks are taken again for the folders of sets found in
// their journals: each round adds the folders of another killed set.
constexpr int kRounds = 8;

}  // namespace

void FolderLocks::take(const std::vector<std::string>& folders, CommitLock::Wait wait) {
    std::vector<FolderId> ids;
    for (const std::string& f : folders) ids.push_back(folder_id(f));
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    locks_.clear();   // every lock let go before any is taken again: always in one order
    for (const FolderId& id : ids) locks_.push_back(std::make_unique<CommitLock>(id.name, wait));
}

// The folders of the sets whose journals lie in the held folders, that no lock here is of.
std::vector<std::string> FolderLocks::folders_of_left_sets() const {
    std::vector<std::string> missing;
    for (const auto& lock : locks_)
        if (const auto left = lock->left_journal())
            for (const std::string& f : left->set.folders)
                if (!at(f)) missing.push_back(f);
    return missing;
}

FolderLocks::FolderLocks(const std::vector<std::string>& members, CommitLock::Wait wait) {
    std::vector<std::string> folders;
    for (const std::string& m : members) folders.push_back(folder_of(m));
    take(folders, wait);
    for (int round = 0; round < kRounds; ++round) {
        const std::vector<std::string> more = folders_of_left_sets();
        if (more.empty()) return;
        folders.insert(folders.end(), more.begin(), more.end());
        take(folders, wait);
    }
}

CommitLock* FolderLocks::at(const std::string& folder) const {
    const FolderId id = folder_id(folder);
    for (const auto& lock : locks_)
        if (is_of(*lock, id)) return lock.get();
    return nullptr;
}

CommitLock* FolderLocks::of(const std::string& member) const { return at(folder_of(member)); }

const CommitLock* FolderLocks::unusable() const {
    for (const auto& lock : locks_)
        if (!lock->unusable().empty()) return lock.get();
    return nullptr;
}

}  // namespace kolvex
