// Print-file lines written by the correction of one reflection, kept so that
// a repeated pass over the data prints them again without integrating again.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "process/reflection_loop.h"
#include "services/streams.h"

namespace kolvex {

namespace {
long long print_file_size(Engine& e) {
    if (!e.io->prt.is_open() || !e.io->prt.flush()) return -1;
    std::error_code ec;
    auto n = std::filesystem::file_size(e.io->prt.path(), ec);
    return ec ? -1 : (long long)n;
}

// Drops the warning blocks (an empty record pair, the heading, the text, an
// empty record, the closing line, an empty record): a warning is given once
// per run, so a repeated pass must not repeat it.
std::vector<std::string> without_warning_blocks(const std::vector<std::string>& lines) {
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] != "****WARNING:") {
            kept.push_back(lines[i]);
            continue;
        }
        for (int k = 0; k < 2 && !kept.empty() && kept.back().empty(); ++k) kept.pop_back();
        while (i < lines.size() && lines[i] != "****PROGRAM WILL CONTINUE") ++i;
        if (i + 1 < lines.size() && lines[i + 1].empty()) ++i;
    }
    return kept;
}
}  // namespace

PrintCapture::PrintCapture(Engine& e) : e_(e), start_(print_file_size(e)) {}

std::vector<std::string> PrintCapture::lines_since() const {
    if (start_ < 0) return {};
    long long end = print_file_size(e_);
    if (end <= start_) return {};
    // One byte more in front: when the file did not end in a line end, the
    // line then open is ended by the first byte captured, which is no line of its own.
    long long from = start_ > 0 ? start_ - 1 : 0;
    std::ifstream in(e_.io->prt.path(), std::ios::binary);
    in.seekg(from);
    std::string bytes(std::size_t(end - from), '\0');
    in.read(bytes.data(), std::streamsize(bytes.size()));
    bytes.resize(std::size_t(in.gcount()));
    if (start_ > 0 && !bytes.empty()) {
        bool line_was_open = bytes[0] != '\n';
        bytes.erase(0, 1);
        if (line_was_open && !bytes.empty() && bytes[0] == '\n') bytes.erase(0, 1);
    }
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t nl = bytes.find('\n', pos);
        if (nl == std::string::npos) nl = bytes.size();
        lines.push_back(bytes.substr(pos, nl - pos));
        pos = nl + 1;
    }
    return without_warning_blocks(lines);
}

}  // namespace kolvex
