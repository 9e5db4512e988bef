// Placeholders of the DAC page until its fields, check and fill are built:
// the handler only marks the experiment modified, the check accepts the page
// and the fill leaves it as it is.
#include "pages/pages.h"

namespace kolvex::gui {

void DAC_CHANGED(Editor& ed) { ed.state.FILE_MODIFIED = true; }
void GET_DAC_TAB(Editor& ed) { ed.state.EDIT_ERROR = 0; }
void PUT_DAC_TAB(Editor& ed) { ed.state.EDIT_ERROR = 0; }
void SET_DAC_FIELD_STATES(Editor&, int) {}
void PSI_CURVE_DIALOG(Editor& ed) { ed.state.EDIT_ERROR = 0; }

}  // namespace kolvex::gui
