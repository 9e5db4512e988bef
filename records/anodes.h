// The X-ray anodes Cr, Fe, Co, Cu, Mo and Ag (numbered 1 to 6 in this
// order) as the engine knows them: the wavelength it takes for each, how
// close a wavelength must lie to name one, and the coefficients it takes for
// a diamond anvil or a beryllium backing plate whose coefficient a DAC card
// does not give. The engine reads its cards with these and the editor shows
// and writes what the engine will take from the same table.
#pragma once

#include <array>
#include <cmath>

namespace rec {

inline constexpr int anode_count = 6;
inline constexpr int molybdenum = 5;
inline constexpr std::array<const char*, anode_count> anode_symbols = {"CR", "FE", "CO", "CU", "MO", "AG"};
// The engine's K-alpha wavelengths (angstrom) of the anodes, and the distance
// within which a wavelength names an anode (1.85 A lies within reach of both
// Fe and Co; the later one, Co, is taken).
inline constexpr std::array<double, anode_count> anode_wavelengths = {2.29, 1.90, 1.79, 1.54, 0.71, 0.56};
inline constexpr double anode_reach = 0.1;
// The wavelength (angstrom) without a WAVE or WAVEL card, which names no
// anode: Mo K-alpha1 as the engine has always taken it.
inline constexpr double default_wavelength = 0.7093;

// Linear absorption coefficients (mm-1) at each anode's K-alpha line of
// diamond (3.51 g cm-3) and of beryllium (1.85 g cm-3): the mass attenuation
// coefficients times the densities.
inline constexpr std::array<double, anode_count> diamond_mu = {5.273, 3.16, 2.485, 1.585, 0.202, 0.131};
inline constexpr std::array<double, anode_count> beryllium_mu = {0.635, 0.386, 0.308, 0.205, 0.047, 0.039};
// An anvil or plate coefficient below this (mm-1), zero and negative ones
// included, is one the card did not give.
inline constexpr double no_coefficient = 0.001;

// The anode a wavelength names: the last one within reach, else `held` (the
// anode an earlier card named, 0 for none).
inline int anode_of_wavelength(double wavelength, int held) {
    for (int i = 0; i < anode_count; ++i)
        if (std::fabs(wavelength - anode_wavelengths[i]) < anode_reach) held = i + 1;
    return held;
}

// The anode whose coefficients are taken: Mo when none is recognised.
inline int tabulated_anode(int anode) { return anode >= 1 && anode <= anode_count ? anode : molybdenum; }
inline double anvil_mu(int anode) { return diamond_mu[tabulated_anode(anode) - 1]; }
inline double plate_mu(int anode) { return beryllium_mu[tabulated_anode(anode) - 1]; }

}  // namespace rec
