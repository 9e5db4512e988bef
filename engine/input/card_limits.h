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
#include "printed_fields.h"

namespace kolvex::input {

// The narrowest fields that print each value, which the editor checks alike.
using rec::PrintedField;
using rec::kCrystalMuField;
using rec::kMediumMuField;
using rec::kGasketMuField;
using rec::kAnvilMuField;
using rec::kCurveField;
using rec::kWavelengthField;
using rec::kFractionField;

// `subject` names the value and its card ("ANVIL THICKNESS ON DAC ANVIL CARD");
// `unit` follows the value ("MM", "MM-1", or empty).

// False, after the fatal error "NEGATIVE <subject>: <value> <unit>", when value < 0.
bool not_negative(Engine& e, double value, std::string_view subject, std::string_view unit);

// False, after the fatal error "<subject> IS TOO LARGE: <value> <unit> (AT MOST <largest>)",
// when the value as printed does not fit `field`, the F field of the
// narrowest record that prints it.
bool printable(Engine& e, double value, PrintedField field, std::string_view subject, std::string_view unit);

// A value as a message shows it.
using rec::value_text;

}  // namespace kolvex::input
