// The crystal model end to end: an HKL box through the real engine, with the
// model listing before the input echo and the grid listing beside the print file.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/engine_dir.h"

namespace kolvex::test {
namespace {

std::size_t first_containing(const std::vector<std::string>& lines, const std::string& part) {
    return std::size_t(std::find_if(lines.begin(), lines.end(),
                                    [&](const std::string& l) { return l.find(part) != std::string::npos; }) -
                       lines.begin());
}

struct ModelRun {
    EngineDir dir;
    EngineRun result;
    explicit ModelRun(const std::string& fixture) {
        dir.copy_fixture("model/" + fixture, fixture);
        dir.write("in.int", "  1  0  0  7.5034  0.0000 -30.406  13.958     250.000  12.000     10          0\n");   // one reflection: a run that writes none warns
        dir.write_config({.exp = fixture, .print = "model.prt", .input = "in.int", .output = "out.abs",
                          .inform = 1, .oform = 1});
        result = dir.run();
    }
};

TEST(ModelEndToEnd, BoxListingEchoAndGrid) {
    ModelRun run("box_hkl.exp");
    EXPECT_EQ(run.result.status, 0) << run.result.stderr_text;
    EXPECT_FALSE(run.dir.exists("kolvex_error.log")) << run.dir.read("kolvex_error.log");
    const auto prt = run.dir.lines("model.prt");
    const std::size_t corners = first_containing(prt, "CORNERS OF CRYSTAL FOUND BY CALCULATION");
    const std::size_t volume = first_containing(prt, "CALCULATED CRYSTAL VOLUME =      48000 CUBIC MICRONS");
    EXPECT_LT(corners, prt.size());
    EXPECT_LT(volume, prt.size());
    EXPECT_LT(corners, volume);   // the echo follows the model listing
    EXPECT_LT(first_containing(prt, "FORM THE  12 EDGES OF THE CRYSTAL:"), prt.size());

    // 2 x 2 x 4 points: limits of 2 columns and 4 chords, then 4 coordinate records
    const auto grid = run.dir.lines("KOLVEX_GRID.LST");
    EXPECT_LT(first_containing(grid, "GAUSSSIAN GRID LIMITS FOR Model test - a box of 60 x 40 x 20 um"), grid.size());
    EXPECT_EQ(std::count_if(grid.begin(), grid.end(), [](const std::string& l) { return l.find(" ZMIN = ") != std::string::npos; }), 4);
    EXPECT_EQ(std::count_if(grid.begin(), grid.end(), [](const std::string& l) { return l.find(':') != std::string::npos; }), 4);
}

TEST(ModelEndToEnd, FaceWithoutIndicesStopsTheRunNamingTheCard) {
    ModelRun run("zero_indices.exp");
    const std::string log = run.dir.read("kolvex_error.log");
    EXPECT_NE(log.find("FACE CARD NO.  3 HAS H = K = L = 0: NO FACE NORMAL"), std::string::npos) << log;
    EXPECT_NE(run.dir.read("model.prt").find("****FATAL ERROR:"), std::string::npos);
}

// Face distances copied in millimetres: the run still ends, but with a warning
// in the error log instead of a silent "success" that corrected nothing.
TEST(ModelEndToEnd, CrystalGivenInMillimetresIsWarnedAbout) {
    EngineDir dir;
    const std::string exp = "TITLE Faces copied in mm\nWAVEL    1   0.71073\n"
          "UB      0.10000   0.00000   0.00000\nUB      0.00000   0.10000   0.00000\n"
          "UB      0.00000   0.00000   0.10000\nKOLVEX MU       1.250\nKOLVEX MODEL HKL   3  3  3  0\n"
          "KOLVEX FACE   1  0  0  0.030\nKOLVEX FACE  -1  0  0  0.030\nKOLVEX FACE   0  1  0  0.020\n"
          "KOLVEX FACE   0 -1  0  0.020\nKOLVEX FACE   0  0  1  0.010\nKOLVEX FACE   0  0 -1  0.010\n";
    dir.write("mm.exp", exp);
    dir.write("in.int", "");
    dir.write_config({.exp = "mm.exp", .print = "mm.prt", .input = "in.int", .output = "out.abs", .inform = 1,
                      .oform = 1});
    EngineRun r = dir.run();
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(dir.read("kolvex_error.log").find("CUBIC MICRONS IS BELOW 1: DISTANCES MUST BE IN MICROMETRES, NOT MM"),
              std::string::npos);
    // the small crystal, and an input without reflections
    EXPECT_NE(r.stderr_text.find("2 warnings, see "), std::string::npos) << r.stderr_text;
}

// A model refused once its cards were read: the input echo, which shows the
// model, comes before the fatal error, and the run ends with status 1.
TEST(ModelEndToEnd, RefusedModelIsEchoedBeforeItsFatalError) {
    EngineDir dir;
    // four faces parallel to z: no three of them meet in a corner
    const std::string exp = "TITLE Open prism\nWAVEL    1   0.71073\n"
          "UB      0.10000   0.00000   0.00000\nUB      0.00000   0.10000   0.00000\n"
          "UB      0.00000   0.00000   0.10000\nKOLVEX MU       1.250\nKOLVEX MODEL HKL   1  1  1  0\n"
          "KOLVEX FACE   1  0  0  30\nKOLVEX FACE  -1  0  0  30\nKOLVEX FACE   0  1  0  20\n"
          "KOLVEX FACE   0 -1  0  20\n";
    dir.write("open.exp", exp);
    dir.write("in.int", "");
    dir.write_config({.exp = "open.exp", .print = "open.prt", .input = "in.int", .output = "out.abs", .inform = 1,
                      .oform = 1});
    EXPECT_EQ(dir.run().status, 1);
    const auto prt = dir.lines("open.prt");
    const std::size_t echo = first_containing(prt, "******* INPUT DATA *******");
    const std::size_t fatal = first_containing(prt, "****FATAL ERROR:");
    ASSERT_LT(fatal + 1, prt.size());
    EXPECT_LT(echo, fatal);
    EXPECT_NE(prt[fatal + 1].find("NO CORNERS FOUND ON CRYSTAL MODEL"), std::string::npos) << prt[fatal + 1];
}

}  // namespace
}  // namespace kolvex::test
