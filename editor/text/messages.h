// The editor's three message boxes: information, yes/no question and error.
#pragma once

#include <string_view>

#include "kit/window_kit.h"

namespace kolvex::gui {

void MESSAGE_INFO(WindowKit& kit, std::string_view text);
// Returns true when the user answered Yes; kit.last_answer() gives the button too.
bool MESSAGE_QUESTION(WindowKit& kit, std::string_view text);
// The caller sets its error code itself.
void MESSAGE_ERROR(WindowKit& kit, std::string_view text);

}  // namespace kolvex::gui
