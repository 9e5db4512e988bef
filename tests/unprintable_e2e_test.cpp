// Values that a field cannot print, through the real engine. A run that ends
// well writes no asterisks, NaN or infinity in any of its files: a value that
// cannot be printed stops the run before any output takes its name, and a
// range that took no value (no reflection accepted) is written as "?".
// Before, beta in the Ormel layout came out as asterisks or "Infinity", and
// the summary and CIF block gave the start values of the ranges (a minimum
// above its maximum, asterisks), each with exit status 0.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "support/engine_dir.h"
#include "support/texts.h"

namespace kolvex::test {
namespace {

// The first line of `text` that holds a field the engine could not print:
// asterisks next to a digit, a blank or a point inside a line of other text
// (a rule or banner of stars is not one), NaN or an infinity. Empty when none.
std::string unprintable_line(const std::string& text) {
    static const std::regex field(R"((^|[ 0-9.\-])\*{2,}([ 0-9.]|$)|\bNaN\b|\bInf(inity)?\b)");
    static const std::regex decoration(R"(^\s*(\*+.*\*+|\*+(WARNING|FATAL ERROR|PROGRAM WILL \w+):?)\s*$|^#)");
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (std::regex_search(line, field) && !std::regex_match(line, decoration)) return line;
    return "";
}

struct Outcome {
    int status = -1;
    std::string log, prt, out, scales, cif;
    bool any_output = false;   // the output, scale-factor or CIF file exists
};

enum class Data { Dac, Small, Empty };

// Runs the engine on `exp` with the high-pressure example's reflections, the
// small example's, or an empty reflection file.
Outcome run_engine(const std::string& exp, Data data, int oform) {
    EngineDir dir;
    dir.write("run.exp", exp);
    if (data == Data::Small) {
        dir.write("refl.int", example("small/small.int"));
        dir.write_config({.exp = "run.exp", .print = "run.prt", .input = "refl.int", .output = "out.hkl",
                          .inform = 1, .oform = oform});
    } else {
        dir.write("refl.hkl", data == Data::Dac ? example("highpressure/hp.hkl") : "");
        dir.write_config({.exp = "run.exp", .print = "run.prt", .input = "refl.hkl", .output = "out.hkl",
                          .inform = 2, .oform = oform});
    }
    Outcome o;
    o.status = dir.run().status;
    auto text = [&](const char* name) { return dir.exists(name) ? dir.read(name) : std::string(); };
    o.log = text("kolvex_error.log");
    o.prt = text("run.prt");
    o.out = text("out.hkl");
    o.scales = text("out.abs_scales");
    o.cif = text("out_kolvex.cif");
    o.any_output = dir.exists("out.hkl") || dir.exists("out.abs_scales") || dir.exists("out_kolvex.cif");
    return o;
}

// A 3 A cubic cell gives (lambda/V)^2, and with it beta, a hundred times that
// of the example; a long wavelength does the same.
std::string tiny_cell(const std::string& wave) {
    return replaced(replaced(example("small/small.exp"), "WAVE   MO", wave),
                    "CELL   5.4310 6.1020 7.8870 90.000 90.000 90.000", "CELL   3 3 3 90 90 90");
}

TEST(Unprintable, AValueNoFieldHoldsStopsTheRunBeforeAnyOutput) {
    const std::string hp = example("highpressure/hp.exp"), small = example("small/small.exp");
    const std::string gasket = "DAC GASKET 85 110 29.5 0.5";
    struct Case {
        const char* why;
        std::string exp;
        Data data;
        int oform;
        std::string message;
    };
    const Case cases[] = {
        {"beta of a tiny cell in Cr radiation, Ormel layout", tiny_cell("WAVE   CR"), Data::Small, 1,
         "BETA OF REFLECTION 0 -1 0 CANNOT BE PRINTED IN THE PRINT FILE: 11684.55"},
        {"the same beta in the listing of an hkl run", tiny_cell("WAVE   CR"), Data::Small, 2,
         "BETA OF REFLECTION 0 -1 0 CANNOT BE PRINTED IN THE PRINT FILE: 11684.55"},
        {"a 50 A wavelength", replaced(small, "WAVE   MO", "WAVEL 0 50"), Data::Small, 1,
         "BETA OF REFLECTION 0 -3 0 CANNOT BE PRINTED IN THE PRINT FILE: 18453.63"},
        // one that would make beta infinite is refused where it is read: no message could print it
        {"a wavelength wider than its fields", replaced(small, "WAVE   MO", "WAVEL 0 1e308"), Data::Small, 1,
         "WAVELENGTH ON WAVEL CARD IS TOO LARGE: 1E+308 A (AT MOST 99.999)"},
        {"the same without a crystal coefficient",
         replaced(replaced(small, "WAVE   MO", "WAVEL 0 100"), "KOLVEX MU 4.2\n", ""), Data::Small, 2,
         "WAVELENGTH ON WAVEL CARD IS TOO LARGE: 100 A (AT MOST 99.999)"},
        // the opaque gasket is a negative coefficient (third number), not a negative fraction
        {"a negative illuminated fraction", replaced(hp, gasket, "DAC GASKET 85 110 29.5 -1"), Data::Dac, 2,
         "NEGATIVE ILLUMINATED FRACTION ON DAC GASKET CARD: -1"},
        {"a fraction wider than its F4.2 field", replaced(hp, gasket, "DAC GASKET 85 110 29.5 10"), Data::Dac, 2,
         "ILLUMINATED FRACTION ON DAC GASKET CARD IS TOO LARGE: 10 (AT MOST 9.99)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const Outcome o = run_engine(c.exp, c.data, c.oform);
        EXPECT_NE(o.status, 0);
        EXPECT_TRUE(contains(o.log, c.message)) << o.log;
        EXPECT_FALSE(o.any_output);
        EXPECT_FALSE(contains(o.prt, "KOLVEX COMPLETED SUCCESFULLY"));
    }
}

// The ranges of a run that accepted no reflection took no value: every
// column is "?", in the summary and in the CIF block, as T_min and T_max.
TEST(Unprintable, RangesWithoutAnAcceptedReflectionAreQuestionMarks) {
    const std::string hp = example("highpressure/hp.exp"), small = example("small/small.exp");
    struct Case {
        const char* why;
        std::string exp;
        Data data;
        bool dac;
    };
    const Case cases[] = {
        {"an anvil opening of 0 degrees rejects every reflection", replaced(hp, "DAC OPEN 40", "DAC OPEN 0"),
         Data::Dac, true},
        {"an empty input, with a cell", hp, Data::Empty, true},
        {"an empty input, without a cell", small, Data::Empty, false},
    };
    const std::string unknown = "         ?         ?         ?         ?";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const Outcome o = run_engine(c.exp, c.data, 2);
        EXPECT_EQ(o.status, 0) << o.log;
        EXPECT_TRUE(contains(o.prt, "RANGE OF TOTAL CORRECTIONS:       " + unknown));
        EXPECT_TRUE(contains(o.prt, "RANGE OF CRYSTAL TRANSMISSION:    " + unknown));
        EXPECT_TRUE(contains(o.cif, "_exptl_absorpt_correction_T_max        ?"));
        if (c.dac) {
            EXPECT_TRUE(contains(o.prt, "RANGE OF DAC TRANSMISSION:        " + unknown));
            EXPECT_TRUE(contains(o.prt, "RANGE OF MEDIA TRANSMISSION:      " + unknown));
            EXPECT_TRUE(contains(o.cif, "range of dac transmission factors (min-max)          ?         ?"));
            EXPECT_TRUE(contains(o.cif, "range of P media transmission (min-max)              ?         ?"));
        }
        const std::string summary = o.prt.substr(o.prt.rfind('\n', o.prt.find("SUMMARY OF RESULTS")) + 1);
        for (const std::string* text : {&summary, &o.out, &o.scales, &o.cif, &o.log})
            EXPECT_EQ(unprintable_line(*text), "");
    }
}

// The runs of the examples print every value: the check that refuses a
// value changes nothing for them.
TEST(Unprintable, TheExamplesWriteNoUnprintableValue) {
    for (int oform : {1, 2, 4}) {
        SCOPED_TRACE(oform);
        const Outcome dac = run_engine(example("highpressure/hp.exp"), Data::Dac, oform);
        const Outcome small = run_engine(example("small/small.exp"), Data::Small, oform);
        for (const Outcome* o : {&dac, &small}) {
            EXPECT_EQ(o->status, 0) << o->log;
            for (const std::string* text : {&o->prt, &o->out, &o->scales, &o->cif})
                EXPECT_EQ(unprintable_line(*text), "");
        }
    }
}

}  // namespace
}  // namespace kolvex::test
