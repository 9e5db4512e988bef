// Pieces shared by the integration grids of the polyhedron, the filled gasket and
// the sphere: the choice of Gauss rule per axis and the records of the grid listing.
#pragma once

#include <array>
#include <string_view>

#include "include/state.h"

namespace kolvex {

// NPT and the Gauss table row for the first `axes` axes from NGRID, and the
// Gauss tables themselves. A grid size outside 0-5 is a fatal error (false).
bool set_rules(Engine& e, int axes, std::array<int, 3>& row);

// Records of KOLVEX_GRID.LST; each is written only when the listing is open.
void list_title(Engine& e);
void list_x_limits(Engine& e, double xmin, double xmax);
void list_y_limits(Engine& e, double x, double ymin, double ymax);
void list_z_limits(Engine& e, double x, double y, double zmin, double zmax);
// Coordinates of all grid points under a heading that takes TITLE: one record per
// (i, j) with up to 8 z values, and further records of 8 for longer chords.
void list_coordinates_heading(Engine& e, std::string_view layout);
void list_coordinates(Engine& e, int nx, int ny, int nz);

}  // namespace kolvex
