// The Run dialog: the user names the engine's files and formats, the editor
// writes the engine's configuration file, starts the engine and reports the
// outcome.
#pragma once

#include "shell/editor.h"

namespace kolvex::gui {

// The whole dialog; returns when it is closed. EDIT_ERROR 0 after "Run!",
// 1 after a failed check, unchanged otherwise.
void RUN_ENGINE(Editor& ed);

// abandon: false when there is no lock file or it was deleted with the
// user's consent; true when the user refused or the deletion failed.
void CHECK_LOCK_FILE(Editor& ed, bool& abandon);

// Deletes an old error log; a failure is reported and the run goes on.
void CLEAR_ERROR_LOG(Editor& ed);

// Checks the four file names and writes the configuration file; on a
// failure shows the box and sets EDIT_ERROR to 1.
void WRITE_RUN_CONFIG(Editor& ed);

// 0 disables, 1 enables the dialog's working controls; other values do nothing.
void SET_RUN_FIELDS(Editor& ed, int state);

}  // namespace kolvex::gui
