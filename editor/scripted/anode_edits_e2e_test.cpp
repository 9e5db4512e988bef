// Edits that leave the anode's coefficients and the anode itself alone. For
// each anode, a high-pressure file whose anvils and backing plates are given
// by thickness alone (the engine takes the anode's coefficients) is opened
// in the scripted editor, the second anvil or plate is given a thickness of
// its own, and the file is saved: the engine then still takes the anode's
// coefficient for all four, and the thickness typed. An edit of a
// synchrotron wavelength keeps the anode of the file's WAVE card.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "scripted_e2e_support.h"
#include "support/engine_dir.h"
#include "support/texts.h"

namespace {

using kolvex::test::EngineDir;
using kolvex::test::high_pressure;

struct Anode {
    const char* symbol;
    const char* wavelength;   // the Diffractometer page's K-alpha1 line
    double diamond, beryllium;
};
// The coefficients (mm-1) that the engine's manual lists for a card without one.
const std::array<Anode, 6> anodes = {{{"Cr", "2.28988", 5.273, 0.635},
                                      {"Fe", "1.93631", 3.16, 0.386},
                                      {"Co", "1.78919", 2.485, 0.308},
                                      {"Cu", "1.54059", 1.585, 0.205},
                                      {"Mo", "0.70932", 0.202, 0.047},
                                      {"Ag", "0.55942", 0.131, 0.039}}};

// Anvils thin enough for chromium (mu*t below 3), thick enough to be no warning.
const std::string anvil_card = "DAC ANVIL 0.55";
const std::string plate_card = "DAC PLATE 1.5";

struct Edit {
    const char* name;
    int identical_box, second_thickness;
    const char* typed;
};
const std::array<Edit, 2> edits = {{{"anvil", 1096, 1024, "0.52"}, {"plate", 1097, 1029, "1.25"}}};

// An anvil or plate of the engine's print file: its thickness and coefficient.
struct Layer {
    double thickness = -1.0, mu = -1.0;
};

// The DAC lines of the print file's echo, by "ANVIL 1", "ANVIL 2", "PLATE 1", "PLATE 2".
std::map<std::string, Layer> layers(const std::string& print) {
    static const std::regex line(R"((DIAMOND ANVIL|PLATTEN) ([12]): +([-0-9.]+) MM, MU = +([-0-9.]+) MM-1)");
    std::map<std::string, Layer> out;
    for (auto it = std::sregex_iterator(print.begin(), print.end(), line); it != std::sregex_iterator(); ++it) {
        const std::string kind = (*it)[1] == "PLATTEN" ? "PLATE " : "ANVIL ";
        out[kind + (*it)[2].str()] = {std::stod((*it)[3]), std::stod((*it)[4])};
    }
    return out;
}

using Outputs = std::map<std::string, std::string>;

// The saved file's run warns of what the original's did, and of nothing more.
void expect_the_same_warnings(const Outputs& original, const Outputs& saved) {
    const std::string log = "kolvex_error.log";
    ASSERT_EQ(original.contains(log), saved.contains(log)) << (saved.contains(log) ? saved.at(log) : original.at(log));
    if (original.contains(log)) {
        EXPECT_EQ(original.at(log), saved.at(log));
    }
}

struct Row {
    const Anode& anode;
    const Edit& edit;
    std::string name;
};

std::vector<Row> rows() {
    std::vector<Row> out;
    for (const Anode& a : anodes)
        for (const Edit& e : edits) out.push_back({a, e, std::string("r_") + a.symbol + "_" + e.name + ".exp"});
    return out;
}

std::string original_of(const Anode& a) {
    using kolvex::test::replaced;
    std::string text = kolvex::test::file_text(high_pressure.experiment);
    text = replaced(text, "WAVEL  0 0.71073", std::string("WAVEL  0 ") + a.wavelength);
    return replaced(text, "DAC ANVIL 1.6 0.202 1.6 0.202", anvil_card + "\n" + plate_card);
}

TEST(AnodeEditsE2E, AnEditOfOneSideKeepsTheAnodesCoefficientsOnBoth) {
    EngineDir work(false);
    std::string script;
    for (const Row& r : rows()) {
        work.write(r.name, original_of(r.anode));
        script += "command open\nfile " + r.name + "\ntab dac\n";
        // the page shows the coefficients the engine takes for the anode
        script += "show dac 1103\nshow dac 1028\n";
        script += "click dac " + std::to_string(r.edit.identical_box) + "\n";
        script += "type dac " + std::to_string(r.edit.second_thickness) + " " + r.edit.typed + "\n";
        script += "command save-as\nfile saved_" + r.name + "\n";
    }
    const std::string transcript = kolvex::test::run_script(work, script + "close\n");

    for (const Row& r : rows()) {
        SCOPED_TRACE(r.name);
        const auto original = kolvex::test::engine_outputs(work.read(r.name), high_pressure.reflections, 2);
        ASSERT_EQ(original.at("exit status"), "0");
        const auto before = layers(original.at("x.prt"));
        ASSERT_EQ(before.size(), 4u);
        for (const auto& [layer, values] : before)
            EXPECT_EQ(values.mu, layer[0] == 'A' ? r.anode.diamond : r.anode.beryllium) << layer;

        ASSERT_TRUE(work.exists("saved_" + r.name)) << transcript;
        const auto saved = kolvex::test::engine_outputs(work.read("saved_" + r.name), high_pressure.reflections, 2);
        ASSERT_EQ(saved.at("exit status"), "0") << work.read("saved_" + r.name) << saved.at("standard error");
        expect_the_same_warnings(original, saved);
        const auto after = layers(saved.at("x.prt"));
        ASSERT_EQ(after.size(), 4u) << work.read("saved_" + r.name);
        for (const auto& [layer, values] : after) {
            EXPECT_EQ(values.mu, before.at(layer).mu) << layer << "\n" << work.read("saved_" + r.name);
            const bool edited = layer == (r.edit.identical_box == 1096 ? "ANVIL 2" : "PLATE 2");
            EXPECT_EQ(values.thickness, edited ? std::stod(r.edit.typed) : before.at(layer).thickness) << layer;
        }
    }
    // A silver file shows silver's coefficients: 0.131 for diamond, 0.039 for beryllium.
    EXPECT_NE(transcript.find("> command open\nfile chooser open"), std::string::npos);
    const auto silver = transcript.find("r_Ag_anvil.exp");
    ASSERT_NE(silver, std::string::npos);
    EXPECT_NE(transcript.find("field 108 1103 enabled: \"0.131\"\nfield 108 1028 enabled: \"0.039\"", silver),
              std::string::npos)
        << transcript;
}

// A new experiment's cell on a silver anode: the page shows silver's
// coefficients, and the saved file leaves them to the engine.
TEST(AnodeEditsE2E, ANewCellTakesTheChosenAnodesCoefficients) {
    EngineDir work(false);
    std::string script = "command new\nchoose diffractometer 1067 6\ntab experiment\n";
    const char* cell[] = {"5.0", "6.0", "7.0", "90.0", "90.0", "90.0"};
    for (int c = 1; c <= 6; ++c) script += "cell experiment 1035 " + std::to_string(c) + " 1 " + cell[c - 1] + "\n";
    script += "tab dac\nclick dac 1095\ntype dac 1102 1.6\nclick dac 1096\nshow dac 1103\nshow dac 1028\n"
              "command save-as\nfile new.exp\nclose\n";
    const std::string transcript = kolvex::test::run_script(work, script);
    EXPECT_NE(transcript.find("field 108 1103 enabled: \"0.131\"\nfield 108 1028 disabled: \"0.039\""),
              std::string::npos)
        << transcript;
    ASSERT_TRUE(work.exists("new.exp")) << transcript;
    const auto run = kolvex::test::engine_outputs(work.read("new.exp"), kolvex::test::small.reflections, 1);
    ASSERT_EQ(run.at("exit status"), "0") << work.read("new.exp");
    const auto cell_layers = layers(run.at("x.prt"));
    ASSERT_EQ(cell_layers.size(), 4u) << work.read("new.exp");
    EXPECT_EQ(cell_layers.at("ANVIL 1").mu, 0.131);
    EXPECT_EQ(cell_layers.at("ANVIL 2").mu, 0.131);
    EXPECT_EQ(cell_layers.at("ANVIL 2").thickness, 1.6);
}

// A synchrotron wavelength after a WAVE card, with the crystal's coefficient
// from its contents: the engine takes the WAVE card's anode for the crystal
// and for the anvils. Typing another wavelength keeps that anode: the saved
// file gives the engine no new warning, the same crystal coefficient and the
// same anvils.
TEST(AnodeEditsE2E, AnEditOfTheWavelengthKeepsTheAnodeOfTheWaveCard) {
    EngineDir work(false);
    using kolvex::test::replaced;
    std::string script;
    const std::vector<std::string> symbols = {"MO", "CU"};
    for (const std::string& symbol : symbols) {
        std::string text = kolvex::test::file_text(high_pressure.experiment);
        text = replaced(text, "WAVEL  0 0.71073", "WAVE " + symbol + "\nWAVEL  0 0.4133");
        text = replaced(text, "KOLVEX MU 1.85", "CONTENTS Fe2 O3 Z=4");
        text = replaced(text, "DAC ANVIL 1.6 0.202 1.6 0.202", "DAC ANVIL 1.6");
        work.write("w_" + symbol + ".exp", text);
        script += "command open\nfile w_" + symbol + ".exp\ntab diffractometer\ntype diffractometer 1069 0.4246\n"
                  "command save-as\nfile saved_w_" + symbol + ".exp\n";
    }
    kolvex::test::run_script(work, script + "close\n");

    for (const std::string& symbol : symbols) {
        SCOPED_TRACE(symbol);
        const std::string name = "w_" + symbol + ".exp";
        const auto original = kolvex::test::engine_outputs(work.read(name), high_pressure.reflections, 2);
        ASSERT_EQ(original.at("exit status"), "0");
        const std::string saved_text = work.read("saved_" + name);
        EXPECT_NE(saved_text.find("WAVEL    1   0.42460"), std::string::npos) << saved_text;
        const auto saved = kolvex::test::engine_outputs(saved_text, high_pressure.reflections, 2);
        ASSERT_EQ(saved.at("exit status"), "0");
        expect_the_same_warnings(original, saved);
        const auto before = layers(original.at("x.prt")), after = layers(saved.at("x.prt"));
        EXPECT_EQ(after.at("ANVIL 1").mu, symbol == "MO" ? 0.202 : 1.585);
        EXPECT_EQ(after.at("ANVIL 1").mu, before.at("ANVIL 1").mu);
        EXPECT_EQ(after.at("ANVIL 2").mu, before.at("ANVIL 2").mu);
        // the crystal's coefficient from the contents, as the engine prints it
        static const std::regex mu_line(R"([^\n]*LINEAR ABSORPTION COEFFICIENT[^\n]*)");
        std::smatch m_before, m_after;
        ASSERT_TRUE(std::regex_search(original.at("x.prt"), m_before, mu_line)) << original.at("x.prt");
        ASSERT_TRUE(std::regex_search(saved.at("x.prt"), m_after, mu_line));
        EXPECT_EQ(m_before.str(), m_after.str());
        EXPECT_EQ(m_before.str().find(" 0.00 MM-1"), std::string::npos) << m_before.str();
    }
}

// Numbers typed below the engine's thresholds on a silver file (diamond
// 0.131 mm-1): the page then shows what the engine takes, and the saved file
// gives the engine the run of the original edited by hand at that place.
TEST(AnodeEditsE2E, NumbersBelowTheEnginesThresholdsGiveTheRunOfTheFileEditedByHand) {
    struct Typed {
        const char* name;
        int field;
        const char* typed;
        const char* shown;        // after the page is read
        const char* hand_edited;  // the anvil card edited by hand
    };
    // the anode's coefficient for a first one below 0.001, the first side's
    // for a second one, the first anvil's thickness for a second below 0.1 mm
    const Typed cases[] = {
        {"first_coefficient", 1103, "0.0005", "0.131", "DAC ANVIL 1.6 0.0005 1.6 0.202"},
        {"second_coefficient", 1026, "0", "0.202", "DAC ANVIL 1.6 0.202 1.6 0"},
        {"second_thickness", 1024, "0.05", "1.60", "DAC ANVIL 1.6 0.202 0.05 0.202"},
    };
    using kolvex::test::replaced;
    const std::string original =
        replaced(kolvex::test::file_text(high_pressure.experiment), "WAVEL  0 0.71073", "WAVEL  0 0.55942");
    EngineDir work(false);
    work.write("ag.exp", original);
    std::string script;
    for (const Typed& c : cases) {
        script += "command open\nfile ag.exp\ntab dac\ntype dac " + std::to_string(c.field) + " " + c.typed +
                  "\ncommand save-as\nfile " + c.name + ".exp\nshow dac " + std::to_string(c.field) + "\n";
    }
    const std::string transcript = kolvex::test::run_script(work, script + "close\n");
    for (const Typed& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(transcript.find("field 108 " + std::to_string(c.field) + " enabled: \"" + c.shown + "\""),
                  std::string::npos)
            << transcript;
        const std::string by_hand = replaced(original, "DAC ANVIL 1.6 0.202 1.6 0.202", c.hand_edited);
        const auto hand = kolvex::test::engine_outputs(by_hand, high_pressure.reflections, 2);
        ASSERT_EQ(hand.at("exit status"), "0");
        const std::string saved_text = work.read(std::string(c.name) + ".exp");
        const auto saved = kolvex::test::engine_outputs(saved_text, high_pressure.reflections, 2);
        ASSERT_EQ(saved.at("exit status"), "0") << saved_text;
        expect_the_same_warnings(hand, saved);
        EXPECT_EQ(saved.at("out.hkl"), hand.at("out.hkl")) << saved_text;
        const auto hand_layers = layers(hand.at("x.prt")), saved_layers = layers(saved.at("x.prt"));
        for (const auto& [layer, values] : hand_layers) {
            EXPECT_EQ(saved_layers.at(layer).thickness, values.thickness) << layer << "\n" << saved_text;
            EXPECT_EQ(saved_layers.at(layer).mu, values.mu) << layer << "\n" << saved_text;
        }
    }
}

}  // namespace
