// Pieces of messages that name a file or quote a line of one.
#include "services/message_text.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace kolvex {

namespace {

constexpr std::string_view kEllipsis = "...";

}  // namespace

// An error number of 0 means the failing call set none, so the caller's fallback text stands in
// for the system's words.
std::string system_reason(int err, std::string_view otherwise) {
    if (err == 0) return std::string(otherwise);
    if (err == EPIPE) return std::string(std::strerror(err)) + ": the program reading it has stopped";
    return std::strerror(err);
}

std::string open_reason(const std::string& name, int err) {
    std::error_code ec;
    // The directory test comes first and ignores `err`; the error_code overloads keep a failed
    // lookup from throwing, and an empty name is never looked up.
    if (!name.empty() && std::filesystem::is_directory(name, ec)) return system_reason(EISDIR);
    if (err == ENXIO && std::filesystem::is_fifo(name, ec)) return "it is a pipe that no program reads";
    return system_reason(err, "it cannot be opened");
}

std::string shortened_name(std::string_view name, std::size_t room) {
    if (name.size() <= room) return std::string(name);
    if (room <= kEllipsis.size()) return std::string(kEllipsis.substr(0, room));
    // Example: a 20-character name with room 10 keeps 7 characters, 2 at the front and 5 at the
    // end, giving 2 + 3 + 5 = 10.
    const std::size_t keep = room - kEllipsis.size();
    const std::size_t front = keep / 3;
    std::string text(name.substr(0, front));
    text += kEllipsis;
    text += name.substr(name.size() - (keep - front));
    return text;
}

std::string naming(std::string_view head, std::string_view name, std::string_view tail) {
    const std::size_t fixed = head.size() + tail.size();
    std::string text(head);
    // When head and tail already fill the message, room is 0 and any non-empty name shrinks to
    // nothing.
    text += shortened_name(name, fixed < kMessageLength ? kMessageLength - fixed : 0);
    text += tail;
    return text;
}

std::string quoted_line(std::string_view line, std::size_t room) {
    const std::size_t last = line.find_last_not_of(' ');
    if (last == std::string_view::npos) return {};
    line = line.substr(0, last + 1);
    std::string text;
    // Bytes outside the printing ASCII range, including any at or above 0x80, become "?".
    for (char c : line) text += c == '\t' ? ' ' : (c >= ' ' && c <= '~') ? c : '?';
    if (text.size() > room) {
        // Example: a 27-character line with room 15 is cut to 12 and ends in "..."; with room 3 or
        // less only part of the ellipsis remains.
        text.resize(room > kEllipsis.size() ? room - kEllipsis.size() : 0);
        text += kEllipsis.substr(0, room - text.size());
    }
    return text;
}

}  // namespace kolvex
