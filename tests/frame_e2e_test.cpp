// The engine's frame end to end: lock file, configuration, data files,
// banner, message blocks, exit status and the boxes' fallback to standard
// error, run on the real binary in a temporary directory.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "support/engine_dir.h"

namespace kolvex::test {
namespace {

const std::string kStars24(24, '*');
const std::string kBannerDate = "         KOLVEX RUN ON: ";

int count_lines_starting(const std::vector<std::string>& lines, const std::string& start) {
    return int(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; }));
}

std::size_t index_of(const std::vector<std::string>& lines, const std::string& line) {
    return std::size_t(std::find(lines.begin(), lines.end(), line) - lines.begin());
}

// The lines of a message block as they read in the print file and the log.
std::vector<std::string> block(bool fatal, const std::string& text) {
    return {"", "", fatal ? "****FATAL ERROR:" : "****WARNING:", "    " + text, "",
            fatal ? "****PROGRAM WILL HALT" : "****PROGRAM WILL CONTINUE", ""};
}

bool ends_with_block(const std::vector<std::string>& lines, const std::vector<std::string>& b) {
    return lines.size() >= b.size() && std::equal(b.begin(), b.end(), lines.end() - long(b.size()));
}

// A directory with an experiment file and an empty input file, configured for
// a run that raises nothing.
struct FrameRun : ::testing::Test {
    EngineDir dir;
    Config config{.exp = "frame_minimal.exp", .print = "frame.prt", .input = "in.int",
                  .output = "out.abs", .inform = 1, .oform = 1};
    FrameRun() {
        dir.copy_fixture("frame_minimal.exp");
        dir.write("in.int", "  1  0  0  7.5034  0.0000 -30.406  13.958     250.000  12.000     10          0\n");   // one reflection: a run that writes none warns
    }
    EngineRun run() {
        dir.write_config(config);
        return dir.run();
    }
};

TEST_F(FrameRun, CleanRunsLeaveNoLogNoLockAndOneBannerEach) {
    config.output = dir.file("sub dir/out.abs").string();   // a name with a directory (and a blank)
    std::filesystem::create_directory(dir.file("sub dir"));
    for (int pass = 1; pass <= 2; ++pass) {
        EngineRun r = run();
        EXPECT_EQ(r.status, 0) << r.stderr_text;
        EXPECT_EQ(r.stderr_text, "");
        EXPECT_FALSE(dir.exists("kolvex_error.log"));
        EXPECT_FALSE(dir.exists("kolvex.lck"));
        EXPECT_TRUE(dir.exists("sub dir/out.abs"));
        EXPECT_TRUE(dir.exists("kolvex_config.dat"));   // the editor deletes it, not the engine
        auto prt = dir.lines("frame.prt");
        EXPECT_EQ(count_lines_starting(prt, kBannerDate), pass);   // the print file grows by one run
    }
    auto prt = dir.lines("frame.prt");
    EXPECT_EQ(prt[index_of(prt, kBannerDate.substr(0, 9) + "EXPERIMENT FILE IS: frame_minimal.exp") - 1]
                  .substr(0, kBannerDate.size()), kBannerDate);
    std::size_t files = index_of(prt, kStars24 + "****** DATA FILES*********" + std::string(25, '*'));
    ASSERT_LT(files + 6, prt.size());
    EXPECT_EQ(prt[files + 3], "    INPUT DATA FILE: in.int");
    EXPECT_EQ(prt[files + 5], "    OUTPUT DATA FILE: " + config.output);
    EXPECT_EQ(prt[files + 7], kStars24 + "**** REFLECTION DATA *****" + std::string(25, '*'));
}

// A second engine leaves the directory of the engine holding the lock alone:
// no error log of its own, the files untouched; the reason goes to its box
// (standard error here), with what the lock file says about its owner.
// Whether the owner still runs is told by the lock it holds on the file
// (here the test's), never by whether a process of that id exists: ids
// repeat (an engine that was process 1 of its container).
TEST_F(FrameRun, LockHeldElsewhereIsReportedWithoutTouchingTheDirectory) {
    struct Case { const char* name; std::string lock; bool held; std::string says; };
    const std::string gone = ", no longer runs: the lock was left by a run that ended abnormally and ";
    const Case cases[] = {
        {"empty lock", "", false, "Kolvex lock file exists: another version of the program may be running (lock file "},
        {"running owner", "2147483647\n", true, "(process 2147483647, lock file "},
        {"owner gone", "2147483647\n", false, "Its owner, process 2147483647" + gone},
        {"owner gone, its id taken by a process here", "1\n", false, "Its owner, process 1" + gone},
    };
    for (const Case& c : cases) {
        dir.write("kolvex.lck", c.lock);
        const int holder = c.held ? ::open(dir.file("kolvex.lck").c_str(), O_RDONLY | O_CLOEXEC) : -1;
        if (c.held) {
            ASSERT_EQ(::flock(holder, LOCK_EX), 0) << c.name;
        }
        dir.write("kolvex_error.log", "log of the running engine\n");
        EngineRun r = run();
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(dir.read("kolvex.lck"), c.lock) << c.name;
        EXPECT_EQ(dir.read("kolvex_error.log"), "log of the running engine\n") << c.name;
        EXPECT_FALSE(dir.exists("frame.prt")) << c.name;
        EXPECT_FALSE(dir.exists("out.abs")) << c.name;
        EXPECT_NE(r.stderr_text.find("FATAL ERROR"), std::string::npos) << c.name;
        EXPECT_NE(r.stderr_text.find(c.says), std::string::npos) << c.name << ": " << r.stderr_text;
        if (holder >= 0) ::close(holder);
    }
}

// A lock that cannot be created for another reason says that reason. The
// directory's permissions do not bind root: as root (how CI runs) the engine
// runs as the unprivileged user nobody, to whom the directory is read-only.
TEST_F(FrameRun, LockInAReadOnlyDirectoryNamesTheReason) {
    namespace fs = std::filesystem;
    dir.write_config(config);
    fs::permissions(dir.path(), fs::perms::owner_write, fs::perm_options::remove);
    if (::geteuid() == 0)
        fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const EngineRun r = dir.run_unprivileged();
    fs::permissions(dir.path(), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(r.status, 1) << r.stderr_text;
    EXPECT_NE(r.stderr_text.find("Cannot create the Kolvex lock file"), std::string::npos) << r.stderr_text;
    EXPECT_NE(r.stderr_text.find("Permission denied"), std::string::npos) << r.stderr_text;
    EXPECT_FALSE(dir.exists("kolvex.lck"));
}

TEST_F(FrameRun, ConfigurationFailuresEndTheRunInOrder) {
    struct Case { const char* name; std::optional<std::string> config; std::string message; };
    const Case cases[] = {
        // where the file was looked for, and under which name
        {"absent", std::nullopt,
         "Kolvex_config.dat file not found in " + dir.path().string() +
             "/: the file kolvex_config.dat must lie beside the program"},
        {"empty", "", "Kolvex_config.dat file is empty: it names no files"},
        // the message names the line and the reason
        {"not an integer", "RUN    yes\n" + config_text(config),
         "Error reading Kolvex_config.dat file: line 1: the value is not a whole number"},
        {"path too long", "OUTPUT " + std::string(600, 'x') + "\n" + config_text(config),
         "Error reading Kolvex_config.dat file: line 1: longer than 512 characters"},
        {"trailing tab", config_text(config) + "OUTPUT out.abs\t\n",
         "Error reading Kolvex_config.dat file: line 12: the file name begins or ends in a tab"},
        {"format not repairable", config_text(config) + "INFORM 9\n",
         "INPUT FORMAT NUMBER     9 NOT RECOGNISED - VALID INFORM: 1 FOUR-CIRCLE ANGLES LISTING, "
         "2 SHELX HKL WITH DIRECTION COSINES, 3 RAW, READ AS 2"},
    };
    for (const Case& c : cases) {
        if (!c.config) dir.remove("kolvex_config.dat");
        else dir.write_config_text(*c.config);
        EngineRun r = dir.run();
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_FALSE(dir.exists("kolvex.lck")) << c.name;
        EXPECT_FALSE(dir.exists("frame.prt")) << c.name;
        // the log takes the first 100 characters, standard error the whole message
        EXPECT_TRUE(ends_with_block(dir.lines("kolvex_error.log"), block(true, c.message.substr(0, 100)))) << c.name;
        EXPECT_NE(r.stderr_text.find(c.message), std::string::npos) << c.name;
        // no empty configuration is left for the next run to stumble over
        if (!c.config) {
            EXPECT_FALSE(dir.exists("kolvex_config.dat")) << c.name;
        }
    }
}

// Without a box (RUN 0) a terminal user still sees why the run failed, and is
// told of warnings in one line that names the log.
TEST_F(FrameRun, WithoutBoxesTheTerminalHearsOfErrorsAndWarnings) {
    config.input = "missing.int";
    EngineRun failed = run();
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.stderr_text.find("kolvex: FATAL ERROR: Error opening input data file"), std::string::npos)
        << failed.stderr_text;

    config.input = "in.int";
    config.output = "out.hkl";
    config.oform.reset();   // repaired from the name, with a warning
    EngineRun warned = run();
    EXPECT_EQ(warned.status, 0);
    EXPECT_EQ(warned.stderr_text, "kolvex: 1 warning, see " + dir.file("kolvex_error.log").string() + "\n");

    config.oform = 2;
    EngineRun clean = run();
    EXPECT_EQ(clean.status, 0);
    EXPECT_EQ(clean.stderr_text, "");
}

TEST_F(FrameRun, HklNameRepairsTheOutputFormatWithAWarning) {
    config.output = "out.hkl";
    config.oform.reset();
    config.run.reset();   // boxes on: the warning's text reaches standard error
    EngineRun r = run();
    EXPECT_EQ(r.status, 0);
    auto log = dir.lines("kolvex_error.log");   // the editor reports "finished with warning"
    EXPECT_TRUE(ends_with_block(log, block(false, "OUTPUT FORMAT NUMBER     0 NOT RECOGNISED - SET TO HKL FILE")));
    EXPECT_NE(r.stderr_text.find("WARNING !!!!!"), std::string::npos);
    EXPECT_NE(r.stderr_text.find("PROGRAM EXECUTION WILL CONTINUE"), std::string::npos);
    EXPECT_EQ(count_lines_starting(dir.lines("frame.prt"), kBannerDate), 1);   // the run went on
}

TEST_F(FrameRun, OutputNamingTheExperimentFileEmptiesNothing) {
    const std::string exp_before = dir.read("frame_minimal.exp");
    config.output = dir.file("frame_minimal.exp").string();
    EngineRun r = run();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(dir.read("frame_minimal.exp"), exp_before);
    EXPECT_FALSE(dir.exists("frame.prt"));
    auto log = dir.lines("kolvex_error.log");
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[log.size() - 4].rfind("    The exp file and the output data file are one and the same file", 0), 0u);
}

// A data file that cannot be opened is reported in the print file, after the
// earlier runs and without a banner: the print file never ends in the
// previous run's completion line after a run that failed.
TEST_F(FrameRun, DataFileThatCannotBeOpenedIsReportedInThePrintFileWithoutBanner) {
    struct Case {
        const char* why;
        std::function<void(Config&)> make;
        std::string message;
    };
    const Case cases[] = {
        {"experiment file absent", [](Config& c) { c.exp = "missing.exp"; },
         "Error opening exp file missing.exp: No such file or directory (looked for in the working directory " +
             dir.path().string() + ")"},
        {"input file absent", [](Config& c) { c.input = "missing.int"; },
         "Error opening input data file missing.int: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Config saved = config;
        c.make(config);
        dir.write("frame.prt", " KOLVEX COMPLETED SUCCESFULLY\n");
        dir.write("out.abs", "earlier output\n");
        EngineRun r = run();
        config = saved;
        EXPECT_EQ(r.status, 1);
        auto prt = dir.lines("frame.prt");
        ASSERT_EQ(prt.size(), 1u + 7);
        EXPECT_EQ(prt[0], " KOLVEX COMPLETED SUCCESFULLY");
        EXPECT_TRUE(ends_with_block(prt, block(true, c.message.substr(0, 100)))) << prt[4];
        EXPECT_EQ(dir.read("out.abs"), "earlier output\n");   // not reached
    }
}

TEST_F(FrameRun, DirectionCosinesNeedTheOrientationMatrix) {
    config.inform = 2;
    config.input = "in.hkl";
    dir.write("in.hkl", "");
    EngineRun r = run();
    EXPECT_EQ(r.status, 1);
    auto prt = dir.lines("frame.prt");
    std::size_t files = index_of(prt, "    INPUT DATA FILE: in.hkl");
    ASSERT_LT(files, prt.size());   // the block is printed before the test
    EXPECT_TRUE(ends_with_block(
        prt, block(true, "UB MISSING FROM EXP FILE - NEEDED TO CONVERT DIRECTION COSINES IN HKL FILE")));
    EXPECT_FALSE(dir.exists("kolvex.lck"));
}

// A log that cannot be written must not let the run pass for a clean one.
TEST_F(FrameRun, ErrorLogThatCannotBeWrittenGivesExitStatusOne) {
    std::filesystem::create_directory(dir.file("kolvex_error.log"));   // neither deleted nor written
    struct Case { const char* name; std::function<void()> prepare; };
    const Case cases[] = {
        {"fatal error", [&] { config.input = "missing.int"; }},
        {"warning only", [&] { config.input = "in.int"; config.output = "out.hkl"; config.oform.reset(); }},
    };
    for (const Case& c : cases) {
        c.prepare();
        EngineRun r = run();
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_NE(r.stderr_text.find("error log"), std::string::npos) << c.name;
        EXPECT_FALSE(dir.exists("kolvex.lck")) << c.name;
    }
}

}  // namespace
}  // namespace kolvex::test
