// Placeholder of the menu and push-button commands until they are built:
// Exit ends the program, every other command and button does nothing yet.
#include "shell/resource_ids.h"
#include "shell/shell.h"

namespace kolvex::gui {

void MENU_COMMAND(Editor& ed) {
    if (ed.state.EVENT_MESSAGE[1] == cmd::exit) ed.state.EDIT_ERROR = edit_error::end_program;
}

void PUSH_BUTTON(Editor&) {}

}  // namespace kolvex::gui
