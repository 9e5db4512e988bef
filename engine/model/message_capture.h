// Test support: warnings and fatal errors of an engine caught as the boxes
// that would show them, with the error log kept in a temporary directory.
#pragma once

#include <string>

#include "include/state.h"
#include "support/recording_boxes.h"
#include "support/temp_dir.h"

namespace kolvex::test {

class MessageCapture {
public:
    explicit MessageCapture(Engine& e) : boxes_(install_recording_boxes(e)) {
        e.engine_dir = dir_.with_separator();
        e.files.IRUN = 1;
    }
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
    TempDir dir_{"kolvex_msgs"};
    RecordingBoxes& boxes_;
};

}  // namespace kolvex::test
