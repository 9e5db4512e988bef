// Physical limits of the values on experiment cards: no thickness, absorption
// coefficient or transmission parameter that a correction uses is negative
// (some cards take a negative value to mean "not given" or "opaque"; those
// are checked once that meaning has been applied), and no coefficient is
// larger than the fields that print it (echo, listing, CIF block) can hold.
// A value beyond them is a fatal error that names the card and the value.
#pragma once

#include <string>
#include <string_view>

#include "include/state.h"

namespace kolvex::input {

// An F field (Fw.d): its width and its digits after the point.
struct PrintedField {
    int width;
    int decimals;
};

// The narrowest fields that print each value (the echo and the CIF block).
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

// `subject` names the value and its card ("ANVIL THICKNESS ON DAC ANVIL CARD");
// `unit` follows the value ("MM", "MM-1", or empty).

// False, after the fatal error "NEGATIVE <subject>: <value> <unit>", when value < 0.
bool not_negative(Engine& e, double value, std::string_view subject, std::string_view unit);

// False, after the fatal error "<subject> IS TOO LARGE: <value> <unit> (AT MOST <largest>)",
// when the value as printed does not fit `field`, the F field of the
// narrowest record that prints it.
bool printable(Engine& e, double value, PrintedField field, std::string_view subject, std::string_view unit);

// A value as a message shows it: up to seven significant digits, an exponent
// for the very large and very small.
std::string value_text(double value);

}  // namespace kolvex::input
