// DAC cards: the diamond-anvil cell's type, anvils and backing plates,
// opening angles, gasket, crystal placement, rotation about phi, pressure
// medium, and the user's anvil transmission as a curve or a table of psi.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "card_rules.h"
#include "fixed_format.h"
#include "include/codes.h"
#include "include/degrees.h"
#include "input/card_limits.h"
#include "input/card_text.h"
#include "free_format.h"
#include "input/input.h"
#include "services/messages.h"
#include "services/streams.h"

namespace kolvex {

using rec::FreeFormat;
using rec::Item;

namespace {

bool has(const std::string& card, const char* word) { return card.find(word) != std::string::npos; }

std::string_view after(const std::string& card, const char* word) {
    return input::columns_from(card, card.find(word) + std::char_traits<char>::length(word));
}

// Up to `count` reals into the targets; values not given keep theirs.
bool read_optional(Engine& e, const std::string& card, std::string_view text, double* const* targets, int count) {
    FreeFormat ff(text);
    for (int i = 0; i < count; ++i) {
        double v = *targets[i];
        const Item it = ff.real(v);
        if (!input::optional(e, card, it)) return false;
        if (it == Item::Missing) break;
        *targets[i] = v;
    }
    return true;
}

void type_card(Engine& e, const std::string& card) {
    FreeFormat ff(after(card, "TYPE"));
    int type = e.dac.DAC_TYPE;
    if (!input::required(e, card, ff.integer(type))) return;
    if (type >= DacType::None && type <= DacType::UserCurve) {
        e.dac.DAC_TYPE = type;
        return;
    }
    // A type that is no cell (a typing slip for 1, say) drops every anvil,
    // gasket and medium factor: said, not left to the listing to show.
    e.dac.DAC_TYPE = DacType::None;
    WARNING(e, "DAC TYPE " + std::to_string(type) +
                   " IS NOT 0 TO 5: TYPE 0 TAKEN, NO DIAMOND-ANVIL CELL CORRECTIONS WILL BE MADE");
}

// A curve parameter is the sum of mu*t of an anvil. A second one below
// rec::no_second_epsilon is not given and copies the first; one still negative after
// that would make an anvil transmit more than it receives.
void curve_card(Engine& e, const std::string& card) {
    auto& d = e.dac;
    double* targets[] = {&d.ABSPSI_PAR[0], &d.ABSPSI_PAR[1]};
    if (!read_optional(e, card, after(card, "CURVE"), targets, 2)) return;
    d.NPSI = -1;
    if (d.ABSPSI_PAR[1] < rec::no_second_epsilon) d.ABSPSI_PAR[1] = d.ABSPSI_PAR[0];
    for (double epsilon : d.ABSPSI_PAR) {
        static constexpr const char* subject = "CURVE PARAMETER ON DAC ABSPSI CURVE CARD";
        if (!input::not_negative(e, epsilon, subject, "")) return;
        if (!input::printable(e, epsilon, input::kCurveField, subject, "")) return;
    }
}

// An anvil transmits some of the beam and never more than it receives: a
// transmission lies above 0 (none at all would need an infinite correction)
// and at most at 1. A second value below kNoSecondTransmission is not given
// (the first serves both anvils).
bool transmissions_possible(Engine& e, const std::array<double, 3>& row, const std::string& line) {
    const bool first = rec::first_transmission_possible(row[1]);
    const bool second = rec::second_transmission_possible(row[2]);
    if (first && second) return true;
    ERROR(e, input::card_message(e,
                                 "TRANSMISSION ON DAC ABSPSI TABLE ROW MUST BE ABOVE 0 AND AT MOST 1: " +
                                     input::value_text(first ? row[2] : row[1]) + " IN ROW",
                                 line));
    return false;
}

// The table rows follow the ABSPSI card, read as written, up to a line that
// holds END. Rows with a negative angle or first transmission are dropped.
void table_rows(Engine& e, std::string& card) {
    auto& d = e.dac;
    int n = 1;   // the row being filled
    std::string line;
    bool overlong = false;
    while (true) {
        if (!input::next_card(e, line, overlong)) {
            ERROR(e, "END OF EXP FILE INSIDE DAC ABSPSI TABLE: NO LINE WITH END");
            return;
        }
        card = line;
        if (line.find("END") != std::string::npos) break;
        if (overlong) return input::overlong_error(e, line);
        // Values missing at the end of a line keep what the row holds.
        std::array<double, 3> row{};
        if (n <= kMaxPsiRows) row = d.PSIABS[n - 1];
        if (rec::read_reals(line, row.data(), 3) == Item::Malformed) return input::read_error(e, line);
        if (n <= kMaxPsiRows) d.PSIABS[n - 1] = row;
        if (row[0] < 0.0 || row[1] < 0.0) continue;
        if (!transmissions_possible(e, row, line)) return;
        if (n > kMaxPsiRows) {
            ERROR(e, input::card_message(e, "TOO MANY ROWS IN DAC ABSPSI TABLE: LIMIT IS " + std::to_string(kMaxPsiRows),
                                         line));
            return;
        }
        if (d.PSIABS[n - 1][2] < rec::kNoSecondTransmission) d.PSIABS[n - 1][2] = d.PSIABS[n - 1][1];
        ++n;
    }
    d.NPSI = n - 1;
}

void abspsi_card(Engine& e, std::string& card) {
    if (has(card, "CURVE")) return curve_card(e, card);
    table_rows(e, card);
}

// Thicknesses (mm) and coefficients (mm-1) of the two anvils or the two
// backing plates. Small or negative values stand for values not given, which
// the defaults after the last card fill in; what is still negative then is
// refused there. A coefficient that is given must fit the field that prints it.
void pair_card(Engine& e, const std::string& card, const char* word, std::array<double, 2>& thickness,
               std::array<double, 2>& mu) {
    double* targets[] = {&thickness[0], &mu[0], &thickness[1], &mu[1]};
    if (!read_optional(e, card, after(card, word), targets, 4)) return;
    const std::string coefficient = rec::format1("('ABSORPTION COEFFICIENT ON DAC ',A,' CARD')", {std::string(word)});
    for (double given : mu)
        if (given > 0.0 && !input::printable(e, given, input::kAnvilMuField, coefficient, "MM-1")) return;
}

void open_card(Engine& e, const std::string& card) {
    auto& d = e.dac;
    double open[2] = {0.0, 0.0};
    double* targets[] = {&open[0], &open[1]};
    if (!read_optional(e, card, after(card, "OPEN"), targets, 2)) return;
    if (open[1] < rec::no_second_opening) open[1] = open[0];
    d.PSIMAX = {open[0] * kRadPerDeg, open[1] * kRadPerDeg};
}

void gasket_card(Engine& e, const std::string& card) {
    auto& d = e.dac;
    double mu = std::nan("");
    double* targets[] = {&d.GASKET_THICKNESS, &d.GASKET_RADIUS, &mu, &d.GASKET_FRACTION};
    if (!read_optional(e, card, after(card, "GASKET"), targets, 4)) return;
    // Only a coefficient given on this card is converted (mm-1 to per
    // micrometre); one kept from an earlier card has been converted already.
    if (!std::isnan(mu)) d.GASKET_MU = mu / 1000.0;
    d.IOPAQUE = d.GASKET_MU < 0.0 ? 1 : 0;   // a negative coefficient: the gasket stops every beam
    if (d.IOPAQUE == 0 && !input::printable(e, d.GASKET_MU * 1000.0, input::kGasketMuField,
                                            "ABSORPTION COEFFICIENT ON DAC GASKET CARD", "MM-1"))
        return;
    // A fraction of the crystal's volume: a negative one (an opaque gasket
    // is a negative coefficient, the third number) obscures nothing.
    static constexpr const char* fraction = "ILLUMINATED FRACTION ON DAC GASKET CARD";
    if (!input::not_negative(e, d.GASKET_FRACTION, fraction, "") ||
        !input::printable(e, d.GASKET_FRACTION, input::kFractionField, fraction, ""))
        return;
    e.model.IGASKET = 1;
}

void mumedia_card(Engine& e, const std::string& card) {
    FreeFormat ff(after(card, "MUMEDIA"));
    double mu = 0.0;
    if (!input::required(e, card, ff.real(mu))) return;
    static constexpr const char* subject = "ABSORPTION COEFFICIENT ON DAC MUMEDIA CARD";
    if (!input::not_negative(e, mu, subject, "MM-1")) return;
    e.dac.MUMEDIA = mu / 1000.0;
    if (!input::printable(e, e.dac.MUMEDIA * 1000.0, input::kMediumMuField, subject, "MM-1")) return;
    e.dac.IMUMEDIA = 1;
}

void phizero_card(Engine& e, const std::string& card) {
    auto& d = e.dac;
    FreeFormat ff(after(card, "PHIZERO"));
    double phi = d.PHIZERO;
    if (!input::required(e, card, ff.real(phi))) return;
    d.PHIZERO = phi;
    // Rotation of the cell about the phi (z) axis and its inverse.
    const double p = d.PHIZERO * kRadPerDeg, c = std::cos(p), s = std::sin(p);
    d.TPHIDAC[0][0] = c;
    d.TPHIDAC[0][1] = -s;
    d.TPHIDAC[1][0] = s;
    d.TPHIDAC[1][1] = c;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) d.TDACPHI[i][j] = d.TPHIDAC[j][i];
}

// A thickness below the least one taken, as the warning shows it: the seven
// digits of value_text where they tell it from that least one, every digit
// otherwise (0.99999999999 is not "1"); a zero as 0, whatever its sign.
std::string thickness_below(double thickness) {
    if (thickness == 0.0) return "0";
    const std::string text = input::value_text(thickness);
    if (std::strtod(text.c_str(), nullptr) < rec::thinnest_dac_crystal) return text;
    char digits[32];
    const auto written = std::to_chars(digits, digits + sizeof digits, thickness);
    return std::string(digits, written.ptr);
}

void crystal_card(Engine& e, const std::string& card) {
    auto& d = e.dac;
    FreeFormat ff(after(card, "CRYSTAL"));
    int anvil = 0;
    double thickness = d.DAC_CRYSTAL_THICKNESS;
    const Item anvil_item = ff.integer(anvil);
    if (!input::required(e, card, anvil_item)) return;
    if (!input::required(e, card, ff.real(thickness))) return;
    d.DAC_CRYSTAL_ANVIL = (anvil == 1 || anvil == 2) ? anvil : 1;
    if (anvil_item == Item::Null)   // ",30": an empty place where the anvil stands
        WARNING(e, "NO ANVIL GIVEN ON DAC CRYSTAL CARD: THE CRYSTAL IS TAKEN TO LIE ON ANVIL 1");
    else if (d.DAC_CRYSTAL_ANVIL != anvil)
        WARNING(e, "ANVIL " + std::to_string(anvil) +
                       " ON DAC CRYSTAL CARD IS NOT 1 OR 2: THE CRYSTAL IS TAKEN TO LIE ON ANVIL 1");
    d.DAC_CRYSTAL_THICKNESS = thickness < rec::thinnest_dac_crystal ? rec::default_dac_crystal_thickness : thickness;
    if (thickness < rec::thinnest_dac_crystal)
        WARNING(e, "CRYSTAL THICKNESS " + thickness_below(thickness) + " MICRONS ON DAC CRYSTAL CARD IS BELOW " +
                       input::value_text(rec::thinnest_dac_crystal) + ": " + input::value_text(rec::default_dac_crystal_thickness) +
                       " MICRONS TAKEN");
}

}  // namespace

void READ_DAC(Engine& e, std::string& card) {
    auto& d = e.dac;
    // The first sub-label found anywhere on the card decides.
    if (has(card, "TYPE")) return type_card(e, card);
    if (has(card, "ABSPSI")) return abspsi_card(e, card);
    if (has(card, "ANVIL")) return pair_card(e, card, "ANVIL", d.TDIAMOND, d.MU_DIA);
    if (has(card, "PLATE")) return pair_card(e, card, "PLATE", d.TBERYL, d.MU_BE);
    if (has(card, "OPEN")) return open_card(e, card);
    if (has(card, "GASKET")) return gasket_card(e, card);
    if (has(card, "MUMEDIA")) return mumedia_card(e, card);
    if (has(card, "PHIZERO")) return phizero_card(e, card);
    if (has(card, "CRYSTAL")) return crystal_card(e, card);
    if (has(card, "SMALLBEAM")) {
        d.SMALLBEAM = 1;
        return;
    }
    ERROR(e, input::card_message(e, "UNRECOGNISED LABEL ON A DAC CARD", card));
}

}  // namespace kolvex
