// What every fuzz target shares: an engine whose messages go nowhere, with
// its directory (error log, configuration) in a temporary directory made
// once per process, and the input written to a file there, since the
// engine's readers read files.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <istream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "include/state.h"
#include "services/streams.h"

namespace kolvex::fuzz {

class QuietBoxes : public MessageBoxes {
public:
    void warning(const std::string&) override {}
    void error(const std::string&) override {}
};

// The process's scratch directory, removed when the process ends normally.
inline const std::filesystem::path& scratch() {
    struct Dir {
        std::filesystem::path path;
        Dir() {
            // In memory where the system offers it: the inputs are files,
            // and a disk would set the pace.
            std::error_code ec;
            const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                                   ? std::filesystem::path("/dev/shm")
                                                   : std::filesystem::temp_directory_path();
            std::string pattern = (base / "kolvex-fuzz-XXXXXX").string();
            if (!mkdtemp(pattern.data())) abort();
            path = pattern;
        }
        ~Dir() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static Dir dir;
    return dir.path;
}

// Writes the input as a file of the scratch directory and returns its name.
inline std::string write_input(const std::string& name, const uint8_t* data, std::size_t size) {
    const std::string path = (scratch() / name).string();
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    return path;
}

// The input as the text of an already open file: the engine's readers take
// whatever buffer their stream has, so no file needs to be written.
class InputText {
public:
    InputText(std::istream& stream, const uint8_t* data, std::size_t size)
        : stream_(stream), text_(std::string(reinterpret_cast<const char*>(data), size)) {
        stream_.rdbuf(&text_);
    }
    ~InputText() { stream_.rdbuf(nullptr); }
    InputText(const InputText&) = delete;
    InputText& operator=(const InputText&) = delete;

private:
    std::istream& stream_;
    std::stringbuf text_;
};

// An engine that reports into the void: no boxes, the error log in the
// scratch directory. One engine serves every input, its groups set back to
// their start values each time, except the grid's tables, which every model
// built lays out afresh: clearing them for every input would take much of
// the fuzzer's time.
inline Engine& quiet_engine() {
    static Engine e;
    e.files = Files{};
    e.flags = Flags{};
    e.chemistry = Chemistry{};
    e.cell = Unitcell{};
    e.dac = Dac{};
    e.model = Crystalmodel{};
    e.refl = Reflection{};
    e.faces = Facestore{};
    e.totals = Totals{};
    e.io = std::make_unique<Streams>();
    e.boxes = std::make_unique<QuietBoxes>();
    e.engine_dir = scratch().string() + "/";
    e.files.IRUN = 1;   // messages go to the quiet boxes, not to standard error
    return e;
}

}  // namespace kolvex::fuzz
