// The editor's file chooser, text viewer, About box and help file, which the
// menu commands and the Run dialog share.
#pragma once

#include <string>
#include <string_view>

#include "shell/editor.h"

namespace kolvex::gui {

// The file-selection dialog. Mode "load" (an open dialog) or "save" (a save
// dialog), only its first four letters counting, in any case; another mode
// shows nothing. Returns the chosen path as it was chosen, blanks and
// tabs at its ends included, or an empty name when the user cancelled.
std::string CHOOSE_FILE(Editor& ed, std::string_view filter, std::string_view mode, std::string_view title);

// Shows a text file in the viewer window; returns when the user closes it.
void SHOW_FILE_VIEWER(Editor& ed, const std::string& name);

void ABOUT_BOX(Editor& ed);

// Opens the help file of the installation directory at a topic.
void SHOW_HELP_TOPIC(Editor& ed, int topic);

}  // namespace kolvex::gui
