// Test helpers for the experiment input: an engine whose message boxes are
// recorded, reading an experiment file written into a temporary directory.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "include/routines.h"
#include "include/state.h"
#include "services/streams.h"
#include "support/temp_dir.h"

namespace kolvex::testing {

struct Recorded {
    std::vector<std::string> warnings, errors;
};

class RecordingBoxes : public MessageBoxes {
public:
    explicit RecordingBoxes(Recorded& r) : r_(r) {}
    void warning(const std::string& text) override { r_.warnings.push_back(trim(text)); }
    void error(const std::string& text) override { r_.errors.push_back(trim(text)); }

private:
    static std::string trim(const std::string& s) { return s.substr(0, s.find_last_not_of(' ') + 1); }
    Recorded& r_;
};

// One engine reading one experiment text.
struct ExperimentRun {
    test::TempDir dir{"kolvex_input"};
    Engine e;
    Recorded messages;

    ExperimentRun() {
        e.boxes = std::make_unique<RecordingBoxes>(messages);
        e.files.IRUN = 1;                          // every message reaches the boxes
        e.engine_dir = dir.path().string() + "/";  // the error log stays in the temporary directory
        e.io->prt.open((dir.path() / "test.prt").string(), rec::AsaFile::Mode::Replace);
    }

    // Writes the text as the experiment file and reads it.
    ExperimentRun& read(const std::string& text) {
        const auto path = dir.path() / "test.exp";
        std::ofstream(path, std::ios::binary) << text;
        e.io->exp.open(path);
        READ_CRYSTAL_DATA(e);
        return *this;
    }

    std::string print_file() {
        e.io->prt.flush();
        std::ifstream in(dir.path() / "test.prt", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    bool aborted() const { return e.flags.IABORT == 1; }
    std::string first_error() const { return messages.errors.empty() ? std::string() : messages.errors.front(); }
};

// A cubic cell of 10 A that satisfies the reader's need for a cell.
inline const char* kCubicCell = "CELL   10.0 10.0 10.0 90 90 90\n";

}  // namespace kolvex::testing
