// A UTF-8 byte-order mark at the start of the experiment, configuration or
// reflection file, as some editors write one: the engine skips it, and every
// output is the same as without it. Before, a mark in front of "DAC TYPE 1"
// dropped that card, and with it the whole cell correction, in a run that
// ended with status 0.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/engine_dir.h"
#include "support/texts.h"

namespace kolvex::test {
namespace {

const std::string kMark = "\xEF\xBB\xBF";

// The high-pressure example with its DAC TYPE card first, where a mark would fall on it.
std::string dac_first() {
    std::string exp = example("highpressure/hp.exp");
    const std::string card = "DAC TYPE 1\n";
    const std::size_t at = exp.find(card);
    EXPECT_NE(at, std::string::npos);
    exp.erase(at, card.size());
    return card + exp;
}

enum class Marked { None, Experiment, Configuration, Reflections };

struct Files {
    int status = -1;
    std::string out, scales, cif, prt;
};

// One run of `exp` on `reflections` (format `inform`), with a mark in front of
// one of its files; the print file without its run date and directory.
Files run_engine(const std::string& exp, const std::string& reflections, int inform, Marked marked) {
    EngineDir dir;
    dir.write("run.exp", (marked == Marked::Experiment ? kMark : "") + exp);
    dir.write("refl.dat", (marked == Marked::Reflections ? kMark : "") + reflections);
    const std::string config = config_text({.exp = "run.exp", .print = "run.prt", .input = "refl.dat",
                                            .output = "out.hkl", .inform = inform, .oform = 4});
    dir.write_config_text((marked == Marked::Configuration ? kMark : "") + config);
    Files f;
    f.status = dir.run().status;
    auto text = [&](const char* name) { return dir.exists(name) ? dir.read(name) : std::string("(none)"); };
    f.out = text("out.hkl");
    f.scales = text("out.abs_scales");
    f.cif = text("out_kolvex.cif");
    f.prt = std::regex_replace(text("run.prt"), std::regex("RUN ON: [^\n]*"), "RUN ON: DATE");
    return f;
}

TEST(ByteOrderMark, IsSkippedAtTheStartOfEachFileTheEngineReads) {
    const std::string hp = dac_first(), hkl = example("highpressure/hp.hkl");
    const std::string small = example("small/small.exp"), listing = example("small/small.int");
    struct Case {
        const char* why;
        Marked marked;
        const std::string& exp;
        const std::string& reflections;
        int inform;
    };
    const Case cases[] = {
        {"before the DAC TYPE card", Marked::Experiment, hp, hkl, 2},
        {"before the TITLE card", Marked::Experiment, small, listing, 1},
        {"before the first configuration line (the comment of the editor's file)", Marked::Configuration, hp, hkl, 2},
        {"before the first reflection of an hkl file", Marked::Reflections, hp, hkl, 2},
        {"before the first reflection of an angles listing", Marked::Reflections, small, listing, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const Files plain = run_engine(c.exp, c.reflections, c.inform, Marked::None);
        const Files marked = run_engine(c.exp, c.reflections, c.inform, c.marked);
        EXPECT_EQ(plain.status, 0);
        EXPECT_EQ(marked.status, 0);
        EXPECT_EQ(marked.out, plain.out);
        EXPECT_EQ(marked.scales, plain.scales);
        EXPECT_EQ(marked.cif, plain.cif);
        EXPECT_EQ(marked.prt, plain.prt);
    }
    // the cell correction is there: the first corrected F^2 of the example with its anvils
    EXPECT_NE(run_engine(hp, hkl, 2, Marked::Experiment).out.find("  -6   0  -2 653.079 50.5728"), std::string::npos);
}

// The configuration file's first keyword line may carry the mark too: the
// editor's comment lines are not always there.
TEST(ByteOrderMark, BeforeTheFirstKeywordOfTheConfiguration) {
    EngineDir dir;
    dir.write("run.exp", example("small/small.exp"));
    dir.write("refl.int", example("small/small.int"));
    // a six-letter keyword: the mark's three bytes would push its end out of columns 1-6
    dir.write_config_text(kMark + "OUTPUT out.hkl\nEXP    run.exp\nPRINT  run.prt\nINPUT  refl.int\n"
                                  "INFORM 1\nOFORM  2\nRUN    0\n");
    EXPECT_EQ(dir.run().status, 0);
    EXPECT_FALSE(dir.exists("kolvex_error.log"));
    EXPECT_TRUE(dir.exists("out.hkl"));
}

}  // namespace
}  // namespace kolvex::test
