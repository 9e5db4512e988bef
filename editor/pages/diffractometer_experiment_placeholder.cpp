// Placeholders of the Diffractometer and Experiment pages until their fields,
// checks and fills are built: the handlers only mark the experiment modified,
// the checks accept the page and the fills leave it as it is.
#include "pages/pages.h"

namespace kolvex::gui {

void DIFFRACTOMETER_CHANGED(Editor& ed) { ed.state.FILE_MODIFIED = true; }
void GET_DIFFRACTOMETER_TAB(Editor& ed) { ed.state.EDIT_ERROR = 0; }
void PUT_DIFFRACTOMETER_TAB(Editor& ed) { ed.state.EDIT_ERROR = 0; }

void EXPERIMENT_CHANGED(Editor& ed) { ed.state.FILE_MODIFIED = true; }
void GET_EXPERIMENT_TAB(Editor& ed) { ed.state.EDIT_ERROR = 0; }
void PUT_EXPERIMENT_TAB(Editor& ed) { ed.state.EDIT_ERROR = 0; }
void RESET_DIFFRACTOMETER_TAB(Editor&) {}
void RESET_EXPERIMENT_TAB(Editor&) {}

}  // namespace kolvex::gui
