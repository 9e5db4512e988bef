// The files of an engine run: the names proposed from a chosen file and the
// text of the engine's configuration file.
#include "run/run_files.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "text/text_routines.h"

namespace kolvex::gui {

namespace {

// Position of the last "." of the file's own name, npos when there is none.
std::size_t extension_dot(const std::string& path) {
    const auto dot = path.find_last_of('.');
    const auto slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string::npos;
    return dot;
}

// The engine's format codes by list position: raw data 3, Ormel layout 1, SHELX 2.
constexpr std::array<int, 3> format_codes = {3, 1, 2};

std::string format_line(const char* layout, int position) {
    if (position < 1 || position > static_cast<int>(format_codes.size())) return {};
    char line[32];
    std::snprintf(line, sizeof line, layout, format_codes[position - 1]);
    return line;
}

}  // namespace

bool has_extension(const std::string& path) { return extension_dot(path) != std::string::npos; }

std::string extension_code(const std::string& path) {
    const auto dot = extension_dot(path);
    return dot == std::string::npos ? std::string() : UPPER_CASE(path.substr(dot + 1, 3));
}

std::string default_print_name(const std::string& experiment) {
    const auto dot = extension_dot(experiment);
    return (dot == std::string::npos ? experiment + "." : experiment.substr(0, dot + 1)) + "prt";
}

int format_position(const std::string& extension) {
    if (extension == "RAW") return 1;
    if (extension == "INT") return 2;
    if (extension == "HKL") return 3;
    return 0;
}

std::optional<InputProposal> propose_output(const std::string& input) {
    const auto dot = extension_dot(input);
    if (dot == std::string::npos) return std::nullopt;
    const std::string stem = input.substr(0, dot);
    switch (format_position(extension_code(input))) {
        case 1: return InputProposal{1, stem + "_abs.raw"};
        case 2: return InputProposal{2, stem + ".abs"};
        case 3: return InputProposal{3, stem + "_abs.hkl"};
        default: return std::nullopt;
    }
}

// Header lines start with blanks so that the engine's keyword test in columns
// 1-6 passes over them; each name starts in column 8, each format code stands
// in column 9. RUN 1: the engine shows its own boxes.
std::string config_text(const RunConfig& run) {
    std::string text = "       ####\n"
                       "       #### Configuration File created by KolvexGUI program\n"
                       "       ####\n"
                       "\n"
                       "RUN      1\n";
    text += "EXP    " + run.experiment + "\n";
    text += "PRINT  " + run.print + "\n";
    text += "INPUT  " + run.input + "\n";
    text += "OUTPUT " + run.output + "\n";
    if (auto line = format_line("INFORM  %d\n", run.input_position); !line.empty()) text += line;
    if (auto line = format_line("OFORM   %d\n", run.output_position); !line.empty()) text += line;
    return text;
}

std::string config_failure_text(const std::string& path, const std::string& reason) {
    namespace fs = std::filesystem;
    const std::string folder = fs::path(path).parent_path().string();
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(path, ec)))
        return "A folder named " + fs::path(path).filename().string() + " stands in " + folder +
               ": remove or rename it.";
    const auto ends_with = [&](int error) {
        const std::string text = std::strerror(error);
        return reason.size() >= text.size() && reason.compare(reason.size() - text.size(), text.size(), text) == 0;
    };
    std::string plain = "It could not be written in the folder " + folder;
    if (ends_with(ENOSPC) || ends_with(EDQUOT)) plain = "The disk of the folder " + folder + " is full";
    else if (ends_with(EACCES) || ends_with(EPERM) || ends_with(EROFS)) plain = "The folder " + folder + " is not writable";
    else if (ends_with(EIO)) plain = "The disk of the folder " + folder + " gave an input/output error";
    return plain + " (" + reason + ").";
}

bool same_file(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
    const fs::path pa = fs::weakly_canonical(fs::absolute(a, ec), ec);
    const fs::path pb = fs::weakly_canonical(fs::absolute(b, ec), ec);
    return pa == pb;
}

}  // namespace kolvex::gui
