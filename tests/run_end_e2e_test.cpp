// How a run ends, end to end on the real engine: its outputs replaced as one
// set or not at all, a run stopped by a signal, a lock that is no longer the
// run's own, the leftovers of killed runs, and names that are not files.
// Runs that must be caught part way read their reflections from a FIFO that
// the test writes, so that the engine waits at a known point.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "owned_temp.h"
#include "support/engine_dir.h"
#include "support/texts.h"

namespace kolvex::test {
namespace {

namespace fs = std::filesystem;

const std::string kEnd = "   0   0   0    0.00    0.00   0\n";
const char* const kCompleted = "KOLVEX COMPLETED SUCCESFULLY";
const std::vector<std::string> kOutputs = {"out.hkl", "out.abs_scales", "out_kolvex.cif"};
const std::vector<std::string> kNoFiles;   // no leftover: a failure names those it finds

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// An engine run in the background whose reflection file is a FIFO written
// by the test: the engine reads what it is given and waits for more.
class FedRun {
public:
    // `ignored`: signals ignored when the engine starts, as nohup leaves SIGHUP.
    FedRun(const EngineDir& dir, const std::string& fifo, const std::vector<int>& ignored = {}) : dir_(dir) {
        if (::mkfifo(dir.file(fifo).c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
        previous_pipe_ = ::signal(SIGPIPE, SIG_IGN);   // an engine that died early fails the test, not the process
        runner_ = std::thread([this, ignored] { result_ = dir_.run({}, std::chrono::seconds(60), ignored); });
        // The writer's end opens once the engine has opened the reading end.
        const std::string path = dir.file(fifo).string();
        eventually([&] { return (fd_ = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; });
        if (fd_ >= 0) ::fcntl(fd_, F_SETFL, 0);
    }
    ~FedRun() {
        finish();
        ::signal(SIGPIPE, previous_pipe_);
    }
    FedRun(const FedRun&) = delete;
    FedRun& operator=(const FedRun&) = delete;

    bool feeding() const { return fd_ >= 0; }
    void feed(const std::string& text) const {
        if (fd_ >= 0 && ::write(fd_, text.data(), text.size()) != ssize_t(text.size())) ADD_FAILURE() << "feed";
    }
    // The engine's id, from its lock file.
    pid_t pid() const {
        pid_t pid = 0;
        eventually([&] {
            pid = pid_t(std::atol(dir_.read("kolvex.lck").c_str()));
            return pid > 0;
        });
        return pid;
    }
    // Ends the input and waits for the engine.
    const EngineRun& finish() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        return ended();
    }
    // Waits for an engine that ends by itself, its input still open.
    const EngineRun& ended() {
        if (runner_.joinable()) runner_.join();
        return result_;
    }

private:
    const EngineDir& dir_;
    std::thread runner_;
    EngineRun result_;
    int fd_ = -1;
    void (*previous_pipe_)(int) = SIG_DFL;
};

struct RunEnd : ::testing::Test {
    EngineDir dir;
    Config config{.exp = "run.exp", .print = "run.prt", .input = "in.hkl", .output = "out.hkl", .inform = 2,
                  .oform = 2};
    std::vector<std::string> refl;   // the reflections of the output fixture, without the closing line
    std::vector<std::string> old;    // the outputs of a first run, on five of them

    RunEnd() {
        dir.copy_fixture("outputs/nomodel.exp", "run.exp");
        dir.copy_fixture("outputs/refl.hkl", "refl.hkl");
        refl = dir.lines("refl.hkl");
        refl.pop_back();
    }
    std::string reflections(std::size_t n) const {
        std::string text;
        for (std::size_t i = 0; i < std::min(n, refl.size()); ++i) text += refl[i] + "\n";
        return text;
    }
    void SetUp() override {
        dir.write("in.hkl", reflections(5) + kEnd);
        dir.write_config(config);
        ASSERT_EQ(dir.run().status, 0);
        for (const auto& name : kOutputs) old.push_back(dir.read(name));
        dir.write("in.hkl", reflections(refl.size()) + kEnd);   // a second run would write other outputs
    }
    void expect_old_outputs(const std::string& why) const {
        for (std::size_t i = 0; i < kOutputs.size(); ++i) {
            EXPECT_EQ(dir.read(kOutputs[i]), old[i]) << why << ": " << kOutputs[i];
        }
    }
    std::vector<std::string> leftovers() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            if (contains(entry.path().filename().string(), ".kolvex-")) names.push_back(entry.path().filename().string());
        return names;
    }
    bool staged(const std::string& output) const {
        for (const auto& name : leftovers())
            if (name.rfind("." + output + ".kolvex-", 0) == 0) return true;
        return false;
    }
    std::string log() const { return dir.read("kolvex_error.log"); }
};

// A rename that fails after the first output has taken its name (here the
// scale-factor file's name has become a directory) puts the first back: the
// old set stays whole, and the message says so.
TEST_F(RunEnd, ARenameThatFailsLeavesTheOldSetWhole) {
    config.input = "feed.hkl";
    dir.write_config(config);
    FedRun run(dir, "feed.hkl");
    ASSERT_TRUE(run.feeding());
    run.feed(reflections(refl.size()));
    ASSERT_TRUE(eventually([&] { return staged("out.abs_scales"); }));
    dir.remove("out.abs_scales");
    dir.write("out.abs_scales/kept", "not an output\n");
    run.feed(kEnd);
    const EngineRun& r = run.finish();
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.stderr_text, "CANNOT RENAME THE OUTPUT FILES INTO PLACE: " +
                                            dir.file("out.abs_scales").string() + ": Is a directory; "
                                            "the previous output files are kept")) << r.stderr_text;
    EXPECT_EQ(dir.read("out.hkl"), old[0]);
    EXPECT_EQ(dir.read("out_kolvex.cif"), old[2]);
    EXPECT_EQ(dir.read("out.abs_scales/kept"), "not an output\n");
    EXPECT_EQ(leftovers(), kNoFiles);
    EXPECT_FALSE(dir.exists("kolvex.lck"));
    const std::string prt = dir.read("run.prt");
    EXPECT_EQ(prt.find(kCompleted), prt.rfind(kCompleted));   // the first run's line only
}

// A print file that cannot take its records (a full disk) is a fatal error
// before the outputs are renamed: they stay as they were.
TEST_F(RunEnd, APrintFileThatCannotBeWrittenLeavesTheOldOutputs) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    fs::create_symlink("/dev/full", dir.file("full.prt"));
    config.print = "full.prt";
    dir.write_config(config);
    const EngineRun r = dir.run();
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(log(), "Error writing print file")) << log();
    expect_old_outputs("print file full");
    EXPECT_EQ(leftovers(), kNoFiles);
}

// The program file is one of the files that must differ: an output or print
// file named after it, or after a link to it, is refused.
TEST_F(RunEnd, TheEngineProgramIsNeverWrittenOver) {
    fs::create_symlink("kolvex", dir.file("link.hkl"));
    const std::string program = dir.read("kolvex");
    struct Case { std::string output, print, roles; };
    const Case cases[] = {
        {"kolvex", "run.prt", "The output data file and the Kolvex program file are one and the same file"},
        {"link.hkl", "run.prt", "The output data file and the Kolvex program file are one and the same file"},
        {"out.hkl", "kolvex", "The print file and the Kolvex program file are one and the same file"},
    };
    for (const Case& c : cases) {
        config.output = c.output;
        config.print = c.print;
        dir.write_config(config);
        const EngineRun r = dir.run();
        EXPECT_EQ(r.status, 1) << c.output;
        EXPECT_TRUE(contains(r.stderr_text, c.roles)) << r.stderr_text;
        EXPECT_EQ(dir.read("kolvex"), program) << c.output;
    }
    expect_old_outputs("refused");
}

// An output that is a device is written directly, and its scale-factor and
// CIF files are named as for an output name without "." in the working
// directory: nothing is created beside the device.
TEST_F(RunEnd, ADeviceOutputHasItsCompanionsInTheWorkingDirectory) {
    const bool dev_had_them = fs::exists("/dev/abs_scales") || fs::exists("/dev/_kolvex.cif");
    fs::create_symlink("/dev/null", dir.file("null.hkl"));
    for (const std::string output : {"/dev/null", "null.hkl"}) {
        config.output = output;
        dir.write_config(config);
        const EngineRun r = dir.run();
        EXPECT_EQ(r.status, 0) << output << ' ' << r.stderr_text;
        EXPECT_TRUE(dir.exists("abs_scales")) << output;
        EXPECT_TRUE(dir.exists("_kolvex.cif")) << output;
        EXPECT_FALSE(dir.exists("null.abs_scales")) << output;
        EXPECT_TRUE(contains(dir.read("run.prt"), "OUTPUT DATA FILE: " + output));
        dir.remove("abs_scales");
        dir.remove("_kolvex.cif");
    }
    EXPECT_EQ(leftovers(), kNoFiles);
    if (!dev_had_them) {
        EXPECT_FALSE(fs::exists("/dev/abs_scales"));
        EXPECT_FALSE(fs::exists("/dev/_kolvex.cif"));
    }
}

// SIGTERM (a batch system's time limit), SIGINT (Ctrl-C) and SIGHUP stop the
// run in order: staged outputs gone, old outputs left, lock released, the
// reason on standard error and in the log, status 128 + the signal. A run
// stopped while it waits at the folder's commit lock that another engine
// holds (here the test) ends as well, and leaves that engine's lock file.
TEST_F(RunEnd, AStoppingSignalEndsTheRunInOrder) {
    config.input = "feed.hkl";
    dir.write_config(config);
    const struct { int signo; const char* name; bool at_commit; } cases[] = {
        {SIGTERM, "SIGTERM", false}, {SIGINT, "SIGINT", false}, {SIGHUP, "SIGHUP", false}, {SIGTERM, "SIGTERM", true}};
    for (const auto& c : cases) {
        const std::string why = std::string(c.name) + (c.at_commit ? " at the commit lock" : "");
        dir.remove("feed.hkl");
        dir.remove("kolvex_error.log");
        const int holder = c.at_commit ? ::open(dir.file(".kolvex-commit").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644) : -1;
        if (c.at_commit) {
            ASSERT_TRUE(rec::lock_open_file(holder, true)) << why;
        }
        FedRun run(dir, "feed.hkl");
        ASSERT_TRUE(run.feeding()) << why;
        run.feed(c.at_commit ? reflections(refl.size()) + kEnd : reflections(3));
        ASSERT_TRUE(eventually([&] { return staged("out.hkl") && staged("out.abs_scales"); })) << why;
        const pid_t engine = run.pid();
        ASSERT_GT(engine, 0) << why;   // kill() of 0 or less would reach the tests' own process group
        struct stat commit_lock {};
        if (c.at_commit) {
            ASSERT_EQ(::fstat(holder, &commit_lock), 0) << why;
            ASSERT_TRUE(eventually([&] { return waiting_for_lock(commit_lock.st_ino) > 0; })) << why;
        }
        ::kill(engine, c.signo);
        const EngineRun& r = run.ended();   // still waiting for reflections, or for the lock, when the signal came
        const std::string text = std::string("Run stopped by ") + c.name + ": the previous output files are left as they were";
        EXPECT_EQ(r.status, 128 + c.signo) << why;
        EXPECT_TRUE(contains(r.stderr_text, "kolvex: FATAL ERROR: " + text)) << r.stderr_text;
        EXPECT_TRUE(contains(log(), "****FATAL ERROR:\n    " + text + "\n")) << log();
        EXPECT_TRUE(contains(log(), "EXPERIMENT FILE IS: run.exp")) << log();   // the log's banner
        EXPECT_FALSE(dir.exists("kolvex.lck")) << why;
        EXPECT_EQ(leftovers(), c.at_commit ? std::vector<std::string>{".kolvex-commit"} : kNoFiles) << why;
        expect_old_outputs(why);
        if (holder >= 0) ::close(holder);
        dir.remove(".kolvex-commit");
    }
}

// A stopping signal that was ignored when the engine started (nohup, a
// background job) stays ignored: the run goes on to its end and replaces its
// outputs. The signals not ignored still stop it in order. The system
// throws an ignored signal away before kill() returns, so the rest of the
// input, fed after the kill, cannot overtake it.
TEST_F(RunEnd, ASignalIgnoredAtStartStaysIgnored) {
    ASSERT_EQ(dir.run().status, 0);   // all the reflections
    std::vector<std::string> whole;   // the outputs of a run that is not stopped
    for (const auto& name : kOutputs) whole.push_back(dir.read(name));
    for (std::size_t i = 0; i < kOutputs.size(); ++i) dir.write(kOutputs[i], old[i]);
    config.input = "feed.hkl";
    dir.write_config(config);
    struct Case { std::vector<int> ignored; int sent; int status; };
    const Case cases[] = {
        {{SIGHUP}, SIGHUP, 0},                    // nohup kolvex &
        {{SIGINT}, SIGINT, 0},                    // a background job of a shell without job control
        {{SIGTERM}, SIGTERM, 0},
        {{SIGHUP, SIGINT, SIGTERM}, SIGINT, 0},   // nothing left to take: no signal thread at all
        {{SIGHUP}, SIGTERM, 128 + SIGTERM},       // the others as always
        {{SIGINT}, SIGHUP, 128 + SIGHUP},
    };
    for (const Case& c : cases) {
        const std::string why = std::string(strsignal(c.sent)) + " sent, " + std::to_string(c.ignored.size()) +
                                " ignored, the first " + strsignal(c.ignored.front());
        dir.remove("feed.hkl");
        dir.remove("kolvex_error.log");
        FedRun run(dir, "feed.hkl", c.ignored);
        ASSERT_TRUE(run.feeding()) << why;
        run.feed(reflections(3));
        ASSERT_TRUE(eventually([&] { return staged("out.hkl") && staged("out.abs_scales"); })) << why;
        const pid_t engine = run.pid();
        ASSERT_GT(engine, 0) << why;   // kill() of 0 or less would reach the tests' own process group
        ASSERT_EQ(::kill(engine, c.sent), 0) << why;
        // A run that takes the signal is waited for as it stops by itself.
        if (c.status == 0) run.feed(reflections(refl.size()).substr(reflections(3).size()) + kEnd);
        const EngineRun& r = c.status == 0 ? run.finish() : run.ended();
        EXPECT_EQ(r.status, c.status) << why << '\n' << r.stderr_text;
        EXPECT_FALSE(dir.exists("kolvex.lck")) << why;
        EXPECT_EQ(leftovers(), kNoFiles) << why;
        if (c.status == 0) {
            EXPECT_EQ(r.stderr_text, "") << why;
            EXPECT_FALSE(dir.exists("kolvex_error.log")) << why;
            for (std::size_t i = 0; i < kOutputs.size(); ++i) EXPECT_EQ(dir.read(kOutputs[i]), whole[i]) << why;
            for (std::size_t i = 0; i < kOutputs.size(); ++i) dir.write(kOutputs[i], old[i]);
        } else {
            EXPECT_TRUE(contains(r.stderr_text, std::string("Run stopped by SIG"))) << why << '\n' << r.stderr_text;
            expect_old_outputs(why);
        }
    }
}

// A run whose lock was deleted, and taken by another engine meanwhile,
// leaves that engine's lock (and the old outputs) alone, also when the
// other engine has the run's own process id (each engine process 1 of its
// own container): the lock file is told by the file the run holds its lock
// on, not by the id written in it. The message says the outputs are kept.
TEST_F(RunEnd, AnotherEnginesLockIsNotRemoved) {
    config.input = "feed.hkl";
    dir.write_config(config);
    for (const bool same_id : {false, true}) {
        const char* why = same_id ? "another engine of the run's own id" : "another engine";
        dir.remove("feed.hkl");
        FedRun run(dir, "feed.hkl");
        ASSERT_TRUE(run.feeding()) << why;
        run.feed(reflections(3));
        ASSERT_TRUE(eventually([&] { return staged("out.abs_scales"); })) << why;
        const pid_t engine = run.pid();
        ASSERT_GT(engine, 0) << why;
        const std::string other = std::to_string(same_id ? engine : ::getpid()) + "\n";
        dir.remove("kolvex.lck");
        dir.write("kolvex.lck", other);
        const int holder = ::open(dir.file("kolvex.lck").c_str(), O_RDONLY | O_CLOEXEC);   // the other engine's lock
        ASSERT_EQ(::flock(holder, LOCK_EX), 0) << why;
        run.feed(reflections(refl.size()).substr(reflections(3).size()) + kEnd);
        const EngineRun& r = run.finish();
        ::close(holder);
        EXPECT_EQ(r.status, 1) << why;
        EXPECT_TRUE(contains(r.stderr_text, "Lock file deleted during Kolvex run: your results may be corrupted: "
                                            "the previous output files are kept")) << why << '\n' << r.stderr_text;
        EXPECT_EQ(dir.read("kolvex.lck"), other) << why;
        expect_old_outputs(why);
        EXPECT_EQ(leftovers(), kNoFiles) << why;
        dir.remove("kolvex.lck");
    }
}

// A lock file that cannot be read at the end (here a directory took its
// name) leaves nothing telling that the run still owns the directory: the
// outputs are not committed, and a fatal error names the lock file and the
// reason in the print file and on standard error, never a silent status 0.
TEST_F(RunEnd, ALockFileThatCannotBeReadAtTheEndKeepsThePreviousOutputs) {
    config.input = "feed.hkl";
    dir.write_config(config);
    FedRun run(dir, "feed.hkl");
    ASSERT_TRUE(run.feeding());
    run.feed(reflections(3));
    ASSERT_TRUE(eventually([&] { return staged("out.abs_scales"); }));
    ASSERT_GT(run.pid(), 0);
    dir.remove("kolvex.lck");
    fs::create_directory(dir.file("kolvex.lck"));
    run.feed(reflections(refl.size()).substr(reflections(3).size()) + kEnd);
    const EngineRun& r = run.finish();
    EXPECT_EQ(r.status, 1);
    const std::string message = "Cannot read the Kolvex lock file " + dir.file("kolvex.lck").string() +
                                ": Is a directory: the previous output files are kept";
    EXPECT_TRUE(contains(r.stderr_text, "kolvex: FATAL ERROR: " + message)) << r.stderr_text;
    EXPECT_EQ(count_of(r.stderr_text, "FATAL ERROR"), 1u) << r.stderr_text;   // said once, not again at the close-down
    const std::string prt = dir.read("run.prt");
    EXPECT_TRUE(contains(prt, message.substr(0, 60))) << prt;
    EXPECT_EQ(prt.find(kCompleted), prt.rfind(kCompleted));   // the first run's line only
    expect_old_outputs("lock file unreadable");
    EXPECT_EQ(leftovers(), kNoFiles);
    EXPECT_TRUE(fs::is_directory(dir.file("kolvex.lck")));   // not the run's to remove
}

// Staged files of killed runs are removed by the next run that writes the
// same outputs, whatever process id their names carry; those of a run still
// at work (it holds their lock), those of other files, and a previous file
// that no journal names (only the run holding its journal may remove it) stay.
TEST_F(RunEnd, StagedFilesOfKilledRunsAreRemoved) {
    const std::string dead = "2147483647";   // above any process id the system gives
    const std::string alive = std::to_string(::getpid());
    const std::vector<std::string> gone = {".out.hkl.kolvex-" + dead + "-a1b2c3", ".out.abs_scales.kolvex-" + dead + "-d4e5f6",
                                           ".out.hkl.kolvex-" + alive + "-b2c3d4"};
    const std::string at_work = ".out.hkl.kolvex-" + dead + "-e5f6a7";
    const std::vector<std::string> kept = {at_work, ".other.hkl.kolvex-" + dead + "-a1b2c3",
                                           ".out_kolvex.cif.kolvex-" + dead + "-previous"};
    for (const auto& name : gone) dir.write(name, std::string(1000, 'x'));
    for (const auto& name : kept) dir.write(name, "x");
    const int held = ::open(dir.file(at_work).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_TRUE(rec::lock_open_file(held, true));
    const EngineRun r = dir.run();
    ::close(held);
    EXPECT_EQ(r.status, 0) << r.stderr_text;
    for (const auto& name : gone) EXPECT_FALSE(dir.exists(name)) << name;
    for (const auto& name : kept) EXPECT_TRUE(dir.exists(name)) << name;
}

// A KOLVEX_THREADS that is not a whole number from 1 to 4096 is named on
// standard error with the number of threads the run uses instead.
TEST_F(RunEnd, AnUnusableThreadCountIsNamed) {
    dir.copy_fixture("outputs/sphere.exp", "run.exp");   // a crystal model: the reflections go to every core
    cpu_set_t set;
    const int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? std::max(1, CPU_COUNT(&set)) : 1;
    for (const char* value : {"0", "-1", "abc", "4097", "2"}) {
        setenv("KOLVEX_THREADS", value, 1);
        const EngineRun r = dir.run();
        unsetenv("KOLVEX_THREADS");
        EXPECT_EQ(r.status, 0) << value;
        if (value == std::string("2")) {
            EXPECT_EQ(r.stderr_text, "");
            continue;
        }
        const std::string used = cores == 1 ? "1 thread is used" : std::to_string(cores) + " threads are used";
        EXPECT_EQ(r.stderr_text, "kolvex: KOLVEX_THREADS=\"" + std::string(value) +
                                     "\" is not a whole number from 1 to 4096: " + used + "\n");
    }
}

}  // namespace
}  // namespace kolvex::test
