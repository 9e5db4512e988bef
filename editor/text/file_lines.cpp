// Counting and loading the lines of a text file.
#include <filesystem>
#include <fstream>

#include "text/text_routines.h"

namespace kolvex::gui {

namespace {

bool is_readable_file(const std::string& name) {
    std::error_code ec;
    return !name.empty() && std::filesystem::is_regular_file(name, ec);
}

// A line as read, without the carriage return that files written on Windows keep.
void drop_carriage_return(std::string& line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
}

}  // namespace

void COUNT_FILE_LINES(const std::string& name, int& count) {
    count = 0;
    if (!is_readable_file(name)) return;
    std::ifstream in(name, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) ++count;  // a read error ends the count
}

void TextRoutines::LOAD_FILE_LINES(const std::string& name, int n, std::vector<std::string>& lines,
                                   std::size_t line_length) {
    clear_error();
    lines.assign(n > 0 ? static_cast<std::size_t>(n) : 0, std::string());
    if (!is_readable_file(name)) {
        set_error("The file" + name + " does not exist ");
        return;
    }
    std::ifstream in(name, std::ios::binary);
    for (int i = 0; i < n; ++i) {
        std::string line;
        if (!std::getline(in, line)) {
            // The file became shorter since its lines were counted.
            set_error("The file" + name + " has fewer lines than expected ");
            return;
        }
        drop_carriage_return(line);
        if (line.size() > line_length) line.resize(line_length);
        lines[i] = std::move(line);
    }
}

}  // namespace kolvex::gui
