// The warning and fatal-error boxes: a modal window when a display is there,
// the same texts on standard error (and no wait) when there is none.
#pragma once

#include <memory>
#include <string>

#include "include/state.h"

namespace kolvex {

// The fixed texts around the message in the two boxes.
struct BoxTexts {
    const char* heading;
    const char* footer;
};
inline constexpr const char* kBoxTitle = "Kolvex 7";
inline constexpr BoxTexts kErrorBox{"FATAL ERROR", "KOLVEX WILL BE HALTED"};
inline constexpr BoxTexts kWarningBox{"WARNING !!!!!", "PROGRAM EXECUTION WILL CONTINUE"};

// True when DISPLAY or WAYLAND_DISPLAY names a display.
bool display_available();

// Boxes for this process: modal windows with a display (when the engine was
// built with Qt), standard error otherwise.
std::unique_ptr<MessageBoxes> make_message_boxes();

// The box texts written to standard error.
class StderrBoxes : public MessageBoxes {
public:
    void warning(const std::string& text) override;
    void error(const std::string& text) override;
};

// Shows one box modally and waits for OK. False when no window could be shown
// (the caller then falls back to standard error). Defined only with Qt.
bool show_modal_box(const BoxTexts& kind, const std::string& text);

// ERRORBOX and WARNINGBOX: the box with the message trimmed of trailing blanks.
void ERRORBOX(Engine& e, const std::string& text);
void WARNINGBOX(Engine& e, const std::string& text);

}  // namespace kolvex
