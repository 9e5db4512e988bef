// Edits that switch what the engine uses among cards the file gives: the DAC
// type (anvils and plates against the user's curve or table), the crystal
// model (a sphere against the faces or corners beside it), and a typed or
// custom wavelength beside the anode of the radiation cards. Each original
// is opened in the scripted editor, edited at one place on its page and
// saved; the engine then runs on the saved file and on the original edited
// by hand at that place, and every file it leaves must match byte for byte.
#include <gtest/gtest.h>

#include <string>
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
    const char* name;
    const Example& example;
    std::vector<Swap> original;   // the example made into the original
    std::string actions;          // the edit on the page, as script lines
    std::vector<Swap> by_hand;    // the same edit of the original, by hand
    std::string saved_holds;      // a line the saved file must hold
    std::string saved_lacks = {}; // text the saved file must not hold
};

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

std::vector<Row> rows() {
    return {
        // the user's curve or table switched to the general type: the anvils and plates the file gave
        {"curve to general", high_pressure, {{hp_type, "DAC TYPE 5"}, {hp_anvil, anvils_and_plates + "\n" + curve}},
         to_general, {{"DAC TYPE 5", hp_type}}, "DAC PLATE ", "ABSPSI"},
        {"table to general", high_pressure, {{hp_type, "DAC TYPE 5"}, {hp_anvil, table + "\n" + anvils_and_plates}},
         to_general, {{"DAC TYPE 5", hp_type}}, "DAC ANVIL ", "ABSPSI"},
        // the general type switched to the user's curve or table that the file gave
        {"general to curve", high_pressure, {{hp_anvil, anvils_and_plates + "\n" + curve}}, to_user_curve,
         {{hp_type, "DAC TYPE 5"}}, "DAC ABSPSI CURVE", "DAC ANVIL"},
        {"general to table", high_pressure, {{hp_anvil, anvils_and_plates + "\n" + table}}, to_user_curve,
         {{hp_type, "DAC TYPE 5"}}, "DAC ABSPSI TABLE", "DAC PLATE"},
        // a sphere left as it is keeps the faces beside it, and the engine's warning of them
        {"sphere beside faces", small, {{small_model + "\n", ""}, {small_faces, small_faces + "\n" + sphere}}, "", {},
         "KOLVEX FACE "},
        // a sphere switched to the faces or corners beside it
        {"sphere to faces", small, {{small_model + "\n", ""}, {small_faces, small_faces + "\n" + sphere}},
         "tab crystal\nchoose crystal 1123 3\n", {{sphere, small_model}}, "KOLVEX FACE ", "SPHERE"},
        {"sphere to corners", small, with(without_faces, {{small_model, corners + "\n" + sphere}}),
         "tab crystal\nchoose crystal 1123 2\n", {{sphere, "KOLVEX MODEL XYZCORNER 3 3 3 0"}}, "KOLVEX CORNER", "SPHERE"},
        // the anode from the WAVEL card itself goes with its value
        {"typed over the WAVEL card's anode", high_pressure, by_the_anode, typed, {{hp_wavel, "WAVEL  0 0.4246"}},
         "WAVEL    1   0.42460", "WAVE "},
        {"custom over the WAVEL card's anode", high_pressure, with(by_the_anode, {{hp_wavel, "WAVEL  0 0.70932"}}),
         custom_typed, {{"WAVEL  0 0.70932", "WAVEL  0 0.4246"}}, "WAVEL    1   0.42460", "WAVE "},
        {"typed over silver's wavelength", high_pressure, with(by_the_anode, {{hp_wavel, "WAVEL  1 0.4959"}}),
         "tab diffractometer\ntype diffractometer 1069 0.4133\n", {{"WAVEL  1 0.4959", "WAVEL  1 0.4133"}},
         "WAVEL    1   0.41330", "WAVE "},
        // the anode of an earlier WAVE card stays, also where the WAVEL card named another
        {"typed after WAVE MO", high_pressure, with(by_the_anode, {{hp_wavel, "WAVE MO\n" + hp_wavel}}), typed,
         {{hp_wavel, "WAVEL  0 0.4246"}}, "WAVE   MO"},
        {"custom after WAVE CU", high_pressure, with(by_the_anode, {{hp_wavel, "WAVE CU\n" + hp_wavel}}), custom_typed,
         {{hp_wavel, "WAVEL  0 0.4246"}}, "WAVE   CU"},
    };
}

std::string file_name(const Row& r, const char* prefix) {
    std::string name = prefix;
    for (const char* c = r.name; *c; ++c) name += *c == ' ' || *c == '\'' ? '_' : *c;
    return name + ".exp";
}

// The engine accepts the original, and leaves the same files for the saved
// file as for the hand-edited copy.
void expect_the_hand_edits_outputs(const EngineDir& work, const Row& r, const std::string& transcript) {
    ASSERT_TRUE(work.exists(file_name(r, "s_"))) << transcript;
    const std::string saved_text = work.read(file_name(r, "s_"));
    EXPECT_NE(saved_text.find(r.saved_holds), std::string::npos) << saved_text;
    if (!r.saved_lacks.empty()) {
        EXPECT_EQ(saved_text.find(r.saved_lacks), std::string::npos) << saved_text;
    }
    // the original is a file the engine takes, so that the edit alone makes the difference
    const auto original =
        kolvex::test::engine_outputs(work.read(file_name(r, "o_")), r.example.reflections, r.example.inform);
    ASSERT_EQ(original.at("exit status"), "0") << original.at("standard error");
    const auto by_hand =
        kolvex::test::engine_outputs(work.read(file_name(r, "h_")), r.example.reflections, r.example.inform);
    ASSERT_EQ(by_hand.at("exit status"), "0") << by_hand.at("standard error");
    const auto saved = kolvex::test::engine_outputs(saved_text, r.example.reflections, r.example.inform);
    for (const auto& [name, text] : by_hand) {
        ASSERT_TRUE(saved.contains(name)) << name << "\n" << saved_text;
        EXPECT_EQ(saved.at(name), text) << name << "\n" << saved_text;
    }
    EXPECT_EQ(saved.size(), by_hand.size()) << saved_text;
}

TEST(SwitchEditsE2E, TheSavedFileReadsAsTheOriginalEditedByHand) {
    EngineDir work(false);
    const std::vector<Row> table_rows = rows();
    std::string script;
    for (const Row& r : table_rows) {
        const std::string original = swapped(kolvex::test::file_text(r.example.experiment), r.original);
        work.write(file_name(r, "o_"), original);
        work.write(file_name(r, "h_"), swapped(original, r.by_hand));
        script += "command open\nfile " + file_name(r, "o_") + "\n" + r.actions;
        script += "command save-as\nfile " + file_name(r, "s_") + "\n";
    }
    const std::string transcript = kolvex::test::run_script(work, script + "close\n");

    for (const Row& r : table_rows) {
        SCOPED_TRACE(r.name);
        expect_the_hand_edits_outputs(work, r, transcript);
    }
}

}  // namespace
