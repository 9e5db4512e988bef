// The editor's frame: start-up, main window, the event loop and its two
// handlers, the menu-state switch and the runs over all four pages.
#pragma once

#include "shell/editor.h"

namespace kolvex::gui {

void EDITOR_MAIN(Editor& ed);
void GET_INSTALL_DIRECTORY(Editor& ed);
void OPEN_MAIN_WINDOW(Editor& ed);
void EVENT_LOOP(Editor& ed);
void CLOSE_EDITOR(Editor& ed);

void SET_MENU_STATES(Editor& ed, const MenuStateTable& table);
void FIELD_CHANGED(Editor& ed);
void TAB_CHANGED(Editor& ed);
void VALIDATE_ALL_TABS(Editor& ed);
void FILL_ALL_TABS(Editor& ed);

// The menu and push-button commands, called by the event loop.
void MENU_COMMAND(Editor& ed);
void PUSH_BUTTON(Editor& ed);

// Today's date as shown in the status bar.
std::string today_text();

}  // namespace kolvex::gui
