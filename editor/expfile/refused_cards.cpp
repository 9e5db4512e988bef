// The cards that the engine refuses where they stand, or warns of and drops,
// walked in file order with what the engine holds between them: the members
// that a later card of the same kind keeps (anvil and plate coefficients, the
// gasket, the curve parameters, the rows of a psi table) and the coefficient
// before a CONTENTS card.
#include "expfile/refused_cards.h"

#include <array>
#include <cmath>
#include <string>

#include "card_rules.h"
#include "cell_contents.h"
#include "cell_volume.h"
#include "free_format.h"
#include "printed_fields.h"
#include "shell/program_state.h"

namespace kolvex::gui::expfile {

namespace {

namespace code = edit_error;

bool has(const std::string& text, std::string_view word) { return text.find(word) != std::string::npos; }

// Thrown at the first card the engine refuses.
[[noreturn]] void refuse(const EngineCard& card, int code, const std::string& text) {
    throw ReadFailure{code, "Line " + std::to_string(card.line) + ": " + text};
}

// "... the engine refuses this file!!" after the reason.
[[noreturn]] void engine_refuses(const EngineCard& card, int code, const std::string& reason) {
    refuse(card, code, reason + ": the engine refuses this file!!");
}

// A value the engine prints in `field`: one that does not fit is refused.
void printable(const EngineCard& card, int code, double value, rec::PrintedField field, const std::string& what,
               const std::string& unit) {
    if (rec::printable(value, field)) return;
    engine_refuses(card, code,
                   what + " of " + rec::value_text(value) + unit + ", too large for the engine (at most " +
                       rec::largest_in(field) + ")");
}

void not_negative(const EngineCard& card, int code, double value, const std::string& what, const std::string& unit) {
    if (!(value < 0.0)) return;
    engine_refuses(card, code, what + " of " + rec::value_text(value) + unit + ", below zero");
}

// The engine's optional numbers of a card: each one given replaces its
// member, an empty item keeps it, the end of the card keeps the rest; a word
// that is no number stops the engine.
bool read_members(std::string_view text, double* const* members, int count) {
    rec::FreeFormat ff(text);
    for (int i = 0; i < count; ++i) {
        double v = *members[i];
        const rec::Item item = ff.real(v);
        if (item == rec::Item::Malformed) return false;
        if (item == rec::Item::Missing) break;
        *members[i] = v;
    }
    return true;
}

// What the engine holds between cards, as far as its checks of a card need it.
class EngineReading {
public:
    // The last WAVE or WAVEL card of the file, whose wavelength the engine uses.
    explicit EngineReading(const EngineCard* last_wavelength) : last_wavelength_(last_wavelength) {}

    void card(const EngineCard& c) {
        if (c.beyond_80)
            throw ReadFailure{code::card_beyond_column_80,
                              "Line " + std::to_string(c.beyond_80_line) + " holds a " +
                                  (c.beyond_80_line == c.line ? "card" : "row of a PSI table") +
                                  " that passes column 80, where the engine stops reading: the engine "
                                  "refuses this file!!"};
        switch (c.kind) {
        case CardKind::CardBehindMark:
            refuse(c, code::card_behind_comment,
                   "a '#' stands behind the text of a card, and the engine skips the whole line with a warning: "
                   "KolvexGUI would save the file without it!!");
        case CardKind::OtherDac:
            refuse(c, code::card_dac_type, "a DAC card with none of the engine's labels: the engine refuses this file!!");
        case CardKind::Blaxes: integers(c, 3, code::card_blaxes, "Wrong numbers on BLAXES Instruction!!"); break;
        case CardKind::Parity: integers(c, 4, code::card_parity, "Wrong numbers on PARITY Instruction!!"); break;
        case CardKind::Wavel: wavel(c); break;
        case CardKind::Cell: cell(c); break;
        case CardKind::Mu: mu(c); break;
        case CardKind::DacAnvil: pair(c, "ANVIL", anvil_mu_, code::card_dac_anvil, "ANVILS"); break;
        case CardKind::DacPlate: pair(c, "PLATE", plate_mu_, code::card_dac_plate, "PLATES"); break;
        case CardKind::DacOpen: open(c); break;
        case CardKind::DacGasket: gasket(c); break;
        case CardKind::DacMumedia: mumedia(c); break;
        case CardKind::DacAbspsi:
            if (has(c.text, "CURVE")) curve(c);
            else table(c);
            break;
        default: break;
        }
        kolvex_label(c);
        if (c.contents) contents(c);
    }

private:
    // The numbers of a six-letter card start in column 7.
    static std::string from_column_7(const EngineCard& c) { return c.text.substr(6); }

    static void integers(const EngineCard& c, int n, int failure, const char* message) {
        if (!card_values(from_column_7(c), std::string(static_cast<std::size_t>(n), 'i')).numbers(n))
            refuse(c, failure, message);
    }

    // The editor writes a wavelength of 0 while none is defined, and refuses
    // to save one once it is: the last wavelength card may hold it.
    void wavel(const EngineCard& c) const {
        const CardValues v = card_values(from_column_7(c), "ir");
        if (!v.numbers(2)) refuse(c, code::card_wavel, "Wrong numbers on WAVEL Instruction!!");
        if (v.value[1] == 0.0 && &c == last_wavelength_) return;
        if (!(v.value[1] > 0.0))
            engine_refuses(c, code::card_wavel, "WAVEL gives a wavelength of " + rec::value_text(v.value[1]) +
                                                    " A, which is not above zero");
        printable(c, code::card_wavel, v.value[1], rec::kWavelengthField, "WAVEL gives a wavelength", " A");
    }

    // Each CELL card replaces the parameters it gives; once all six are
    // given, they must describe a cell.
    void cell(const EngineCard& c) {
        const CardValues v = card_values(cell_numbers(c.text), "rrrrrr");
        if (v.end == rec::Item::Malformed) return;   // the reader's own box
        for (int i = 0; i < v.read(); ++i)
            if (v.given[i]) {
                cell_[static_cast<std::size_t>(i)] = v.value[i];
                cell_given_[static_cast<std::size_t>(i)] = true;
            }
        for (bool given : cell_given_)
            if (!given) return;
        if (!rec::cell_is_possible(cell_)) engine_refuses(c, code::card_cell, "CELL describes no unit cell");
    }

    // A positive coefficient is held per micrometre, anything else as read:
    // an empty item takes what is held.
    void mu(const EngineCard& c) {
        const CardValues v = card_values(after_word(c.text, "MU"), "r");
        if (v.read() < 1) return;   // the reader's own box
        const double value = v.given[0] ? v.value[0] : mu_held_;
        positive_mu_ = value > 0.0;
        mu_held_ = positive_mu_ ? value / 1000.0 : value;
        if (positive_mu_)
            printable(c, code::card_mu, mu_held_ * 1000.0, rec::kCrystalMuField,
                      "KOLVEX MU gives an absorption coefficient", " mm-1");
    }

    // The engine reads 60 characters after the word, unless a positive
    // coefficient came first: it then ignores the card with a warning.
    void contents(const EngineCard& c) const {
        if (positive_mu_) return;
        const std::string after = after_word(c.text, "CONTENTS");
        if (after.size() > rec::chemistry_columns &&
            after.find_first_not_of(' ', rec::chemistry_columns) != std::string::npos)
            engine_refuses(c, code::card_contents_z, "the cell contents on CONTENTS pass the 60 characters the engine reads");
    }

    void pair(const EngineCard& c, const char* word, std::array<double, 2>& mu, int failure, const char* which) {
        double thickness[2] = {0.0, 0.0};
        double* members[] = {&thickness[0], &mu[0], &thickness[1], &mu[1]};
        if (!read_members(after_word(c.text, word), members, 4))
            refuse(c, failure, std::string("Wrong numbers on Thickness and absorption coefficient for ") + which + "!!");
        for (double given : mu)
            if (given > 0.0)
                printable(c, failure, given, rec::kAnvilMuField,
                          "DAC " + std::string(word) + " gives an absorption coefficient", " mm-1");
    }

    static void open(const EngineCard& c) {
        double angles[2] = {0.0, 0.0};
        double* members[] = {&angles[0], &angles[1]};
        if (!read_members(after_word(c.text, "OPEN"), members, 2))
            refuse(c, code::card_dac_open_or_smallbeam, "Wrong values for Open angle!!");
    }

    // The coefficient given on a card is held per micrometre; one kept from an
    // earlier card stays converted. A negative one is an opaque gasket.
    void gasket(const EngineCard& c) {
        double mu = std::nan("");
        double* members[] = {&gasket_thickness_, &gasket_radius_, &mu, &gasket_fraction_};
        if (!read_members(after_word(c.text, "GASKET"), members, 4))
            refuse(c, code::card_dac_gasket, "Wrong values for GASKET Absorption!!");
        if (!std::isnan(mu)) gasket_mu_ = mu / 1000.0;
        if (!(gasket_mu_ < 0.0))
            printable(c, code::card_dac_gasket, gasket_mu_ * 1000.0, rec::kGasketMuField,
                      "DAC GASKET gives an absorption coefficient", " mm-1");
        not_negative(c, code::card_dac_gasket, gasket_fraction_, "DAC GASKET gives an illuminated fraction", "");
        printable(c, code::card_dac_gasket, gasket_fraction_, rec::kFractionField,
                  "DAC GASKET gives an illuminated fraction", "");
    }

    // The one number is required; an empty item is zero.
    static void mumedia(const EngineCard& c) {
        const CardValues v = card_values(after_word(c.text, "MUMEDIA"), "r");
        if (v.read() < 1) refuse(c, code::card_dac_mumedia, "Wrong value for Absorption coeff. for Medium!!");
        const double mu = v.given[0] ? v.value[0] : 0.0;
        not_negative(c, code::card_dac_mumedia, mu, "DAC MUMEDIA gives an absorption coefficient", " mm-1");
        printable(c, code::card_dac_mumedia, mu / 1000.0 * 1000.0, rec::kMediumMuField,
                  "DAC MUMEDIA gives an absorption coefficient", " mm-1");
    }

    void curve(const EngineCard& c) {
        double* members[] = {&epsilon_[0], &epsilon_[1]};
        if (!read_members(after_word(c.text, "CURVE"), members, 2))
            refuse(c, code::card_abspsi_curve, "Wrong number for relative absorption on PSI CURVE!!");
        if (epsilon_[1] < rec::no_second_epsilon) epsilon_[1] = epsilon_[0];
        for (double epsilon : epsilon_) {
            not_negative(c, code::card_abspsi_curve, epsilon, "DAC ABSPSI CURVE gives a curve parameter", "");
            printable(c, code::card_abspsi_curve, epsilon, rec::kCurveField, "DAC ABSPSI CURVE gives a curve parameter", "");
        }
    }

    // Each row fills the next slot from what it holds (an earlier table's row,
    // or the row dropped before it); a row with a negative angle or first
    // transmission is dropped, and the next one fills its slot.
    void table(const EngineCard& c) {
        if (!c.table_closed) refuse(c, code::abspsi_table_unterminated, "Not found the DAC Abspsi End line!!");
        std::size_t slot = 0;
        for (std::size_t k = 0; k < c.table_rows.size(); ++k) {
            EngineCard row_card;
            row_card.line = c.line + 1 + static_cast<int>(k);
            std::array<double, 3> row{};
            if (slot < psi_.size()) row = psi_[slot];
            if (rec::read_reals(c.table_rows[k], row.data(), 3) == rec::Item::Malformed)
                refuse(row_card, code::abspsi_table_values, "Problems reading values on PSI Table!!");
            if (slot < psi_.size()) psi_[slot] = row;
            if (row[0] < 0.0 || row[1] < 0.0) continue;
            const bool first = rec::first_transmission_possible(row[1]);
            if (!first || !rec::second_transmission_possible(row[2]))
                engine_refuses(row_card, code::abspsi_table_values,
                               "a row of the DAC ABSPSI table gives a transmission of " +
                                   rec::value_text(first ? row[2] : row[1]) + ", which must lie above 0 and at most at 1");
            if (slot >= psi_.size())
                refuse(row_card, code::abspsi_table_values, "More than 100 rows in the PSI Table: it holds at most 100!!");
            if (psi_[slot][2] < rec::kNoSecondTransmission) psi_[slot][2] = psi_[slot][1];
            ++slot;
        }
    }

    // A KOLVEX card with none of the engine's labels, or a MODEL card that
    // names none of its models: the engine warns, and the editor has no place
    // for the card.
    static void kolvex_label(const EngineCard& c) {
        if (c.kind == CardKind::OtherKolvex && !has(c.text, "MODEL"))
            refuse(c, code::card_kolvex_label,
                   "a KOLVEX card with none of the engine's labels, which the engine warns of: KolvexGUI would save "
                   "the file without it!!");
        const bool model_unnamed = c.kind == CardKind::Face || c.kind == CardKind::Corner ||
                                   c.kind == CardKind::Origin || c.kind == CardKind::OtherKolvex;
        if (model_unnamed && has(c.text, "MODEL"))
            refuse(c, code::card_kolvex_label,
                   "KOLVEX MODEL names none of the engine's models, which the engine warns of: KolvexGUI would save "
                   "the file without it!!");
    }

    std::array<double, 6> cell_{};
    std::array<bool, 6> cell_given_{};
    double mu_held_ = 0.0;
    bool positive_mu_ = false;
    std::array<double, 2> anvil_mu_{}, plate_mu_{}, epsilon_{};
    double gasket_thickness_ = 0.0, gasket_radius_ = 0.0, gasket_mu_ = 0.0, gasket_fraction_ = 0.0;
    std::array<std::array<double, 3>, max_psi_rows> psi_{};
    const EngineCard* last_wavelength_;
};

}  // namespace

std::optional<ReadFailure> first_refused_card(const std::vector<EngineCard>& cards) {
    const EngineCard* last_wavelength = nullptr;
    for (const EngineCard& c : cards)
        if (c.kind == CardKind::Wavel || c.kind == CardKind::Wave) last_wavelength = &c;
    EngineReading reading(last_wavelength);
    try {
        for (const EngineCard& c : cards) reading.card(c);
    } catch (const ReadFailure& refusal) {
        return refusal;
    }
    return std::nullopt;
}

}  // namespace kolvex::gui::expfile
