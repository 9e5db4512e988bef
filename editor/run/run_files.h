// The files of an engine run as the Run dialog names them: the engine's own
// files in the installation directory, the names proposed from a chosen
// file, and the configuration file's text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace kolvex::gui {

// The engine and the files it keeps in its own directory.
inline constexpr const char* engine_name = "kolvex";
inline constexpr const char* config_name = "kolvex_config.dat";
inline constexpr const char* lock_name = "kolvex.lck";
inline constexpr const char* error_log_name = "kolvex_error.log";

// The engine reads a configuration line of at most 512 characters, and a
// name starts in column 8 of its line.
inline constexpr std::size_t longest_engine_path = 512 - 7;

// True when the file's own name (not its directories) holds a ".".
bool has_extension(const std::string& path);

// The three characters after the last "." of the file's own name, upper-cased;
// empty when it has none.
std::string extension_code(const std::string& path);

// The print file beside an experiment file: its extension replaced by "prt",
// or ".prt" appended when the file's own name has none.
std::string default_print_name(const std::string& experiment);

// List position of a reflection format by a file's extension (upper case):
// "RAW" 1, "INT" 2, "HKL" 3, anything else 0.
int format_position(const std::string& extension);

// The format and the output file proposed for a chosen input file; nothing
// for a name whose extension is not one of the three.
struct InputProposal {
    int position;        // of both format lists
    std::string output;  // the output reflections file
};
std::optional<InputProposal> propose_output(const std::string& input);

// The configuration file's text for the four names and the two list
// positions (0: no format line).
struct RunConfig {
    std::string experiment, print, input, output;
    int input_position = 0;
    int output_position = 0;
};
std::string config_text(const RunConfig& run);

// Why the configuration file `path` could not be written, in the user's
// words first (a folder under its name, a folder that is full or not
// writable, a disk's input/output error) and the system's `reason` after them.
std::string config_failure_text(const std::string& path, const std::string& reason);

// Whether two names lead to one file (existing or not).
bool same_file(const std::string& a, const std::string& b);

}  // namespace kolvex::gui
