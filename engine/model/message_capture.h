// Test support: warnings and fatal errors of an engine caught as the boxes
// that would show them, with the error log kept in a temporary directory.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "include/state.h"
#include "support/recording_boxes.h"

namespace kolvex::test {

class MessageCapture {
public:
    explicit MessageCapture(Engine& e) : boxes_(install_recording_boxes(e)) {
        static int serial = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("kolvex_msgs_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
        std::filesystem::create_directories(dir_);
        e.engine_dir = dir_.string() + "/";
        e.files.IRUN = 1;
    }
    ~MessageCapture() { std::filesystem::remove_all(dir_); }
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    std::vector<std::string> warnings() const { return texts(false); }
    std::vector<std::string> errors() const { return texts(true); }

private:
    std::vector<std::string> texts(bool fatal) const {
        std::vector<std::string> out;
        for (const auto& b : boxes_.shown)
            if (b.fatal == fatal) out.push_back(b.text);
        return out;
    }
    RecordingBoxes& boxes_;
    std::filesystem::path dir_;
};

}  // namespace kolvex::test
