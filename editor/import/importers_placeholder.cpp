// Placeholders of the importers until they are built: nothing is imported.
#include "import/importers.h"

namespace kolvex::gui {

void IMPORT_BRUKER_P4P(Editor& ed, const std::string&) { ed.state.EDIT_ERROR = edit_error::none; }
void IMPORT_VARN_SUM(Editor& ed, const std::string&) { ed.state.EDIT_ERROR = edit_error::none; }
void IMPORT_VARN_CRS(Editor& ed, const std::string&, bool) { ed.state.EDIT_ERROR = edit_error::none; }
void IMPORT_CIF_OD(Editor& ed, const std::string&) { ed.state.EDIT_ERROR = edit_error::none; }

}  // namespace kolvex::gui
