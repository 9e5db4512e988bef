// The main window's resources: menu, toolbar with tooltips, status-bar parts
// and the main dialog with its tab control and picture.
#pragma once

#include "kit/dialog_templates.h"

namespace kolvex::gui {

inline constexpr const char* main_window_title = "KolvexGUI Program";

const MainWindowTemplate& main_window_template();

}  // namespace kolvex::gui
