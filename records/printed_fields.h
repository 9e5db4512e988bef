// The narrowest fields (Fw.d) in which the engine prints the values of
// experiment cards (the echo, the listing, the CIF block): a value that does
// not fit its field is refused where the card stands, by the engine when it
// reads the card and by the editor when it opens the file.
#pragma once

#include <string>

#include "fixed_format.h"

namespace rec {

// An F field (Fw.d): its width and its digits after the point.
struct PrintedField {
    int width;
    int decimals;
};

// A coefficient in mm-1 as printed:
inline constexpr PrintedField kCrystalMuField{7, 2};    // echo: up to 9999.99, beyond any real crystal
inline constexpr PrintedField kMediumMuField{6, 2};     // echo and CIF
inline constexpr PrintedField kGasketMuField{12, 2};    // CIF
inline constexpr PrintedField kAnvilMuField{7, 4};      // echo and CIF, anvils and backing plates
// The user's transmission curve parameter (sum of mu*t of an anvil), echo and CIF.
inline constexpr PrintedField kCurveField{7, 3};
// A wavelength in angstroms: the warning of an unknown anode (the echo has F8.5).
inline constexpr PrintedField kWavelengthField{6, 3};
// The illuminated fraction below which the gasket obscures a reflection: echo, summary and CIF.
inline constexpr PrintedField kFractionField{4, 2};

// The value as its field prints it holds digits, not asterisks.
inline bool printable(double value, PrintedField field) { return fixed_fits(field.width, field.decimals, value); }

// The largest value the field prints: w - d - 1 nines before the point, d after it.
std::string largest_in(PrintedField field);

// A value as a message shows it: up to seven significant digits, an
// exponent for the very large and very small. Seven digits show a card's
// value as written (-1.6, 0.202, 1E+308) and tell a refused value from the
// largest one its field holds (9999.995).
std::string value_text(double value);

// A transmission of a user's psi table lies above 0 (none at all would need
// an infinite correction) and at most at 1; the second one may be left out
// (below kNoSecondTransmission, when the first serves both anvils) but not
// exceed 1.
inline constexpr double kNoSecondTransmission = 0.001;
inline bool first_transmission_possible(double t) { return t > 0.0 && t <= 1.0; }
inline bool second_transmission_possible(double t) { return t <= 1.0; }

}  // namespace rec
