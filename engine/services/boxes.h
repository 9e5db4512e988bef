// The warning and fatal-error boxes: a modal window when a display is there,
// the same texts on standard error (and no wait) when there is none.
#pragma once

#include <sys/types.h>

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

// Starts the process that shows a window (fork): 0 in that process, its id
// in the caller, -1 when it cannot be started. The new process holds none of
// the run's descriptors (only standard input, output and error), so that a
// window left behind by a killed run keeps no lock of it. It takes every
// signal again: those the run blocks in its threads, to take them in a
// thread of its own, end the window's process as they end any other.
pid_t start_window_process();

// Shows one box modally and waits for OK. False when no window could be shown
// (the caller then falls back to standard error). Defined only with Qt.
bool show_modal_box(const BoxTexts& kind, const std::string& text);

// ERRORBOX and WARNINGBOX: the box with the message trimmed of trailing blanks.
void ERRORBOX(Engine& e, const std::string& text);
void WARNINGBOX(Engine& e, const std::string& text);

}  // namespace kolvex
