// The engine run on one thread and on several (KOLVEX_THREADS): every file it
// writes is the same byte for byte (the run's time in the banners aside), also
// when a pass is abandoned for rescaling, when the input breaks off with a
// fatal error in the middle, and when its last reflection announces lines the
// file does not hold.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/engine_dir.h"

namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = fs::path(KOLVEX_FIXTURE_DIR) / "outputs";
const fs::path kExamples = fs::path(KOLVEX_SOURCE_DIR) / "examples";

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Case {
    const char* name;
    std::string exp;     // the experiment file's text
    std::string input;   // the reflection file's text
    int inform, oform;
    const char* shown;   // in the print file: the case does what it is named for
};

// Every file the run leaves in its directory but the engine and the
// configuration, the clock time of the banners blanked.
std::map<std::string, std::string> run_with(const Case& c, const char* threads) {
    kolvex::test::EngineDir dir;
    dir.write("run.exp", c.exp);
    dir.write("in.dat", c.input);
    dir.write_config({.exp = "run.exp", .print = "run.prt", .input = "in.dat", .output = "out.hkl",
                      .inform = c.inform, .oform = c.oform});
    setenv("KOLVEX_THREADS", threads, 1);
    const auto run = dir.run();
    unsetenv("KOLVEX_THREADS");
    std::map<std::string, std::string> files;
    files["(exit status)"] = std::to_string(run.status);
    const std::regex clock("[0-9][0-9]:[0-9][0-9]:[0-9][0-9]");
    for (const auto& f : fs::directory_iterator(dir.path())) {
        const std::string name = f.path().filename().string();
        if (name == "kolvex" || name == "kolvex_config.dat") continue;
        files[name] = std::regex_replace(slurp(f.path()), clock, "hh:mm:ss");
    }
    return files;
}

std::string lines_of(const fs::path& p, std::size_t from, std::size_t count) {
    std::istringstream in(slurp(p));
    std::string out, line;
    for (std::size_t n = 0; std::getline(in, line); ++n)
        if (n >= from && n < from + count) out += line + "\n";
    return out;
}

TEST(ThreadsEndToEnd, EveryFileIsTheSameOnOneThreadAndOnSeveral) {
    const std::string hp = slurp(kFixtures / "hp_part.hkl");
    const std::string listing = slurp(kFixtures / "refl.int");
    // a reflection in the middle whose indices cannot be read
    const std::string broken = lines_of(kFixtures / "hp_part.hkl", 0, 40) + "  x6   0  -2  294.56   22.81   1\n" +
                               lines_of(kFixtures / "hp_part.hkl", 40, 100);
    // the last reflection of a listing announces two continuation lines the file does not hold
    std::string cut = lines_of(kFixtures / "refl.int", 0, 12);   // without the closing 0 0 0 line
    cut.replace(cut.size() - 2, 1, "2");
    const std::string cell = slurp(kExamples / "highpressure/hp.exp"), sphere = slurp(kFixtures / "sphere.exp");
    const Case cases[] = {
        {"cell, gasket and medium", cell, hp, 2, 4, "T(GAS)"},
        // every intensity 1000 times stronger: too strong for its output field, so passes are abandoned
        {"cell, gasket and medium, rescaling", cell + "SCALE  1000.0\n", hp, 2, 2, "RESCALING"},
        {"rescaling passes", slurp(kFixtures / "strong.exp"), slurp(kFixtures / "strong.hkl"), 2, 2, "RESCALING"},
        {"sphere, listing with standards", sphere, listing, 1, 1, "STANDARDS"},
        {"sphere, satellite indices", sphere, slurp(kFixtures / "satellites.hkl"), 2, 4, "SUMMARY"},
        {"fatal read error in the middle", cell, broken, 2, 2, "FATAL ERROR"},
        {"continuation lines missing at the end", sphere, cut, 1, 2, "INSIDE THE CONTINUATION"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto one = run_with(c, "1");
        ASSERT_NE(one.at("run.prt").find(c.shown), std::string::npos);
        for (const char* threads : {"3", "8"}) {
            const auto many = run_with(c, threads);
            ASSERT_EQ(one.size(), many.size()) << threads;
            for (const auto& [name, text] : one) {
                ASSERT_TRUE(many.count(name)) << name;
                EXPECT_EQ(many.at(name), text) << name << " with " << threads << " threads";
            }
        }
    }
}

}  // namespace
