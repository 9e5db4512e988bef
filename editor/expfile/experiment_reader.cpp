// The editor's reading of an experiment file's lines into the title and the
// two records. Each card is the first line that begins with its keyword, in
// any letter case; the title line is read first and is no card of any other
// kind, whatever words it holds. The first card that cannot be used ends the
// reading with its code and message.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "expfile/card_fields.h"
#include "expfile/experiment_text.h"
#include "fixed_format.h"
#include "shell/program_state.h"

namespace kolvex::gui::expfile {

namespace {

namespace code = edit_error;

// Thrown at the first card that cannot be used.
struct Stop {
    int code;
    std::string message;
};

// Below these magnitudes a coefficient counts as none.
constexpr double no_coefficient = 0.001;
// The model words of a MODEL card and the editor's model choices.
constexpr std::array<std::pair<const char*, int>, 5> model_words = {
    {{"XYZCORNER", 2}, {"HKL", 3}, {"XYZFACE", 4}, {"FILLED", 5}, {"SPHERE", 6}}};
// Texts that follow a keyword are cut to the engine's card width.
constexpr std::size_t text_buffer = card_columns;
// A card indented by this many blanks is no card.
constexpr std::size_t indent_limit = 6;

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

// The whole text (blanks round it aside) as one real number.
std::optional<double> to_real(std::string_view text) {
    std::string t = trimmed(text);
    if (!t.empty() && t[0] == '+') t.erase(0, 1);
    double v = 0.0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<int> to_integer(std::string_view text) {
    std::string t = trimmed(text);
    if (!t.empty() && t[0] == '+') t.erase(0, 1);
    int v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return v;
}

// The file's lines with comments and indented lines blanked, and the card
// searches over them.
class CardLines {
public:
    CardLines(TextRoutines& text, std::vector<std::string> lines) : text_(text), lines_(std::move(lines)) {}

    int size() const { return static_cast<int>(lines_.size()); }
    const std::string& line(int i) const { return lines_[i - 1]; }
    void blank(int i) { lines_[i - 1].clear(); }

    // Line i begins with the key (in any letter case, the key's blanks as they are).
    bool begins(int i, std::string_view key) const {
        const std::string l = moved_left(line(i));
        return !l.empty() && l[0] != '!' && lower(l).compare(0, key.size(), lower(key)) == 0;
    }

    // The first line from `first` on that begins with the key, and the text
    // after the key's first word. A line holding only the keyword gives an
    // empty text.
    std::optional<int> find(std::string_view key, std::string& after, int first = 1) const {
        for (int i = std::max(first, 1); i <= size(); ++i) {
            if (!begins(i, key)) continue;
            after = moved_left(line(i));
            CUT_FIRST_WORD(after);
            if (after.size() > text_buffer) after.resize(text_buffer);
            return i;
        }
        after.clear();
        return std::nullopt;
    }

    // The text after the key, when a line holds the card with something after it.
    std::optional<std::string> card(std::string_view key, int* at = nullptr, int first = 1) const {
        std::string after;
        const auto i = find(key, after, first);
        if (!i || is_blank(after)) return std::nullopt;
        if (at) *at = *i;
        return after;
    }

    Numbers numbers(const std::string& card_text) const { return card_numbers(text_, card_text); }
    Numbers numbers_without_comma_rule(const std::string& card_text) const {
        Numbers n;
        text_.GETNUM(card_text, n);
        return n;
    }

private:
    TextRoutines& text_;
    std::vector<std::string> lines_;
};

std::string after_word(std::string text) {
    CUT_FIRST_WORD(text);
    return text;
}

// ---- the lines before the cards ---------------------------------------------

void prepare_lines(std::vector<std::string>& lines, ExperimentRecord& r) {
    for (auto& line : lines) {
        if (is_blank(std::string_view(line).substr(0, std::min(line.size(), indent_limit)))) {
            line.clear();
            continue;
        }
        std::string left = moved_left(line);
        if (left.size() > card_columns) left.resize(card_columns);
        if (left.compare(0, 7, "#! Diff") == 0) {
            const auto colon = left.find(':');
            const std::string maker = lower(moved_left(colon == std::string::npos ? left : left.substr(colon + 1)).substr(0, 3));
            r.DIFFRACTOMETER_CHOICE = maker == "agi" ? 1 : maker == "bru" ? 2 : maker == "var" ? 3 : 4;
        }
        if (!left.empty() && left[0] == '#') line.clear();
    }
}

// The title line is read first and then taken out of every later search.
// The title is what follows the keyword and its one blank, leading blanks
// and all, as the engine takes the columns after "TITLE ".
void title(CardLines& c, std::string& title) {
    std::string after;
    const auto i = c.find("Title", after);
    if (!i) return;
    const std::string left = moved_left(c.line(*i));
    const auto blank = left.find(' ');
    const std::string text = blank == std::string::npos ? std::string() : trimmed_right(left.substr(blank + 1));
    title = text.substr(0, std::min(text.size(), loaded_line_length - 6));
    c.blank(*i);
}

// ---- the general cards ----------------------------------------------------------

void wavelength(const CardLines& c, ExperimentRecord& r) {
    if (const auto text = c.card("Wavel")) {
        const Numbers n = c.numbers(*text);
        if (n.count < 2) throw Stop{code::card_wavel, "Wrong numbers on WAVEL Instruction!!"};
        r.IWAVEL = 1;
        r.WAVEL = n.real[1];
        return;
    }
    const auto text = c.card("Wave");
    if (!text) {
        // without a card the engine works at its own default wavelength
        r.WAVEL = engine_default_wavelength;
        r.NO_WAVELENGTH_CARD = true;
        return;
    }
    const std::string symbol = UPPER_CASE(moved_left(*text).substr(0, 2));
    for (std::size_t i = 0; i < anode_symbols.size(); ++i)
        if (symbol == anode_symbols[i]) {
            r.IWAVEL = 1;
            r.WAVEL = anode_wavelengths[i];
            r.WAVE_ANODE = static_cast<int>(i) + 1;
            return;
        }
    throw Stop{code::card_wavel, "Wrong value for WAVE Instruction!!"};
}

template <std::size_t N>
void integers(const CardLines& c, const char* key, std::array<int, N>& out, int failure, const char* message) {
    const auto text = c.card(key);
    if (!text) return;
    const Numbers n = c.numbers(*text);
    if (n.count != static_cast<int>(N)) throw Stop{failure, message};
    for (std::size_t i = 0; i < N; ++i) out[i] = n.integer[i];
}

void cell(const CardLines& c, ExperimentRecord& r) {
    const auto text = c.card("Cell");
    if (!text) return;
    const Numbers n = c.numbers(*text);
    if (n.count < 6) throw Stop{code::card_cell, "Wrong numbers on CELL Instruction!!"};
    for (int i = 0; i < 6; ++i) r.CELL[i] = n.real[i];
}

// Three matrix lines, each searched from the line after the one before.
bool matrix(const CardLines& c, const char* key, ExperimentRecord& r, const std::array<Stop, 3>& failures) {
    int at = 0;
    if (!c.card(key, &at)) return false;
    std::array<std::array<double, 3>, 3> ub{};
    int from = 1;
    for (int row = 0; row < 3; ++row) {
        std::string after;
        const auto i = c.find(key, after, from);
        const Numbers n = i ? c.numbers(after) : Numbers{};
        if (n.count != 3) throw failures[row];
        for (int k = 0; k < 3; ++k) ub[row][k] = n.real[k];
        from = *i + 1;
    }
    r.UB = ub;
    r.UB_GIVEN = true;
    return true;
}

void orientation(const CardLines& c, ExperimentRecord& r) {
    const Stop ubl{code::card_ubl, "Wrong numbers on UBL Instruction!!"};
    if (matrix(c, "UBL", r, {ubl, ubl, ubl})) {
        r.UBL_GIVEN = true;
        return;
    }
    if (matrix(c, "UB", r,
               {Stop{code::card_ub, "Wrong numbers on UB1 Instruction!!"}, Stop{code::card_ub, "Wrong numbers on UB2 Instruction!!"},
                Stop{code::card_ub, "Wrong numbers on UB3 Instruction!!"}}))
        r.UBL_GIVEN = false;
}

void scale(const CardLines& c, ExperimentRecord& r) {
    const auto text = c.card("Scale");
    if (!text) return;
    const Numbers n = c.numbers_without_comma_rule(*text);
    if (n.count != 1) throw Stop{code::card_scale, "Wrong numbers on SCALE Instruction!!"};
    r.SCALE = n.real[0];
}

void twotheta(const CardLines& c, TextRoutines& routines, ExperimentRecord& r) {
    const auto text = c.card("2Theta");
    if (!text) return;
    const Stop failure{code::card_2theta, "Wrong numbers on 2THETA Instruction!!"};
    std::array<std::string, numbers_per_line> words;
    int count = 0;
    routines.SPLIT_WORDS(*text, words, count, 40);
    if (count == 2) {
        const std::string which = UPPER_CASE(words[0].substr(0, 3));
        const auto v = to_real(words[1]);
        if (!v || (which != "MIN" && which != "MAX")) throw failure;
        (which == "MIN" ? r.TWOTHETA_MIN : r.TWOTHETA_MAX) = *v;
    } else if (count == 4) {
        const auto min = to_real(words[1]), max = to_real(words[3]);
        if (!min || !max) throw failure;
        r.TWOTHETA_MIN = *min;
        r.TWOTHETA_MAX = *max;
    } else {
        throw failure;
    }
}

// A KOLVEX card's single value after its sub-label.
std::optional<double> option_value(const CardLines& c, const char* key, int failure, const char* message) {
    const auto text = c.card(key);
    if (!text) return std::nullopt;
    const auto v = to_real(after_word(*text));
    if (!v) throw Stop{failure, message};
    return v;
}

// The first four letters of a KOLVEX option word, in capitals.
std::optional<std::string> option_word(const CardLines& c, const char* key) {
    const auto text = c.card(key);
    if (!text) return std::nullopt;
    return UPPER_CASE(trimmed(after_word(*text)));
}

void options(const CardLines& c, ExperimentRecord& r) {
    if (const auto v = option_value(c, "Kolvex LessThan", code::card_lessthan, "Wrong numbers on KOLVEX LESSTHAN Instruction!!"))
        r.LESSTHAN = *v;
    if (const auto w = option_word(c, "Kolvex IntRej")) r.INTREJ_KEEP = *w == "KEEP";
    if (const auto w = option_word(c, "Kolvex NegInt")) {
        const std::string head = w->substr(0, 4);
        if (head == "KEEP") r.NEGINT_CHOICE = 1;
        if (head == "REJE") r.NEGINT_CHOICE = 2;
        if (head == "ZERO") r.NEGINT_CHOICE = 3;
    }
    if (const auto w = option_word(c, "Kolvex NegSig")) {
        const std::string head = w->substr(0, 4);
        if (head == "KEEP") r.NEGSIG_CHOICE = 1;
        if (head == "REJE") r.NEGSIG_CHOICE = 2;
    }
}

void contents_and_mu(const CardLines& c, ExperimentRecord& r) {
    if (const auto text = c.card("Contents")) {
        const auto equals = text->find('=');
        const auto z = equals == std::string::npos ? std::nullopt : to_integer(text->substr(equals + 1));
        if (!z) throw Stop{code::card_contents_z, "Wrong number on CONTENTS for Z Instruction!!"};
        r.Z_UNITS = *z;
        // The formula ends before the Z that stands against the "=".
        r.CONTENTS = trimmed(text->substr(0, equals > 0 ? equals - 1 : 0));
        r.MU_GIVEN = false;
    }
    if (const auto v = option_value(c, "Kolvex Mu", code::card_mu, "Wrong numbers on KOLVEX MU Instruction!!")) {
        r.MU = *v;
        r.MU_GIVEN = true;
    }
}

void origin(const CardLines& c, ExperimentRecord& r) {
    const auto text = c.card("Kolvex origin");
    if (!text) return;
    const Numbers n = c.numbers(after_word(*text));
    if (n.count != 3) throw Stop{code::card_origin, "Wrong numbers on KOLVEX ORIGIN Instruction!!"};
    for (int i = 0; i < 3; ++i) r.MODEL_ORIGIN[i] = n.real[i];
}

void model(const CardLines& c, ExperimentRecord& r) {
    const auto text = c.card("Kolvex Model");
    if (!text) return;
    std::string rest = after_word(*text);
    const std::string kind = UPPER_CASE(trimmed(CUT_FIRST_WORD(rest).word));
    const Stop grid_failure{code::card_model_grid, "Wrong numbers for grid points in Gaussian Integrations!!"};
    int choice = 0;
    for (const auto& [word, model_choice] : model_words)
        if (kind == word) choice = model_choice;
    if (choice == 0) return;   // a kind the editor does not know leaves the model as it was
    r.MODEL_CHOICE = choice;
    r.CRYSTAL_ACTIVE = true;
    if (choice == 5) CUT_FIRST_WORD(rest);  // GASKET
    const Numbers n = c.numbers(rest);
    if (choice == 6) {
        if (n.count != 3)
            throw Stop{code::card_model_grid, "Wrong numbers for Radius of Cristal and grid points in Gaussian Integrations!!"};
        r.SPHERE_RADIUS = n.real[0];
        r.NGRID = {n.integer[1], n.integer[1], n.integer[1]};
        r.IGRID = n.integer[2];
        return;
    }
    if (n.count != 4) throw grid_failure;
    r.NGRID = {n.integer[0], n.integer[1], n.integer[2]};
    r.IGRID = n.integer[3];
}

// ---- faces and corners --------------------------------------------------------

// The lines of one kind of point card, in file order.
std::vector<int> lines_beginning(const CardLines& c, const std::string& key) {
    std::vector<int> found;
    for (int i = 1; i <= c.size(); ++i)
        if (c.begins(i, key)) found.push_back(i);
    return found;
}

// Numbers written back as a point text, each field wide enough to keep a
// blank before its number and with every digit the value holds.
std::string point_text(const Numbers& n, int first, int width) {
    std::string layout;
    std::vector<rec::Value> v;
    for (int k = first; k < first + 3; ++k) {
        const double x = n.real[k];
        if (!layout.empty()) layout += ',';
        layout += real_field(x, width, 3);
        v.emplace_back(x);
    }
    std::string text = rec::format1("(" + layout + ")", v);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

void point_cards(const CardLines& c, ExperimentRecord& r) {
    const bool corners = r.MODEL_CHOICE == 2;
    const std::vector<int> found = lines_beginning(c, corners ? "KOLVEX CORNER" : "KOLVEX FACE");
    const int failure = corners ? code::card_corner : code::card_face;
    if (found.size() > static_cast<std::size_t>(max_face_cards))
        throw Stop{failure, corners ? "More than 50 corners: the crystal model holds at most 50!!"
                                    : "More than 50 faces: the crystal model holds at most 50!!"};
    r.NFACE_CARDS = 0;
    for (int i : found) {
        const int j = r.NFACE_CARDS++;
        std::string text = moved_left(c.line(i)).substr(0, card_columns);
        CUT_FIRST_WORD(text);
        CUT_FIRST_WORD(text);
        const Numbers n = c.numbers(text);
        if (r.MODEL_CHOICE == 3) {
            if (n.count != 4) throw Stop{failure, "Problems in the Miller indices defining FACES!!"};
            for (int k = 0; k < 3; ++k) r.FACE_HKL[k][j] = n.integer[k];
            r.FACE_DIST[j] = n.real[3];
        } else if (r.MODEL_CHOICE == 4) {
            if (n.count != 9) throw Stop{failure, "Problems with the 3 points defining a face!!"};
            for (int k = 0; k < 3; ++k) r.FACE_POINTS[k][j] = point_text(n, 3 * k, 8);
        } else {
            if (n.count != 3) throw Stop{failure, "Problems with the point defining a corner!!"};
            r.FACE_POINTS[0][j] = point_text(n, 0, 9);
        }
    }
}

// ---- the diamond-anvil cell -------------------------------------------------------

void dac_type(const CardLines& c, DacRecord& d) {
    const auto text = c.card("Dac Type");
    if (!text) return;
    const Numbers n = c.numbers_without_comma_rule(after_word(*text));
    if (n.count != 1) throw Stop{code::card_dac_type, "Wrong number defining the DAC type!!"};
    // the engine's type 5 (the user's curve or table) is the editor's choice 2
    const int type = n.integer[0];
    if (type != 0 && type != 1 && type != 5) throw Stop{code::card_dac_type, "DAC TYPE number not supported by KolvexGUI!!"};
    d.DAC_TYPE_CHOICE = type == 5 ? 2 : type;
    d.DAC_ACTIVE = type != 0;
}

// An anvil or plate card: a thickness for both, a thickness and coefficient
// for both, or both pairs.
bool pair_card(const CardLines& c, const char* key, double default_mu, std::array<std::array<double, 2>, 2>& pair,
               bool& identical, bool& thickness_only, const Stop& failure) {
    const auto text = c.card(key);
    if (!text) return false;
    const Numbers n = c.numbers(after_word(*text));
    switch (n.count) {
    case 1: pair = {{{n.real[0], n.real[0]}, {default_mu, default_mu}}}; identical = true; break;
    case 2: pair = {{{n.real[0], n.real[0]}, {n.real[1], n.real[1]}}}; identical = true; break;
    case 4: pair = {{{n.real[0], n.real[2]}, {n.real[1], n.real[3]}}}; identical = false; break;
    default: throw failure;
    }
    thickness_only = n.count == 1;
    return true;
}

void dac_cards(const CardLines& c, ExperimentRecord& r, DacRecord& d) {
    dac_type(c, d);
    if (d.DAC_TYPE_CHOICE == 1) {
        pair_card(c, "Dac Anvil", default_anvil_mu, d.ANVIL, d.ANVILS_IDENTICAL, d.ANVIL_THICKNESS_ONLY,
                  Stop{code::card_dac_anvil, "Wrong numbers on Thickness and absorption coefficient for ANVILS!!"});
        d.PLATES_ACTIVE = false;
        d.PLATES_ACTIVE = pair_card(c, "Dac Plate", default_plate_mu, d.PLATE, d.PLATES_IDENTICAL, d.PLATE_THICKNESS_ONLY,
                                    Stop{code::card_dac_plate, "Wrong numbers on Thickness and absorption coefficient for PLATES!!"});
    }
    if (const auto text = c.card("Dac Open")) {
        const Numbers n = c.numbers(after_word(*text));
        if (n.count != 1 && n.count != 2) throw Stop{code::card_dac_open_or_smallbeam, "Wrong values for Open angle!!"};
        d.OPEN_ANGLE = {n.real[0], n.count == 1 ? n.real[0] : n.real[1]};
        d.OPEN_IDENTICAL = n.count == 1;
    }
    if (const auto text = c.card("Dac Gasket")) {
        const Numbers n = c.numbers(after_word(*text));
        if (n.count != 4) throw Stop{code::card_dac_gasket, "Wrong values for GASKET Absorption!!"};
        d.GASKET_THICKNESS = n.real[0];
        d.GASKET_RADIUS = n.real[1];
        d.GASKET_MU = n.real[2];
        d.GASKET_FRACTION = n.real[3];
        d.GASKET_ACTIVE = std::fabs(d.GASKET_MU) > no_coefficient;
    }
    if (const auto v = option_value(c, "Dac Phizero", code::card_dac_phizero, "Wrong value for PhiZero!!")) d.PHIZERO = *v;
    if (const auto text = c.card("Dac Crystal")) {
        const Numbers n = c.numbers(after_word(*text));
        if (n.count != 2) throw Stop{code::card_dac_crystal, "Wrong values for DAC CRYSTAL!!"};
        r.DAC_CRYSTAL_ANVIL = n.integer[0];
        r.DAC_CRYSTAL_THICKNESS = n.real[1];
        r.DAC_CRYSTAL_ACTIVE = true;
    }
    if (const auto v = option_value(c, "Dac Mumedia", code::card_dac_mumedia, "Wrong value for Absorption coeff. for Medium!!")) {
        d.MUMEDIA = *v;
        d.MEDIUM_ACTIVE = true;
    }
    if (r.MODEL_CHOICE == 5 && d.MEDIUM_ACTIVE) {
        d.MEDIUM_ACTIVE = false;
        throw Stop{code::card_dac_mumedia_filled_gasket, "Incompatible DAC MUMEDIA with KOLVEX MODEL FILLED GASKET!!"};
    }
    std::string after;
    d.SMALLBEAM = c.find("Dac SmallBeam", after).has_value();
    if (d.SMALLBEAM) {
        if (r.MODEL_CHOICE > 1)
            throw Stop{code::card_dac_open_or_smallbeam, "Incompatible command DAC SMALLBEAM with actual crystal descriptions!!"};
        r.MODEL_CHOICE = 1;
        if (!r.DAC_CRYSTAL_ACTIVE) throw Stop{code::card_dac_open_or_smallbeam, "DAC SMALLBEAM need DAC Crystal command!!"};
    }
}

void user_curve(const CardLines& c, DacRecord& d) {
    if (const auto text = c.card("Dac Abspsi curve")) {
        std::string rest = after_word(*text);
        CUT_FIRST_WORD(rest);  // CURVE
        const Numbers n = c.numbers(rest);
        if (n.count != 1 && n.count != 2)
            throw Stop{code::card_abspsi_curve, "Wrong number for relative absorption on PSI CURVE!!"};
        d.ABSPSI_PAR = {n.real[0], n.count == 1 ? n.real[0] : n.real[1]};
        d.EPSILON_IDENTICAL = n.count == 1;
    }
    d.ABSPSI_ACTIVE = false;
    int start = 0, end = 0;
    if (!c.card("Dac Abspsi Table", &start)) return;
    if (!c.card("Dac Abspsi End", &end, start))
        throw Stop{code::abspsi_table_unterminated, "Not found the DAC Abspsi End line!!"};
    d.NPSI = 0;
    if (end == start + 1) throw Stop{code::abspsi_table_empty, "No PSI points were found!!"};
    const Stop failure{code::abspsi_table_values, "Problems reading values on PSI Table!!"};
    if (end - start - 1 > max_psi_rows)
        throw Stop{code::abspsi_table_values, "More than 100 rows in the PSI Table: it holds at most 100!!"};
    for (int i = start + 1; i < end; ++i) {
        const Numbers n = c.numbers(moved_left(c.line(i)).substr(0, card_columns));
        if (n.count != 2 && n.count != 3) throw failure;
        const int row = d.NPSI++;
        d.PSIABS[0][row] = n.real[0];
        d.PSIABS[1][row] = n.real[1];
        if (n.count == 3)
            d.PSIABS[2][row] = n.real[2];
        else
            d.ABSPSI_IDENTICAL = true;
    }
    d.ABSPSI_ACTIVE = true;
}

void read_cards(CardLines& c, TextRoutines& routines, Experiment& x) {
    ExperimentRecord& r = x.record;
    DacRecord& d = x.dac;
    title(c, x.title);
    wavelength(c, r);
    integers(c, "Parity", r.PARITY, code::card_parity, "Wrong numbers on PARITY Instruction!!");
    integers(c, "Blaxes", r.IBL, code::card_blaxes, "Wrong numbers on BLAXES Instruction!!");
    cell(c, r);
    orientation(c, r);
    scale(c, r);
    twotheta(c, routines, r);
    options(c, r);
    contents_and_mu(c, r);
    origin(c, r);
    model(c, r);
    // The crystal is corrected when its absorption is known one way or the other.
    r.CRYSTAL_ACTIVE = !is_blank(r.CONTENTS) || std::fabs(r.MU) > no_coefficient;
    if (r.MODEL_CHOICE == 2 || r.MODEL_CHOICE == 3 || r.MODEL_CHOICE == 4) point_cards(c, r);
    // The spherical model takes no diamond-anvil cell.
    if (r.MODEL_CHOICE == 6) {
        d.DAC_ACTIVE = false;
        return;
    }
    dac_cards(c, r, d);
    if (d.DAC_TYPE_CHOICE == 2) user_curve(c, d);
}

}  // namespace

Numbers card_numbers(TextRoutines& text, std::string_view card_text) {
    std::string work(card_text);
    std::array<int, numbers_per_line> commas{};
    int count = 0;
    SEPARATOR_POSITIONS(work, ',', commas, count);
    Numbers n;
    if (count == count_overflow) {
        n.count = count_overflow;
        return n;
    }
    for (int i = 0; i < count; ++i) work[commas[i] - 1] = ' ';
    text.GETNUM(work, n);
    return n;
}

std::optional<ReadFailure> read_experiment_lines(TextRoutines& text, std::vector<std::string> lines, Experiment& x) {
    x = reset_experiment();
    prepare_lines(lines, x.record);
    CardLines cards(text, std::move(lines));
    try {
        read_cards(cards, text, x);
    } catch (const Stop& stop) {
        return ReadFailure{stop.code, stop.message};
    }
    return std::nullopt;
}

}  // namespace kolvex::gui::expfile
