// The editor's context: the window kit it draws with, its program state, the
// experiment being edited and the text routines' shared error state. One
// instance lives for the whole run and is passed to every editor routine.
#pragma once

#include <array>
#include <string>

#include "expfile/experiment_record.h"
#include "kit/window_kit.h"
#include "shell/program_state.h"
#include "text/text_routines.h"

namespace kolvex::gui {

struct Editor {
    explicit Editor(WindowKit& window_kit) : kit(window_kit) {}

    WindowKit& kit;
    ProgramState state;
    TextRoutines text;
    std::string TITLE;                 // 255 characters at most
    ExperimentRecord EXPERIMENT_RECORD;
    DacRecord DAC_RECORD;
    // Per page (Diffractometer, Experiment, Crystal Model, DAC): its last check
    // was refused, so the page still shows what the user typed.
    std::array<bool, 4> page_check_refused{};
};

}  // namespace kolvex::gui
