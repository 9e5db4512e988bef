// The editor's experiment files: the records' reset to defaults, the writer
// and the reader. Each sets EDIT_ERROR as the commands expect (the writer only
// 1000 on failure) and shows its own error box.
#pragma once

#include <optional>
#include <string>

#include "shell/editor.h"

namespace kolvex::gui {

// TITLE, EXPERIMENT_RECORD and DAC_RECORD back to their reset values.
void RESET_EXPERIMENT(Editor& ed);

// Writes the records to `name`, or to CURRENT_EXP_FILE without one.
void WRITE_EXPERIMENT_FILE(Editor& ed, const std::optional<std::string>& name = std::nullopt);

// Reads CURRENT_EXP_FILE into the records.
void READ_EXPERIMENT_FILE(Editor& ed);

}  // namespace kolvex::gui
