// The volume of a unit cell from its six parameters, and whether they describe
// a cell at all: the one computation behind the engine's cell volume and the
// editor's test of the volume a CELL card gives.
#pragma once

#include <array>

namespace rec {

// 0.017453292 rounded to single precision (0.01745329238...): the degree
// factor the cell volume has always been computed with, on which the printed
// volume and every saved CELL card depend.
inline constexpr double kCellRadPerDeg = double(0.017453292f);

// a*b*c*sqrt(1 - cos^2(al) - cos^2(be) - cos^2(ga) + 2 cos(al)cos(be)cos(ga)),
// in this order of operations; angles in degrees, or in radians when
// `radians`. Not positive (or NaN) for angles that admit no cell.
double cell_volume(const std::array<double, 6>& cell, bool radians);

// A cell volume below this (cubic angstrom) is none: on a CELL card the
// volume of the six parameters replaces it.
inline constexpr double no_volume = 0.1;

// Positive lengths, and angles whose volume radicand is positive. Angles that
// close the cell exactly (90 90 180, 120 120 120) leave a radicand of
// rounding size, so a cell thinner than a thousandth of a*b*c counts as flat.
bool cell_is_possible(const std::array<double, 6>& cell);

}  // namespace rec
