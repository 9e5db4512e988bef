// Importers of the diffractometer makers' files: Bruker *.p4p, Varn *.sum and
// *.crs, Rigaku/Agilent *.cif_od. Each fills the experiment record from the
// file, sets EDIT_ERROR (0, or 9001-9006 when it gives up) and shows its own
// error boxes. An import that gives up leaves the records as they were.
#pragma once

#include <string>

#include "shell/editor.h"

namespace kolvex::gui {

namespace edit_error {
// More faces or element symbols in an instrument file than the record holds.
inline constexpr int import_table_full = 9006;
}  // namespace edit_error

void IMPORT_BRUKER_P4P(Editor& ed, const std::string& name);
void IMPORT_VARN_SUM(Editor& ed, const std::string& name);
void IMPORT_VARN_CRS(Editor& ed, const std::string& name, bool read_cell_and_matrix = true);
void IMPORT_CIF_OD(Editor& ed, const std::string& name);

}  // namespace kolvex::gui
