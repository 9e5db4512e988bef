// The lines of an experiment file made from the title and the two records:
// the header, radiation and axis conventions, cell and orientation matrix,
// correction options, the crystal model and the diamond-anvil cell. Records
// that would give a file the engine refuses, or one the editor cannot read
// back, are refused here with the reason.
#include <cmath>
#include <string>
#include <vector>

#include "expfile/card_fields.h"
#include "expfile/experiment_text.h"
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
// The engine reads at most 60 characters after the word CONTENTS.
constexpr std::size_t chemistry_columns = 60;

std::string trimmed_right(const std::string& text) {
    const auto last = text.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

class FileLines {
public:
    std::vector<std::string> lines;

    void text(std::string line) { lines.push_back(std::move(line)); }
    void pair() { lines.emplace_back(blank_pair); }

    // One card through its layout; a card the engine would cut is refused.
    void card(const std::string& layout, const std::vector<rec::Value>& values) {
        for (const auto& v : values)
            if (const double* x = std::get_if<double>(&v); x && !std::isfinite(*x))
                throw Refused{"A value of the experiment is not a number: " + layout_keyword(values) + "!!"};
        checked(rec::format1("(" + layout + ")", values));
    }

    // A card's text, which must stay within the engine's 80 columns.
    void checked(std::string line) {
        if (line.size() > card_columns)
            throw Refused{"A line of the experiment file would pass column 80: " + line.substr(0, 40) + "...!!"};
        text(std::move(line));
    }

private:
    static std::string layout_keyword(const std::vector<rec::Value>& values) {
        const std::string* word = values.empty() ? nullptr : std::get_if<std::string>(&values.front());
        return word ? trimmed_right(*word) : std::string();
    }
};

// Fields with a blank before them (after nX, a keyword's blank or at the
// start of a line), and fields that follow another number.
std::string F(double v, int w, int d) { return real_field(v, w, d, true); }
std::string I(long long v, int w) { return integer_field(v, w, true); }
std::string nextF(double v, int w, int d) { return real_field(v, w, d); }
std::string nextI(long long v, int w) { return integer_field(v, w); }

void header(FileLines& f, const Experiment& x) {
    f.text("# ");
    f.text("# Experimental File using KolvexGUI Program");
    f.text("# ");
    f.text("TITLE " + trimmed_right(x.title.substr(0, std::min(x.title.size(), title_length))));
    f.pair();
}

void diffractometer(FileLines& f, const ExperimentRecord& r) {
    f.text("# Diffractometer Information");
    static const char* const makers[] = {"Agilent", "Bruker", "Varn"};
    if (r.DIFFRACTOMETER_CHOICE >= 1 && r.DIFFRACTOMETER_CHOICE <= 3)
        f.text(std::string("#! Diffractometer: ") + makers[r.DIFFRACTOMETER_CHOICE - 1]);
    // A defined wavelength of zero would stop the engine before anything else.
    if (r.IWAVEL != 0 && !(r.WAVEL > 0.0)) throw Refused{"The wavelength must be greater than zero!!"};
    f.card("A,3X," + I(r.IWAVEL, 2) + "," + nextF(r.WAVEL, 10, 5), {std::string("WAVEL"), (long long)r.IWAVEL, r.WAVEL});
    std::string parity = "A,3X", blaxes = "A,3X";
    std::vector<rec::Value> pv{std::string("PARITY")}, bv{std::string("BLAXES")};
    for (int p : r.PARITY) parity += "," + (pv.size() == 1 ? I(p, 4) : nextI(p, 4)), pv.emplace_back((long long)p);
    for (int b : r.IBL) blaxes += "," + (bv.size() == 1 ? I(b, 4) : nextI(b, 4)), bv.emplace_back((long long)b);
    f.card(parity, pv);
    f.card(blaxes, bv);
    f.pair();
}

void cell_and_matrix(FileLines& f, const ExperimentRecord& r) {
    if (r.CELL[0] * r.CELL[1] * r.CELL[2] > 0.1) {
        std::string layout = "A,3X";
        std::vector<rec::Value> v{std::string("CELL")};
        for (int i = 0; i < 6; ++i)
            layout += "," + (i == 0 ? F(r.CELL[i], 10, 5) : nextF(r.CELL[i], 10, i < 3 ? 5 : 3)), v.emplace_back(r.CELL[i]);
        f.card(layout, v);
    }
    if (!r.UB_GIVEN) return;
    f.pair();
    for (const auto& row : r.UB) {
        std::string layout = "A,3X";
        std::vector<rec::Value> v{std::string(r.UBL_GIVEN ? "UBL" : "UB")};
        for (double u : row) layout += "," + (v.size() == 1 ? F(u, 10, 5) : nextF(u, 10, 5)), v.emplace_back(u);
        f.card(layout, v);
    }
    f.pair();
}

// The 2theta limits stand in the ten columns after MIN and MAX, where the
// engine looks for them: they keep their six-column fields.
void twotheta(FileLines& f, const ExperimentRecord& r) {
    const bool min = std::fabs(r.TWOTHETA_MIN) > twotheta_tolerance;
    const bool max = std::fabs(r.TWOTHETA_MAX - 180.0) > twotheta_tolerance;
    std::string line;
    if (min && max)
        line = rec::format1("(A,3X,F6.2,A,F6.2)", {std::string("2THETA MIN"), r.TWOTHETA_MIN, std::string("  MAX  "),
                                                   r.TWOTHETA_MAX});
    else if (min)
        line = rec::format1("(A,3X,F6.2)", {std::string("2THETA MIN"), r.TWOTHETA_MIN});
    else if (max)
        line = rec::format1("(A,3X,F6.2)", {std::string("2THETA MAX"), r.TWOTHETA_MAX});
    else
        return;
    if (!std::isfinite(r.TWOTHETA_MIN) || !std::isfinite(r.TWOTHETA_MAX) || line.find('*') != std::string::npos)
        throw Refused{"The 2Theta limits must lie between 0 and 180 degrees!!"};
    f.text(line);
}

void options(FileLines& f, const ExperimentRecord& r) {
    if (std::fabs(r.SCALE - 1.0) > scale_tolerance) f.card("A,3X," + F(r.SCALE, 8, 3), {std::string("SCALE"), r.SCALE});
    twotheta(f, r);
    if (std::fabs(r.LESSTHAN) > option_tolerance) {
        f.card("A,3X," + F(r.LESSTHAN, 8, 3), {std::string("KOLVEX LESSTHAN "), r.LESSTHAN});
        f.pair();
    }
    if (r.INTREJ_KEEP) f.text("KOLVEX INTREJ KEEP");
    if (r.NEGINT_CHOICE == 2) f.text("KOLVEX NEGINT REJECT");
    if (r.NEGINT_CHOICE == 3) f.text("KOLVEX NEGINT ZERO");
    if (r.NEGSIG_CHOICE == 2) f.text("KOLVEX NEGSIG REJECT");
}

void absorption(FileLines& f, const ExperimentRecord& r) {
    if (r.MU_GIVEN && std::fabs(r.MU) > option_tolerance) {
        f.card("A,3X," + F(r.MU, 8, 3), {std::string("KOLVEX MU "), r.MU});
        return;
    }
    const std::string formula = trimmed_right(r.CONTENTS);
    if (r.MU_GIVEN || formula.find_first_not_of(' ') == std::string::npos) return;
    const std::string z = std::to_string(r.Z_UNITS);
    const std::string after_word = " " + formula + " Z=" + z;
    if (after_word.size() > chemistry_columns)
        throw Refused{"The empirical formula is too long: with its Z it must fit in 60 characters!!"};
    f.checked("CONTENTS" + after_word);
}

// A point text as the three numbers it holds; a text without exactly three
// numbers is refused with the message given.
std::vector<double> point_numbers(const std::string& point, const std::string& refusal) {
    TextRoutines parse;
    const Numbers n = card_numbers(parse, point);
    if (n.count != 3) throw Refused{refusal};
    return {n.real[0], n.real[1], n.real[2]};
}

// A face or corner card as the page gave its point texts when that fits the
// 80 columns, else with its numbers written compactly.
std::string point_card(const std::string& keyword, const std::vector<std::string>& points,
                       const std::string& refusal, const std::string& too_long) {
    std::string spaced = keyword + "   ";
    std::string compact = keyword;
    for (std::size_t k = 0; k < points.size(); ++k) {
        const std::string point = trimmed_right(points[k]);
        spaced += (k ? "   " : "") + point;
        for (double v : point_numbers(point, refusal)) compact += " " + compact_number(v);
    }
    if (spaced.size() <= card_columns) return spaced;
    if (compact.size() <= card_columns) return compact;
    throw Refused{too_long};
}

std::string grid_layout(const ExperimentRecord& r, std::vector<rec::Value>& v, bool three_axes) {
    std::string layout;
    // the first grid value of a three-axis card follows the keyword's 3X
    for (int a = 0; a < (three_axes ? 3 : 1); ++a)
        layout += "," + (three_axes && a == 0 ? I(r.NGRID[a], 3) : nextI(r.NGRID[a], 3)), v.emplace_back((long long)r.NGRID[a]);
    layout += "," + nextI(r.IGRID, 3);
    v.emplace_back((long long)r.IGRID);
    return layout;
}

void model_card(FileLines& f, const ExperimentRecord& r, const char* keyword) {
    std::vector<rec::Value> v{std::string(keyword)};
    const std::string grid = grid_layout(r, v, true);
    f.card("A,3X" + grid, v);
}

void faces_by_points(FileLines& f, const ExperimentRecord& r) {
    model_card(f, r, "KOLVEX MODEL XYZFACE ");
    f.pair();
    for (int i = 0; i < r.NFACE_CARDS; ++i) {
        const std::string n = std::to_string(i + 1);
        f.checked(point_card("KOLVEX FACE", {r.FACE_POINTS[0][i], r.FACE_POINTS[1][i], r.FACE_POINTS[2][i]},
                             "Problems with the 3 points defining face " + n + "!!",
                             "The 3 points defining face " + n + " do not fit in a line of 80 characters!!"));
    }
    f.pair();
}

void faces_by_hkl(FileLines& f, const ExperimentRecord& r) {
    // The engine turns Miller indices into face normals through the matrix.
    if (!r.UB_GIVEN) throw Refused{"Faces given by Miller indices need an orientation matrix (UB)!!"};
    model_card(f, r, "KOLVEX MODEL HKL ");
    f.pair();
    for (int i = 0; i < r.NFACE_CARDS; ++i) {
        std::string layout = "A,3X";
        std::vector<rec::Value> v{std::string("KOLVEX FACE ")};
        for (int k = 0; k < 3; ++k)
            layout += "," + (k == 0 ? I(r.FACE_HKL[k][i], 4) : nextI(r.FACE_HKL[k][i], 4)), v.emplace_back((long long)r.FACE_HKL[k][i]);
        layout += ",2X," + F(r.FACE_DIST[i], 8, 3);
        v.emplace_back(r.FACE_DIST[i]);
        f.card(layout, v);
    }
    f.pair();
}

void corners(FileLines& f, const ExperimentRecord& r) {
    model_card(f, r, "KOLVEX MODEL XYZCORNER ");
    f.pair();
    for (int i = 0; i < r.NFACE_CARDS; ++i) {
        const std::string n = std::to_string(i + 1);
        f.checked(point_card("KOLVEX CORNER", {r.FACE_POINTS[0][i]}, "Problems with the point defining corner " + n + "!!",
                             "The point defining corner " + n + " does not fit in a line of 80 characters!!"));
    }
    f.pair();
}

void sphere(FileLines& f, const ExperimentRecord& r) {
    if (!(r.SPHERE_RADIUS > 0.0)) throw Refused{"The radius of the spherical crystal must be greater than zero!!"};
    std::vector<rec::Value> v{std::string("KOLVEX MODEL SPHERE "), r.SPHERE_RADIUS};
    const std::string grid = grid_layout(r, v, false);
    f.card("A,3X," + F(r.SPHERE_RADIUS, 9, 2) + grid, v);
}

void crystal(FileLines& f, const Experiment& x) {
    const ExperimentRecord& r = x.record;
    f.text("# Crystal Absorption Model");
    if (!r.CRYSTAL_ACTIVE) {
        f.text("# No crystal absorption will be performed!!!");
        f.pair();
        return;
    }
    absorption(f, r);
    if (r.MODEL_ORIGIN[0] != 0.0 || r.MODEL_ORIGIN[1] != 0.0 || r.MODEL_ORIGIN[2] != 0.0) {
        std::string layout = "A,3X";
        std::vector<rec::Value> v{std::string("KOLVEX ORIGIN ")};
        for (double o : r.MODEL_ORIGIN) layout += "," + (v.size() == 1 ? F(o, 9, 3) : nextF(o, 9, 3)), v.emplace_back(o);
        f.card(layout, v);
    }
    switch (r.MODEL_CHOICE) {
    case 6: sphere(f, r); break;
    case 5: {
        const DacRecord& d = x.dac;
        if (!(d.DAC_ACTIVE && (d.DAC_TYPE_CHOICE == 1 || d.DAC_TYPE_CHOICE == 2) && d.GASKET_ACTIVE))
            throw Refused{"The filled gasket model needs an active DAC correction with an active gasket!!"};
        model_card(f, r, "KOLVEX MODEL FILLED GASKET ");
        break;
    }
    case 4: faces_by_points(f, r); break;
    case 3: faces_by_hkl(f, r); break;
    case 2: corners(f, r); break;
    default: break;  // the small-beam model is carried by the DAC cards
    }
}

// ---- the diamond-anvil cell -------------------------------------------------

void dac_crystal_card(FileLines& f, const ExperimentRecord& r) {
    f.card("A," + I(r.DAC_CRYSTAL_ANVIL, 3) + ",2X," + F(r.DAC_CRYSTAL_THICKNESS, 9, 2),
           {std::string("DAC CRYSTAL "), (long long)r.DAC_CRYSTAL_ANVIL, r.DAC_CRYSTAL_THICKNESS});
}

void gasket_card(FileLines& f, const DacRecord& d) {
    // The engine needs the gasket's size for its shadow.
    if (!(d.GASKET_THICKNESS > 0.0 && d.GASKET_RADIUS > 0.0))
        throw Refused{"The gasket thickness and hole radius must be greater than zero!!"};
    f.card("A,3X," + F(d.GASKET_THICKNESS, 9, 2) + "," + nextF(d.GASKET_RADIUS, 8, 2) + "," + nextF(d.GASKET_MU, 10, 2) +
               "," + nextF(d.GASKET_FRACTION, 6, 2),
           {std::string("DAC GASKET "), d.GASKET_THICKNESS, d.GASKET_RADIUS, d.GASKET_MU, d.GASKET_FRACTION});
}

// An anvil or plate pair: one thickness and coefficient for both sides, or both.
void pair_card(FileLines& f, const char* keyword, const std::array<std::array<double, 2>, 2>& pair, bool identical) {
    std::string layout = "A";
    std::vector<rec::Value> v{std::string(keyword)};
    for (int side = 0; side < (identical ? 1 : 2); ++side) {
        layout += ",3X," + F(pair[0][side], 9, 2) + ",3X," + F(pair[1][side], 10, 3);
        v.emplace_back(pair[0][side]);
        v.emplace_back(pair[1][side]);
    }
    f.card(layout, v);
}

void user_curve(FileLines& f, const DacRecord& d) {
    bool described = false;
    if (std::fabs(d.ABSPSI_PAR[0]) > option_tolerance) {
        if (d.EPSILON_IDENTICAL)
            f.card("A,3X," + F(d.ABSPSI_PAR[0], 9, 2), {std::string("DAC ABSPSI CURVE "), d.ABSPSI_PAR[0]});
        else
            f.card("A,3X," + F(d.ABSPSI_PAR[0], 9, 2) + ",2X," + F(d.ABSPSI_PAR[1], 9, 2),
                   {std::string("DAC ABSPSI CURVE "), d.ABSPSI_PAR[0], d.ABSPSI_PAR[1]});
        described = true;
    }
    if (d.NPSI > 0 && d.ABSPSI_ACTIVE) {
        if (d.NPSI > max_psi_rows) throw Refused{"The PSI table holds at most 100 rows!!"};
        f.text("DAC ABSPSI TABLE ");
        for (int i = 0; i < d.NPSI; ++i) {
            const double psi = d.PSIABS[0][i], incident = d.PSIABS[1][i], diffracted = d.PSIABS[2][i];
            if (d.ABSPSI_IDENTICAL)
                f.card(F(psi, 5, 2) + ",2X," + F(incident, 10, 3), {psi, incident});
            else
                f.card(F(psi, 5, 2) + ",2X," + F(incident, 10, 3) + "," + nextF(diffracted, 10, 3),
                       {psi, incident, diffracted});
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
    if (!r.DAC_CRYSTAL_ACTIVE) return;
    f.text("# Crystal definitions using DAC directives");
    dac_crystal_card(f, r);
    // An inactive gasket is left out: its zeros would be a gasket without size.
    if (d.GASKET_ACTIVE) gasket_card(f, d);
    f.pair();
    if (d.SMALLBEAM) f.text("DAC SMALLBEAM");
}

void dac_active(FileLines& f, const Experiment& x) {
    const ExperimentRecord& r = x.record;
    const DacRecord& d = x.dac;
    if (d.DAC_TYPE_CHOICE == 0 || d.DAC_TYPE_CHOICE == 1)
        f.card("A,3X," + I(d.DAC_TYPE_CHOICE, 3), {std::string("DAC TYPE "), (long long)d.DAC_TYPE_CHOICE});
    else if (d.DAC_TYPE_CHOICE == 2)
        f.text("DAC TYPE   5");
    if (d.DAC_TYPE_CHOICE == 1) {
        pair_card(f, "DAC ANVIL ", d.ANVIL, d.ANVILS_IDENTICAL);
        if (d.PLATES_ACTIVE) pair_card(f, "DAC PLATE ", d.PLATE, d.PLATES_IDENTICAL);
    }
    if (d.OPEN_IDENTICAL)
        f.card("A,3X," + F(d.OPEN_ANGLE[0], 9, 2), {std::string("DAC OPEN "), d.OPEN_ANGLE[0]});
    else
        f.card("A,3X," + F(d.OPEN_ANGLE[0], 9, 2) + ",3X," + F(d.OPEN_ANGLE[1], 9, 2),
               {std::string("DAC OPEN "), d.OPEN_ANGLE[0], d.OPEN_ANGLE[1]});
    if (d.GASKET_ACTIVE) gasket_card(f, d);
    if (r.DAC_CRYSTAL_ANVIL != 0) dac_crystal_card(f, r);
    if (d.SMALLBEAM) f.text("DAC SMALLBEAM");
    if (std::fabs(d.PHIZERO) > phizero_tolerance)
        f.card("A,2X," + F(d.PHIZERO, 6, 2), {std::string("DAC PHIZERO "), d.PHIZERO});
    if (d.MEDIUM_ACTIVE) f.card("A,3X," + F(d.MUMEDIA, 9, 2), {std::string("DAC MUMEDIA "), d.MUMEDIA});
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

Experiment reset_experiment() { return Experiment{}; }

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
    TextRoutines text;
    Experiment back;
    if (const auto failure = read_experiment_lines(text, f.lines, back)) return {{}, WriteRefusal{failure->message}};
    return {std::move(f.lines), std::nullopt};
}

}  // namespace kolvex::gui::expfile
