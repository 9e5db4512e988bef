// Card values that no cell or crystal can have, through the real engine: each
// stops the run with a fatal error that names the card and the value, before
// any reflection is corrected. Before, they ran to "success" with anvil,
// medium or total transmissions above 1, a crystal that is not closed, or a
// CIF coefficient of asterisks. Negative values that a card takes to mean
// "not given" or "skip this row" are not among them and keep that meaning.
#include <gtest/gtest.h>

#include <string>

#include "support/engine_dir.h"
#include "support/texts.h"

namespace kolvex::test {
namespace {

// What one run of the engine on an experiment text left behind.
struct Outcome {
    int status = -1;
    std::string log, prt, out;
    bool has_out = false;
};

// Runs the engine on `exp` with the reflections of the high-pressure example
// (dac) or of the small one.
Outcome run_engine(const std::string& exp, bool dac) {
    EngineDir dir;
    dir.write("run.exp", exp);
    if (dac) {
        dir.write("refl.hkl", example("highpressure/hp.hkl"));
        dir.write_config({.exp = "run.exp", .print = "run.prt", .input = "refl.hkl", .output = "out.hkl",
                          .inform = 2, .oform = 2});
    } else {
        dir.write("refl.int", example("small/small.int"));
        dir.write_config({.exp = "run.exp", .print = "run.prt", .input = "refl.int", .output = "out.hkl",
                          .inform = 1, .oform = 2});
    }
    Outcome o;
    o.status = dir.run().status;
    if (dir.exists("kolvex_error.log")) o.log = dir.read("kolvex_error.log");
    if (dir.exists("run.prt")) o.prt = dir.read("run.prt");
    o.has_out = dir.exists("out.hkl");
    if (o.has_out) o.out = dir.read("out.hkl");
    return o;
}

TEST(ImpossibleValues, StopTheRunNamingCardAndValue) {
    const std::string hp = example("highpressure/hp.exp"), small = example("small/small.exp");
    const std::string anvil = "DAC ANVIL 1.6 0.202 1.6 0.202", type = "DAC TYPE 1\n";
    struct Case {
        std::string exp, message;
        bool dac = true;               // hp.exp and its reflections, else small.exp
        bool while_reading = true;     // raised by the experiment reader, before the echo
    };
    const Case cases[] = {
        // anvils and plates: a thickness the cell still uses negative after the defaults
        {replaced(hp, anvil, "DAC ANVIL -1.6 0.202 1.6 0.202"), "NEGATIVE ANVIL THICKNESS ON DAC ANVIL CARD: -1.6 MM"},
        {replaced(hp, anvil, anvil + "\nDAC PLATE -1 0.047 -2 0.5"),
         "NEGATIVE PLATE THICKNESS ON DAC PLATE CARD: -1 MM"},
        {replaced(hp, anvil, "DAC ANVIL 0.02 120"),
         "ABSORPTION COEFFICIENT ON DAC ANVIL CARD IS TOO LARGE: 120 MM-1 (AT MOST 99.9999)"},
        // the user's transmission curve and table
        {replaced(hp, type, "DAC TYPE 5\nDAC ABSPSI CURVE -5\n"),
         "NEGATIVE CURVE PARAMETER ON DAC ABSPSI CURVE CARD: -5"},
        {replaced(hp, type, "DAC TYPE 5\nDAC ABSPSI CURVE -0.3 0.3\n"),
         "NEGATIVE CURVE PARAMETER ON DAC ABSPSI CURVE CARD: -0.3"},
        {replaced(hp, type, "DAC TYPE 5\nDAC ABSPSI TABLE\n 0 5.0\n30 3.0\n60 1.5\nEND\n"),
         "TRANSMISSION ON DAC ABSPSI TABLE ROW MUST BE ABOVE 0 AND AT MOST 1: 5 IN ROW: LINE 22:   0 5.0"},
        {replaced(hp, type, "DAC TYPE 5\nDAC ABSPSI TABLE\n 0 1.0\n30 0.9 1.2\nEND\n"),
         "TRANSMISSION ON DAC ABSPSI TABLE ROW MUST BE ABOVE 0 AND AT MOST 1: 1.2 IN ROW: LINE 23:  30 0.9 1.2"},
        {replaced(hp, type, "DAC TYPE 5\nDAC ABSPSI TABLE\n 0 1.0\n30 0\nEND\n"),
         "TRANSMISSION ON DAC ABSPSI TABLE ROW MUST BE ABOVE 0 AND AT MOST 1: 0 IN ROW: LINE 23:  30 0"},
        // pressure medium and gasket
        {replaced(hp, "DAC MUMEDIA 0.12", "DAC MUMEDIA -5"),
         "NEGATIVE ABSORPTION COEFFICIENT ON DAC MUMEDIA CARD: -5 MM-1"},
        {replaced(hp, "DAC MUMEDIA 0.12", "DAC MUMEDIA 1000"),
         "ABSORPTION COEFFICIENT ON DAC MUMEDIA CARD IS TOO LARGE: 1000 MM-1 (AT MOST 999.99)"},
        {replaced(hp, "DAC GASKET 85 110 29.5 0.5", "DAC GASKET 85 110 1E12 0.5"),
         "ABSORPTION COEFFICIENT ON DAC GASKET CARD IS TOO LARGE: 1E+12 MM-1 (AT MOST 999999999.99)"},
        // the crystal's coefficient
        {replaced(hp, "KOLVEX MU 1.85", "KOLVEX MU 1e308"),
         "ABSORPTION COEFFICIENT ON KOLVEX MU CARD IS TOO LARGE: 1E+308 MM-1 (AT MOST 9999.99)"},
        {replaced(small, "KOLVEX MU 4.2", "KOLVEX MU 10000"),
         "ABSORPTION COEFFICIENT ON KOLVEX MU CARD IS TOO LARGE: 10000 MM-1 (AT MOST 9999.99)", false},
        {replaced(small, "KOLVEX MU 4.2", "CONTENTS U100 Z=100"),
         "ABSORPTION COEFFICIENT FROM CONTENTS CARD IS TOO LARGE: ", false},
        // faces that leave the crystal open towards -x
        {replaced(replaced(small, "KOLVEX FACE -1  0  0  60.0\n", ""), "KOLVEX FACE  1  1  1  70.0\n", ""),
         "CRYSTAL FACES DO NOT ENCLOSE A VOLUME: THE CRYSTAL IS OPEN ALONG X Y Z =", false, false},
    };
    for (const Case& c : cases) {
        const Outcome r = run_engine(c.exp, c.dac);
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_TRUE(contains(r.log, "****FATAL ERROR:\n    " + c.message)) << c.message << "\n" << r.log;
        EXPECT_FALSE(contains(r.prt, "COMPLETED SUCCESFULLY")) << c.message;
        EXPECT_EQ(contains(r.prt, "INPUT DATA"), !c.while_reading) << c.message;
        EXPECT_FALSE(r.has_out) << c.message;
        EXPECT_FALSE(contains(r.prt, "SUMMARY OF DATA CORRECTIONS")) << c.message;
    }
}

// Negative values that stand for a value not given, a plate that is not there
// or a row to skip keep that meaning: the run corrects every reflection
// exactly as with the value they stand for written out.
TEST(ImpossibleValues, NegativeStandInsCorrectAsTheValuesTheyStandFor) {
    const std::string hp = example("highpressure/hp.exp"), small = example("small/small.exp");
    const std::string anvil = "DAC ANVIL 1.6 0.202 1.6 0.202", type = "DAC TYPE 1\n";
    struct Case {
        std::string why, stand_in, written_out;
        bool dac = true;
    };
    const Case cases[] = {
        {"a negative anvil coefficient: the anode's (Mo)", replaced(hp, anvil, "DAC ANVIL 1.6 -0.202"),
         replaced(hp, anvil, "DAC ANVIL 1.6 0.202")},
        {"a negative second anvil thickness: the first one", replaced(hp, anvil, "DAC ANVIL 1.6 0.202 -1.6 0.202"),
         hp},
        {"a negative second plate thickness: the first one", replaced(hp, anvil, anvil + "\nDAC PLATE 1.5 0.047 -2 0.5"),
         replaced(hp, anvil, anvil + "\nDAC PLATE 1.5 0.047 1.5 0.5")},
        {"a negative first plate thickness: no plate on the incident side",
         replaced(hp, anvil, anvil + "\nDAC PLATE -1 0.047"), hp},
        {"a negative second curve parameter: the first one",
         replaced(hp, type, "DAC TYPE 5\nDAC ABSPSI CURVE 0.3 -0.3\n"),
         replaced(hp, type, "DAC TYPE 5\nDAC ABSPSI CURVE 0.3 0.3\n")},
        {"table rows with a negative first transmission are skipped, a negative second one copies the first",
         replaced(hp, type, "DAC TYPE 5\nDAC ABSPSI TABLE\n 0 1.0\n20 -0.5\n30 0.9 -0.8\n60 0.7\nEND\n"),
         replaced(hp, type, "DAC TYPE 5\nDAC ABSPSI TABLE\n 0 1.0\n30 0.9 0.9\n60 0.7\nEND\n")},
        {"a negative crystal coefficient: none, the crystal is not corrected",
         replaced(small, "KOLVEX MU 4.2", "KOLVEX MU -4.2"), replaced(small, "KOLVEX MU 4.2", "KOLVEX MU 0"), false},
    };
    for (const Case& c : cases) {
        const Outcome stand_in = run_engine(c.stand_in, c.dac), written_out = run_engine(c.written_out, c.dac);
        EXPECT_EQ(stand_in.status, 0) << c.why;
        EXPECT_FALSE(contains(stand_in.log, "FATAL")) << c.why << "\n" << stand_in.log;
        EXPECT_TRUE(contains(stand_in.prt, "COMPLETED SUCCESFULLY")) << c.why;
        ASSERT_TRUE(stand_in.has_out && written_out.has_out) << c.why;
        EXPECT_FALSE(stand_in.out.empty()) << c.why;
        EXPECT_EQ(stand_in.out, written_out.out) << c.why;
    }
    // The crystal without a coefficient is named in a warning.
    const Outcome none = run_engine(replaced(small, "KOLVEX MU 4.2", "KOLVEX MU -4.2"), false);
    EXPECT_TRUE(contains(none.log, "MODEL LOADED BUT ABS COEFF = 0")) << none.log;
}

}  // namespace
}  // namespace kolvex::test
