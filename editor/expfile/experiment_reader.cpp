// The editor's reading of an experiment file's lines into the title and the
// two records. The lines are the engine's cards (engine_cards.h), and each
// card is read as the engine reads it: a card given twice is the last one,
// cards read in turn (WAVEL and WAVE, KOLVEX MU and CONTENTS, CELL, 2THETA,
// DAC ABSPSI, and DAC ANVIL, PLATE and GASKET, whose members not given keep
// an earlier card's values) are applied in file order, and an absent card
// leaves the engine's own default. The first card that the engine would
// refuse, checked where it stands whatever cards of its kind follow
// (refused_cards.h), or that the records cannot hold, ends the reading with
// its code and message.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "expfile/card_fields.h"
#include "expfile/engine_cards.h"
#include "expfile/experiment_text.h"
#include "expfile/refused_cards.h"
#include "card_rules.h"
#include "cell_contents.h"
#include "cell_volume.h"
#include "fixed_format.h"
#include "printed_fields.h"
#include "shell/program_state.h"
#include "text/text_routines.h"

namespace kolvex::gui::expfile {

namespace {

namespace code = edit_error;

// Thrown at the first card that cannot be used.
struct Stop {
    int code;
    std::string message;
};

std::string moved_left(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

std::string trimmed_right(std::string_view text) {
    const auto last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

std::string trimmed(std::string_view text) { return trimmed_right(moved_left(text)); }

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

bool is_blank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// A box that names the card by its line.
std::string on_line(const EngineCard& card, const std::string& text) {
    return "Line " + std::to_string(card.line) + ": " + text;
}

// The file's cards as the engine sees them, and the searches over them.
class CardLines {
public:
    explicit CardLines(const std::vector<std::string>& lines) : cards_(engine_cards(lines)) {}

    const std::vector<EngineCard>& all() const { return cards_.cards; }
    const std::optional<std::string>& title() const { return cards_.title; }

    // Every card of the kind, in file order.
    std::vector<const EngineCard*> every(CardKind kind) const {
        std::vector<const EngineCard*> found;
        for (const EngineCard& c : cards_.cards)
            if (c.kind == kind) found.push_back(&c);
        return found;
    }
    // The card of the kind that the engine applies last, which is the one it keeps.
    const EngineCard* last(CardKind kind) const {
        const auto found = every(kind);
        return found.empty() ? nullptr : found.back();
    }

private:
    EngineCards cards_;
};

// The values of a six-letter card start in column 7.
std::string from_column_7(const EngineCard& c) { return c.text.substr(6); }

// The one real a card takes from the text, as the engine reads it: a number,
// or an empty item before a comma that leaves `held`, what the engine holds
// before the card; nothing when the text has no number first.
std::optional<double> single_value(std::string_view text, double held) {
    const CardValues v = card_values(text, "r");
    if (v.read() < 1) return std::nullopt;
    return v.given[0] ? v.value[0] : held;
}

// The same for the value after the card's word.
std::optional<double> value_after(const EngineCard& card, std::string_view word, double held) {
    return single_value(after_word(card.text, word), held);
}

// ---- the lines before the cards ---------------------------------------------

// The "#! Diffractometer:" comment names the instrument; a later one wins.
void diffractometer_line(const std::vector<std::string>& lines, ExperimentRecord& r) {
    for (const auto& line : lines) {
        std::string left = moved_left(line);
        if (left.size() > card_columns) left.resize(card_columns);
        if (left.compare(0, 7, "#! Diff") != 0) continue;
        const auto colon = left.find(':');
        const std::string maker = lower(moved_left(colon == std::string::npos ? left : left.substr(colon + 1)).substr(0, 3));
        r.DIFFRACTOMETER_CHOICE = maker == "agi" ? 1 : maker == "bru" ? 2 : maker == "var" ? 3 : 4;
    }
}

// The title is columns 7-80 of the last TITLE line, leading blanks and all.
void title(const CardLines& c, std::string& title) {
    if (!c.title()) return;
    const std::string text = trimmed_right(*c.title());
    title = text.substr(0, std::min(text.size(), loaded_line_length - 6));
}

// ---- the general cards ----------------------------------------------------------
// A card takes the numbers it needs from the left; the engine reads no further.

// WAVEL and WAVE cards in file order: the last one gives the wavelength.
// The anode held beside it is the one the cards before the last WAVEL card
// give (all of them when a WAVE card comes last): a wavelength typed in
// place of that card's keeps it, as the engine would.
void wavelength(const CardLines& c, ExperimentRecord& r) {
    r.WAVEL = rec::default_wavelength;
    r.NO_WAVELENGTH_CARD = true;
    int anode = 0;
    for (const EngineCard& card : c.all()) {
        if (card.kind == CardKind::Wavel) {
            const CardValues v = card_values(from_column_7(card), "ir");
            if (!v.numbers(2)) throw Stop{code::card_wavel, "Wrong numbers on WAVEL Instruction!!"};
            r.WAVEL = v.value[1];
            r.WAVE_ANODE = 0;
            // a wavelength of no anode leaves the engine the anode of an earlier card
            r.EARLIER_ANODE = anode;
            anode = rec::anode_of_wavelength(r.WAVEL, anode);
        } else if (card.kind == CardKind::Wave) {
            // every symbol after the word is tried in the list's order: the last found names the anode
            const std::string symbols = after_word(card.text, "WAVE");
            int named = 0;
            for (std::size_t i = 0; i < anode_symbols.size(); ++i)
                if (symbols.find(anode_symbols[i]) != std::string::npos) named = static_cast<int>(i) + 1;
            if (named != 0) {
                anode = named;
                r.WAVEL = anode_kalpha1_wavelengths[named - 1];
                r.WAVE_ANODE = named;
            } else if (anode != 0) {
                // the anode of an earlier card, at the engine's own wavelength for it
                r.WAVEL = rec::anode_wavelengths[anode - 1];
                r.WAVE_ANODE = 0;
            } else {
                throw Stop{code::card_wavel, "Wrong value for WAVE Instruction!!"};
            }
            r.EARLIER_ANODE = anode;
        } else {
            continue;
        }
        r.IWAVEL = 1;
        r.NO_WAVELENGTH_CARD = false;
    }
}

template <std::size_t N>
void integers(const CardLines& c, CardKind kind, std::array<int, N>& out, int failure, const char* message) {
    const EngineCard* card = c.last(kind);
    if (!card) return;
    const CardValues v = card_values(from_column_7(*card), std::string(N, 'i'));
    if (!v.numbers(static_cast<int>(N))) throw Stop{failure, message};
    for (std::size_t i = 0; i < N; ++i) out[i] = static_cast<int>(v.value[i]);
}

// Each CELL card replaces the numbers it gives: the six parameters, the cell
// volume and the volume the engine uses, which it computes from the six when
// no card gave one. The six must stand on the card or an earlier one. The
// card written back holds the last six and, where they are needed, the two
// volumes.
void cell(const CardLines& c, ExperimentRecord& r) {
    const auto cards = c.every(CardKind::Cell);
    if (cards.empty()) return;
    const Stop failure{code::card_cell, "Wrong numbers on CELL Instruction!!"};
    std::array<double, 8> values{};
    std::array<bool, 6> given{};
    for (const EngineCard* card : cards) {
        const CardValues v = card_values(cell_numbers(card->text), "rrrrrrrr");
        if (v.end == rec::Item::Malformed) throw failure;
        for (int i = 0; i < v.read(); ++i) {
            if (!v.given[i]) continue;
            values[i] = v.value[i];
            if (i < 6) given[i] = true;
        }
        if (std::find(given.begin(), given.end(), false) != given.end()) throw failure;
        if (values[7] < rec::no_volume)
            values[7] = rec::cell_volume({values[0], values[1], values[2], values[3], values[4], values[5]}, false);
    }
    for (int i = 0; i < 6; ++i) r.CELL[i] = values[i];
    r.CELL_AS_READ = r.CELL;
    r.CELL_VOLUMES = {values[6], values[7]};
    const bool own_volume = values[7] != rec::cell_volume(r.CELL, false);
    r.CELL_VOLUMES_GIVEN = own_volume ? 2 : values[6] != 0.0 ? 1 : 0;
}

// The matrix lines in file order: from the first UBL line on, every row is
// read from column 4 and the matrix carries the wavelength.
void orientation(const CardLines& c, ExperimentRecord& r) {
    std::vector<const EngineCard*> rows;
    for (const EngineCard& card : c.all())
        if (card.kind == CardKind::Ub || card.kind == CardKind::Ubl) rows.push_back(&card);
    if (rows.empty()) return;
    bool ubl = false;
    for (const EngineCard* row : rows) ubl = ubl || row->kind == CardKind::Ubl;
    const std::array<Stop, 3> failures =
        ubl ? std::array<Stop, 3>{Stop{code::card_ubl, "Wrong numbers on UBL Instruction!!"},
                                  Stop{code::card_ubl, "Wrong numbers on UBL Instruction!!"},
                                  Stop{code::card_ubl, "Wrong numbers on UBL Instruction!!"}}
            : std::array<Stop, 3>{Stop{code::card_ub, "Wrong numbers on UB1 Instruction!!"},
                                  Stop{code::card_ub, "Wrong numbers on UB2 Instruction!!"},
                                  Stop{code::card_ub, "Wrong numbers on UB3 Instruction!!"}};
    std::array<std::array<double, 3>, 3> ub{};
    bool from_4 = false;
    for (std::size_t row = 0; row < 3; ++row) {
        if (row >= rows.size()) throw failures[row];
        from_4 = from_4 || rows[row]->kind == CardKind::Ubl;
        // an empty item leaves the row's zero
        const CardValues v = card_values(rows[row]->text.substr(from_4 ? 3 : 2), "rrr");
        if (v.read() < 3) throw failures[row];
        for (int k = 0; k < 3; ++k) ub[row][k] = v.value[k];
    }
    if (rows.size() > 3) throw failures[2];
    r.UB = ub;
    r.UB_GIVEN = true;
    r.UBL_GIVEN = ubl;
}

void scale(const CardLines& c, ExperimentRecord& r) {
    for (const EngineCard* card : c.every(CardKind::Scale)) {
        const auto v = single_value(from_column_7(*card), r.SCALE);
        if (!v) throw Stop{code::card_scale, "Wrong numbers on SCALE Instruction!!"};
        r.SCALE = *v;
        r.SCALE_CARD = true;
    }
}

// A 2theta limit stands in the ten columns after its word MIN or MAX,
// anywhere on the card; each card sets the limits it names.
constexpr std::size_t twotheta_field = 10;

void twotheta(const CardLines& c, ExperimentRecord& r) {
    const Stop failure{code::card_2theta, "Wrong numbers on 2THETA Instruction!!"};
    for (const EngineCard* card : c.every(CardKind::TwoTheta)) {
        for (const auto& [word, limit] : {std::pair<const char*, double*>{"MAX", &r.TWOTHETA_MAX},
                                          std::pair<const char*, double*>{"MIN", &r.TWOTHETA_MIN}}) {
            if (card->text.find(word) == std::string::npos) continue;
            const std::string field = after_word(card->text, word).substr(0, twotheta_field);
            const auto v = single_value(field, *limit);
            if (!v) throw failure;
            *limit = *v;
        }
    }
}

void options(const CardLines& c, ExperimentRecord& r) {
    // An empty item keeps the threshold the engine holds: none below zero.
    double held = 0.0;
    for (const EngineCard* card : c.every(CardKind::LessThan)) {
        const auto v = value_after(*card, "LESSTHAN", held);
        if (!v) throw Stop{code::card_lessthan, "Wrong numbers on KOLVEX LESSTHAN Instruction!!"};
        r.LESSTHAN = *v;
        held = *v > 0.0 ? *v : 0.0;
    }
    // A word found anywhere on the card decides; of several, the last tried.
    for (const EngineCard* card : c.every(CardKind::IntRej))
        if (card->text.find("KEEP") != std::string::npos) r.INTREJ_KEEP = true;
    for (const EngineCard* card : c.every(CardKind::NegInt)) {
        if (card->text.find("KEEP") != std::string::npos) r.NEGINT_CHOICE = 1;
        if (card->text.find("REJECT") != std::string::npos) r.NEGINT_CHOICE = 2;
        if (card->text.find("ZERO") != std::string::npos) r.NEGINT_CHOICE = 3;
    }
    for (const EngineCard* card : c.every(CardKind::NegSig)) {
        if (card->text.find("KEEP") != std::string::npos) r.NEGSIG_CHOICE = 1;
        if (card->text.find("REJECT") != std::string::npos) r.NEGSIG_CHOICE = 2;
    }
}

// Z as the engine reads it: a real number; the record holds a whole one.
int whole_z(const EngineCard& card, std::string_view text) {
    double z = 0.0;
    if (!rec::parse_real(text, z)) throw Stop{code::card_contents_z, "Wrong number on CONTENTS for Z Instruction!!"};
    if (z != std::floor(z) || std::fabs(z) > std::numeric_limits<int>::max())
        throw Stop{code::card_contents_z, on_line(card, "CONTENTS gives Z = " + std::string(text) +
                                                            ", which is not a whole number: KolvexGUI holds a whole Z!!")};
    return static_cast<int>(z);
}

// The formula and Z of a CONTENTS card as the engine reads them from the
// characters after the word: Z where the engine finds it (1 without a mark),
// and the formula, as written, from the rest.
void contents_text(const EngineCard& card, ExperimentRecord& r) {
    const Stop failure{code::card_contents_z, "Wrong number on CONTENTS for Z Instruction!!"};
    const std::size_t from = card.text.find("CONTENTS") + 8;
    const std::string chemistry = card.text.substr(from, rec::chemistry_columns);
    const std::string written = card.as_written.substr(from, rec::chemistry_columns);
    const rec::ZOnContents at = rec::z_on_contents(chemistry);
    int z = 1;
    std::string formula = trimmed(written);
    if (at.given()) {
        if (!at.has_value()) throw failure;
        z = whole_z(card, at.value(chemistry));
        formula = trimmed(written.substr(0, at.mark));
        const std::string after = trimmed(written.substr(at.value_end));
        if (!after.empty()) formula += (formula.empty() ? "" : " ") + after;
    }
    // another "=" would stand beside the Z written back, where the engine may take it for the mark
    if (formula.find('=') != std::string::npos) throw failure;
    if (formula.empty())
        throw Stop{code::card_contents_z, on_line(card, "CONTENTS gives no formula, and the engine warns of a zero "
                                                        "absorption coefficient: KolvexGUI would save the file without "
                                                        "the card!!")};
    r.Z_UNITS = z;
    r.CONTENTS = formula;
}

// KOLVEX MU and CONTENTS in file order, as the engine weighs them: a CONTENTS
// card after a positive coefficient is ignored, a MU card after CONTENTS
// replaces it.
void contents_and_mu(const CardLines& c, ExperimentRecord& r) {
    const EngineCard* contents = nullptr;
    bool positive_mu = false;
    auto beside = [&r](const EngineCard& card, bool before) {
        const std::string& t = card.as_written;
        r.CONTENTS_BESIDE_MU = trimmed_right(t.substr(card.text.find("CONTENTS") + 8));
        r.CONTENTS_BEFORE_MU = before;
    };
    // What the engine holds before a MU card, which an empty item keeps: a
    // positive coefficient per micrometre, anything else as read.
    double held = 0.0;
    for (const EngineCard& card : c.all()) {
        if (card.kind == CardKind::Mu) {
            const auto v = value_after(card, "MU", held);
            if (!v) throw Stop{code::card_mu, "Wrong numbers on KOLVEX MU Instruction!!"};
            held = *v > 0.0 ? *v / 1000.0 : *v;
            // a coefficient replaces the contents before it
            if (contents) beside(*contents, true);
            contents = nullptr;
            // a coefficient that is not positive is none at all
            r.MU = *v > 0.0 ? *v : 0.0;
            r.MU_GIVEN = true;
            r.MU_CARD = true;
            positive_mu = *v > 0.0;
        }
        if (!card.contents) continue;
        if (positive_mu)
            beside(card, false);   // contents after a positive coefficient are ignored
        else
            contents = &card;
    }
    if (!contents) return;
    contents_text(*contents, r);
    r.MU_GIVEN = false;
    r.MU = 0.0;
    r.MU_CARD = false;
    r.CONTENTS_BESIDE_MU.clear();
}

// Every ORIGIN card sets the shift; an empty item keeps a member as it was.
void origin(const CardLines& c, ExperimentRecord& r) {
    for (const EngineCard* card : c.every(CardKind::Origin)) {
        const CardValues v = card_values(after_word(card->text, "ORIGIN"), "rrr");
        if (v.read() < 3) throw Stop{code::card_origin, "Wrong numbers on KOLVEX ORIGIN Instruction!!"};
        for (int i = 0; i < 3; ++i)
            if (v.given[i]) r.MODEL_ORIGIN[i] = v.value[i];
    }
}

// The model words in the engine's order (the first found on the card wins),
// the editor's choice for each, and the columns skipped after the word.
struct ModelWord {
    const char* word;
    int choice;
    std::size_t skip;
};
constexpr std::array<ModelWord, 5> model_words = {
    {{"HKL", 3, 0}, {"XYZFACE", 4, 0}, {"XYZCORNER", 2, 0}, {"SPHERE", 6, 0}, {"FILLED GASKET", 5, 1}}};
int grid_power(double v) {
    if (!(v >= 0.0 && v <= rec::largest_grid_power && v == std::floor(v)))
        throw Stop{code::card_model_grid,
                   "Grid points in Gaussian Integrations on KOLVEX MODEL must be whole numbers from 0 to 5: the "
                   "engine refuses this file!!"};
    return static_cast<int>(v);
}

// Every MODEL card names the model and sets its numbers; an empty item keeps
// what the engine holds, its defaults or an earlier card's.
void model(const CardLines& c, ExperimentRecord& r) {
    // the engine's grid before any MODEL card, which an empty item keeps
    std::array<int, 3> grid = {rec::default_grid_power, rec::default_grid_power, rec::default_grid_power};
    int listing = 0;
    double radius = 0.0;
    auto item = [](const CardValues& v, int k, double held) { return v.given[k] ? v.value[k] : held; };
    for (const EngineCard* card : c.every(CardKind::Model)) {
        const ModelWord* kind = nullptr;
        for (const ModelWord& m : model_words)
            if (!kind && card->text.find(m.word) != std::string::npos) kind = &m;
        r.MODEL_CHOICE = kind->choice;
        r.CRYSTAL_ACTIVE = true;
        const std::string numbers = after_word(card->text, kind->word, kind->skip);
        if (kind->choice == 6) {
            const CardValues v = card_values(numbers, "rri");
            if (v.read() < 3)
                throw Stop{code::card_model_grid,
                           "Wrong numbers for Radius of Cristal and grid points in Gaussian Integrations!!"};
            radius = item(v, 0, radius);
            grid[0] = grid_power(item(v, 1, grid[0]));
            listing = static_cast<int>(item(v, 2, listing));
            r.SPHERE_RADIUS = radius;
            r.NGRID = {grid[0], grid[0], grid[0]};
        } else {
            const CardValues v = card_values(numbers, "rrri");
            if (v.read() < 4) throw Stop{code::card_model_grid, "Wrong numbers for grid points in Gaussian Integrations!!"};
            for (int k = 0; k < 3; ++k) grid[k] = grid_power(item(v, k, grid[k]));
            listing = static_cast<int>(item(v, 3, listing));
            r.NGRID = grid;
        }
        r.IGRID = listing;
        hold_model_card(r);
    }
}

// ---- faces and corners --------------------------------------------------------

// Numbers written back as a point text, each field wide enough to keep a
// blank before its number and with every digit the value holds.
std::string point_text(const CardValues& n, int first, int width) {
    std::string layout;
    std::vector<rec::Value> v;
    for (int k = first; k < first + 3; ++k) {
        const double x = n.value[k];
        if (!layout.empty()) layout += ',';
        layout += real_field(x, width, 3);
        v.emplace_back(x);
    }
    std::string text = rec::format1("(" + layout + ")", v);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// A face by Miller indices and its distance; the engine reads no further.
void hkl_face(const EngineCard& card, ExperimentRecord& r, int j) {
    const CardValues v = card_values(after_word(card.text, "FACE"), "wwwr");
    if (!v.numbers(3)) throw Stop{code::card_face, "Problems in the Miller indices defining FACES!!"};
    if (!v.numbers(4))
        throw Stop{code::card_face,
                   on_line(card, "a KOLVEX FACE card without a distance the engine can read: the engine refuses this "
                                 "file!!")};
    for (int k = 0; k < 3; ++k) {
        if (std::fabs(v.value[k]) > std::numeric_limits<int>::max())
            throw Stop{code::card_face, on_line(card, "a Miller index on KOLVEX FACE is too large for KolvexGUI!!")};
        r.FACE_HKL[k][j] = static_cast<int>(v.value[k]);
    }
    r.FACE_DIST[j] = v.value[3];
}

// The FACE or CORNER cards read as the model (2 corners, 3 hkl, 4 points) takes them.
void point_cards(const CardLines& c, ExperimentRecord& r, int model) {
    const bool corners = model == 2;
    const auto found = c.every(corners ? CardKind::Corner : CardKind::Face);
    const int failure = corners ? code::card_corner : code::card_face;
    if (found.size() > static_cast<std::size_t>(max_face_cards))
        throw Stop{failure, corners ? "More than 50 corners: the crystal model holds at most 50!!"
                                    : "More than 50 faces: the crystal model holds at most 50!!"};
    r.NFACE_CARDS = 0;
    for (const EngineCard* card : found) {
        const int j = r.NFACE_CARDS++;
        if (model == 3) {
            hkl_face(*card, r, j);
        } else if (model == 4) {
            const CardValues v = card_values(after_word(card->text, "FACE"), "rrrrrrrrr");
            if (!v.numbers(9)) throw Stop{failure, "Problems with the 3 points defining a face!!"};
            for (int k = 0; k < 3; ++k) r.FACE_POINTS[k][j] = point_text(v, 3 * k, 8);
        } else {
            const CardValues v = card_values(after_word(card->text, "CORNER"), "rrr");
            if (!v.numbers(3)) throw Stop{failure, "Problems with the point defining a corner!!"};
            r.FACE_POINTS[0][j] = point_text(v, 0, 9);
        }
    }
}

// FACE or CORNER cards beside a model that takes none (the engine skips them,
// beside a sphere with a warning): the record holds them as corners, or as
// faces by three points or else by Miller indices, whichever reads every
// card, so that a change to that model shows them. Beside the filled gasket,
// cards that read as none are left out without a box; beside a sphere, whose
// saved file must draw the engine's warning again, they end the reading.
void unused_point_cards(const CardLines& c, ExperimentRecord& r) {
    const bool corners = !c.every(CardKind::Corner).empty();
    if (!corners && c.every(CardKind::Face).empty()) return;
    const std::vector<int> kinds = corners ? std::vector<int>{2} : std::vector<int>{4, 3};
    for (const int model : kinds) {
        ExperimentRecord held = r;
        try {
            point_cards(c, held, model);
        } catch (const Stop&) {
            // beside a sphere, cards the record cannot hold would lose the engine's warning
            if (model == kinds.back() && r.MODEL_CHOICE == 6) throw;
            continue;
        }
        r.NFACE_CARDS = held.NFACE_CARDS;
        r.FACE_POINTS = held.FACE_POINTS;
        r.FACE_HKL = held.FACE_HKL;
        r.FACE_DIST = held.FACE_DIST;
        r.POINTS_BESIDE_MODEL = model;
        return;
    }
}

// ---- the diamond-anvil cell -------------------------------------------------------

// The engine's DAC types, 0 (no cell) to 5 (the user's curve or table).
constexpr int last_engine_dac_type = 5;

// The engine's type after its DAC TYPE cards: an empty item keeps the type
// held. A type out of the engine's range, which it replaces by none with a
// warning, the editor does not hold on any card: after a later card the
// warning would be lost. The last card's own number is the one the editor
// must know; nullopt without a card.
Stop unsupported_dac_type(const EngineCard& card) {
    return Stop{code::card_dac_type, on_line(card, "DAC TYPE number not supported by KolvexGUI!!")};
}

std::optional<int> last_dac_type(const CardLines& c, const EngineCard** last_card = nullptr) {
    std::optional<int> last;
    int held = 0;
    for (const EngineCard* card : c.every(CardKind::DacType)) {
        const CardValues v = card_values(after_word(card->text, "TYPE"), "i");
        if (v.read() < 1) throw Stop{code::card_dac_type, "Wrong number defining the DAC type!!"};
        last = v.given[0] ? static_cast<int>(v.value[0]) : held;
        if (*last < 0 || *last > last_engine_dac_type) throw unsupported_dac_type(*card);
        held = *last;
        if (last_card) *last_card = card;
    }
    return last;
}

void dac_type(const CardLines& c, DacRecord& d) {
    const EngineCard* card = nullptr;
    const auto type = last_dac_type(c, &card);
    if (!type) return;
    // the engine's type 5 (the user's curve or table) is the editor's choice 2
    if (*type != 0 && *type != 1 && *type != 5) throw unsupported_dac_type(*card);
    d.DAC_TYPE_CHOICE = *type == 5 ? 2 : *type;
    d.DAC_ACTIVE = *type != 0;
}

// The members that a kind of DAC card gives in order (an anvil or plate pair,
// the gasket), as the engine holds them after the last such card: every card
// in file order overwrites the members it gives, the first ones or, around
// an empty item between commas, some of them, and leaves the rest as they
// were (zero before the first card).
struct CardMembers {
    std::array<double, 4> value{};
    std::array<bool, 4> given{};              // given by some card
    // The members given are the first n; -1 when one is missing before a later one.
    int leading() const {
        int n = 0;
        while (n < 4 && given[n]) ++n;
        for (int k = n; k < 4; ++k)
            if (given[k]) return -1;
        return n;
    }
};

// nullopt when a card holds a word that is no number where the engine reads one.
std::optional<CardMembers> merged_members(const CardLines& c, CardKind kind, const char* word) {
    CardMembers m;
    for (const EngineCard* card : c.every(kind)) {
        const CardValues v = card_values(after_word(card->text, word), "rrrr");
        if (v.end == rec::Item::Malformed) return std::nullopt;
        for (int i = 0; i < v.read(); ++i) {
            if (v.given[i]) {
                m.value[i] = v.value[i];
                m.given[i] = true;
            }
        }
    }
    return m;
}

// An anvil or plate pair as the cards describe it and the record holds it.
struct PairRecord {
    std::array<std::array<double, 2>, 2>& pair;
    bool& identical;
    std::array<bool, 2>& of_anode;
};

// The anvil or plate cards: a thickness for both, a thickness and coefficient
// for both, or both pairs, where an empty item leaves a member that no card
// gives at zero. A coefficient not given (below the engine's threshold) is
// the anode's for the first side, and the first side's for the second. Three
// members the record does not hold.
bool pair_card(const CardLines& c, CardKind kind, const char* word, double anode_mu, const PairRecord& out,
               const Stop& failure) {
    out.of_anode = {true, true};
    out.pair[1] = {anode_mu, anode_mu};
    if (!c.last(kind)) return false;
    const auto m = merged_members(c, kind, word);
    if (!m || m->leading() == 0) throw failure;
    if (m->leading() == 3) {
        // the engine takes the first side's coefficient for the second
        const std::string card = std::string("DAC ") + word;
        throw Stop{failure.code, on_line(*c.last(kind), card + " gives three numbers in all, two thicknesses and one "
                                                        "coefficient, which the engine takes for both sides: "
                                                        "KolvexGUI holds one thickness, a thickness and a "
                                                        "coefficient, or both pairs!!")};
    }
    const auto& v = m->value;
    out.identical = !m->given[2] && !m->given[3];
    out.of_anode[0] = v[1] < rec::no_coefficient;
    out.pair[0][0] = v[0];
    out.pair[1][0] = out.of_anode[0] ? anode_mu : v[1];
    if (out.identical) {
        out.pair[0][1] = out.pair[0][0];
        out.pair[1][1] = out.pair[1][0];
        out.of_anode[1] = out.of_anode[0];
        return true;
    }
    out.pair[0][1] = v[2];
    out.pair[1][1] = v[3];
    out.of_anode[1] = false;
    take_the_engines_pair(out.pair, out.of_anode, kind == CardKind::DacPlate);
    return true;
}

void anvils_and_plates(const CardLines& c, const ExperimentRecord& r, DacRecord& d) {
    const int anode = engine_anode(r);
    pair_card(c, CardKind::DacAnvil, "ANVIL", rec::anvil_mu(anode), {d.ANVIL, d.ANVILS_IDENTICAL, d.ANVIL_MU_OF_ANODE},
              Stop{code::card_dac_anvil, "Wrong numbers on Thickness and absorption coefficient for ANVILS!!"});
    d.PLATES_ACTIVE = false;
    d.PLATES_ACTIVE =
        pair_card(c, CardKind::DacPlate, "PLATE", rec::plate_mu(anode), {d.PLATE, d.PLATES_IDENTICAL, d.PLATE_MU_OF_ANODE},
                  Stop{code::card_dac_plate, "Wrong numbers on Thickness and absorption coefficient for PLATES!!"});
}

// The engine's DAC type that uses the cards of the general type (anvils and
// plates) or of the user's type (curve and table): the editor's choice 1 or 2.
constexpr int general_type = 1, user_type = 2;

// The cards of one DAC type, held whatever type the file chose: a change of
// type on the DAC page then shows what the file gave. Cards that the chosen
// type does not use, and that the record cannot hold, are left out without a
// box, since Save writes none of them.
template <typename Read>
void held_for_type(const CardLines& c, DacRecord& d, int uses, Read read) {
    DacRecord held = d;
    try {
        read(c, held);
    } catch (const Stop&) {
        if (d.DAC_TYPE_CHOICE == uses) throw;
        return;
    }
    d = held;
}

void dac_cards(const CardLines& c, ExperimentRecord& r, DacRecord& d) {
    dac_type(c, d);
    held_for_type(c, d, general_type, [&r](const CardLines& cards, DacRecord& into) { anvils_and_plates(cards, r, into); });
    // Without an OPEN card the engine opens both anvils to its default angle.
    d.OPEN_ANGLE = {rec::default_opening, rec::default_opening};
    d.OPEN_IDENTICAL = true;
    if (const EngineCard* card = c.last(CardKind::DacOpen)) {
        // each card starts both angles from zero, which an empty item leaves
        const CardValues v = card_values(after_word(card->text, "OPEN"), "rr");
        if (v.end == rec::Item::Malformed || v.read() < 1)
            throw Stop{code::card_dac_open_or_smallbeam, "Wrong values for Open angle!!"};
        d.OPEN_ANGLE = {v.value[0], v.read() == 1 ? v.value[0] : v.value[1]};
        d.OPEN_IDENTICAL = v.read() == 1;
        // a second angle the engine takes for none is the first one
        if (d.OPEN_ANGLE[1] < rec::no_second_opening) d.OPEN_ANGLE[1] = d.OPEN_ANGLE[0];
    }
    if (c.last(CardKind::DacGasket)) {
        // A coefficient or fraction never given is the engine's zero; a
        // gasket without a hole radius stops the engine, and the editor
        // writes no gasket without its size.
        const auto m = merged_members(c, CardKind::DacGasket, "GASKET");
        if (!m) throw Stop{code::card_dac_gasket, "Wrong values for GASKET Absorption!!"};
        if (!m->given[0] || !m->given[1])
            throw Stop{code::card_dac_gasket,
                       on_line(*c.last(CardKind::DacGasket),
                               std::string("DAC GASKET gives no ") + (m->given[0] ? "hole radius" : "thickness") +
                                   ", without which the engine stops: KolvexGUI holds a gasket by its thickness "
                                   "and hole radius!!")};
        d.GASKET_THICKNESS = m->value[0];
        d.GASKET_RADIUS = m->value[1];
        d.GASKET_MU = m->value[2];
        d.GASKET_FRACTION = m->value[3];
        // a gasket that absorbs nothing still shadows the crystal
        d.GASKET_ACTIVE = true;
    }
    for (const EngineCard* card : c.every(CardKind::DacPhizero)) {
        const auto v = value_after(*card, "PHIZERO", d.PHIZERO);
        if (!v) throw Stop{code::card_dac_phizero, "Wrong value for PhiZero!!"};
        d.PHIZERO = *v;
        d.PHIZERO_CARD = true;
    }
    // An empty item leaves the engine's thickness (its default or an earlier
    // card's). The engine replaces an anvil other than 1 or 2 (an empty item
    // is none), and a thickness below its thinnest, with a warning: the
    // editor holds neither anvil, and a thickness kept on the last card
    // alone, where the saved card still draws the warning.
    double thickness = rec::default_dac_crystal_thickness;
    const auto crystal_cards = c.every(CardKind::DacCrystal);
    for (const EngineCard* card : crystal_cards) {
        const CardValues v = card_values(after_word(card->text, "CRYSTAL"), "ir");
        if (v.read() < 2) throw Stop{code::card_dac_crystal, "Wrong values for DAC CRYSTAL!!"};
        const int anvil = v.given[0] ? static_cast<int>(v.value[0]) : 0;
        if (anvil != 1 && anvil != 2)
            throw Stop{code::card_dac_crystal,
                       on_line(*card, "DAC CRYSTAL names anvil " + std::to_string(anvil) +
                                          ", which the engine replaces by anvil 1 with a warning: KolvexGUI holds "
                                          "anvil 1 or 2!!")};
        if (v.given[1] && v.value[1] < rec::thinnest_dac_crystal && card != crystal_cards.back())
            throw Stop{code::card_dac_crystal,
                       on_line(*card, "DAC CRYSTAL gives a thickness below 1, which the engine replaces with a "
                                      "warning, before a later DAC CRYSTAL card: KolvexGUI keeps the last card "
                                      "alone!!")};
        r.DAC_CRYSTAL_ANVIL = anvil;
        r.DAC_CRYSTAL_THICKNESS = v.given[1] ? v.value[1] : thickness;
        thickness = r.DAC_CRYSTAL_THICKNESS < rec::thinnest_dac_crystal ? rec::default_dac_crystal_thickness
                                                                   : r.DAC_CRYSTAL_THICKNESS;
        r.DAC_CRYSTAL_ACTIVE = true;
    }
    if (const EngineCard* card = c.last(CardKind::DacMumedia)) {
        // an empty item leaves the engine's zero
        const auto v = value_after(*card, "MUMEDIA", 0.0);
        if (!v) throw Stop{code::card_dac_mumedia, "Wrong value for Absorption coeff. for Medium!!"};
        d.MUMEDIA = *v;
        d.MEDIUM_ACTIVE = true;
    }
    if (r.MODEL_CHOICE == 5 && d.MEDIUM_ACTIVE) {
        d.MEDIUM_ACTIVE = false;
        throw Stop{code::card_dac_mumedia_filled_gasket, "Incompatible DAC MUMEDIA with KOLVEX MODEL FILLED GASKET!!"};
    }
    d.CARDS_WITHOUT_CELL = !d.DAC_ACTIVE;
    d.SMALLBEAM = c.last(CardKind::DacSmallBeam) != nullptr;
    if (d.SMALLBEAM) {
        if (r.MODEL_CHOICE > 1)
            throw Stop{code::card_dac_open_or_smallbeam, "Incompatible command DAC SMALLBEAM with actual crystal descriptions!!"};
        r.MODEL_CHOICE = 1;
        if (!r.DAC_CRYSTAL_ACTIVE) throw Stop{code::card_dac_open_or_smallbeam, "DAC SMALLBEAM need DAC Crystal command!!"};
    }
}

// The rows of one table as the engine keeps them: a row with a negative
// angle or first transmission is dropped, and its numbers stay in the slot
// that the next row then fills.
void table_rows(const EngineCard& card, DacRecord& d, std::array<bool, max_psi_rows>& two_given) {
    const Stop failure{code::abspsi_table_values, "Problems reading values on PSI Table!!"};
    if (!card.table_closed) throw Stop{code::abspsi_table_unterminated, "Not found the DAC Abspsi End line!!"};
    if (card.table_rows.empty()) throw Stop{code::abspsi_table_empty, "No PSI points were found!!"};
    int rows = 0;
    for (const std::string& line : card.table_rows) {
        const CardValues v = card_values(line, "rrr");
        if (v.end == rec::Item::Malformed || v.read() < 2) throw failure;
        if (rows >= max_psi_rows)
            throw Stop{code::abspsi_table_values, "More than 100 rows in the PSI Table: it holds at most 100!!"};
        // numbers not given keep what the row holds
        for (int k = 0; k < v.read(); ++k)
            if (v.given[k]) d.PSIABS[k][rows] = v.value[k];
        if (d.PSIABS[0][rows] < 0.0 || d.PSIABS[1][rows] < 0.0) continue;
        two_given[rows] = v.read() == 2;
        if (d.PSIABS[2][rows] < rec::kNoSecondTransmission) d.PSIABS[2][rows] = d.PSIABS[1][rows];
        ++rows;
    }
    if (rows == 0) throw Stop{code::abspsi_table_empty, "No PSI points were found!!"};
    d.NPSI = rows;
}

// DAC ABSPSI cards in file order: a curve or a table, and the last one decides.
void user_curve(const CardLines& c, DacRecord& d) {
    std::array<bool, max_psi_rows> two_given{};
    for (const EngineCard* card : c.every(CardKind::DacAbspsi)) {
        if (card->text.find("CURVE") == std::string::npos) {
            table_rows(*card, d, two_given);
            d.ABSPSI_ACTIVE = true;
            continue;
        }
        // The engine keeps both parameters from card to card: a number not
        // given, or a second one below its threshold, leaves what it holds,
        // and that second one is then the first.
        const CardValues v = card_values(after_word(card->text, "CURVE"), "rr");
        if (v.end == rec::Item::Malformed || v.read() < 1)
            throw Stop{code::card_abspsi_curve, "Wrong number for relative absorption on PSI CURVE!!"};
        for (int k = 0; k < v.read(); ++k)
            if (v.given[k]) d.ABSPSI_PAR[k] = v.value[k];
        if (d.ABSPSI_PAR[1] < rec::no_second_epsilon) d.ABSPSI_PAR[1] = d.ABSPSI_PAR[0];
        d.EPSILON_IDENTICAL = d.ABSPSI_PAR[1] == d.ABSPSI_PAR[0];
        d.ABSPSI_ACTIVE = false;
    }
    // One column serves both anvils where every row gave one factor.
    d.ABSPSI_IDENTICAL = d.NPSI > 0;
    for (int i = 0; i < d.NPSI; ++i)
        if (!two_given[i] || d.PSIABS[2][i] != d.PSIABS[1][i]) d.ABSPSI_IDENTICAL = false;
}

// The first card that the engine refuses where it stands, or warns of where
// the records cannot keep it, whatever cards of its kind follow.
void refused_by_the_engine(const CardLines& c) {
    if (const auto failure = first_refused_card(c.all())) throw Stop{failure->code, failure->message};
}

// FACE and CORNER cards against the model declared before them, as the
// engine tests them while it reads: faces after a model of corners, a sphere
// or the filled gasket, corners after a model of faces, and faces beside
// corners stop the engine.
void points_fit_the_model(const CardLines& c) {
    enum { none, faces, corners, other } declared = none;
    bool any_face = false, any_corner = false;
    for (const EngineCard& card : c.all()) {
        if (card.kind == CardKind::Model) {
            const std::string& t = card.text;
            declared = t.find("HKL") != std::string::npos || t.find("XYZFACE") != std::string::npos ? faces
                       : t.find("XYZCORNER") != std::string::npos                                  ? corners
                                                                                                    : other;
        } else if (card.kind == CardKind::Face) {
            if (declared == corners || declared == other || any_corner)
                throw Stop{code::card_face, "Line " + std::to_string(card.line) +
                                                ": a KOLVEX FACE card where the crystal model takes no faces: the "
                                                "engine refuses this file!!"};
            any_face = true;
        } else if (card.kind == CardKind::Corner) {
            if (declared == faces || declared == other || any_face)
                throw Stop{code::card_corner, "Line " + std::to_string(card.line) +
                                                  ": a KOLVEX CORNER card where the crystal model takes no corners: "
                                                  "the engine refuses this file!!"};
            any_corner = true;
        }
    }
}

// A sphere sits in no cell: the editor holds one or the other.
void sphere_in_no_cell(const CardLines& c, const ExperimentRecord& r) {
    if (r.MODEL_CHOICE != 6) return;
    const auto type = last_dac_type(c);
    if (type && *type >= 1 && *type <= 5)
        throw Stop{code::card_dac_type,
                   "KOLVEX MODEL SPHERE with a DAC TYPE card: the engine then leaves the crystal out of the "
                   "correction, and KolvexGUI holds no sphere in a cell!!"};
}

void read_cards(const CardLines& c, Experiment& x) {
    ExperimentRecord& r = x.record;
    DacRecord& d = x.dac;
    refused_by_the_engine(c);
    points_fit_the_model(c);
    title(c, x.title);
    wavelength(c, r);
    integers(c, CardKind::Parity, r.PARITY, code::card_parity, "Wrong numbers on PARITY Instruction!!");
    integers(c, CardKind::Blaxes, r.IBL, code::card_blaxes, "Wrong numbers on BLAXES Instruction!!");
    cell(c, r);
    orientation(c, r);
    scale(c, r);
    twotheta(c, r);
    options(c, r);
    contents_and_mu(c, r);
    origin(c, r);
    model(c, r);
    // The crystal is corrected when its absorption is known one way or the
    // other; a model without it still shapes the crystal that the gasket shadows.
    r.CRYSTAL_ACTIVE = !is_blank(r.CONTENTS) || std::fabs(r.MU) > no_crystal_mu || (r.MU_CARD && r.MU > 0.0) ||
                       r.MODEL_CHOICE != 0 || c.last(CardKind::DacSmallBeam) != nullptr;
    if (r.MODEL_CHOICE == 2 || r.MODEL_CHOICE == 3 || r.MODEL_CHOICE == 4)
        point_cards(c, r, r.MODEL_CHOICE);
    else if (r.MODEL_CHOICE != 0)
        unused_point_cards(c, r);
    // The spherical model takes no diamond-anvil cell.
    sphere_in_no_cell(c, r);
    if (r.MODEL_CHOICE == 6) {
        d.DAC_ACTIVE = false;
        return;
    }
    dac_cards(c, r, d);
    held_for_type(c, d, user_type, user_curve);
}

}  // namespace

bool CardValues::numbers(int n) const {
    if (read() < n) return false;
    for (int i = 0; i < n; ++i)
        if (!given[i]) return false;
    return true;
}

CardValues card_values(std::string_view card_text, std::string_view kinds) {
    rec::FreeFormat ff(card_text);
    CardValues out;
    for (const char kind : kinds) {
        double v = 0.0;
        int whole = 0;
        const rec::Item item = kind == 'i' ? ff.integer(whole) : kind == 'w' ? ff.whole(v) : ff.real(v);
        if (item == rec::Item::Missing || item == rec::Item::Malformed) {
            out.end = item;
            break;
        }
        out.value.push_back(kind == 'i' ? whole : v);
        out.given.push_back(item == rec::Item::Value);
    }
    return out;
}

std::optional<ReadFailure> read_experiment_lines(std::vector<std::string> lines, Experiment& x) {
    x = reset_experiment();
    diffractometer_line(lines, x.record);
    const CardLines cards(lines);
    try {
        read_cards(cards, x);
    } catch (const Stop& stop) {
        return ReadFailure{stop.code, stop.message};
    }
    return std::nullopt;
}

}  // namespace kolvex::gui::expfile
