#include "asa_file.h"

namespace rec {

AsaFile::~AsaFile() { close(); }
bool AsaFile::open(const std::string& path, Mode mode) {
    close();
    fp_ = std::fopen(path.c_str(), mode == Mode::Append ? "a" : "w");
    path_ = path;
    at_line_start_ = true;
    return fp_ != nullptr;
}
bool AsaFile::write(std::string_view record) {
    if (!fp_) return false;
    std::string_view text = record.empty() ? record : record.substr(1);
    return std::fprintf(fp_, "%.*s\n", int(text.size()), text.data()) >= 0;
}
bool AsaFile::write(const std::vector<std::string>& records) {
    bool ok = true;
    for (const auto& r : records) ok = write(r) && ok;
    return ok;
}
bool AsaFile::rewind_truncate() { return false; }
bool AsaFile::flush() { return fp_ && std::fflush(fp_) == 0; }
void AsaFile::close() {
    if (fp_) std::fclose(fp_);
    fp_ = nullptr;
}

}  // namespace rec
