// Replacing a file as a whole: the new text goes to a temporary file beside
// it, every write and the close are checked, and only then is the temporary
// file renamed over the old one. On any failure the old file is untouched and
// the temporary file is removed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kolvex::gui::expfile {

// Writes all of the text to the open descriptor; false on any failed write.
bool write_all(int fd, std::string_view text);

struct ReplaceFailure {
    bool opened = false;   // the temporary file was made: the failure came later
    std::string reason;
};

// Replaces (or creates) the file with the text, which keeps its owner and
// permissions. A symbolic link is followed and stays; a name that is, or
// leads to, something other than a regular file (a directory, a device, a
// pipe, a socket), a link that leads to nothing or round in a loop, a
// read-only file and a name that leaves no room for the temporary file's are
// refused before anything is made.
std::optional<ReplaceFailure> replace_file(const std::string& path, std::string_view text);

// Puts a new file with the text under the name: whatever stands there (a
// file, a link) is replaced as a whole, never written through.
std::optional<ReplaceFailure> write_new_file(const std::string& path, std::string_view text);

}  // namespace kolvex::gui::expfile
