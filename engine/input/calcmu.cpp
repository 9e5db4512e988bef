// Linear absorption coefficient and density from the unit-cell contents:
// mu = (sum of n_i A_i (mu/rho)_i) * rho / (sum of n_i A_i), with the density
// rho = Z * formula weight / (N_A * V) for the formula given on the CONTENTS card.
#include <string>
#include <string_view>

#include "cell_contents.h"
#include "fixed_format.h"
#include "input/card_text.h"
#include "input/elements.h"
#include "free_format.h"
#include "input/input.h"
#include "services/messages.h"

namespace kolvex {

namespace {

// Avogadro's number times 1e-24 (cm^3 per A^3): g/cm3 from g/mol and A^3.
constexpr double kAvogadroPerA3 = 0.6023;
// Counts below this are absent elements.
constexpr double kNoAtoms = 0.00001;
// A coefficient below this (cm-1) is taken as none at all.
constexpr double kSmallestMu = 0.01;
constexpr double kCmToMicrometre = 10000.0;

bool is_capital(char c) { return c >= 'A' && c <= 'Z'; }

// A count or Z that cannot be read: the message names the card and its line,
// as every card message does, although the reader has gone past it.
void fatal_contents(Engine& e, const std::string& what, const input::CardPlace& card) {
    ERROR(e, input::card_message(e, card, what + " ON CONTENTS CARD"));
}

// "Z=4" or "Z = 4": formula units per cell, blanked once read so that the
// elements are read from the rest. False after a fatal error.
bool read_z(Engine& e, std::string& work, const input::CardPlace& card) {
    const rec::ZOnContents at = rec::z_on_contents(work);
    if (!at.given()) return true;
    if (!at.has_value()) {
        fatal_contents(e, "Z MISSING", card);
        return false;
    }
    double z = 0.0;
    if (!rec::parse_real(at.value(work), z)) {
        fatal_contents(e, "Z IS NOT A NUMBER", card);
        return false;
    }
    e.chemistry.Z_UNITS = z;
    work.replace(at.mark, at.value_end - at.mark, at.value_end - at.mark, ' ');
    return true;
}

// The count of element z (1..92) found at `at`; its symbol and count are
// blanked so that a one-letter symbol is not found inside a taken one.
bool take_element(Engine& e, std::string& work, int z, std::size_t at, std::size_t symbol_length,
                  const input::CardPlace& card) {
    const std::size_t from = at + symbol_length;
    // The count runs to the next capital, or through the first comma before
    // it (a comma straight after the symbol does not end it).
    std::size_t end = from;
    while (end < work.size() && !is_capital(work[end])) ++end;
    const std::size_t comma = from + 1 < end ? work.find(',', from + 1) : std::string::npos;
    if (comma != std::string::npos && comma < end) end = comma + 1;

    double count = 1.0;
    rec::FreeFormat ff(std::string_view(work).substr(from, end - from));
    const std::string symbol(element_symbol(z).substr(0, symbol_length));
    if (ff.real(count) == rec::Item::Malformed) {
        fatal_contents(e, "ATOM COUNT OF " + symbol + " IS NOT A NUMBER", card);
        return false;
    }
    if (count < 0.0) {
        fatal_contents(e, "NEGATIVE ATOM COUNT OF " + symbol, card);
        return false;
    }
    e.chemistry.NE[z - 1] = count;
    work.replace(at, end - at, end - at, ' ');
    return true;
}

// Two-letter symbols first (CO is cobalt), then the one-letter ones.
bool read_elements(Engine& e, std::string& work, const input::CardPlace& card) {
    for (int pass = 2; pass >= 1; --pass)
        for (int z = 1; z <= kElements; ++z) {
            const std::string_view symbol = element_symbol(z);
            const std::size_t length = symbol[1] == ' ' ? 1 : 2;
            if (length != std::size_t(pass)) continue;
            const std::size_t at = work.find(symbol.substr(0, length));
            if (at == std::string::npos) {
                e.chemistry.NE[z - 1] = 0.0;
                continue;
            }
            if (!take_element(e, work, z, at, length, card)) return false;
        }
    return true;
}

}  // namespace

void CALCMU(Engine& e, const std::string& chemistry, const input::CardPlace& card) {
    auto& ch = e.chemistry;
    auto& m = e.model;
    if (e.cell.IANODE == 0) {
        WARNING(e, "NO WAVELENGTH SELECTED:  ABS COEFF CANNOT BE CALCULATED");
        m.IMU = 0;
        m.MU = 0.0;
        return;
    }
    std::string work = chemistry.substr(0, rec::chemistry_columns);
    work.resize(rec::chemistry_columns, ' ');
    ch.Z_UNITS = 1.0;
    if (!read_z(e, work, card)) return;
    if (!read_elements(e, work, card)) return;
    for (char c : work)
        if (c != ' ' && c != ',' && c != '.' && !(c >= '0' && c <= '9'))
            WARNING(e, "UNINTERPRETED CHARACTER ON CELL CONTENTS CARD");

    // Formula weight and the weight-averaged mass attenuation.
    double w = 0.0, s = 0.0;
    for (int i = 0; i < kElements; ++i) {
        if (!(ch.NE[i] > kNoAtoms)) continue;
        w += ch.NE[i] * ATOMICWEIGHT[i];
        s += ch.NE[i] * ATOMICWEIGHT[i] * MASSABS[e.cell.IANODE - 1][i];
    }
    ch.CALC_DENSITY = w * ch.Z_UNITS / (kAvogadroPerA3 * m.CELLVOL);
    const double mu = w > 0.0 ? s * ch.CALC_DENSITY / w : 0.0;   // cm-1
    if (!(w > 0.0) || mu < kSmallestMu) {
        m.MU = 0.0;
        m.IMU = 0;
        WARNING(e, "ABSCO CALCULATED NEGATIVE OR ZERO - SET TO ZERO");
        return;
    }
    m.MU = mu / kCmToMicrometre;
    m.IMU = 1;
}

}  // namespace kolvex
