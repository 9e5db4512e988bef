// The engine end to end where a write fails from outside: a pipe whose reader
// has stopped (standard error, a FIFO print file, PRINT /dev/stdout piped into
// a program that reads only the start) and a limit on the size of the files
// it writes. Each must end the run in order: the file and the reason named,
// status 1, no lock or staged file left, the previous outputs kept.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/engine_dir.h"
#include "support/texts.h"
#include "support/process_run.h"

namespace kolvex::test {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kOutputs = {"out.hkl", "out.abs_scales", "out_kolvex.cif"};
// The smallest buffer a pipe can be given: a print file longer than this and
// what the test reads cannot all reach a reader that stops early.
constexpr int kSmallestPipe = 4096;

// How the engine is started: where its standard output goes, whether its
// standard error is a pipe that nobody reads any more, and a limit on the
// size of every file it writes (RLIMIT_FSIZE, as ulimit -f sets it).
struct Launch {
    int stdout_fd = -1;               // -1: /dev/null
    bool stderr_unread = false;       // else standard error goes to the file "stderr.txt"
    rlim_t file_size_limit = RLIM_INFINITY;
};

// Lowers the limit on the size of the files this process writes, as
// `ulimit -f` does; false when it cannot.
bool limit_file_size(rlim_t bytes) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_max < bytes) return false;
    limit.rlim_cur = bytes;
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

// The engine's exit status, or -1 when a signal ended it, -2 when it did
// not end at all (the limit only keeps a hanging engine from hanging the test).
int run_engine_as(const EngineDir& dir, const Launch& how) {
    ProcessOptions options;
    options.drop_display = true;
    ChildImage child({dir.engine().string()}, options);
    const std::string cwd = dir.path().string();
    const std::string stderr_file = dir.file("stderr.txt").string();
    int unread[2] = {-1, -1};
    if (how.stderr_unread) {
        if (::pipe2(unread, O_CLOEXEC) != 0) return -3;
        ::close(unread[0]);   // before the engine exists: no reader, whatever the timing
    }
    const pid_t pid = ::fork();
    if (pid < 0) return -3;
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDWR);
        const int err = how.stderr_unread ? unread[1] : ::open(stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(how.stdout_fd >= 0 ? how.stdout_fd : in, 1) < 0 ||
            ::dup2(err, 2) < 0 || ::chdir(cwd.c_str()) != 0)
            ::_exit(126);
        if (how.file_size_limit != RLIM_INFINITY && !limit_file_size(how.file_size_limit)) ::_exit(126);
        // Every signal at its default action, as a shell would start the engine.
        ::signal(SIGPIPE, SIG_DFL);
        ::signal(SIGXFSZ, SIG_DFL);
        ::execve(child.argv[0], child.argv.data(), child.envp.data());
        ::_exit(127);
    }
    if (how.stderr_unread) ::close(unread[1]);
    int wstatus = 0;
    if (!eventually([&] { return ::waitpid(pid, &wstatus, WNOHANG) == pid; })) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &wstatus, 0);
        return -2;
    }
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

// A directory whose outputs a first run has written; the runs of the tests
// would write other ones.
struct WriteFailure : ::testing::Test {
    EngineDir dir;
    Config config{.exp = "run.exp", .print = "run.prt", .input = "in.hkl", .output = "out.hkl", .inform = 2,
                  .oform = 2};
    std::vector<std::string> old;

    void SetUp() override {
        dir.copy_fixture("outputs/nomodel.exp", "run.exp");
        dir.copy_fixture("outputs/refl.hkl", "in.hkl");
        std::vector<std::string> refl = dir.lines("in.hkl");
        dir.write("in.hkl", refl[0] + "\n" + refl.back() + "\n");
        dir.write_config(config);
        ASSERT_EQ(dir.run().status, 0);
        for (const auto& name : kOutputs) old.push_back(dir.read(name));
        dir.copy_fixture("outputs/refl.hkl", "in.hkl");
    }
    // Ended in order: status 1, the reason in the error log, nothing of the
    // run left behind and the first run's outputs as they were.
    void expect_orderly_failure(int status, const std::string& reason, const std::string& why) const {
        EXPECT_EQ(status, 1) << why;
        const std::string log = dir.read("kolvex_error.log");
        EXPECT_TRUE(contains(log, "****FATAL ERROR:")) << why << '\n' << log;
        EXPECT_TRUE(contains(log, reason)) << why << '\n' << log;
        EXPECT_FALSE(dir.exists("kolvex.lck")) << why;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            EXPECT_FALSE(contains(entry.path().filename().string(), ".kolvex-")) << why << ": " << entry.path();
        for (std::size_t i = 0; i < kOutputs.size(); ++i) EXPECT_EQ(dir.read(kOutputs[i]), old[i]) << why << ": " << kOutputs[i];
    }
};

// A fatal error told to a standard error that nobody reads (the engine in a
// pipeline whose reader has ended) no longer kills the engine half way.
TEST_F(WriteFailure, StandardErrorWithoutAReader) {
    dir.write("in.hkl", "not a reflection\n");
    const int status = run_engine_as(dir, {.stderr_unread = true});
    expect_orderly_failure(status, "FORMAT OF INDICES WRONG", "standard error unread");
}

// A file-size limit makes the write that crosses it fail (EFBIG), which the
// run reports like any other failed write.
TEST_F(WriteFailure, FileSizeLimit) {
    const rlim_t limit = rlim_t(fs::file_size(dir.file("run.prt")) + 1000);   // reached by this run's listing
    const int status = run_engine_as(dir, {.file_size_limit = limit});
    expect_orderly_failure(status, "File too large", "file-size limit");
    EXPECT_TRUE(contains(dir.read("stderr.txt"), "File too large")) << dir.read("stderr.txt");
}

// A print file read through a pipe by a program that stops after the first
// few bytes: once the pipe's buffer is full the write fails (EPIPE) instead
// of waiting for ever, whether the pipe is a FIFO named in the configuration
// or the engine's standard output named as /dev/stdout.
TEST_F(WriteFailure, APrintPipeWhoseReaderStopsEarly) {
    const auto previous_pipe = ::signal(SIGPIPE, SIG_IGN);   // the test's own writes to a closed pipe fail the test, not the process
    ASSERT_EQ(::mkfifo(dir.file("print.fifo").c_str(), 0600), 0);
    struct Case { const char* print; bool on_stdout; };
    for (const Case& c : {Case{"print.fifo", false}, Case{"/dev/stdout", true}}) {
        config.print = c.print;
        dir.write_config(config);
        int pipe_fds[2] = {-1, -1};
        if (c.on_stdout) {
            ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
        } else {
            pipe_fds[0] = ::open(dir.file("print.fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(pipe_fds[0], 0);
            ASSERT_EQ(::fcntl(pipe_fds[0], F_SETFL, 0), 0);
        }
        const int pipe_size = ::fcntl(pipe_fds[0], F_SETPIPE_SZ, kSmallestPipe);
        ASSERT_GE(pipe_size, kSmallestPipe);
        if (pipe_size > kSmallestPipe) {   // pages of more than 4 KiB: the whole listing would fit
            ::close(pipe_fds[0]);
            if (pipe_fds[1] >= 0) ::close(pipe_fds[1]);
            GTEST_SKIP() << "the smallest pipe here holds " << pipe_size << " bytes";
        }
        // The reader: the first 100 bytes, then it stops, as `head -c 100`
        // does. It waits in poll, which (unlike a read) does not take a FIFO
        // that no writer has opened yet for one whose writers have gone.
        std::string head;
        std::thread reader([&] {
            char buf[100];
            pollfd wait_for_data{pipe_fds[0], POLLIN, 0};
            while (head.size() < sizeof buf && ::poll(&wait_for_data, 1, -1) >= 0) {
                const ssize_t got = ::read(pipe_fds[0], buf, sizeof buf - head.size());
                if (got <= 0 && !(got < 0 && errno == EINTR)) break;
                if (got > 0) head.append(buf, std::size_t(got));
            }
            ::close(pipe_fds[0]);
        });
        const int status = run_engine_as(dir, {.stdout_fd = pipe_fds[1]});
        if (pipe_fds[1] >= 0) ::close(pipe_fds[1]);
        reader.join();
        EXPECT_EQ(head.size(), 100u) << c.print;
        expect_orderly_failure(status, "Error writing print file " + std::string(c.print) + ": Broken pipe", c.print);
    }
    ::signal(SIGPIPE, previous_pipe);
}

// OUTPUT /dev/stdout with the engine's standard output a pipe: the
// reflections go into the pipe, byte for byte as into a file, and the
// scale-factor and CIF files, named as for a device, lie in the working
// directory; nothing is made in /dev or /proc. Where a pipe cannot serve,
// the run is refused with the reason: a rescaling pass cannot start the pipe
// again, and the print file cannot share it.
TEST_F(WriteFailure, AnOutputOnStandardOutputIntoAPipe) {
    const bool dev_had_them = fs::exists("/dev/abs_scales") || fs::exists("/dev/_kolvex.cif");
    config.output = "ref.hkl";
    dir.write_config(config);
    ASSERT_EQ(dir.run().status, 0);   // the same run into a file
    dir.copy_fixture("outputs/strong.exp", "strong.exp");
    dir.copy_fixture("outputs/strong.hkl", "strong.hkl");
    struct Case { const char* why; std::string exp, input, print, message; };
    const Case cases[] = {
        {"written whole", "run.exp", "in.hkl", "run.prt", ""},
        {"rescaled", "strong.exp", "strong.hkl", "run.prt",
         "OUTPUT DATA FILE IS A PIPE OR A DEVICE AND CANNOT BE REWOUND FOR RESCALING: /dev/stdout"},
        {"print file on the same pipe", "run.exp", "in.hkl", "/dev/stdout",
         "The print file and the output data file are one and the same file: /dev/stdout and /dev/stdout"},
    };
    for (const Case& c : cases) {
        config = {.exp = c.exp, .print = c.print, .input = c.input, .output = "/dev/stdout", .inform = 2, .oform = 2};
        dir.write_config(config);
        int pipe_fds[2] = {-1, -1};
        ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
        std::string piped;
        std::thread reader([&] {
            char buf[4096];
            for (ssize_t got; (got = ::read(pipe_fds[0], buf, sizeof buf)) != 0;)
                if (got > 0) piped.append(buf, std::size_t(got));
                else if (errno != EINTR) break;
            ::close(pipe_fds[0]);
        });
        const int status = run_engine_as(dir, {.stdout_fd = pipe_fds[1]});
        ::close(pipe_fds[1]);
        reader.join();
        if (c.message.empty()) {
            EXPECT_EQ(status, 0) << c.why << '\n' << dir.read("stderr.txt");
            EXPECT_EQ(piped, dir.read("ref.hkl")) << c.why;
            EXPECT_EQ(dir.read("abs_scales"), dir.read("ref.abs_scales")) << c.why;
            EXPECT_TRUE(dir.exists("_kolvex.cif")) << c.why;
            EXPECT_FALSE(dir.exists("kolvex_error.log")) << c.why;
        } else {
            expect_orderly_failure(status, c.message, c.why);
        }
        dir.remove("abs_scales");
        dir.remove("_kolvex.cif");
    }
    if (!dev_had_them) {
        EXPECT_FALSE(fs::exists("/dev/abs_scales"));
        EXPECT_FALSE(fs::exists("/dev/_kolvex.cif"));
    }
}

// A FIFO that no program reads is refused when it is opened, with the
// reason, instead of keeping the run waiting for a reader.
TEST_F(WriteFailure, APrintFifoThatNobodyReads) {
    ASSERT_EQ(::mkfifo(dir.file("print.fifo").c_str(), 0600), 0);
    config.print = "print.fifo";
    dir.write_config(config);
    const EngineRun r = dir.run();
    expect_orderly_failure(r.status, "Error opening print file print.fifo: it is a pipe that no program reads",
                           "unread FIFO");
}

// A print file that can take every record but the completion line (the
// file-size limit lies just before it) fails after the outputs took their
// names: the fatal error says that the new outputs are in place and that
// the print file is incomplete, and they stay.
TEST_F(WriteFailure, APrintFileThatFailsAfterTheCommitSaysTheOutputsAreInPlace) {
    const std::string before = dir.read("run.prt");
    ASSERT_EQ(dir.run().status, 0);   // the outputs this run gives, and where its completion line starts
    std::vector<std::string> outputs;
    for (const auto& name : kOutputs) outputs.push_back(dir.read(name));
    const std::string after = dir.read("run.prt");
    const std::size_t completion = after.rfind('\n', after.rfind("KOLVEX COMPLETED SUCCESFULLY")) + 1;
    for (std::size_t i = 0; i < kOutputs.size(); ++i) dir.write(kOutputs[i], old[i]);
    dir.write("run.prt", before);
    const int status = run_engine_as(dir, {.file_size_limit = rlim_t(completion)});
    EXPECT_EQ(status, 1);
    const std::string err = dir.read("stderr.txt");
    EXPECT_TRUE(contains(err, "Error writing print file run.prt: File too large: the new output files are in place; "
                              "the print file is incomplete"))
        << err;
    for (std::size_t i = 0; i < kOutputs.size(); ++i) EXPECT_EQ(dir.read(kOutputs[i]), outputs[i]) << kOutputs[i];
    EXPECT_FALSE(dir.exists("kolvex.lck"));
}

}  // namespace
}  // namespace kolvex::test
