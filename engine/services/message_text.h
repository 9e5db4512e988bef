// Pieces of messages that name a file or quote a line of one: the system's
// reason for a failure, and names and lines cut so that a message fits.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kolvex {

// The longest message: a box shows it whole, the print file and the error
// log its first kMessageWidth characters (services/messages.h).
inline constexpr std::size_t kMessageLength = 256;

// The system's words for an error number ("No such file or directory");
// `otherwise` when the number is 0 (the failure set none). A broken pipe
// says that the program reading it has stopped.
std::string system_reason(int err, std::string_view otherwise = "reason unknown");

// Why `name` could not be opened, `err` being the error number the failed
// call left: a directory is named as such, since opening one may fail
// without a number of its own, and so is a FIFO that no program reads.
std::string open_reason(const std::string& name, int err);

// `name` shortened in its middle with "..." to at most `room` characters,
// keeping its start and, with most of the room, its end (the file's own name).
std::string shortened_name(std::string_view name, std::size_t room);

// `head`, `name` and `tail` joined, the name shortened in its middle
// ("/data/.../run12.hkl") so that the whole stays within kMessageLength:
// its start and its own file name stay readable, and so does the tail.
std::string naming(std::string_view head, std::string_view name, std::string_view tail = {});

// A line read from a file, to be quoted in a message: its trailing blanks
// removed (the leading ones stay: they place the fields in their columns),
// a tab shown as a blank and other characters that print nothing as "?",
// and cut to `room` characters with "..." at its end.
std::string quoted_line(std::string_view line, std::size_t room);

}  // namespace kolvex
