// Test double of the message boxes: records what would have been shown.
//
//   kolvex::Engine e;
//   auto& boxes = kolvex::test::install_recording_boxes(e);
//   ...  // code that calls WARNING / ERROR with e.files.IRUN = 1
//   EXPECT_EQ(boxes.shown.size(), 1u);
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "include/state.h"

namespace kolvex::test {

class RecordingBoxes : public MessageBoxes {
public:
    struct Box {
        bool fatal;
        std::string text;
    };
    std::vector<Box> shown;
    void warning(const std::string& text) override { shown.push_back({false, text}); }
    void error(const std::string& text) override { shown.push_back({true, text}); }
};

inline RecordingBoxes& install_recording_boxes(Engine& e) {
    auto boxes = std::make_unique<RecordingBoxes>();
    RecordingBoxes& ref = *boxes;
    e.boxes = std::move(boxes);
    return ref;
}

}  // namespace kolvex::test
