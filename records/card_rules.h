// The values the engine takes when an experiment card gives none, and the
// thresholds below which it counts a value on a card as not given: the one
// copy that the engine reads its cards with and that the editor shows and
// writes what the engine will use by.
#pragma once

namespace rec {

// The opening half-angle (degrees) of each anvil's cone without a DAC OPEN
// card: the aperture of a standard cell's seats.
inline constexpr double default_opening = 80.0;

// A second opening angle (degrees) below this was not given: the
// diffracted-side anvil opens as wide as the incident-side one.
inline constexpr double no_second_opening = 1.0;

// The thickness (micrometres) of a crystal on an anvil without a DAC CRYSTAL
// card, and the thinnest one a card gives: below it the default replaces it.
inline constexpr double default_dac_crystal_thickness = 30.0;
inline constexpr double thinnest_dac_crystal = 1.0;

// The Gauss points per axis are 2^n: the tables hold rules of 1 to 32
// points (n = 0 to 5), and before any MODEL card the grid has 8 (n = 3).
inline constexpr int largest_grid_power = 5;
inline constexpr int default_grid_power = 3;

// A second parameter of the user's transmission curve below this was not
// given: the first one serves both anvils.
inline constexpr double no_second_epsilon = 0.01;

// A diffracted-side anvil thinner than this (mm) was not given: it is as
// thick as the incident-side one.
inline constexpr double no_second_anvil = 0.1;

// A backing plate thinner than this (mm) is none: an incident-side one
// absorbs nothing (its coefficient is dropped) and a diffracted-side one is
// as thick as the incident-side one.
inline constexpr double thinnest_plate = 0.001;

}  // namespace rec
