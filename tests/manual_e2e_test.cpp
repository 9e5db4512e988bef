// The worked examples of the user's manual run as printed: every experiment
// file quoted under "Worked examples" in docs/manual.md goes through the real
// engine and must end cleanly, and the configuration example must be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/engine_dir.h"

namespace kolvex::test {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = KOLVEX_SOURCE_DIR;

std::string manual_text() {
    std::ifstream in(kSource / "docs/manual.md");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Quoted {
    std::string heading;   // the nearest "### " heading above the block
    std::string text;
};

// The fenced blocks of the manual, each with the heading it stands under.
std::vector<Quoted> fenced_blocks(const std::string& manual) {
    std::vector<Quoted> blocks;
    std::istringstream in(manual);
    std::string heading, line;
    bool inside = false;
    for (std::string l; std::getline(in, l);) {
        if (l.rfind("```", 0) == 0) {
            if (inside) blocks.back().text = line;
            else blocks.push_back({heading, ""});
            inside = !inside;
            line.clear();
        } else if (inside) {
            line += l + "\n";
        } else if (l.rfind("### ", 0) == 0) {
            heading = l.substr(4);
        }
    }
    return blocks;
}

TEST(Manual, WorkedExamplesRunCleanly) {
    const auto blocks = fenced_blocks(manual_text());
    int examples = 0;
    for (const Quoted& b : blocks) {
        if (b.text.find("KOLVEX MODEL") == std::string::npos) continue;
        ++examples;
        const bool dac = b.text.find("DAC TYPE") != std::string::npos;
        EngineDir dir;
        dir.write("example.exp", b.text);
        const fs::path input = dac ? kSource / "tests/fixtures/outputs/hp_part.hkl" : kSource / "examples/small/small.int";
        dir.write_config({.exp = "example.exp", .print = "example.prt", .input = input.string(), .output = "out.hkl",
                          .inform = dac ? 2 : 1, .oform = 2});
        EngineRun r = dir.run();
        EXPECT_EQ(r.status, 0) << b.heading << "\n" << r.stderr_text;
        EXPECT_FALSE(dir.exists("kolvex_error.log")) << b.heading << "\n" << dir.read("kolvex_error.log");
        EXPECT_NE(dir.read("example.prt").find("KOLVEX COMPLETED SUCCESFULLY"), std::string::npos) << b.heading;
    }
    EXPECT_EQ(examples, 4);   // sphere, corners, faces, DAC with gasket
}

TEST(Manual, ConfigurationExampleIsReadAsWritten) {
    const auto blocks = fenced_blocks(manual_text());
    const auto config = std::find_if(blocks.begin(), blocks.end(), [](const Quoted& b) {
        return b.text.find("OUTPUT ") != std::string::npos && b.text.find("INFORM") != std::string::npos;
    });
    ASSERT_NE(config, blocks.end());
    // The manual's file, with its directory replaced by the test's own.
    std::string text = config->text;
    for (std::size_t at; (at = text.find("/data/run12/")) != std::string::npos;) text.replace(at, 12, "");
    const auto dac = std::find_if(blocks.begin(), blocks.end(),
                                  [](const Quoted& b) { return b.text.find("DAC TYPE") != std::string::npos; });
    ASSERT_NE(dac, blocks.end());
    EngineDir dir;
    dir.write("crystal.exp", dac->text);
    fs::copy_file(kSource / "tests/fixtures/outputs/hp_part.hkl", dir.file("crystal.hkl"));
    dir.write_config_text(text);
    EngineRun r = dir.run();
    EXPECT_EQ(r.status, 0) << r.stderr_text;
    EXPECT_TRUE(dir.exists("crystal_abs.hkl"));
    EXPECT_TRUE(dir.exists("crystal_abs_kolvex.cif"));
}

}  // namespace
}  // namespace kolvex::test
