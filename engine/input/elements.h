// The elements H..U: symbols, atomic weights and mass attenuation
// coefficients for the six anodes (Cr, Fe, Co, Cu, Mo, Ag K-alpha).
#pragma once

#include <array>
#include <string_view>

#include "include/state.h"

namespace kolvex {

constexpr int kAnodes = 6;

// Two characters per element, upper case, a one-letter symbol padded with a
// blank: element Z at positions 2Z-1 and 2Z.
constexpr std::string_view ELEMENTSTRING =
    "H HELIBEB C N O F NENAMGALSIP S CLARK CASCTIV CRMNFECONICUZNGAGEASSEBRKRRBSRY "
    "ZRNBMOTCRURHPDAGCDINSNSBTEI XECSBALACEPRNDPMSMEUGDTBDYHOERTMYBLUHFTAW REOSIRPTAUHGTLPBBIPOATRNFRRAACTHPAU ";
static_assert(ELEMENTSTRING.size() == 2 * kElements);

// The symbol of element z (1..92) as two characters.
constexpr std::string_view element_symbol(int z) { return ELEMENTSTRING.substr(2 * (z - 1), 2); }

// ATOMICWEIGHT[z-1] in g/mol; MASSABS[anode-1][z-1] in cm^2/g.
extern const std::array<double, kElements> ATOMICWEIGHT;
extern const std::array<std::array<double, kElements>, kAnodes> MASSABS;

}  // namespace kolvex
