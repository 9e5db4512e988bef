// The Run dialog: the user names the engine's files and formats, the editor
// writes the engine's configuration file, starts the engine and reports the
// outcome.
#pragma once

#include "shell/editor.h"

namespace kolvex::gui {

// The whole dialog; returns when it is closed. EDIT_ERROR 0 after "Run!",
// 1 after a failed check, unchanged otherwise.
void RUN_ENGINE(Editor& ed);

}  // namespace kolvex::gui
