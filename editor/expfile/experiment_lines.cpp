// The lines of an experiment file made from the title and the two records:
// the header, radiation and axis conventions, cell and orientation matrix,
// correction options, the crystal model and the diamond-anvil cell. Records
// that would give a file the engine refuses, or one the editor cannot read
// back, are refused here with the reason.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "expfile/card_fields.h"
#include "expfile/experiment_text.h"
#include "cell_contents.h"
#include "fixed_format.h"

namespace kolvex::gui::expfile {

namespace {

// Thrown while the lines are made; experiment_lines turns it into a refusal.
struct Refused {
    std::string message;
};

constexpr const char* blank_pair = "  ";
// Below these magnitudes a value counts as not given.
constexpr double scale_tolerance = 0.0001;
constexpr double twotheta_tolerance = 0.001;
constexpr double option_tolerance = 0.001;
constexpr double phizero_tolerance = 0.01;

std::string trimmed_right(const std::string& text) {
    const auto last = text.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

// One card: its layout and values, field by field. A number field gets the
// card's width and decimals, widened where the value needs it; the first
// number after a keyword, a blank skip or the start of the line needs no
// blank of its own. Every real gets the digits that read back as its value;
// a card that would then pass column 80 keeps fewer significant digits, and
// at the last the card's own decimals.
class Card {
public:
    Card() = default;
    explicit Card(std::string keyword) : keyword_(trimmed_right(keyword)) {
        fields_.push_back({Field::Text, std::move(keyword)});
    }
    Card& skip(int blanks) {
        fields_.push_back({Field::Skip, {}, blanks});
        return *this;
    }
    Card& real(double value, int width, int decimals) {
        if (!std::isfinite(value)) throw Refused{"A value of the experiment is not a number: " + keyword_ + "!!"};
        fields_.push_back({Field::Real, {}, width, decimals, value});
        return *this;
    }
    Card& integer(long long value, int width) {
        fields_.push_back({Field::Integer, {}, width, 0, 0.0, value});
        return *this;
    }
    std::string line() const {
        for (int digits : fewer_digits) {
            std::string l = line(digits);
            if (l.size() <= card_columns) return l;
        }
        return line(0);
    }

private:
    struct Field {
        enum Kind { Text, Skip, Real, Integer } kind;
        std::string text;
        int width = 0;
        int decimals = 0;
        double real = 0.0;
        long long integer = 0;
    };

    // The card with its reals cut to at most `digits` significant digits
    // where their own decimals do not give more.
    std::string line(int digits) const {
        std::string layout;
        std::vector<rec::Value> values;
        bool blank_before = true;
        for (const Field& f : fields_) {
            if (!layout.empty()) layout += ',';
            switch (f.kind) {
            case Field::Text:
                layout += 'A';
                values.emplace_back(f.text);
                blank_before = true;
                break;
            case Field::Skip:
                layout += std::to_string(f.width) + "X";
                blank_before = true;
                break;
            case Field::Real:
                layout += real_field(f.real, f.width, f.decimals, blank_before, digits);
                values.emplace_back(f.real);
                blank_before = false;
                break;
            case Field::Integer:
                layout += integer_field(f.integer, f.width, blank_before);
                values.emplace_back(f.integer);
                blank_before = false;
                break;
            }
        }
        return rec::format1("(" + layout + ")", values);
    }

    std::string keyword_;
    std::vector<Field> fields_;
};

class FileLines {
public:
    std::vector<std::string> lines;

    void text(std::string line) { lines.push_back(std::move(line)); }
    void pair() { lines.emplace_back(blank_pair); }
    void card(const Card& c) { checked(c.line()); }
    // "Line N: " for the line written next.
    std::string next_line() const { return "Line " + std::to_string(lines.size() + 1) + ": "; }

    // A card's text, which must stay within the engine's 80 columns.
    void checked(std::string line) {
        if (line.size() > card_columns)
            throw Refused{"A line of the experiment file would pass column 80: " + line.substr(0, 40) + "...!!"};
        text(std::move(line));
    }
};

void header(FileLines& f, const Experiment& x) {
    f.text("# ");
    f.text("# Experimental File using KolvexGUI Program");
    f.text("# ");
    f.text("TITLE " + trimmed_right(x.title.substr(0, std::min(x.title.size(), title_length))));
    f.pair();
}

bool anode_named(int anode) { return anode >= 1 && anode <= static_cast<int>(anode_symbols.size()); }

void wave_card(FileLines& f, int anode) {
    f.text(rec::format1("(A,3X,A)", {std::string("WAVE"), std::string(anode_symbols[anode - 1])}));
}

void diffractometer(FileLines& f, const ExperimentRecord& r) {
    f.text("# Diffractometer Information");
    static const char* const makers[] = {"Agilent", "Bruker", "Varn"};
    if (r.DIFFRACTOMETER_CHOICE >= 1 && r.DIFFRACTOMETER_CHOICE <= 3)
        f.text(std::string("#! Diffractometer: ") + makers[r.DIFFRACTOMETER_CHOICE - 1]);
    // A defined wavelength of zero would stop the engine before anything else.
    if (r.IWAVEL != 0 && !(r.WAVEL > 0.0)) throw Refused{"The wavelength must be greater than zero!!"};
    if (wave_card_holds(r)) {
        wave_card(f, r.WAVE_ANODE);
    } else if (!(r.NO_WAVELENGTH_CARD && r.WAVEL == rec::default_wavelength)) {
        // The engine keeps the anode of a WAVE card before a WAVEL card that
        // names none, and its WAVEL card then sets the wavelength alone; a
        // WAVEL card that names an anode replaces it.
        if (anode_named(r.EARLIER_ANODE) && rec::anode_of_wavelength(r.WAVEL, 0) == 0) wave_card(f, r.EARLIER_ANODE);
        f.card(Card("WAVEL").skip(3).integer(r.IWAVEL, 2).real(r.WAVEL, 10, 5));
    }
    Card parity("PARITY"), blaxes("BLAXES");
    parity.skip(3);
    blaxes.skip(3);
    for (int p : r.PARITY) parity.integer(p, 4);
    for (int b : r.IBL) blaxes.integer(b, 4);
    f.card(parity);
    f.card(blaxes);
    f.pair();
}

void cell_and_matrix(FileLines& f, const ExperimentRecord& r) {
    if (r.CELL[0] * r.CELL[1] * r.CELL[2] > 0.1) {
        const int volumes = r.CELL == r.CELL_AS_READ ? std::clamp(r.CELL_VOLUMES_GIVEN, 0, 2) : 0;
        if (volumes > 0) {
            // The file's own volumes: every number in its shortest exact form,
            // so that the eight fit the card's columns.
            std::string line = "CELL  ";
            auto number = [&line](double v) {
                line += ' ';
                line += compact_number(v);
            };
            for (double v : r.CELL) number(v);
            for (int i = 0; i < volumes; ++i) number(r.CELL_VOLUMES[i]);
            f.checked(line);
        } else {
            Card cell("CELL");
            cell.skip(3);
            for (int i = 0; i < 6; ++i) cell.real(r.CELL[i], 10, i < 3 ? 5 : 3);
            f.card(cell);
        }
    }
    if (!r.UB_GIVEN) return;
    f.pair();
    for (const auto& row : r.UB) {
        Card line(r.UBL_GIVEN ? "UBL" : "UB");
        line.skip(3);
        for (double u : row) line.real(u, 10, 5);
        f.card(line);
    }
    f.pair();
}

// The 2theta limits stand in the ten columns after MIN and MAX, where the
// engine looks for them: each keeps its six-column field, wider only as far
// as those columns allow.
constexpr int twotheta_columns = 10;
constexpr int twotheta_skip = 3;
const std::string twotheta_max_word = "  MAX  ";

std::string limit_field(double limit, int blanks_before) {
    return bounded_real_field(limit, 6, 2, twotheta_columns - blanks_before);
}

void twotheta(FileLines& f, const ExperimentRecord& r) {
    const bool min = std::fabs(r.TWOTHETA_MIN) > twotheta_tolerance;
    const bool max = std::fabs(r.TWOTHETA_MAX - 180.0) > twotheta_tolerance;
    if (!std::isfinite(r.TWOTHETA_MIN) || !std::isfinite(r.TWOTHETA_MAX))
        throw Refused{"The 2Theta limits must lie between 0 and 180 degrees!!"};
    const std::string first = "(A,3X," + limit_field(min ? r.TWOTHETA_MIN : r.TWOTHETA_MAX, twotheta_skip);
    std::string line;
    if (min && max)
        line = rec::format1(first + ",A," + limit_field(r.TWOTHETA_MAX, 2) + ")",
                            {std::string("2THETA MIN"), r.TWOTHETA_MIN, twotheta_max_word, r.TWOTHETA_MAX});
    else if (min)
        line = rec::format1(first + ")", {std::string("2THETA MIN"), r.TWOTHETA_MIN});
    else if (max)
        line = rec::format1(first + ")", {std::string("2THETA MAX"), r.TWOTHETA_MAX});
    else
        return;
    if (line.find('*') != std::string::npos) throw Refused{"The 2Theta limits must lie between 0 and 180 degrees!!"};
    f.text(line);
}

void options(FileLines& f, const ExperimentRecord& r) {
    // A scale of zero would zero every intensity of the run.
    if (!(r.SCALE > 0.0)) throw Refused{"The scale factor must be greater than zero!!"};
    if (std::fabs(r.SCALE - 1.0) > scale_tolerance || (r.SCALE_CARD && r.SCALE != 1.0)) f.card(Card("SCALE").skip(3).real(r.SCALE, 8, 3));
    twotheta(f, r);
    if (std::fabs(r.LESSTHAN) > option_tolerance) {
        f.card(Card("KOLVEX LESSTHAN ").skip(3).real(r.LESSTHAN, 8, 3));
        f.pair();
    }
    if (r.INTREJ_KEEP) f.text("KOLVEX INTREJ KEEP");
    if (r.NEGINT_CHOICE == 2) f.text("KOLVEX NEGINT REJECT");
    if (r.NEGINT_CHOICE == 3) f.text("KOLVEX NEGINT ZERO");
    if (r.NEGSIG_CHOICE == 2) f.text("KOLVEX NEGSIG REJECT");
}

void absorption(FileLines& f, const ExperimentRecord& r) {
    const bool mu_card = r.MU_GIVEN && (std::fabs(r.MU) > no_crystal_mu || (r.MU_CARD && r.MU > 0.0));
    // The file's CONTENTS card beside its coefficient goes back where it stood.
    const bool beside = r.MU_GIVEN && r.MU_CARD && !r.CONTENTS_BESIDE_MU.empty();
    if (beside && r.CONTENTS_BEFORE_MU) f.checked("CONTENTS" + r.CONTENTS_BESIDE_MU);
    if (mu_card || (beside && r.CONTENTS_BEFORE_MU)) f.card(Card("KOLVEX MU ").skip(3).real(r.MU, 8, 3));
    if (beside && !r.CONTENTS_BEFORE_MU && mu_card) f.checked("CONTENTS" + r.CONTENTS_BESIDE_MU);
    if (mu_card || beside) return;
    const std::string formula = trimmed_right(r.CONTENTS);
    if (r.MU_GIVEN || formula.find_first_not_of(' ') == std::string::npos) return;
    std::string after_word = " " + formula + " Z=" + std::to_string(r.Z_UNITS);
    // Without a mark the engine takes one formula unit per cell.
    if (after_word.size() > rec::chemistry_columns && r.Z_UNITS == 1) after_word = " " + formula;
    if (after_word.size() > rec::chemistry_columns)
        throw Refused{"The empirical formula is too long: with its Z it must fit in 60 characters!!"};
    f.checked("CONTENTS" + after_word);
}

// A point text as the three numbers it holds; a text without exactly three
// numbers is refused with the message given.
std::vector<double> point_numbers(const std::string& point, const std::string& refusal) {
    // a word after the numbers would reach the engine as part of the card
    const CardValues v = card_values(point, "rrrr");
    if (!v.numbers(3) || v.read() != 3 || v.end != rec::Item::Missing) throw Refused{refusal};
    return {v.value[0], v.value[1], v.value[2]};
}

// A number in the fewest characters that the engine reads back as the very
// same value: no 0 before the point of a value below 1 (.4375, -.4375).
std::string shortest_exact(double value) {
    std::string text = compact_number(value);
    const std::size_t zero = text[0] == '-' ? 1 : 0;
    if (text.compare(zero, 2, "0.") == 0) text.erase(zero, 1);
    return text;
}

// A face or corner card as the page gave its point texts when that fits the
// 80 columns, else with its numbers in their shortest exact form; a card that
// does not fit even so is refused, never rounded.
std::string point_card(const std::string& keyword, const std::vector<std::string>& points,
                       const std::string& refusal, const std::string& too_long) {
    std::string spaced = keyword;
    std::vector<double> numbers;
    for (const std::string& text : points) {
        const std::string point = trimmed_right(text);
        spaced += "   ";
        spaced += point;
        for (double v : point_numbers(point, refusal)) numbers.push_back(v);
    }
    if (spaced.size() <= card_columns) return spaced;
    std::string compact = keyword;
    for (double v : numbers) {
        compact += ' ';
        compact += shortest_exact(v);
    }
    if (compact.size() <= card_columns) return compact;
    throw Refused{too_long};
}

// The grid powers and the listing option of a MODEL card.
Card& grid(Card& card, const ExperimentRecord& r, int axes) {
    for (int a = 0; a < axes; ++a) card.integer(r.NGRID[a], 3);
    return card.integer(r.IGRID, 3);
}

void model_card(FileLines& f, const ExperimentRecord& r, const char* keyword) {
    Card card(keyword);
    card.skip(3);
    f.card(grid(card, r, 3));
}

void face_point_cards(FileLines& f, const ExperimentRecord& r) {
    for (int i = 0; i < r.NFACE_CARDS; ++i) {
        const std::string n = std::to_string(i + 1);
        f.checked(point_card("KOLVEX FACE", {r.FACE_POINTS[0][i], r.FACE_POINTS[1][i], r.FACE_POINTS[2][i]},
                             "Problems with the 3 points defining face " + n + "!!",
                             f.next_line() + "the 3 points defining face " + n +
                                 " do not fit in 80 columns with every digit they hold: KolvexGUI does not round "
                                 "them!!"));
    }
}

void faces_by_points(FileLines& f, const ExperimentRecord& r) {
    model_card(f, r, "KOLVEX MODEL XYZFACE ");
    f.pair();
    face_point_cards(f, r);
    f.pair();
}

void hkl_face_cards(FileLines& f, const ExperimentRecord& r) {
    for (int i = 0; i < r.NFACE_CARDS; ++i) {
        Card face("KOLVEX FACE ");
        face.skip(3);
        for (int k = 0; k < 3; ++k) face.integer(r.FACE_HKL[k][i], 4);
        f.card(face.skip(2).real(r.FACE_DIST[i], 8, 3));
    }
}

void faces_by_hkl(FileLines& f, const ExperimentRecord& r) {
    // The engine turns Miller indices into face normals through the matrix.
    if (!r.UB_GIVEN) throw Refused{"Faces given by Miller indices need an orientation matrix (UB)!!"};
    model_card(f, r, "KOLVEX MODEL HKL ");
    f.pair();
    hkl_face_cards(f, r);
    f.pair();
}

void corner_cards(FileLines& f, const ExperimentRecord& r) {
    for (int i = 0; i < r.NFACE_CARDS; ++i) {
        const std::string n = std::to_string(i + 1);
        f.checked(point_card("KOLVEX CORNER", {r.FACE_POINTS[0][i]}, "Problems with the point defining corner " + n + "!!",
                             f.next_line() + "the point defining corner " + n +
                                 " does not fit in 80 columns with every digit it holds: KolvexGUI does not round "
                                 "it!!"));
    }
}

void corners(FileLines& f, const ExperimentRecord& r) {
    model_card(f, r, "KOLVEX MODEL XYZCORNER ");
    f.pair();
    corner_cards(f, r);
    f.pair();
}

// The faces or corners held beside a sphere or the filled gasket go back
// before the model's card, where the engine takes them without a test and
// then does not use them (beside a sphere with its warning), as it did for
// the file or for the model they were chosen with.
void points_beside_model(FileLines& f, const ExperimentRecord& r) {
    switch (r.POINTS_BESIDE_MODEL) {
    case 2: corner_cards(f, r); break;
    case 3: hkl_face_cards(f, r); break;
    case 4: face_point_cards(f, r); break;
    default: break;
    }
}

void sphere(FileLines& f, const ExperimentRecord& r) {
    if (!(r.SPHERE_RADIUS > 0.0)) throw Refused{"The radius of the spherical crystal must be greater than zero!!"};
    points_beside_model(f, r);
    Card card("KOLVEX MODEL SPHERE ");
    card.skip(3).real(r.SPHERE_RADIUS, 9, 2);
    f.card(grid(card, r, 1));
}

void origin_card(FileLines& f, const ExperimentRecord& r) {
    if (r.MODEL_ORIGIN[0] == 0.0 && r.MODEL_ORIGIN[1] == 0.0 && r.MODEL_ORIGIN[2] == 0.0) return;
    Card origin("KOLVEX ORIGIN ");
    origin.skip(3);
    for (double o : r.MODEL_ORIGIN) origin.real(o, 9, 3);
    f.card(origin);
}

bool filled_gasket_in_its_cell(const DacRecord& d) {
    return d.DAC_ACTIVE && (d.DAC_TYPE_CHOICE == 1 || d.DAC_TYPE_CHOICE == 2) && d.GASKET_ACTIVE;
}

void model_lines(FileLines& f, const Experiment& x) {
    const ExperimentRecord& r = x.record;
    switch (r.MODEL_CHOICE) {
    case 6: sphere(f, r); break;
    case 5:
        if (!filled_gasket_in_its_cell(x.dac))
            throw Refused{"The filled gasket model needs an active DAC correction with an active gasket!!"};
        points_beside_model(f, r);
        model_card(f, r, "KOLVEX MODEL FILLED GASKET ");
        break;
    case 4: faces_by_points(f, r); break;
    case 3: faces_by_hkl(f, r); break;
    case 2: corners(f, r); break;
    default: break;  // the small-beam model is carried by the DAC cards
    }
}

// A model whose absorption the user switched off, as far as it is complete:
// the engine then takes its shape for the gasket's shadow and the medium.
bool model_complete(const Experiment& x) {
    const ExperimentRecord& r = x.record;
    switch (r.MODEL_CHOICE) {
    case 2:
    case 4: return r.NFACE_CARDS > 0;
    case 3: return r.NFACE_CARDS > 0 && r.UB_GIVEN;
    case 5: return filled_gasket_in_its_cell(x.dac);
    case 6: return r.SPHERE_RADIUS > 0.0;
    default: return false;
    }
}

void crystal(FileLines& f, const Experiment& x) {
    const ExperimentRecord& r = x.record;
    f.text("# Crystal Absorption Model");
    if (!r.CRYSTAL_ACTIVE) {
        f.text("# No crystal absorption will be performed!!!");
        f.pair();
        if (!r.MODEL_WITHOUT_ABSORPTION || !model_complete(x)) return;
        origin_card(f, r);
        model_lines(f, x);
        return;
    }
    absorption(f, r);
    origin_card(f, r);
    model_lines(f, x);
}

// ---- the diamond-anvil cell -------------------------------------------------

void dac_crystal_card(FileLines& f, const ExperimentRecord& r) {
    f.card(Card("DAC CRYSTAL ").integer(r.DAC_CRYSTAL_ANVIL, 3).skip(2).real(r.DAC_CRYSTAL_THICKNESS, 9, 2));
}

void gasket_card(FileLines& f, const DacRecord& d) {
    // The engine needs the gasket's size for its shadow.
    if (!(d.GASKET_THICKNESS > 0.0 && d.GASKET_RADIUS > 0.0))
        throw Refused{"The gasket thickness and hole radius must be greater than zero!!"};
    f.card(Card("DAC GASKET ")
               .skip(3)
               .real(d.GASKET_THICKNESS, 9, 2)
               .real(d.GASKET_RADIUS, 8, 2)
               .real(d.GASKET_MU, 10, 2)
               .real(d.GASKET_FRACTION, 6, 2));
}

void open_card(FileLines& f, const DacRecord& d) {
    Card open("DAC OPEN ");
    open.skip(3).real(d.OPEN_ANGLE[0], 9, 2);
    if (!d.OPEN_IDENTICAL) open.skip(3).real(d.OPEN_ANGLE[1], 9, 2);
    f.card(open);
}

// Both openings are the engine's own, which it takes without the card.
bool default_opening(const DacRecord& d) {
    return d.OPEN_ANGLE[0] == rec::default_opening && (d.OPEN_IDENTICAL || d.OPEN_ANGLE[1] == rec::default_opening);
}

void phizero_card(FileLines& f, const DacRecord& d) { f.card(Card("DAC PHIZERO ").skip(2).real(d.PHIZERO, 6, 2)); }

void medium_card(FileLines& f, const DacRecord& d) { f.card(Card("DAC MUMEDIA ").skip(3).real(d.MUMEDIA, 9, 2)); }

// An anvil or plate pair: one thickness and coefficient for both sides, or
// both. A coefficient that is the anode's goes back so that the engine takes
// the anode's value again: the thickness alone for identical sides, else a 0
// in its place, which the engine replaces on the first side by the anode's
// value and on the second by the first side's. Where the first side's is not
// the anode's (a coefficient of its own, or a plate too thin to have one),
// the second side's anode value is written out.
struct PairCard {
    const char* keyword;
    const std::array<std::array<double, 2>, 2>& pair;
    bool identical;
    const std::array<bool, 2>& of_anode;
    double anode_mu;
    bool first_side_has_anode_mu;
};

void pair_card(FileLines& f, const PairCard& p) {
    Card card(p.keyword);
    if (p.identical && p.of_anode[0]) {
        f.card(card.skip(3).real(p.pair[0][0], 9, 2));
        return;
    }
    constexpr double not_given = 0.0;
    const double second_of_anode = p.of_anode[0] && p.first_side_has_anode_mu ? not_given : p.anode_mu;
    const std::array<double, 2> mu = {p.of_anode[0] ? not_given : p.pair[1][0],
                                      p.of_anode[1] ? second_of_anode : p.pair[1][1]};
    for (int side = 0; side < (p.identical ? 1 : 2); ++side)
        card.skip(3).real(p.pair[0][side], 9, 2).skip(3).real(mu[side], 10, 3);
    f.card(card);
}

// The engine drops the coefficient of a first plate thinner than this (mm),
// and a second plate without its own coefficient then copies none; 0.01 is
// the thinnest plate the card's two decimals keep.
constexpr double thinnest_written_plate = 0.01;

void anvils_and_plates(FileLines& f, const Experiment& x) {
    const DacRecord& d = x.dac;
    const int anode = engine_anode(x.record);
    pair_card(f, {"DAC ANVIL ", d.ANVIL, d.ANVILS_IDENTICAL, d.ANVIL_MU_OF_ANODE, rec::anvil_mu(anode), true});
    if (d.PLATES_ACTIVE)
        pair_card(f, {"DAC PLATE ", d.PLATE, d.PLATES_IDENTICAL, d.PLATE_MU_OF_ANODE, rec::plate_mu(anode),
                      d.PLATE[0][0] >= thinnest_written_plate});
}

void user_curve(FileLines& f, const DacRecord& d) {
    bool described = false;
    if (std::fabs(d.ABSPSI_PAR[0]) > option_tolerance) {
        Card curve("DAC ABSPSI CURVE ");
        curve.skip(3).real(d.ABSPSI_PAR[0], 9, 2);
        if (!d.EPSILON_IDENTICAL) curve.skip(2).real(d.ABSPSI_PAR[1], 9, 2);
        f.card(curve);
        described = true;
    }
    if (d.NPSI > 0 && d.ABSPSI_ACTIVE) {
        if (d.NPSI > max_psi_rows) throw Refused{"The PSI table holds at most 100 rows!!"};
        f.text("DAC ABSPSI TABLE ");
        for (int i = 0; i < d.NPSI; ++i) {
            Card row;
            row.real(d.PSIABS[0][i], 5, 2).skip(2).real(d.PSIABS[1][i], 10, 3);
            if (!d.ABSPSI_IDENTICAL) row.real(d.PSIABS[2][i], 10, 3);
            f.card(row);
        }
        f.text("DAC ABSPSI END ");
        described = true;
    }
    // The engine has no anvil transmission for the user type without either.
    if (!described)
        throw Refused{"The user supplied absorption curve needs an epsilon parameter or an active PSI table!!"};
}

void dac_inactive(FileLines& f, const Experiment& x) {
    const ExperimentRecord& r = x.record;
    const DacRecord& d = x.dac;
    f.text("# No DAC absorption will be performed!!!");
    f.pair();
    if (r.DAC_CRYSTAL_ACTIVE) {
        f.text("# Crystal definitions using DAC directives");
        dac_crystal_card(f, r);
        // An inactive gasket is left out: its zeros would be a gasket without size.
        if (d.GASKET_ACTIVE) gasket_card(f, d);
        f.pair();
        if (d.SMALLBEAM) {
            // The engine sizes the small beam's prism from the openings, whatever the cell.
            if (!default_opening(d)) open_card(f, d);
            f.text("DAC SMALLBEAM");
        }
    }
    // The rest are the cards of a file whose own cell was off, not of a cell the user switched off.
    if (!d.CARDS_WITHOUT_CELL) return;
    // Without a cell the gasket still shadows the crystal model ...
    if (d.GASKET_ACTIVE && !r.DAC_CRYSTAL_ACTIVE) gasket_card(f, d);
    // ... and the medium in its hole still absorbs.
    if (d.MEDIUM_ACTIVE) medium_card(f, d);
    // The file's rotation of a cell it does not correct for, which the engine names in a warning.
    if (d.PHIZERO_CARD && d.PHIZERO != 0.0) phizero_card(f, d);
}

void dac_active(FileLines& f, const Experiment& x) {
    const ExperimentRecord& r = x.record;
    const DacRecord& d = x.dac;
    if (d.DAC_TYPE_CHOICE == 0 || d.DAC_TYPE_CHOICE == 1)
        f.card(Card("DAC TYPE ").skip(3).integer(d.DAC_TYPE_CHOICE, 3));
    else if (d.DAC_TYPE_CHOICE == 2)
        f.text("DAC TYPE   5");
    if (d.DAC_TYPE_CHOICE == 1) anvils_and_plates(f, x);
    open_card(f, d);
    if (d.GASKET_ACTIVE) gasket_card(f, d);
    if (r.DAC_CRYSTAL_ANVIL != 0) dac_crystal_card(f, r);
    if (d.SMALLBEAM) f.text("DAC SMALLBEAM");
    if (std::fabs(d.PHIZERO) > phizero_tolerance || (d.PHIZERO_CARD && d.PHIZERO != 0.0)) phizero_card(f, d);
    if (d.MEDIUM_ACTIVE) medium_card(f, d);
    if (d.DAC_TYPE_CHOICE == 2) user_curve(f, d);
}

void dac(FileLines& f, const Experiment& x) {
    f.text("# DAC Absorption Model");
    if (x.dac.DAC_ACTIVE)
        dac_active(f, x);
    else
        dac_inactive(f, x);
}

}  // namespace

// The empty experiment. Its anvils and plates, whose coefficients no card
// gives, take the anode's, as the engine does.
Experiment reset_experiment() {
    Experiment x;
    x.dac.ANVIL_MU_OF_ANODE = x.dac.PLATE_MU_OF_ANODE = {true, true};
    const int anode = engine_anode(x.record);
    x.dac.ANVIL[1] = {rec::anvil_mu(anode), rec::anvil_mu(anode)};
    x.dac.PLATE[1] = {rec::plate_mu(anode), rec::plate_mu(anode)};
    return x;
}

WrittenLines experiment_lines(const Experiment& x) {
    FileLines f;
    try {
        const ExperimentRecord& r = x.record;
        if (r.NFACE_CARDS < 0 || r.NFACE_CARDS > max_face_cards)
            throw Refused{"The crystal model holds at most 50 faces or corners!!"};
        header(f, x);
        diffractometer(f, r);
        f.text("# Experimental Information");
        cell_and_matrix(f, r);
        options(f, r);
        crystal(f, x);
        dac(f, x);
    } catch (const Refused& refused) {
        return {{}, WriteRefusal{refused.message}};
    }
    // What the editor could not open again is not written either.
    Experiment back;
    if (const auto failure = read_experiment_lines(f.lines, back)) return {{}, WriteRefusal{failure->message}};
    return {std::move(f.lines), std::nullopt};
}

}  // namespace kolvex::gui::expfile
