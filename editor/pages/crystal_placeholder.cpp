// Placeholders of the Crystal Model page until its fields, checks and fills
// are built: the handlers only mark the experiment modified, the check
// accepts the page and the fills leave it as it is.
#include "pages/pages.h"

namespace kolvex::gui {

void CRYSTAL_CHANGED(Editor& ed) { ed.state.FILE_MODIFIED = true; }
void DAC_CRYSTAL_CHANGED(Editor& ed) { ed.state.FILE_MODIFIED = true; }
void GET_CRYSTAL_TAB(Editor& ed) { ed.state.EDIT_ERROR = 0; }
void PUT_CRYSTAL_TAB(Editor& ed) { ed.state.EDIT_ERROR = 0; }
void PUT_DAC_CRYSTAL_PAGE(Editor&) {}
void SET_MODEL_PAGE(Editor&, int) {}

}  // namespace kolvex::gui
