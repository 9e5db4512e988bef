// Text files written with ASA carriage control: the first character of every
// record steers the line (" " new line, "0" empty line first, "1" new page,
// "+" overprint) and is not itself written. On disk the file reads as the
// POSIX asa utility would print it, and it always ends with a newline, also
// after later runs append to it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rec {

class AsaFile {
public:
    enum class Mode { Append, Replace, Existing };

    AsaFile() = default;
    ~AsaFile();
    AsaFile(const AsaFile&) = delete;
    AsaFile& operator=(const AsaFile&) = delete;

    // Replace empties the file; Existing empties a file that must be there
    // already and never creates one (a temporary file its owner made, which
    // another thread may remove meanwhile: it must not come back under that
    // name); Append keeps what it holds (and ends it
    // with a newline first if a writer before us did not) and writes every
    // block at the end of the file as it then is (O_APPEND), so that two
    // programs appending to one file never overwrite each other. The file
    // is opened for writing only: a pipe whose reader has gone fails the
    // next write with EPIPE, and a FIFO that no program reads fails the open
    // with ENXIO, where either would otherwise wait for ever.
    bool open(const std::string& path, Mode mode);
    bool is_open() const { return fd_ >= 0; }
    // Writes one record (control character first; an empty record is a blank line).
    // Returns false when the write failed; after a failure every later write
    // fails too, so a damaged file is never passed off as complete.
    bool write(std::string_view record);
    bool write(const std::vector<std::string>& records);
    // Empties the file and starts again at its beginning (a rewound output pass).
    bool rewind_truncate();
    // Hands everything written so far to the system. Records reach the disk
    // whole and newline-terminated also between flushes.
    bool flush();
    // Flushes and closes; false when anything written could not be stored.
    bool close();
    // No write has failed since the file was opened.
    bool good() const { return is_open() && !failed_; }
    // The system's error number of the first failure since open() (an open
    // that failed included); 0 when none left one.
    int error() const { return error_; }
    const std::string& path() const { return path_; }

private:
    bool store(bool keep_last_newline);
    void note_error(int err) {
        if (error_ == 0) error_ = err;
    }
    // A pipe or device cannot take a newline back, so its last one waits for
    // the next record; an appended file writes whole lines, since another
    // writer may append after them at any time.
    bool holds_newline() const { return !seekable_ && !appending_; }

    int fd_ = -1;
    std::string path_;
    std::string pending_;        // whole records not yet handed to the system
    long long stored_ = 0;       // bytes of the file up to where pending_ goes
    bool seekable_ = true;       // a regular file written in place: a stored newline can be overwritten
    bool appending_ = false;     // opened with O_APPEND: every write goes to the end
    bool line_open_ = false;     // the file ends with the newline of a record that "+" may overprint
    bool failed_ = false;
    int error_ = 0;
};

}  // namespace rec
