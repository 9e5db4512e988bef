// Experiment files written by hand, as the manual shows its cards, keep what
// the engine reads from them through the editor's Open and Save As: each case
// is one of the shipped examples with one edit, opened in the scripted editor
// and saved under a new name without a change. The engine then runs on the
// original and on the saved file, and every file it leaves must match byte for
// byte, the date of the run aside. A file whose cards the editor cannot hold
// shows its box on Open, and nothing is saved.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "scripted_e2e_support.h"
#include "support/engine_dir.h"
#include "support/texts.h"

namespace {

namespace fs = std::filesystem;
using kolvex::test::run_script;

using kolvex::test::Example;
using kolvex::test::high_pressure;
using kolvex::test::small;

// One edit of an example: each line equal to `line` becomes `text` (more
// lines, or none when empty); a `line` that stands in no line of the file
// adds `text` at its end.
struct Edit {
    std::string line, text;
};

struct Case {
    const char* name;
    const Example& example;
    std::vector<Edit> edits;
    std::string box = {};   // the box that Open shows when the file cannot be kept
    // The engine refuses the original (every other original it runs with
    // status 0): only a case with a box may say so.
    bool engine_refuses = false;
};

std::string edited(const std::string& text, const std::vector<Edit>& edits) {
    std::string out = text;
    for (const Edit& e : edits) {
        std::istringstream in(out);
        std::string result, line;
        bool found = false;
        while (std::getline(in, line)) {
            if (line != e.line) {
                result += line + "\n";
                continue;
            }
            found = true;
            if (!e.text.empty()) result += e.text + "\n";
        }
        if (!found) result += e.text + "\n";
        out = result;
    }
    return out;
}

const std::string hp_title = "TITLE  High-pressure example: monoclinic crystal in a DAC, Mo radiation";
const std::string hp_open = "DAC OPEN 40";
const std::string hp_type = "DAC TYPE 1";
const std::string hp_mu = "KOLVEX MU 1.85";
const std::string hp_gasket = "DAC GASKET 85 110 29.5 0.5";
const std::string hp_cell = "CELL   7.2012 8.4523 10.1276 90.000 104.830 90.000";
const std::string hp_twotheta = "2THETA MIN  3.0 MAX 60.0";
const std::string hp_anvil = "DAC ANVIL 1.6 0.202 1.6 0.202";
const std::string hp_crystal = "DAC CRYSTAL 1 30";
const std::string small_wave = "WAVE   MO";
const std::string small_mu = "KOLVEX MU 4.2";
const std::string small_cell = "CELL   5.4310 6.1020 7.8870 90.000 90.000 90.000";
const std::string small_model = "KOLVEX MODEL HKL 3 3 3 0";
const std::string user_type = "DAC TYPE 5";
const std::string hp_wavel = "WAVEL  0 0.71073";

// The high-pressure example's crystal as a small beam: its model card
// becomes DAC SMALLBEAM and its faces go.
const std::vector<Edit> hp_small_beam = {
    {"KOLVEX MODEL HKL 3 3 3 0", "DAC SMALLBEAM"}, {"KOLVEX FACE  1  0  0  38.0", ""}, {"KOLVEX FACE -1  0  0  38.0", ""},
    {"KOLVEX FACE  0  0  1  45.0", ""}, {"KOLVEX FACE  0  0 -1  45.0", ""}, {"KOLVEX FACE  1  0  1  40.0", ""},
    {"KOLVEX FACE -1  0 -1  40.0", ""}, {"KOLVEX FACE  0  1  0  15.0", ""}, {"KOLVEX FACE  0 -1  0  15.0", ""}};

// The small example's crystal as a box of faces by three points whose
// coordinates (micrometres) hold four decimals below 1: each card fits the
// 80 columns only with its numbers written short (.4375, -.3125).
const std::vector<Edit> short_faces = {
    {small_model,
     "KOLVEX MODEL XYZFACE 3 3 3 0\n"
     "KOLVEX FACE -.4375 -.3125 -.1875 -.4375 .3125 -.1875 -.4375 -.3125 .1875\n"
     "KOLVEX FACE .4375 -.3125 -.1875 .4375 .3125 -.1875 .4375 -.3125 .1875\n"
     "KOLVEX FACE -.4375 -.3125 -.1875 .4375 -.3125 -.1875 -.4375 -.3125 .1875\n"
     "KOLVEX FACE -.4375 .3125 -.1875 .4375 .3125 -.1875 -.4375 .3125 .1875\n"
     "KOLVEX FACE -.4375 -.3125 -.1875 .4375 -.3125 -.1875 -.4375 .3125 -.1875\n"
     "KOLVEX FACE -.4375 -.3125 .1875 .4375 -.3125 .1875 -.4375 .3125 .1875"},
    {"KOLVEX FACE  1  0  0  60.0", ""}, {"KOLVEX FACE -1  0  0  60.0", ""}, {"KOLVEX FACE  0  1  0  35.0", ""},
    {"KOLVEX FACE  0 -1  0  35.0", ""}, {"KOLVEX FACE  0  0  1  20.0", ""}, {"KOLVEX FACE  0  0 -1  20.0", ""},
    {"KOLVEX FACE  1  1  1  70.0", ""}};

std::vector<Edit> plus(std::vector<Edit> edits, const std::vector<Edit>& more) {
    edits.insert(edits.end(), more.begin(), more.end());
    return edits;
}

const Case cases[] = {
    {"high-pressure example as shipped", high_pressure, {}},
    {"small example as shipped", small, {}},
    // the engine's own defaults for absent cards
    {"no DAC OPEN card: the engine's 80 degrees", high_pressure, {{hp_open, ""}}},
    {"user curve without DAC OPEN", high_pressure, {{hp_open, ""}, {hp_anvil, ""}, {hp_type, user_type + "\nDAC ABSPSI CURVE 0.5"}}},
    {"no KOLVEX MU card: the model still shadows", high_pressure, {{hp_mu, ""}}},
    {"KOLVEX MU 0", high_pressure, {{hp_mu, "KOLVEX MU 0"}}},
    {"a tiny KOLVEX MU", high_pressure, {{hp_mu, "KOLVEX MU 0.0004"}}},
    // which words carry which values
    {"2THETA MAX before MIN", high_pressure, {{hp_twotheta, "2THETA MAX 50 MIN 10"}}},
    {"2THETA MIN and MAX on two lines", high_pressure, {{hp_twotheta, "2THETA MIN 3.0\n2THETA MAX 45.0"}}},
    {"CELL separated by tabs", high_pressure, {{hp_cell, "CELL\t7.2012\t8.4523\t10.1276\t90.000\t104.830\t90.000"}}},
    {"CELL with its volume and the volume used", small,
     {{small_cell, "CELL   5.4310 6.1020 7.8870 90.000 90.000 90.000 261.4 300.0"}, {small_mu, "CONTENTS Si4 O8 Z=2"}}},
    {"SCALE within a ten-thousandth of 1", high_pressure, {{"", "SCALE 1.00009"}}},
    {"DAC PHIZERO 0.01", high_pressure, {{"", "DAC PHIZERO 0.01"}}},
    {"numbers beyond those a card takes", high_pressure, {{hp_gasket, hp_gasket + " 7"}, {hp_open, hp_open + " 38 2"}}},
    {"cards in lower case, commas between numbers", high_pressure,
     {{hp_mu, "kolvex mu 1.85"}, {hp_cell, "CELL 7.2012,8.4523,10.1276,90.000,104.830,90.000"}}},
    {"options and origin", high_pressure,
     {{"", "KOLVEX LESSTHAN 3\nKOLVEX NEGINT REJECT\nKOLVEX NEGSIG REJECT\nKOLVEX INTREJ KEEP\nKOLVEX ORIGIN 2 0 -1"}}},
    {"anvils by thickness, plates, two openings", high_pressure,
     {{hp_anvil, "DAC ANVIL 1.6\nDAC PLATE 1.5 0.047"}, {hp_open, "DAC OPEN 40 35"}}},
    {"coefficient, then contents", high_pressure, {{hp_mu, hp_mu + "\nCONTENTS C10 H8 Z=4"}}},
    {"contents, then a coefficient", high_pressure, {{hp_mu, "CONTENTS C10 H8 Z=4\n" + hp_mu}}},
    {"contents, then a coefficient of 0", high_pressure, {{hp_mu, "CONTENTS C10 H8 Z=4\nKOLVEX MU 0"}}},
    {"orientation matrix with the wavelength", high_pressure,
     {{"UB      0.13242923 -0.04473667  0.03245137", "UBL     0.09412 -0.03180  0.02306"},
      {"UB      0.05562651  0.10727337 -0.00637881", "UBL     0.03953  0.07624 -0.00453"},
      {"UB     -0.00193640  0.02210307  0.09664010", "UBL    -0.00138  0.01571  0.06868"}}},
    {"corners", small,
     {{small_model, "KOLVEX MODEL XYZCORNER 3 3 3 0\nKOLVEX CORNER 30 20 15\nKOLVEX CORNER -30 20 15\n"
                    "KOLVEX CORNER 30 -20 15\nKOLVEX CORNER -30 -20 15\nKOLVEX CORNER 30 20 -15\n"
                    "KOLVEX CORNER -30 20 -15\nKOLVEX CORNER 30 -20 -15\nKOLVEX CORNER -30 -20 -15"},
      {"KOLVEX FACE  1  0  0  60.0", ""}, {"KOLVEX FACE -1  0  0  60.0", ""}, {"KOLVEX FACE  0  1  0  35.0", ""},
      {"KOLVEX FACE  0 -1  0  35.0", ""}, {"KOLVEX FACE  0  0  1  20.0", ""}, {"KOLVEX FACE  0  0 -1  20.0", ""},
      {"KOLVEX FACE  1  1  1  70.0", ""}}},
    {"silver anode, 2theta limits with a comma", small, {{small_wave, "WAVE AG"}, {"", "2THETA MIN 3.0, MAX 60.0"}}},
    {"a wavelength of no anode", small, {{small_wave, "WAVEL 0 1.0"}}},
    {"rotation of the cell about a small beam", high_pressure, plus(hp_small_beam, {{"", "DAC PHIZERO 30"}})},
    {"crystal filling the gasket hole", high_pressure,
     {{"KOLVEX MODEL HKL 3 3 3 0", ""}, {"DAC MUMEDIA 0.12", ""}, {"", "KOLVEX MODEL FILLED GASKET 3 3 3 0"}}},
    {"scale, title in lower case", small, {{"", "SCALE 2\ntitle  another title"}}},
    {"small beam", high_pressure, hp_small_beam},
    // a small beam is sized from the openings, whether or not the cell is corrected
    {"small beam with DAC TYPE 0 and the gasket", high_pressure, plus(hp_small_beam, {{hp_type, "DAC TYPE 0"}})},
    {"small beam with DAC TYPE 0, no gasket", high_pressure,
     plus(hp_small_beam, {{hp_type, "DAC TYPE 0"}, {hp_gasket, ""}})},
    {"small beam without DAC TYPE, with the gasket", high_pressure, plus(hp_small_beam, {{hp_type, ""}})},
    {"small beam without DAC TYPE or gasket, two openings", high_pressure,
     plus(hp_small_beam, {{hp_type, ""}, {hp_gasket, ""}, {hp_open, "DAC OPEN 40 35"}})},
    {"rotation without a cell", small, {{"", "DAC PHIZERO 5"}}},
    // the user's psi table and curve
    {"psi table of two- and three-number rows", high_pressure,
     {{hp_anvil, ""},
      {hp_type, user_type + "\nDAC ABSPSI TABLE\n0 1.0\n30 0.95 0.9\n60 0.85\n90 0.8 0.7\nDAC ABSPSI END"}}},
    {"psi table as the manual writes it", high_pressure,
     {{hp_anvil, ""}, {hp_type, user_type + "\nDAC ABSPSI\n0.0 1.0\n45.0 0.9\n90.0 0.8\nEND"}}},
    {"curve, then a table that wins", high_pressure,
     {{hp_anvil, ""}, {hp_type, user_type + "\nDAC ABSPSI CURVE 0.5\nDAC ABSPSI\n0.0 1.0\n90.0 0.8\nEND"}}},
    {"table, then a curve that wins", high_pressure,
     {{hp_anvil, ""}, {hp_type, user_type + "\nDAC ABSPSI\n0.0 1.0\n90.0 0.8\nEND\nDAC ABSPSI CURVE 0.5"}}},
    {"faces by three points with a DAC CRYSTAL card", small,
     {{small_model, "KOLVEX MODEL XYZFACE 3 3 3 0\n"
                    "KOLVEX FACE 30 0 0 30 10 0 30 0 10\nKOLVEX FACE -30 0 0 -30 10 0 -30 0 10\n"
                    "KOLVEX FACE 0 20 0 10 20 0 0 20 10\nKOLVEX FACE 0 -20 0 10 -20 0 0 -20 10\n"
                    "KOLVEX FACE 0 0 15 10 0 15 0 10 15\nKOLVEX FACE 0 0 -15 10 0 -15 0 10 -15\nDAC CRYSTAL 1 30"},
      {"KOLVEX FACE  1  0  0  60.0", ""}, {"KOLVEX FACE -1  0  0  60.0", ""}, {"KOLVEX FACE  0  1  0  35.0", ""},
      {"KOLVEX FACE  0 -1  0  35.0", ""}, {"KOLVEX FACE  0  0  1  20.0", ""}, {"KOLVEX FACE  0  0 -1  20.0", ""},
      {"KOLVEX FACE  1  1  1  70.0", ""}}},
    {"crystal on an anvil without a cell or gasket", small, {{"", "DAC CRYSTAL 1 30"}}},
    // the instrument's name against the file's own axes and senses
    {"Bruker line with the file's own BLAXES", small, {{small_wave, "#! Diffractometer: Bruker\n" + small_wave + "\nBLAXES 1 2 3"}}},
    {"Varn line with the file's own PARITY", small, {{small_wave, "#! Diffractometer: Varn\n" + small_wave + "\nPARITY -1 1 1 -1"}}},
    // a cell without its correction still holds the crystal
    {"DAC TYPE 0 with gasket and medium", high_pressure, {{hp_type, "DAC TYPE 0"}}},
    {"gasket that absorbs nothing", high_pressure, {{hp_gasket, "DAC GASKET 85 110 0 0.5"}}},
    {"gasket that absorbs nothing, with a narrow hole", high_pressure, {{hp_gasket, "DAC GASKET 85 70 0 0.5"}}},
    // lines that are no cards to the engine
    {"face card commented out", high_pressure, {{"", "# KOLVEX FACE 1 0 1 40.0 old face"}}},
    // a card with '#' after its text is lost whole, and the engine warns of it
    {"face card with a comment", high_pressure, {{"", "KOLVEX FACE 1 0 1 40.0 # old face"}},
     "Line 26: a '#' stands behind the text of a card, and the engine skips the whole line with a warning: KolvexGUI "
     "would save the file without it!!"},
    {"indented DAC TYPE", high_pressure, {{hp_type, " DAC TYPE 1"}}},
    {"indented KOLVEX MU", high_pressure, {{"", " KOLVEX MU 9.5"}}},
    // repeated cards: the last one wins
    {"two KOLVEX MU cards", high_pressure, {{hp_mu, hp_mu + "\nKOLVEX MU 2.5"}}},
    {"two CELL cards", high_pressure, {{hp_cell, hp_cell + "\nCELL   7.3 8.5 10.2 90 105 90"}}},
    {"WAVEL then WAVE", high_pressure, {{"", "WAVE CU"}}},
    {"WAVE CU MO", small, {{small_wave, "WAVE CU MO"}}},
    // a wavelength of no anode after a card that named one: the engine keeps that anode
    {"WAVE MO, then WAVEL 0 0.4, with contents", small,
     {{small_wave, small_wave + "\nWAVEL 0 0.4"}, {small_mu, "CONTENTS Si4 O8 Z=2"}}},
    {"WAVEL of Mo, then WAVEL 0 0.4, with contents", small,
     {{small_wave, "WAVEL 0 0.71073\nWAVEL 0 0.4"}, {small_mu, "CONTENTS Si4 O8 Z=2"}}},
    {"WAVE CU, then WAVEL 0 0.4, anvils and plates by thickness", high_pressure,
     {{hp_wavel, "WAVE CU\nWAVEL 0 0.4"}, {hp_anvil, "DAC ANVIL 1.6\nDAC PLATE 1.5"}}},
    // the Z of the cell contents, with or without blanks round its "="
    {"CONTENTS with Z=2", small, {{small_mu, "CONTENTS Si4 O8 Z=2"}}},
    {"CONTENTS with Z = 2", small, {{small_mu, "CONTENTS Si4 O8 Z = 2"}}},
    {"CONTENTS with Z =2", small, {{small_mu, "CONTENTS Si4 O8 Z =2"}}},
    {"CONTENTS with Z= 2", small, {{small_mu, "CONTENTS Si4 O8 Z= 2"}}},
    {"contents with the Z first, in lower case", small, {{small_mu, "contents z = 2 si4 o8"}}},
    {"CONTENTS without Z: one formula unit", small, {{small_mu, "CONTENTS Si8 O16"}}},
    {"CONTENTS with a whole Z written as a real", small, {{small_mu, "CONTENTS Si4 O8 Z=2.0"}}},
    {"CONTENTS with a Z that is not whole", small, {{small_mu, "CONTENTS Si4 O8 Z=2.5"}},
     "Line 7: CONTENTS gives Z = 2.5, which is not a whole number: KolvexGUI holds a whole Z!!"},
    // numbers that fit only as written short are written short again, not rounded
    {"three-point faces that fit only written short", small, short_faces},
    // repeated DAC ANVIL, PLATE and GASKET cards: numbers not given keep an earlier card's
    {"second DAC ANVIL card with the thickness alone", high_pressure, {{hp_anvil, hp_anvil + "\nDAC ANVIL 1.5"}}},
    {"second DAC ANVIL card of three numbers", high_pressure, {{hp_anvil, hp_anvil + "\nDAC ANVIL 1.5 0.25 1.7"}}},
    {"second DAC PLATE card with the thickness alone", high_pressure,
     {{hp_anvil, hp_anvil + "\nDAC PLATE 1.5 0.05\nDAC PLATE 2.0"}}},
    {"second DAC GASKET card with the thickness alone", high_pressure, {{hp_gasket, hp_gasket + "\nDAC GASKET 90"}}},
    {"gasket without its fraction", high_pressure, {{hp_gasket, "DAC GASKET 85 110 29.5"}}},
    {"gasket of thickness and hole alone", high_pressure, {{hp_gasket, "DAC GASKET 85 110"}}},
    // cards the engine warns of and drops
    {"KOLVEX card of no label", high_pressure, {{"", "KOLVEX ABSORB 3"}},
     "Line 26: a KOLVEX card with none of the engine's labels, which the engine warns of: KolvexGUI would save the "
     "file without it!!"},
    {"KOLVEX MODEL of no model", small, {{small_model, "KOLVEX MODEL BOX 3 3 3 0\n" + small_model}},
     "Line 8: KOLVEX MODEL names none of the engine's models, which the engine warns of: KolvexGUI would save the "
     "file without it!!"},
    // a card the engine refuses before a good one of its kind
    {"DAC MUMEDIA -1 before a good one", high_pressure, {{"DAC MUMEDIA 0.12", "DAC MUMEDIA -1\nDAC MUMEDIA 0.12"}},
     "Line 24: DAC MUMEDIA gives an absorption coefficient of -1 mm-1, below zero: the engine refuses this file!!",
     true},
    {"KOLVEX MU 1E9 before a good one", high_pressure, {{hp_mu, "KOLVEX MU 1E9\n" + hp_mu}},
     "Line 9: KOLVEX MU gives an absorption coefficient of 1E+09 mm-1, too large for the engine (at most 9999.99): "
     "the engine refuses this file!!",
     true},
    // a byte-order mark, which is no text
    {"byte-order mark before DAC TYPE 1", high_pressure,
     {{hp_type, ""}, {hp_title, "\xEF\xBB\xBF" + hp_type + "\n" + hp_title}}},
    // the grid listing's limits alone
    {"grid listing of the limits only", small, {{small_model, "KOLVEX MODEL HKL 3 3 3 1"}}},
    // grid sizes the engine refuses
    {"grid of 6", small, {{small_model, "KOLVEX MODEL HKL 6 6 6 0"}},
     "Grid points in Gaussian Integrations on KOLVEX MODEL must be whole numbers from 0 to 5: the engine refuses this file!!", true},
    {"card beyond column 80", small, {{small_model, small_model + std::string(60, ' ') + "0"}},
     "Line 8 holds a card that passes column 80, where the engine stops reading: the engine refuses this file!!", true},
    {"psi table row beyond column 80", high_pressure,
     {{hp_anvil, ""}, {hp_type, user_type + "\nDAC ABSPSI\n0.0 1.0\n45.0 0.9" + std::string(72, ' ') + "1\n90.0 0.8\nEND"}},
     "Line 23 holds a row of a PSI table that passes column 80, where the engine stops reading: the engine refuses "
     "this file!!",
     true},
    {"sphere in a cell", high_pressure, {{"KOLVEX MODEL HKL 3 3 3 0", ""}, {"", "KOLVEX MODEL SPHERE 40 3 0"}},
     "KOLVEX MODEL SPHERE with a DAC TYPE card: the engine then leaves the crystal out of the correction, and "
     "KolvexGUI holds no sphere in a cell!!"},
    {"sphere with faces after it", small, {{small_model, "KOLVEX MODEL SPHERE 40 3 0"}},
     "Line 9: a KOLVEX FACE card where the crystal model takes no faces: the engine refuses this file!!", true},
    {"small beam beside a model", high_pressure, {{"", "DAC SMALLBEAM"}},
     "Incompatible command DAC SMALLBEAM with actual crystal descriptions!!"},
    {"DAC card with no label the engine knows", high_pressure, {{"DAC MUMEDIA 0.12", "DAC MEDIUM 0.12"}},
     "Line 24: a DAC card with none of the engine's labels: the engine refuses this file!!", true},
    {"anvils of three numbers in all", high_pressure, {{hp_anvil, "DAC ANVIL 1.6 0.202\nDAC ANVIL 1.5 0.25 1.7"}},
     "Line 22: DAC ANVIL gives three numbers in all, two thicknesses and one coefficient, which the engine takes for "
     "both sides: KolvexGUI holds one thickness, a thickness and a coefficient, or both pairs!!"},
    {"CONTENTS with a Z the engine does not see", small, {{small_mu, "CONTENTS Si4 O8 Z  = 2"}},
     "Wrong number on CONTENTS for Z Instruction!!"},
    {"gasket without its hole radius", high_pressure, {{hp_gasket, "DAC GASKET 85"}},
     "Line 23: DAC GASKET gives no hole radius, without which the engine stops: KolvexGUI holds a gasket by its "
     "thickness and hole radius!!",
     true},
    {"grid beyond an int", small, {{small_model, "KOLVEX MODEL HKL 2147483647 3 3 0"}},
     "Grid points in Gaussian Integrations on KOLVEX MODEL must be whole numbers from 0 to 5: the engine refuses this file!!", true},
    // values the engine replaces with a warning, which a saved file must draw as well
    {"thin crystal on the last DAC CRYSTAL card", high_pressure, {{hp_crystal, "DAC CRYSTAL 1 0.5"}}},
    {"DAC CRYSTAL on anvil 3", high_pressure, {{hp_crystal, "DAC CRYSTAL 3 30"}},
     "Line 25: DAC CRYSTAL names anvil 3, which the engine replaces by anvil 1 with a warning: KolvexGUI holds anvil 1 "
     "or 2!!"},
    {"DAC CRYSTAL without its anvil", high_pressure, {{hp_crystal, "DAC CRYSTAL ,30"}},
     "Line 25: DAC CRYSTAL names anvil 0, which the engine replaces by anvil 1 with a warning: KolvexGUI holds anvil 1 "
     "or 2!!"},
    {"thin crystal before a later DAC CRYSTAL card", high_pressure, {{hp_crystal, "DAC CRYSTAL 1 0.5\n" + hp_crystal}},
     "Line 25: DAC CRYSTAL gives a thickness below 1, which the engine replaces with a warning, before a later DAC "
     "CRYSTAL card: KolvexGUI keeps the last card alone!!"},
    {"DAC TYPE 7 before DAC TYPE 1", high_pressure, {{hp_type, "DAC TYPE 7\n" + hp_type}},
     "Line 20: DAC TYPE number not supported by KolvexGUI!!"},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class HandWrittenE2E : public ::testing::TestWithParam<Case> {};

TEST_P(HandWrittenE2E, OpenAndSaveAsGiveTheEngineTheSameRun) {
    const Case& c = GetParam();
    kolvex::test::EngineDir work(false);
    const std::string original = edited(kolvex::test::file_text(c.example.experiment), c.edits);
    work.write("original.exp", original);
    const auto from_original = kolvex::test::engine_outputs(original, c.example.reflections, c.example.inform);
    EXPECT_EQ(from_original.at("exit status"), c.engine_refuses ? "1" : "0")
        << original << from_original.at("standard error");
    if (!c.box.empty()) {
        const std::string transcript = run_script(work, "command open\nfile original.exp\nclose\n");
        EXPECT_NE(transcript.find("box error \"Error Message\": \"" + c.box + "\""), std::string::npos) << transcript;
        return;
    }
    ASSERT_FALSE(c.engine_refuses) << "a file the engine refuses must show a box on Open";
    const std::string transcript =
        run_script(work, "command open\nfile original.exp\ncommand save-as\nfile saved.exp\nclose\n");
    EXPECT_EQ(transcript.find("box error"), std::string::npos) << transcript;
    ASSERT_TRUE(work.exists("saved.exp")) << transcript;
    const auto from_saved = kolvex::test::engine_outputs(work.read("saved.exp"), c.example.reflections, c.example.inform);
    EXPECT_TRUE(from_original.contains("x.prt"));
    EXPECT_EQ(from_original.size(), from_saved.size());
    for (const auto& [name, text] : from_original)
        EXPECT_TRUE(from_saved.contains(name) && text == from_saved.at(name))
            << name << " differs; original:\n" << original << "saved:\n" << work.read("saved.exp") << "\n"
            << name << " from the original:\n" << text.substr(0, 6000) << "\nfrom the saved file:\n"
            << (from_saved.contains(name) ? from_saved.at(name).substr(0, 6000) : "");
}

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return std::to_string(info.index) + "_" + name;
}

INSTANTIATE_TEST_SUITE_P(Cases, HandWrittenE2E, ::testing::ValuesIn(cases), case_name);

}  // namespace
