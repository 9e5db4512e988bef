// The engine end to end under failure: reflection files that cannot be read
// whole, outputs that must be whole or absent, clashing file names, and runs
// that write nothing. Each case injects one fault as simply as it can.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/engine_dir.h"
#include "support/texts.h"
#include "support/process_run.h"

namespace {

namespace fs = std::filesystem;
using kolvex::test::Config;
using kolvex::test::EngineDir;
using kolvex::test::EngineRun;
using kolvex::test::contains;

const std::string kEnd = "   0   0   0    0.00    0.00   0\n";

// The reflections of the output fixture without their closing line (format 2).
std::vector<std::string> reflections() {
    EngineDir tmp(false);
    tmp.copy_fixture("outputs/refl.hkl", "refl.hkl");
    std::vector<std::string> lines = tmp.lines("refl.hkl");
    lines.pop_back();
    return lines;
}

std::string joined(const std::vector<std::string>& lines, const std::string& end = "\n") {
    std::string text;
    for (const auto& l : lines) text += l + end;
    return text;
}

const char* const kCompleted = "KOLVEX COMPLETED SUCCESFULLY";

// A directory with the cell-only experiment of the output fixtures.
class Reliability : public ::testing::Test {
protected:
    EngineDir dir;
    Config config{.exp = "run.exp", .print = "run.prt", .input = "in.hkl", .output = "out.hkl", .inform = 2,
                  .oform = 2};
    void SetUp() override { dir.copy_fixture("outputs/nomodel.exp", "run.exp"); }
    EngineRun run(const std::string& input) {
        dir.write("in.hkl", input);
        dir.write_config(config);
        return dir.run();
    }
    std::string log() const { return dir.read("kolvex_error.log"); }
    std::vector<std::string> leftovers() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            if (entry.path().filename().string().find(".kolvex-") != std::string::npos)
                names.push_back(entry.path().filename().string());
        return names;
    }
};

// Lines the reader cannot take whole end the run with an error that names
// the line; before, each was taken for the end of the data and the run
// ended "successfully" with part of the reflections.
TEST_F(Reliability, ReflectionFilesThatCannotBeReadWholeAreFatal) {
    const auto refl = reflections();
    struct Case { const char* why; std::string input; std::string message; };
    const Case cases[] = {
        // the kernel refuses reading there: a real I/O error on the first read
        {"read error", "", "READ ERROR IN THE REFLECTION FILE AT LINE 1: Input/output error"},
        {"lines ended by carriage returns alone", joined(refl, "\r") + kEnd,
         "LINE 1 OF THE REFLECTION FILE HAS TEXT BEYOND COLUMN 256 (LINES ENDED BY CARRIAGE RETURNS ONLY?)"},
        {"two lines joined by a carriage return", refl[0] + "\r" + refl[1] + "\n" + kEnd,
         "LINE 1 OF THE REFLECTION FILE HOLDS A CARRIAGE RETURN WITH TEXT AFTER IT"},
        {"an unreadable intensity", refl[0] + "\n" + refl[1] + "\n" + refl[2].substr(0, 12) + "     nan" +
                                        refl[2].substr(20) + "\n" + kEnd,
         "ERROR READING    3TH LINE OF DATAFILE: UNREADABLE NUMBER"},
    };
    for (const Case& c : cases) {
        if (c.input.empty()) config.input = "/proc/self/mem";
        EngineRun r = run(c.input);
        config.input = "in.hkl";
        EXPECT_EQ(r.status, 1) << c.why;
        EXPECT_TRUE(contains(log(), c.message)) << c.why << '\n' << log();
        EXPECT_FALSE(contains(dir.read("run.prt"), kCompleted)) << c.why;
        EXPECT_FALSE(dir.exists("out.hkl")) << c.why;
        dir.remove("run.prt");
    }
}

// Columns after 80 of the SHELX layout with cosines are not used: files
// that carry more there (as integration programs write them) still read.
TEST_F(Reliability, ExtraColumnsOfTheHklLayoutStillRead) {
    std::vector<std::string> refl = reflections();
    ASSERT_EQ(run(joined(refl) + kEnd).status, 0);
    const std::string plain = dir.read("out.hkl");
    for (auto& l : refl) l += " 428.39 269.02   37.58   0.00 1428";
    EngineRun r = run(joined(refl) + kEnd);
    EXPECT_EQ(r.status, 0) << log();
    EXPECT_FALSE(dir.exists("kolvex_error.log"));
    EXPECT_EQ(dir.read("out.hkl"), plain);
}

// A four-circle listing with text beyond its 80 columns, or a reflection
// number beyond the integer range in columns 62-68, is a read error.
TEST_F(Reliability, ListingLinesBeyondTheLayoutAreFatal) {
    dir.copy_fixture("outputs/lysozyme.exp", "run.exp");
    dir.copy_fixture("outputs/refl.int", "refl.int");
    std::vector<std::string> lines = dir.lines("refl.int");
    config.inform = 1;
    struct Case { const char* why; std::string line2; std::string message; };
    const Case cases[] = {
        {"text after column 80", lines[1] + " extra", "LINE 2 OF THE REFLECTION FILE HAS TEXT BEYOND COLUMN 80"},
        {"a number with an exponent", lines[1].substr(0, 61) + "5.1E+10" + lines[1].substr(68),
         "ERROR READING REFLECTION FILE AFTER REFLECTION NO.    1"},
    };
    for (const Case& c : cases) {
        lines[1] = c.line2;
        EngineRun r = run(joined(lines));
        EXPECT_EQ(r.status, 1) << c.why;
        EXPECT_TRUE(contains(log(), c.message)) << c.why << '\n' << log();
    }
}

// A blank line still ends the data, but the lines after it are counted.
TEST_F(Reliability, TextAfterABlankLineIsCountedInAWarning) {
    const auto refl = reflections();
    std::vector<std::string> lines(refl.begin(), refl.begin() + 5);
    lines.push_back("");
    lines.insert(lines.end(), refl.begin() + 5, refl.end());
    EngineRun r = run(joined(lines) + kEnd + "\n\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(contains(log(), "BLANK LINE 6 ENDS THE REFLECTION DATA: 5 LINES WITH TEXT AFTER IT WERE NOT READ"))
        << log();
    EXPECT_EQ(dir.lines("out.hkl").size(), 6u);   // five reflections and the closing line

    dir.remove("kolvex_error.log");
    r = run(joined(refl) + kEnd + "\n\n");   // blank lines at the end are no loss
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(dir.exists("kolvex_error.log")) << log();
}

// Every reflection rejected (here by the 2-theta limit): the run says so,
// and the error log tells the editor that it did not finish OK.
TEST_F(Reliability, ARunThatWritesNoReflectionWarns) {
    std::string exp = dir.read("run.exp");
    exp.replace(exp.find("2THETA MAX 60.0"), 15, "2THETA MAX  1.0");
    dir.write("run.exp", exp);
    EngineRun r = run(joined(reflections()) + kEnd);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(contains(log(), "NO REFLECTION WAS WRITTEN TO THE OUTPUT DATA FILE: ALL 9 REFLECTIONS READ WERE REJECTED"))
        << log();
}

// The total factor of a large SCALE card is printed in full, not as asterisks.
TEST_F(Reliability, LargeRescalingFactorIsPrintedInFull) {
    std::string exp = dir.read("run.exp");
    dir.write("run.exp", exp + "SCALE  1.0E7\n");
    EngineRun r = run(joined(reflections()) + kEnd);
    EXPECT_EQ(r.status, 0);
    // 1200.5 x 10^7 fits the output's intensity field only divided by 10^5: 10^7 x 10^5
    EXPECT_TRUE(contains(dir.read("run.prt"), "INTENSITY DATA HAVE BEEN RESCALED BY A TOTAL FACTOR OF 1000000000000.0000"));
}

// Outputs are whole or absent: a run that fails, or cannot store its output
// (a full disk), leaves the previous run's complete set and no temporary file.
TEST_F(Reliability, AFailedRunLeavesThePreviousOutputs) {
    const auto refl = reflections();
    ASSERT_EQ(run(joined(refl) + kEnd).status, 0);
    const std::vector<std::string> outputs = {"out.hkl", "out.abs_scales", "out_kolvex.cif"};
    std::vector<std::string> before;
    for (const auto& name : outputs) before.push_back(dir.read(name));
    ASSERT_FALSE(before[0].empty());

    // a fatal error in the middle of the data
    EngineRun r = run(joined({refl[0], refl[1], refl[2].substr(0, 8)}) + kEnd);
    EXPECT_EQ(r.status, 1);
    for (std::size_t i = 0; i < outputs.size(); ++i) EXPECT_EQ(dir.read(outputs[i]), before[i]) << outputs[i];
    EXPECT_TRUE(leftovers().empty());

    // the output's records cannot be stored
    if (fs::exists("/dev/full")) {
        config.output = "full.hkl";
        fs::create_symlink("/dev/full", dir.file("full.hkl"));
        r = run(joined(refl) + kEnd);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(contains(log(), "Error writing output data file")) << log();
        EXPECT_FALSE(dir.exists("full.abs_scales"));
        EXPECT_FALSE(dir.exists("full_kolvex.cif"));
        const std::string prt = dir.read("run.prt");
        EXPECT_EQ(std::count(prt.begin(), prt.end(), '\n') > 0, true);
        EXPECT_EQ(prt.find(kCompleted), prt.rfind(kCompleted));   // only the first run's
        EXPECT_TRUE(leftovers().empty());
    }
}

// The completion line promises every output whole: a CIF block that could
// not be stored (a full disk) is warned about, and the line is left out.
TEST_F(Reliability, NoCompletionLineWithoutEveryOutputWhole) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    fs::create_symlink("/dev/full", dir.file("out_kolvex.cif"));
    EngineRun r = run(joined(reflections()) + kEnd);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(contains(log(), "ERROR WRITING CIF FILE")) << log();
    EXPECT_FALSE(contains(dir.read("run.prt"), kCompleted));
    EXPECT_FALSE(dir.read("out.hkl").empty());   // the reflections themselves were stored
}

// A run killed part way leaves the previous outputs as they were. The
// reflections come through a pipe that the test holds open: the engine has
// written part of its output and waits for more input when it is killed.
TEST_F(Reliability, AKilledRunLeavesThePreviousOutputs) {
    const auto refl = reflections();
    ASSERT_EQ(run(joined(refl) + kEnd).status, 0);
    const std::vector<std::string> outputs = {"out.hkl", "out.abs_scales", "out_kolvex.cif"};
    std::vector<std::string> before;
    for (const auto& name : outputs) before.push_back(dir.read(name));

    dir.remove("in.hkl");
    ASSERT_EQ(::mkfifo(dir.file("in.hkl").c_str(), 0600), 0);
    // Open for reading and writing: no wait for the engine to open its end,
    // and the pipe never reports its end while the test holds it.
    const int pipe_fd = ::open(dir.file("in.hkl").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(pipe_fd, 0);
    // Less than a pipe holds (64 KB), so the write does not wait; the records
    // it gives exceed the output's buffer many times over.
    std::string part;
    while (part.size() < 40000) part += joined(refl);
    ASSERT_EQ(::write(pipe_fd, part.data(), part.size()), ssize_t(part.size()));

    kolvex::test::BackgroundProcess engine({dir.engine().string()}, {.cwd = dir.path(), .drop_display = true});
    // Killed once part of the output has reached its temporary file.
    auto output_begun = [&] {
        std::error_code ec;
        for (const auto& name : leftovers())
            if (name.rfind(".out.hkl.", 0) == 0 && fs::file_size(dir.file(name), ec) > 0 && !ec) return true;
        return false;
    };
    const bool begun = kolvex::test::eventually(output_begun);
    const int status = engine.stop(SIGKILL);
    ::close(pipe_fd);
    ASSERT_TRUE(begun) << "the engine wrote no output within a minute";
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it was killed";
    for (std::size_t i = 0; i < outputs.size(); ++i) EXPECT_EQ(dir.read(outputs[i]), before[i]) << outputs[i];
}

// Two roles, one file: refused before anything is emptied or written.
TEST_F(Reliability, FilesThatAreOneFileAreRefusedBeforeAnythingIsWritten) {
    const std::string input = joined(reflections()) + kEnd;
    struct Case { const char* why; std::string output; std::string print; std::string link, to; std::string message; };
    const Case cases[] = {
        {"the scale-factor file is the output", "res.abs_scales", "run.prt", "", "",
         "The output data file and the scale-factor file are one and the same file"},
        {"the print file links to the CIF file the run makes", "out.hkl", "link.prt", "link.prt", "out_kolvex.cif",
         "The print file and the CIF file are one and the same file"},
        {"the output is the configuration file", "kolvex_config.dat", "run.prt", "", "",
         "The output data file and the configuration file are one and the same file"},
    };
    for (const Case& c : cases) {
        config.output = c.output;
        config.print = c.print;
        if (!c.link.empty()) fs::create_symlink(c.to, dir.file(c.link));
        EngineRun r = run(input);
        EXPECT_EQ(r.status, 1) << c.why;
        EXPECT_TRUE(contains(log(), c.message)) << c.why << '\n' << log();
        EXPECT_FALSE(dir.exists(c.output == "kolvex_config.dat" ? "run.prt" : c.output)) << c.why;
        EXPECT_FALSE(dir.exists("out_kolvex.cif")) << c.why;
        if (!c.link.empty()) dir.remove(c.link);
    }
}

}  // namespace
