// Test support: runs a program without a shell (an argument vector, no
// command string), collects its standard output and error, and kills it
// after a time limit.
//
//   auto run = kolvex::test::run_process({"/usr/bin/gemmi", "--version"});
//   EXPECT_EQ(run.status, 0);
//
// Standard input is /dev/null. With search_path the program is looked up on
// PATH; with drop_display DISPLAY and WAYLAND_DISPLAY are removed from its
// environment, so that no window can open.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace kolvex::test {

// What one run gave back.
struct ProcessRun {
    int status = -1;          // exit status; -1 when the program crashed or was killed; 127 when it could not start
    std::string stdout_text;  // everything it wrote to standard output
    std::string stderr_text;  // everything it wrote to standard error
    bool timed_out = false;   // killed after the time limit
};

struct ProcessOptions {
    std::filesystem::path cwd;                      // working directory; empty: the test's own
    std::chrono::seconds limit{60};
    bool search_path = false;
    bool drop_display = false;
    std::vector<int> ignored_signals;               // ignored when the program starts, as nohup leaves SIGHUP
};

// The argument vector and environment of a child, built before the fork so
// that the child only calls exec.
struct ChildImage {
    ChildImage(const std::vector<std::string>& args, const ProcessOptions& options)
        : argv_s(args), cwd(options.cwd.string()), ignored(options.ignored_signals) {
        for (auto& a : argv_s) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (char** e = environ; *e; ++e)
            if (!options.drop_display ||
                (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "WAYLAND_DISPLAY=", 16) != 0))
                envp.push_back(*e);
        envp.push_back(nullptr);
    }
    ChildImage(const ChildImage&) = delete;  // argv points into argv_s
    ChildImage& operator=(const ChildImage&) = delete;
    // In the child, before exec: an ignored signal stays ignored across exec.
    void ignore_signals() const {
        for (int signo : ignored) ::signal(signo, SIG_IGN);
    }
    std::vector<std::string> argv_s;
    std::vector<char*> argv, envp;
    std::string cwd;
    std::vector<int> ignored;
};

inline ProcessRun run_process(const std::vector<std::string>& args, const ProcessOptions& options = {}) {
    if (args.empty()) throw std::invalid_argument("run_process needs a program");
    ChildImage child(args, options);

    int out_pipe[2], err_pipe[2];
    if (pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    if (pipe2(err_pipe, O_CLOEXEC) != 0) {
        close(out_pipe[0]);
        close(out_pipe[1]);
        throw std::runtime_error("pipe failed");
    }
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0) dup2(devnull, 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        if (!child.cwd.empty() && chdir(child.cwd.c_str()) != 0) _exit(126);
        child.ignore_signals();
        if (options.search_path) execvpe(child.argv[0], child.argv.data(), child.envp.data());
        else execve(child.argv[0], child.argv.data(), child.envp.data());
        _exit(127);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);

    ProcessRun r;
    const auto deadline = std::chrono::steady_clock::now() + options.limit;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&r.stdout_text, &r.stderr_text};
    int open_fds = 2;
    char buf[4096];
    while (open_fds > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            r.timed_out = true;
            kill(pid, SIGKILL);
            break;
        }
        const int n = poll(fds, 2, int(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_fds;
                continue;
            }
            sinks[i]->append(buf, std::size_t(got));
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) close(f.fd);
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {}
    r.status = (!r.timed_out && WIFEXITED(wstatus)) ? WEXITSTATUS(wstatus) : -1;
    return r;
}

// Waits, looking again and again, until the condition holds: how a test waits
// for a program it runs to reach a point (a file appears, a pipe is opened)
// before it acts. False when the condition has not held within `limit`, which
// only keeps a broken program from hanging the test.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// How many open files wait for the lock of the file with inode `ino`. A
// waiting open-file-description lock's line in /proc/locks:
// "2: -> OFDLCK ADVISORY  WRITE -1 <major>:<minor>:<inode> 0 EOF" (it names no process).
inline int waiting_for_lock(ino_t ino) {
    std::ifstream locks("/proc/locks");
    int waiting = 0;
    for (std::string line; std::getline(locks, line);) {
        std::istringstream words(line);
        std::string number, arrow, kind, advisory, mode, owner, file;
        words >> number >> arrow >> kind >> advisory >> mode >> owner >> file;
        const std::size_t colon = file.rfind(':');
        if (arrow == "->" && kind == "OFDLCK" && colon != std::string::npos && file.substr(colon + 1) == std::to_string(ino))
            ++waiting;
    }
    return waiting;
}

// A program started in the background, for a test that acts on it while it
// runs (for example kills it part way). Its output is discarded; the test
// ends it with stop() or waits for it with wait(). The destructor kills and
// reaps it if the test did neither.
class BackgroundProcess {
public:
    explicit BackgroundProcess(const std::vector<std::string>& args, const ProcessOptions& options = {}) {
        if (args.empty()) throw std::invalid_argument("BackgroundProcess needs a program");
        ChildImage child(args, options);
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            const int devnull = open("/dev/null", O_RDWR);
            if (devnull >= 0) {
                dup2(devnull, 0);
                dup2(devnull, 1);
                dup2(devnull, 2);
            }
            if (!child.cwd.empty() && chdir(child.cwd.c_str()) != 0) _exit(126);
            child.ignore_signals();
            execve(child.argv[0], child.argv.data(), child.envp.data());
            _exit(127);
        }
    }
    ~BackgroundProcess() {
        if (pid_ > 0) stop(SIGKILL);
    }
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    // Sends the signal and reaps the process; its wait status.
    int stop(int signal) {
        kill(pid_, signal);
        return wait();
    }
    // Waits for the process to end; its wait status.
    int wait() {
        int wstatus = 0;
        while (waitpid(pid_, &wstatus, 0) < 0 && errno == EINTR) {}
        pid_ = -1;
        return wstatus;
    }

private:
    pid_t pid_ = -1;
};

}  // namespace kolvex::test
