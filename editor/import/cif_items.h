// CIF text as the cif_od importer reads it: items found by their whole names,
// and the loop of crystal faces (Miller indices and perpendicular distance)
// read as CIF lays a loop out: rows over several lines, blank lines and comments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "import/import_common.h"

namespace kolvex::gui::import {

// The lines as CIF reads them: comment lines blanked, tabs turned into blanks.
void as_cif_lines(FileLines& lines);

// The first line whose first word is the item's whole name, in any case
// ("_diffrn_radiation_wavelength_id" is not "_diffrn_radiation_wavelength");
// 0 when no line from `from` on holds it.
int cif_item_line(const FileLines& lines, std::string_view item, int from = 1);

// A CIF value that stands for no number: "." (inapplicable) or "?" (unknown).
bool is_cif_null(std::string_view value);

// The first value after the item's name on its line; empty when it has none.
std::string cif_item_value(const FileLines& lines, int line);

// The faces of the loop that holds the item _exptl_crystal_face_index_h, the
// distance column scaled by `to_micrometres`. Each column is the one of its
// name (_exptl_crystal_face_index_h, _k, _l and _exptl_crystal_face_perp_dist),
// wherever it stands in the loop; a loop without one of these names gets a
// box naming it, and no face is imported. A row that cannot be read gets a
// box naming its line and is left out; the rows after it are read.
std::vector<Face> cif_face_loop(Editor& ed, const FileLines& lines, double to_micrometres);

}  // namespace kolvex::gui::import
