// Text files written with ASA carriage control: the first character of every
// record steers the line (" " new line, "0" empty line first, "1" new page,
// "+" overprint) and is not itself written. On disk the file reads as the
// POSIX asa utility would print it, and it always ends with a newline, also
// after later runs append to it.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace rec {

class AsaFile {
public:
    enum class Mode { Append, Replace };

    AsaFile() = default;
    ~AsaFile();
    AsaFile(const AsaFile&) = delete;
    AsaFile& operator=(const AsaFile&) = delete;

    bool open(const std::string& path, Mode mode);
    bool is_open() const { return fp_ != nullptr; }
    // Writes one record (control character first; an empty record is a blank line).
    // Returns false when the write failed.
    bool write(std::string_view record);
    bool write(const std::vector<std::string>& records);
    // Empties the file and starts again at its beginning (a rewound output pass).
    bool rewind_truncate();
    bool flush();
    void close();
    const std::string& path() const { return path_; }

private:
    std::FILE* fp_ = nullptr;
    std::string path_;
    bool at_line_start_ = true;
};

}  // namespace rec
