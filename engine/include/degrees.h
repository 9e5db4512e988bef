// Degree conversions and circle constants, each in the form whose rounding
// the printed digits depend on. Several forms of one number live side by side
// because each part of the listing has always been computed with its own; a
// value chosen here changes printed digits, so none is "tidied" into another.
#pragma once

#include <numbers>

#include "cell_volume.h"

namespace kolvex {

// pi/180 in full double precision: the anvils' opening and the phi offset
// of the cell as the DAC cards give them.
inline constexpr double kRadPerDeg = std::numbers::pi / 180.0;

// a * pi / 180 and x * 180 / pi, multiplied first and divided after (which
// can differ in the last bit from a product with kRadPerDeg): the default
// opening of the anvils, and a beam's angle to the cell axis folded into
// 0-90 deg for the anvil curves and tables.
constexpr double radians(double deg) { return deg * std::numbers::pi / 180.0; }
constexpr double degrees(double rad) { return rad * 180.0 / std::numbers::pi; }

// 0.017453292 and 57.295776 rounded to single precision (0.01745329238...,
// 57.2957763...): the cell arithmetic and the echo of the experiment, whose
// printed angles have always come from these (acos(0) * kDegPerRadSingle
// prints as 90.00000). The first is the cell volume's own, which the editor
// shares.
inline constexpr double kRadPerDegSingle = rec::kCellRadPerDeg;
inline constexpr double kDegPerRadSingle = double(57.295776f);

// 0.017453292, pi/180 to eight significant digits, as a double: the beam
// directions from diffractometer angles, the 2theta computed back from the
// beams, and the sphere's scattering angle.
inline constexpr double kRadPerDeg8 = 0.017453292;

// 0.0174533, pi/180 to six significant digits: the listing's anvil angles
// PSII and PSID are turned into degrees with it (and its 5-degree bins).
inline constexpr double kRadPerDeg6 = 0.0174533;

// 114.5916 = 360/pi to seven significant digits: 2theta in degrees divided by
// it is theta in radians (used for BETA).
inline constexpr double kTwoThetaDegPerThetaRad = 114.5916;

// pi and 4 pi / 3 in single precision: the gasket-hole and sphere volumes of
// the echo, so that a rounded volume lands on the same integer (a hole of
// radius 150 and thickness 100 is 7068578, not 7068577).
inline constexpr double kPiSingle = double(3.14159f);
inline constexpr double kFourThirdsPiSingle = double(4.188787f);

}  // namespace kolvex
