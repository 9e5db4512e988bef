// Reading, writing and rewinding the engine's data files.
#include "services/streams.h"

#include <unistd.h>

namespace kolvex {

void print(Engine& e, std::string_view layout, const std::vector<rec::Value>& values) {
    if (e.io->prt.is_open() && !e.io->prt.write(rec::format(layout, values))) e.io->prt_failed = true;
}

bool read_record(std::istream& in, std::string& line) {
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

bool write_output(Engine& e, std::string_view record) {
    std::FILE* f = e.io->out;
    if (!f) return false;
    return std::fwrite(record.data(), 1, record.size(), f) == record.size() && std::fputc('\n', f) != EOF;
}

bool rewind_output(Engine& e) {
    std::FILE* f = e.io->out;
    if (!f || std::fflush(f) != 0) return false;
    if (ftruncate(fileno(f), 0) != 0) return false;
    std::rewind(f);
    return true;
}

bool rewind_input(Engine& e) {
    if (!e.io->inp.is_open()) return false;
    e.io->inp.clear();
    e.io->inp.seekg(0);
    return bool(e.io->inp);
}

}  // namespace kolvex
