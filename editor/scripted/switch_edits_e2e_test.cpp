// Edits that switch what the engine uses among cards the file gives, or turn
// one of them off: every such control of the pages (the cell on or off, its
// type, plates, gasket, medium, the table of the user's curve, the crystal's
// absorption, the model with the small beam, the crystal on an anvil, the
// anode and a custom wavelength), applied to generated files that give every card any state of
// those controls could use. Each original is opened in the scripted editor,
// switched at one place on its page and saved; the engine then runs on the
// saved file and on the original edited by hand at that place, and every
// file it leaves must match byte for byte. The switch followed by its reverse
// must leave the original's files, and the engine must take each original.
// Picked rows beside them hold the radiation and sphere cases of the shipped
// examples.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "scripted_e2e_support.h"
#include "support/engine_dir.h"
#include "support/texts.h"

namespace {

using kolvex::test::EngineDir;
using kolvex::test::Example;
using kolvex::test::high_pressure;
using kolvex::test::replaced;
using kolvex::test::small;

// One part of a text replaced by another.
struct Swap {
    std::string from, to;
};

std::string swapped(std::string text, const std::vector<Swap>& swaps) {
    for (const Swap& s : swaps) text = replaced(text, s.from, s.to);
    return text;
}

struct Row {
    std::string name;
    std::filesystem::path reflections;
    int inform;
    std::string original;          // the file opened
    std::string actions;           // the edit on the page, as script lines
    std::string by_hand;           // the original edited by hand at that place
    std::string saved_holds = {};  // a line the saved file must hold
    std::string saved_lacks = {};  // text the saved file must not hold
    std::string reverse = {};      // script lines that undo the edit; none for an edit one way
};

// ---- picked rows on the shipped examples -----------------------------------------

const std::string hp_type = "DAC TYPE 1", hp_anvil = "DAC ANVIL 1.6 0.202 1.6 0.202";
const std::string hp_wavel = "WAVEL  0 0.71073", hp_mu = "KOLVEX MU 1.85";
const std::string curve = "DAC ABSPSI CURVE 0.25 0.27";
const std::string table = "DAC ABSPSI TABLE\n 0.0 1.000 0.950\n20.0 0.900 0.850\n40.0 0.700 0.650\nDAC ABSPSI END";
const std::string anvils_and_plates = "DAC ANVIL 1.4\nDAC PLATE 1.5 0.4 1.2 0.3";
const std::string small_model = "KOLVEX MODEL HKL 3 3 3 0", sphere = "KOLVEX MODEL SPHERE 40 3 0";
const std::string small_faces = "KOLVEX FACE  1  1  1  70.0";
const std::vector<Swap> without_faces = {
    {"KOLVEX FACE  1  0  0  60.0\n", ""}, {"KOLVEX FACE -1  0  0  60.0\n", ""}, {"KOLVEX FACE  0  1  0  35.0\n", ""},
    {"KOLVEX FACE  0 -1  0  35.0\n", ""}, {"KOLVEX FACE  0  0  1  20.0\n", ""}, {"KOLVEX FACE  0  0 -1  20.0\n", ""},
    {small_faces, ""}};
const std::string corners =
    "KOLVEX CORNER 30 20 10\nKOLVEX CORNER -30 20 10\nKOLVEX CORNER 30 -20 10\nKOLVEX CORNER -30 -20 10\n"
    "KOLVEX CORNER 30 20 -10\nKOLVEX CORNER -30 20 -10\nKOLVEX CORNER 30 -20 -10\nKOLVEX CORNER -30 -20 -10";
// The crystal's coefficient from its contents and the anvils' from the anode,
// so that the anode the engine keeps shows in both.
const std::vector<Swap> by_the_anode = {{hp_mu, "CONTENTS C10 H8 O2 Z=4"}, {hp_anvil, "DAC ANVIL 1.6"}};

std::vector<Swap> with(std::vector<Swap> swaps, const std::vector<Swap>& more) {
    swaps.insert(swaps.end(), more.begin(), more.end());
    return swaps;
}

const std::string to_general = "tab dac\nchoose dac 1020 1\n", to_user_curve = "tab dac\nchoose dac 1020 2\n";
const std::string typed = "tab diffractometer\ntype diffractometer 1069 0.4246\n";
const std::string custom_typed = "tab diffractometer\nchoose diffractometer 1067 7\ntype diffractometer 1069 0.4246\n";

Row picked(const char* name, const Example& example, const std::vector<Swap>& original, std::string actions,
           const std::vector<Swap>& by_hand, std::string holds, std::string lacks = {}) {
    const std::string text = swapped(kolvex::test::file_text(example.experiment), original);
    return {name, example.reflections, example.inform, text, std::move(actions), swapped(text, by_hand),
            std::move(holds), std::move(lacks)};
}

std::vector<Row> picked_rows() {
    return {
        // the user's curve or table switched to the general type: the anvils and plates the file gave
        picked("curve to general", high_pressure, {{hp_type, "DAC TYPE 5"}, {hp_anvil, anvils_and_plates + "\n" + curve}},
               to_general, {{"DAC TYPE 5", hp_type}}, "DAC PLATE ", "ABSPSI"),
        picked("table to general", high_pressure, {{hp_type, "DAC TYPE 5"}, {hp_anvil, table + "\n" + anvils_and_plates}},
               to_general, {{"DAC TYPE 5", hp_type}}, "DAC ANVIL ", "ABSPSI"),
        // the general type switched to the user's curve or table that the file gave
        picked("general to curve", high_pressure, {{hp_anvil, anvils_and_plates + "\n" + curve}}, to_user_curve,
               {{hp_type, "DAC TYPE 5"}}, "DAC ABSPSI CURVE", "DAC ANVIL"),
        picked("general to table", high_pressure, {{hp_anvil, anvils_and_plates + "\n" + table}}, to_user_curve,
               {{hp_type, "DAC TYPE 5"}}, "DAC ABSPSI TABLE", "DAC PLATE"),
        // a sphere left as it is keeps the faces beside it, and the engine's warning of them
        picked("sphere beside faces", small, {{small_model + "\n", ""}, {small_faces, small_faces + "\n" + sphere}}, "",
               {}, "KOLVEX FACE "),
        // a sphere switched to the faces or corners beside it
        picked("sphere to faces", small, {{small_model + "\n", ""}, {small_faces, small_faces + "\n" + sphere}},
               "tab crystal\nchoose crystal 1123 3\n", {{sphere, small_model}}, "KOLVEX FACE ", "SPHERE"),
        picked("sphere to corners", small, with(without_faces, {{small_model, corners + "\n" + sphere}}),
               "tab crystal\nchoose crystal 1123 2\n", {{sphere, "KOLVEX MODEL XYZCORNER 3 3 3 0"}}, "KOLVEX CORNER",
               "SPHERE"),
        // the anode from the WAVEL card itself goes with its value
        picked("typed over the WAVEL card's anode", high_pressure, by_the_anode, typed,
               {{hp_wavel, "WAVEL  0 0.4246"}}, "WAVEL    1   0.42460", "WAVE "),
        picked("custom over the WAVEL card's anode", high_pressure, with(by_the_anode, {{hp_wavel, "WAVEL  0 0.70932"}}),
               custom_typed, {{"WAVEL  0 0.70932", "WAVEL  0 0.4246"}}, "WAVEL    1   0.42460", "WAVE "),
        picked("typed over silver's wavelength", high_pressure, with(by_the_anode, {{hp_wavel, "WAVEL  1 0.4959"}}),
               "tab diffractometer\ntype diffractometer 1069 0.4133\n", {{"WAVEL  1 0.4959", "WAVEL  1 0.4133"}},
               "WAVEL    1   0.41330", "WAVE "),
        // the anode of an earlier WAVE card stays, also where the WAVEL card named another
        picked("typed after WAVE MO", high_pressure, with(by_the_anode, {{hp_wavel, "WAVE MO\n" + hp_wavel}}), typed,
               {{hp_wavel, "WAVEL  0 0.4246"}}, "WAVE   MO"),
        picked("custom after WAVE CU", high_pressure, with(by_the_anode, {{hp_wavel, "WAVE CU\n" + hp_wavel}}),
               custom_typed, {{hp_wavel, "WAVEL  0 0.4246"}}, "WAVE   CU"),
    };
}

// ---- generated files ---------------------------------------------------------------

// A file of the table: the high-pressure example's radiation, cell, matrix
// and coefficient, its crystal cards in order (model cards and the faces or
// corners), and a cell of a type with every card any state of the DAC page
// can use, or none.
struct File {
    std::string name;
    std::vector<std::string> crystal;  // the KOLVEX MODEL, FACE and CORNER cards, in file order
    int type = -1;                     // the DAC TYPE card's number, -1 for a file without a cell
    bool medium = true;                // DAC MUMEDIA, which the filled gasket does not take
    bool small_beam = false;           // DAC SMALLBEAM, the crystal's model without a MODEL card
    bool curve_last = false;           // the curve after the table, which it then overrides
    bool anode_coefficients = false;   // anvils and plates by thickness alone: the anode's coefficients
    bool type_card = true;             // false: a cell that is off without a DAC TYPE card
};

const std::string cell_anvil = "DAC ANVIL 1.5 0.202 1.5 0.202", cell_plate = "DAC PLATE 1.5 0.4 1.2 0.3";
const std::string cell_gasket = "DAC GASKET 80 105 28.0 0.45", cell_medium = "DAC MUMEDIA 0.10";
const std::string cell_crystal = "DAC CRYSTAL 1 28", cell_open = "DAC OPEN 42 35";
const std::string cell_small_beam = "DAC SMALLBEAM";
// The crystal moved clear of the anvils, inside the gasket, where it needs no DAC CRYSTAL card.
const std::string shifted = "KOLVEX ORIGIN 0 40 0";

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::string::size_type at = 0;
    for (auto end = text.find('\n'); end != std::string::npos; at = end + 1, end = text.find('\n', at))
        lines.push_back(text.substr(at, end - at));
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

// The example's cards before its crystal model, and its eight faces.
std::string head() {
    const std::string text = kolvex::test::file_text(high_pressure.experiment);
    return text.substr(0, text.find("KOLVEX MODEL"));
}

std::vector<std::string> faces() {
    std::vector<std::string> found;
    for (const std::string& line : lines_of(kolvex::test::file_text(high_pressure.experiment)))
        if (line.rfind("KOLVEX FACE", 0) == 0) found.push_back(line);
    return found;
}

std::vector<std::string> corner_cards() { return lines_of(corners + "\n"); }

// A box by three points on each face, clear of the anvils inside the gasket.
std::vector<std::string> point_faces() {
    return {"KOLVEX FACE 30 10 -20 30 40 -20 30 10 20",     "KOLVEX FACE -30 10 -20 -30 40 -20 -30 10 20",
            "KOLVEX FACE -30 10 -20 30 10 -20 -30 10 20",   "KOLVEX FACE -30 40 -20 30 40 -20 -30 40 20",
            "KOLVEX FACE -30 10 20 30 10 20 -30 40 20",     "KOLVEX FACE -30 10 -20 30 10 -20 -30 40 -20"};
}

std::vector<std::string> cell_cards(const File& f) {
    if (f.type < 0) return {};
    std::vector<std::string> cards = {f.anode_coefficients ? "DAC ANVIL 1.5" : cell_anvil,
                                      f.anode_coefficients ? "DAC PLATE 1.5" : cell_plate, cell_open, cell_gasket};
    if (f.medium) cards.push_back(cell_medium);
    cards.push_back(cell_crystal);
    if (f.small_beam) cards.push_back(cell_small_beam);
    if (!f.curve_last) cards.push_back(curve);
    for (const std::string& line : lines_of(table + "\n")) cards.push_back(line);
    if (f.curve_last) cards.push_back(curve);
    if (f.type_card) cards.insert(cards.begin(), "DAC TYPE " + std::to_string(f.type));
    return cards;
}

std::string text_of(const std::vector<std::string>& crystal, const std::vector<std::string>& cell) {
    return head() + joined(crystal) + joined(cell);
}
std::string text_of(const File& f) { return text_of(f.crystal, cell_cards(f)); }

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::string hkl_card = "KOLVEX MODEL HKL 3 3 3 0", sphere_card = "KOLVEX MODEL SPHERE 45 2 0";
const std::string gasket_card = "KOLVEX MODEL FILLED GASKET 2 2 2 0", corner_card = "KOLVEX MODEL XYZCORNER 3 3 3 0";
const std::string points_card = "KOLVEX MODEL XYZFACE 3 2 3 0";

std::vector<File> files() {
    const auto hkl = concat({hkl_card}, faces());
    return {
        {"type 0", hkl, 0},
        {"no type card", hkl, 0, true, false, false, false, false},
        {"type 1", hkl, 1},
        {"type 5", hkl, 5},
        {"type 5, curve after table", hkl, 5, true, false, true},
        {"type 1, coefficients of the anode", hkl, 1, true, false, false, true},
        // the crystal clear of the anvils, and the small beam
        {"shifted crystal", concat({shifted}, hkl), 1},
        {"small beam", {}, 1, true, true},
        // three model cards, each with its own grid, in a cell
        {"three models", concat({sphere_card, gasket_card}, hkl), 1, false},
        {"three models, shifted", concat({shifted, sphere_card, gasket_card}, hkl), 1, false},
        // faces by three points beside the filled gasket, with a crystal on an anvil they have no page for
        {"faces by points", concat({gasket_card, points_card}, point_faces()), 1, false},
        // the filled gasket after faces, with the crystal on an anvil and a shift of its own
        {"filled gasket after faces", concat(concat({shifted}, hkl), {gasket_card}), 1, false},
        // a sphere before faces and before corners, without a cell
        {"sphere before faces", concat({sphere_card}, hkl)},
        {"sphere before corners", concat({sphere_card, corner_card}, corner_cards())},
        {"faces beside a sphere", concat(faces(), {sphere_card})},
    };
}

// ---- the controls ------------------------------------------------------------------

// What a control does to a file: the script lines, those that undo them, and
// the file edited by hand to the same effect.
struct Edit {
    std::string actions, reverse, by_hand;
    std::string holds = {}, lacks = {};
    std::string model = {};  // for a model chosen: its name in the row's
};

std::vector<std::string> without(std::vector<std::string> lines, const std::string& line) {
    std::erase(lines, line);
    return lines;
}

std::string last_model(const File& f) {
    std::string last;
    for (const std::string& l : f.crystal)
        if (l.rfind("KOLVEX MODEL", 0) == 0) last = l;
    return last;
}

bool in_a_cell(const File& f) { return f.type >= 0; }

// No edit at all: Open and Save keep the file's run.
std::optional<Edit> unedited(const File& f) { return Edit{"", "", text_of(f)}; }

// A cell that is off given a type by hand: its DAC TYPE card changed, or written.
std::string typed_as(const File& f, int type) {
    const std::string card = "DAC TYPE " + std::to_string(type);
    if (f.type_card) return replaced(text_of(f), "DAC TYPE 0", card);
    return text_of(f.crystal, concat({card}, cell_cards(f)));
}

std::optional<Edit> cell_active(const File& f) {
    // the filled gasket refuses a cell switched off, with a box that says so
    if (!in_a_cell(f) || last_model(f) == gasket_card) return std::nullopt;
    const std::string click = "tab dac\nclick dac 1095\n";
    if (f.type == 0)
        return Edit{click, click, typed_as(f, 1), "DAC MUMEDIA", "DAC TYPE   0"};
    // A cell switched off writes only the crystal's cards: the small beam's are sized from the openings.
    const std::vector<std::string> crystals =
        f.small_beam ? std::vector<std::string>{cell_gasket, cell_crystal, cell_open, cell_small_beam}
                     : std::vector<std::string>{cell_gasket, cell_crystal};
    return Edit{click, click, text_of(f.crystal, crystals), "DAC CRYSTAL", "DAC MUMEDIA"};
}

std::optional<Edit> cell_type(const File& f) {
    // a cell that is off takes its type once ticked: here the user's curve, which the file's table gives
    if (f.type == 0) {
        const std::string click = "tab dac\nclick dac 1095\n";
        return Edit{click + "choose dac 1020 2\n", click, typed_as(f, 5), "DAC ABSPSI TABLE", "DAC ANVIL"};
    }
    if (f.type != 1 && f.type != 5) return std::nullopt;
    const std::string to = f.type == 1 ? to_user_curve : to_general, back = f.type == 1 ? to_general : to_user_curve;
    const std::string card = "DAC TYPE " + std::to_string(f.type);
    return Edit{to, back, replaced(text_of(f), card, f.type == 1 ? "DAC TYPE 5" : "DAC TYPE 1")};
}

// A box of the DAC page that turns one card off, for the types that use it.
std::optional<Edit> dac_box(const File& f, int box, const std::string& card, std::vector<int> types) {
    if (std::find(types.begin(), types.end(), f.type) == types.end()) return std::nullopt;
    const auto cell = cell_cards(f);
    if (std::find(cell.begin(), cell.end(), card) == cell.end()) return std::nullopt;
    const std::string click = "tab dac\nclick dac " + std::to_string(box) + "\n";
    return Edit{click, click, text_of(f.crystal, without(cell, card)), {}, card};
}

std::optional<Edit> plates(const File& f) { return dac_box(f, 1119, cell_plate, {1}); }
std::optional<Edit> gasket(const File& f) {
    if (last_model(f) == gasket_card) return std::nullopt;  // the filled gasket needs its gasket
    return dac_box(f, 1063, cell_gasket, {1, 5});
}
std::optional<Edit> medium(const File& f) { return dac_box(f, 1065, cell_medium, {1, 5}); }

// The table switched off, or on where the curve after it decides: by hand
// it goes, or comes after the curve.
std::optional<Edit> psi_table(const File& f) {
    if (f.type != 5) return std::nullopt;
    const std::string click = "tab dac\npush dac 1066\nclick psi 1121\npush psi 1\n";
    if (f.curve_last)
        return Edit{click, click, replaced(text_of(f), table + "\n" + curve, curve + "\n" + table), "DAC ABSPSI TABLE"};
    return Edit{click, click, replaced(text_of(f), table + "\n", ""), "DAC ABSPSI CURVE", "DAC ABSPSI TABLE"};
}

std::optional<Edit> crystal_absorption(const File& f) {
    const std::string click = "tab crystal\nclick crystal 1087\n";
    // the model stays; the small beam's is in the DAC cards
    return Edit{click, click, replaced(text_of(f), hp_mu + "\n", ""), f.small_beam ? "DAC SMALLBEAM" : "KOLVEX MODEL",
                "KOLVEX MU"};
}

// The crystal taken off its anvil where it lies clear of the anvils, and
// elsewhere moved to the other anvil: without a DAC CRYSTAL card the engine
// would find the faces inside the incident-side anvil.
std::optional<Edit> crystal_on_anvil(const File& f) {
    const std::string model = last_model(f);
    if (!in_a_cell(f) || (model != hkl_card && model != corner_card)) return std::nullopt;
    if (f.crystal.front() == shifted) {
        const std::string click = "tab crystal\ntab dac-crystal\nclick dac-crystal 1114\n";
        return Edit{click, click, text_of(f.crystal, without(cell_cards(f), cell_crystal)), {}, "DAC CRYSTAL"};
    }
    const std::string choose = "tab crystal\ntab dac-crystal\nchoose dac-crystal 1116 ";
    return Edit{choose + "2\n", choose + "1\n", replaced(text_of(f), cell_crystal, "DAC CRYSTAL 2 28"),
                "DAC CRYSTAL   2"};
}

int list_item(const std::string& model_card) {
    if (model_card == hkl_card) return 3;
    if (model_card == corner_card) return 2;
    if (model_card == gasket_card) return 5;
    if (model_card == points_card) return 4;
    return 6;
}

std::string choose_model(const std::string& card) {
    return "tab crystal\nchoose crystal 1123 " + std::to_string(list_item(card)) + "\n";
}

// Each model card before the file's own one, chosen: by hand it moves behind
// the other crystal cards, where it is the last. A sphere sits in no cell.
// A sphere in a cell, and the small beam left for faces it has none of,
// have no file by hand: they are chosen and left again, which must give the
// original back.
std::vector<Edit> model_choices(const File& f) {
    std::vector<Edit> edits;
    const std::string own = last_model(f);
    if (f.small_beam)
        edits.push_back(
            {choose_model(hkl_card) + "choose crystal 1123 1\n", "", text_of(f), "DAC SMALLBEAM", {}, "HKL and back"});
    for (const std::string& card : f.crystal) {
        if (card.rfind("KOLVEX MODEL", 0) != 0 || card == own) continue;
        const std::string words = card.substr(0, card.find_first_of("0123456789") - 1);
        if (card == sphere_card && in_a_cell(f)) {
            edits.push_back({choose_model(card) + "choose crystal 1123 " + std::to_string(list_item(own)) + "\n", "",
                             text_of(f), "DAC TYPE", {}, "SPHERE and back"});
            continue;
        }
        edits.push_back({choose_model(card), choose_model(own),
                         text_of(concat(without(f.crystal, card), {card}), cell_cards(f)), words, {},
                         words.substr(std::string("KOLVEX MODEL ").size())});
    }
    return edits;
}

// A wavelength of its own, typed after "Custom", and an anode chosen.
std::optional<Edit> custom(const File& f) {
    if (f.type != 1 || last_model(f) != hkl_card) return std::nullopt;
    const std::string back = "tab diffractometer\ntype diffractometer 1069 0.71073\n";
    return Edit{custom_typed, back, replaced(text_of(f), hp_wavel, "WAVEL  0 0.4246"), "WAVEL    1   0.42460"};
}

std::optional<Edit> anode(const File& f) {
    if (f.type != 1 || last_model(f) != hkl_card) return std::nullopt;
    const std::string back = "tab diffractometer\nchoose diffractometer 1067 7\ntype diffractometer 1069 0.71073\n";
    return Edit{"tab diffractometer\nchoose diffractometer 1067 4\n", back,
                replaced(text_of(f), hp_wavel, "WAVEL  1 1.54059"), "WAVEL    1   1.54059"};
}

const std::filesystem::path smallest_reflections = std::filesystem::path(KOLVEX_FIXTURE_DIR) / "outputs/refl.hkl";

std::vector<Row> generated_rows() {
    using One = std::optional<Edit> (*)(const File&);
    const std::vector<std::pair<const char*, One>> controls = {
        {"unedited", unedited},
        {"DAC active", cell_active},
        {"DAC type", cell_type},
        {"plates", plates},
        {"gasket", gasket},
        {"medium", medium},
        {"psi table", psi_table},
        {"crystal absorption", crystal_absorption},
        {"crystal on an anvil", crystal_on_anvil},
        {"custom", custom},
        {"anode", anode},
    };
    std::vector<Row> rows;
    auto add = [&rows](const std::string& name, const File& f, const Edit& e) {
        rows.push_back({name + ", " + f.name, smallest_reflections, 2, text_of(f), e.actions, e.by_hand, e.holds,
                        e.lacks, e.reverse});
    };
    for (const File& f : files()) {
        for (const auto& [name, control] : controls)
            if (const auto edit = control(f)) add(name, f, *edit);
        for (const Edit& e : model_choices(f)) add("model " + e.model, f, e);
    }
    return rows;
}

// ---- the run -------------------------------------------------------------------------

std::string file_name(const char* prefix, std::size_t index) {
    return prefix + std::to_string(index) + ".exp";
}

using Outputs = std::map<std::string, std::string>;

// The engine's run on an experiment, once for each text: the rows of a file
// share its original.
const Outputs& outputs(const std::string& experiment, const Row& r) {
    static std::map<std::pair<std::string, std::string>, Outputs> runs;
    const auto key = std::make_pair(experiment, r.reflections.string());
    auto found = runs.find(key);
    if (found == runs.end())
        found = runs.emplace(key, kolvex::test::engine_outputs(experiment, r.reflections, r.inform)).first;
    return found->second;
}

void expect_same_outputs(const Outputs& expected, const Outputs& got, const std::string& saved_text) {
    for (const auto& [name, text] : expected) {
        ASSERT_TRUE(got.contains(name)) << name << "\n" << saved_text;
        EXPECT_EQ(got.at(name), text) << name << "\n" << saved_text;
    }
    EXPECT_EQ(got.size(), expected.size()) << saved_text;
}

// The engine accepts the original, and leaves the same files for the saved
// file as for the hand-edited copy, and for the file saved after the switch
// and its reverse as for the original.
void expect_the_hand_edits_outputs(const EngineDir& work, const Row& r, std::size_t i, const std::string& transcript) {
    ASSERT_TRUE(work.exists(file_name("s_", i))) << transcript;
    const std::string saved_text = work.read(file_name("s_", i));
    if (!r.saved_holds.empty()) {
        EXPECT_NE(saved_text.find(r.saved_holds), std::string::npos) << saved_text;
    }
    if (!r.saved_lacks.empty()) {
        EXPECT_EQ(saved_text.find(r.saved_lacks), std::string::npos) << saved_text;
    }
    // the original is a file the engine takes, so that the edit alone makes the difference
    const Outputs& original = outputs(r.original, r);
    ASSERT_EQ(original.at("exit status"), "0") << original.at("standard error");
    const Outputs& by_hand = outputs(r.by_hand, r);
    ASSERT_EQ(by_hand.at("exit status"), "0") << by_hand.at("standard error");
    expect_same_outputs(by_hand, outputs(saved_text, r), saved_text);
    if (r.reverse.empty()) return;
    ASSERT_TRUE(work.exists(file_name("r_", i))) << transcript;
    const std::string reversed = work.read(file_name("r_", i));
    expect_same_outputs(original, outputs(reversed, r), reversed);
}

// Each row has a script of its own, so that a row the editor stops on
// leaves the others to be judged.
TEST(SwitchEditsE2E, TheSavedFileReadsAsTheOriginalEditedByHand) {
    EngineDir work(false);
    std::vector<Row> table_rows = picked_rows();
    for (Row& r : generated_rows()) table_rows.push_back(std::move(r));
    for (std::size_t i = 0; i < table_rows.size(); ++i) {
        const Row& r = table_rows[i];
        SCOPED_TRACE(r.name);
        work.write(file_name("o_", i), r.original);
        std::string script = "command open\nfile " + file_name("o_", i) + "\n" + r.actions;
        script += "command save-as\nfile " + file_name("s_", i) + "\n";
        if (!r.reverse.empty()) script += r.reverse + "command save-as\nfile " + file_name("r_", i) + "\n";
        const std::string transcript = kolvex::test::run_script(work, script + "close\n");
        expect_the_hand_edits_outputs(work, r, i, transcript);
    }
}

}  // namespace
