// INFORM and OFORM values of the configuration, through the real engine. A
// value that is not a whole number is the fatal "Error reading" naming its
// line, like any other unreadable line; before, the check of the format
// codes that follows the reading put "not recognised" in its place, and a
// file name with "hkl" in it then "repaired" the code and ran with a format
// the user never wrote. A whole number that names no format is repaired from
// an hkl name with a warning, as before.
#include <gtest/gtest.h>

#include <string>

#include "support/engine_dir.h"
#include "support/texts.h"

namespace kolvex::test {
namespace {

struct Outcome {
    int status = -1;
    std::string log;
    bool output = false;
};

// The high-pressure example with `lines` at the end of the editor's
// configuration (line 12 is the first of them), which wins over its own.
Outcome run_engine(const std::string& lines) {
    EngineDir dir;
    dir.write("run.exp", example("highpressure/hp.exp"));
    dir.write("refl.hkl", example("highpressure/hp.hkl"));
    dir.write_config_text(config_text({.exp = "run.exp", .print = "run.prt", .input = "refl.hkl",
                                       .output = "out.hkl", .inform = 2, .oform = 2}) +
                          lines);
    Outcome o;
    o.status = dir.run().status;
    if (dir.exists("kolvex_error.log")) o.log = dir.read("kolvex_error.log");
    o.output = dir.exists("out.hkl");
    return o;
}

TEST(FormatCodes, AnUnreadableCodeIsAFatalErrorNamingItsLine) {
    struct Case {
        const char* lines;
        int line;   // the line the message names
    };
    const Case cases[] = {
        {"OFORM 1.0\n", 12},
        {"OFORM x\n", 12},
        {"OFORM 99999999999\n", 12},   // beyond any integer
        {"INFORM 2.0\n", 12},
        {"INFORM x\n", 12},
        // a code out of range beside an unreadable one: the unreadable line is the error
        {"OFORM  0\nINFORM -\n", 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        const Outcome o = run_engine(c.lines);
        EXPECT_NE(o.status, 0);
        EXPECT_TRUE(contains(o.log, "Error reading Kolvex_config.dat file: line " + std::to_string(c.line) +
                                        ": the value is not a whole number"))
            << o.log;
        EXPECT_FALSE(contains(o.log, "NOT RECOGNISED")) << o.log;
        EXPECT_FALSE(o.output);
    }
}

TEST(FormatCodes, AWholeNumberThatNamesNoFormatIsRepairedFromAnHklName) {
    const Outcome o = run_engine("OFORM 9\n");
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(contains(o.log, "OUTPUT FORMAT NUMBER     9 NOT RECOGNISED - SET TO HKL FILE")) << o.log;
    EXPECT_TRUE(o.output);
}

}  // namespace
}  // namespace kolvex::test
