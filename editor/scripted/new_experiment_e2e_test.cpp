// New, the imports and the instrument choice end to end: the scripted editor
// acts as the user, its "show" lines report what the pages hold, the saved
// file is read back and, for a model, run through the real engine. Also the
// scripted editor's own refusals of a script it did not carry out in full.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/engine_dir.h"

namespace {

namespace fs = std::filesystem;

// A working directory holding the engine and the examples, named by KOLVEX.
class Scripted {
public:
    Scripted() {
        for (const char* f : {"small/small.exp", "small/small.int", "highpressure/hp.exp"})
            fs::copy_file(fs::path(KOLVEX_EXAMPLES_DIR) / f, dir_.file(fs::path(f).filename().string()));
    }
    const kolvex::test::EngineDir& dir() const { return dir_; }

    struct Run {
        int status;
        std::string transcript;
    };
    Run run(const std::string& script) const {
        dir_.write("script.txt", script);
        setenv("KOLVEX", dir_.path().c_str(), 1);
        const auto r = dir_.run_program(KOLVEX_SCRIPTED_EDITOR, {"script.txt", "transcript.txt"});
        return {r.status, dir_.read("transcript.txt")};
    }
    // The transcript of a script that must run to its end.
    std::string transcript(const std::string& script) const {
        const Run r = run(script);
        EXPECT_EQ(r.status, 0) << r.transcript;
        return r.transcript;
    }
    // The card lines of a saved file: no comments, no blank lines.
    std::vector<std::string> cards(const std::string& name) const {
        std::vector<std::string> kept;
        for (const std::string& line : dir_.lines(name))
            if (!line.empty() && line[0] != '#' && line.find_first_not_of(' ') != std::string::npos)
                kept.push_back(line);
        return kept;
    }

private:
    kolvex::test::EngineDir dir_;
};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool begins(const std::string& line, const std::string& word) { return line.rfind(word, 0) == 0; }

// What a "show" line of the transcript reports for a field or grid cell: its
// value, or its state (enabled, disabled, hidden).
std::string shown_value(const std::string& transcript, const std::string& what, bool state = false) {
    const auto at = transcript.find("\n" + what + " ");
    if (at == std::string::npos) return "(not shown)";
    const std::string line = transcript.substr(at + what.size() + 2, transcript.find('\n', at + 1) - at - what.size() - 2);
    const auto colon = line.find(": ");
    return state ? line.substr(0, colon) : line.substr(colon + 2);
}

// A Bruker file with radiation, cell and matrix only: no formula, no faces.
const char* const plain_p4p = "TITLE  plain\n"
                              "SOURCE MO     0.71073   0.70930   0.71359   2.00000   50.00   24.00\n"
                              "CELL     5.4310    6.1020    7.8870   90.0000   90.0000   90.0000\n"
                              "ORT1    0.15411354 -0.00895059  0.06903573\n"
                              "ORT2    0.03830548  0.15602361 -0.02843901\n"
                              "ORT3   -0.09319272  0.04932952  0.10247550\n";

std::string typed_cell() {
    std::string s = "tab experiment\n";
    const char* cell[] = {"5.0", "6.0", "7.0", "90.0", "90.0", "90.0"};
    for (int c = 1; c <= 6; ++c) s += "cell experiment 1035 " + std::to_string(c) + " 1 " + cell[c - 1] + "\n";
    return s;
}

// After an experiment with a crystal model and a cell, New, an import and
// opening a file without either show the empty experiment on every page, and
// what is saved holds nothing of the earlier experiment.
TEST(NewExperimentE2E, NewImportsAndOpenKeepNothingOfTheExperimentBefore) {
    struct Case {
        const char* what;
        std::string steps;
    };
    const Case cases[] = {
        {"New", "command new\n" + typed_cell()},
        {"Import Bruker", "command import-bruker\nfile plain.p4p\n"},
        {"Open", "command open\nfile plain.exp\n"},
    };
    struct Shown {
        const char* field;
        const char* value;
    };
    const Shown empty_pages[] = {
        {"field 107 1087", "cleared"},  // crystal absorption off
        {"field 107 1123", "item 3 \"Faces (HKL)\""},
        {"cell 114 1054 4 1", "empty"},  // no face left in the grid
        {"field 114 1092", "item 5 \"16\""},
        {"field 120 1053", "\"0.00\""},  // no sphere radius
        {"field 108 1095", "cleared"},  // cell correction off
        {"field 108 1102", "\"0.00\""},  // anvil, gasket and medium values
        {"field 108 1099", "\"0.00\""},
        {"field 108 1034", "\"0.00\""},
        {"field 121 1118", "\"0.00\""},  // no crystal on an anvil
    };
    for (const Case& c : cases) {
        Scripted s;
        s.dir().write("plain.p4p", plain_p4p);
        s.dir().write("plain.exp", "TITLE  plain\nWAVE   MO\nCELL   5.4310 6.1020 7.8870 90.000 90.000 90.000\n");
        const std::string t = s.transcript("command open\nfile hp.exp\n" + c.steps +
                                           "show crystal 1087\nshow crystal 1123\nshow faces-hkl 1054 4 1\n"
                                           "show faces-hkl 1092\nshow sphere 1053\nshow dac 1095\nshow dac 1102\n"
                                           "show dac 1099\nshow dac 1034\nshow dac-crystal 1118\n"
                                           "command save-as\nfile out.exp\n");
        for (const Shown& f : empty_pages) EXPECT_EQ(shown_value(t, f.field), f.value) << c.what << ": " << f.field;
        EXPECT_EQ(shown_value(t, "field 108 1102", true), "disabled") << c.what;
        for (const std::string& card : s.cards("out.exp"))
            for (const char* earlier : {"KOLVEX", "DAC", "CONTENTS", "2THETA"})
                EXPECT_FALSE(begins(card, earlier)) << c.what << ": " << card;
    }
}

// A model chosen after an import integrates over the page's default grid, so
// that the engine's sphere has the volume of a sphere, not of a single point's cube.
TEST(NewExperimentE2E, ASphereChosenAfterAnImportIsIntegratedOverARealGrid) {
    Scripted s;
    s.dir().write("sphere.p4p", std::string(plain_p4p) + "CHEM   C4 H4\n");
    const std::string t = s.transcript("command import-bruker\nfile sphere.p4p\ntab crystal\n"
                                       "type crystal 1039 4\nchoose crystal 1123 6\nshow sphere 1092\n"
                                       "type sphere 1053 50\ncommand save-as\nfile sphere.exp\n");
    EXPECT_TRUE(contains(t, "field 120 1092 enabled: item 5 \"16\"\n")) << t;

    s.dir().write_config({.exp = "sphere.exp", .print = "sphere.prt", .input = "small.int",
                          .output = "sphere.abs", .inform = 1, .oform = 1});
    ASSERT_EQ(s.dir().run().status, 0);
    const std::string prt = s.dir().read("sphere.prt");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(prt, m, std::regex(R"(CALCULATED CRYSTAL VOLUME = +(\d+))"))) << prt;
    const double sphere = 4.0 / 3.0 * M_PI * 50.0 * 50.0 * 50.0;
    EXPECT_NEAR(std::stod(m[1]), sphere, 1e-3 * sphere);
    EXPECT_TRUE(contains(prt, "16 x 16 x 16 POINTS")) << prt;
}

// The check box "Containing wavelength" follows the instrument as soon as the
// user picks it, and the matrix is saved as the instrument's kind.
TEST(NewExperimentE2E, MatrixKindFollowsTheInstrumentWhenItIsChosen) {
    Scripted s;
    std::string script = "command new\nshow experiment 1082\ntab experiment\n";
    const char* ub[3][3] = {{"0.15411354", "-0.00895059", "0.06903573"},
                            {"0.03830548", "0.15602361", "-0.02843901"},
                            {"-0.09319272", "0.04932952", "0.10247550"}};
    for (int row = 1; row <= 3; ++row)
        for (int col = 1; col <= 3; ++col)
            script += "cell experiment 1081 " + std::to_string(col) + " " + std::to_string(row) + " " +
                      ub[row - 1][col - 1] + "\n";
    script += "tab diffractometer\n";
    for (const char* item : {"4", "1", "2"}) script += std::string("choose diffractometer 1072 ") + item + "\nshow experiment 1082\n";
    // Back on the Experiment page, filled again from the records.
    script += "tab experiment\nshow experiment 1082\n";
    const std::string t = s.transcript(script + "command save-as\nfile out.exp\n");
    std::vector<std::string> states;
    const std::regex box_line("field 104 1082 (.*)\n");
    for (auto it = std::sregex_iterator(t.begin(), t.end(), box_line); it != std::sregex_iterator(); ++it)
        states.push_back((*it)[1]);
    // New (Rigaku), then Custom, Rigaku, Bruker, and Bruker's page filled again.
    EXPECT_EQ(states, (std::vector<std::string>{"disabled: checked", "enabled: cleared", "disabled: checked",
                                                "disabled: cleared", "disabled: cleared"}))
        << t;
    int ub_cards = 0;
    for (const std::string& card : s.cards("out.exp")) {
        EXPECT_FALSE(begins(card, "UBL")) << card;
        if (begins(card, "UB ")) ++ub_cards;
    }
    EXPECT_EQ(ub_cards, 3);
}

// "tab" reaches the Crystal Model page's own tabs; "show" reports fields and
// grid cells of pages in front or not.
TEST(ScriptedEditor, SubPageTabsAndShownFields) {
    Scripted s;
    const std::string t = s.transcript("command open\nfile small.exp\ntab crystal\ntab dac-crystal\n"
                                       "show dac-crystal 1114\nshow crystal 1019\ntab faces-hkl\n"
                                       "show faces-hkl 1054 1 1\nshow faces-hkl 1054 4 7\nshow dac 1020\n");
    EXPECT_TRUE(contains(t, "> tab 107 114 -> 121\n"
                            "field 121 1114 enabled: cleared\n"
                            "field 107 1019 enabled: page 121\n"
                            "> tab 107 121 -> 114\n"
                            "cell 114 1054 1 1 enabled: \"1\"\n"
                            "cell 114 1054 4 7 enabled: \"70.000\"\n"
                            "field 108 1020 disabled: item 1 \"General\"\n"))
        << t;
}

// What the editor did not take is a script error, never a silent pass.
TEST(ScriptedEditor, ScriptNotCarriedOutInFullIsAnError) {
    struct Case {
        const char* script;
        const char* error;
    };
    const Case cases[] = {
        {"file x.exp\ncommand new\ncommand open\n",
         "script error: a file choice that no file chooser took (line 1: file x.exp)"},
        {"command new\nanswer yes\n", "script error: an answer that no question box took (line 2: answer yes)"},
        {"command exit\n\n# the rest\ncommand new\n",
         "script error: the editor ended before the script: line 4: command new"},
        {"command new\nshow faces-hkl 1054\n", "script error: show a grid cell by its column and row"},
    };
    for (const Case& c : cases) {
        Scripted s;
        const auto r = s.run(c.script);
        EXPECT_EQ(r.status, 3) << c.script;
        EXPECT_TRUE(contains(r.transcript, c.error)) << c.script << "\n" << r.transcript;
        EXPECT_FALSE(s.dir().exists("x.exp"));
    }
}

}  // namespace
