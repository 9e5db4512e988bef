// Starting a program from an argument vector (never through a shell) and
// waiting for its end in slices, with a callback that keeps windows painted.
#include "kit/process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

namespace kolvex::gui {

ProgramResult run_and_wait(const std::string& program, const std::vector<std::string>& arguments,
                           const std::function<void()>& between_slices) {
    ProgramResult result;
    std::vector<std::string> args;
    args.reserve(arguments.size() + 1);
    args.push_back(program);
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return result;
    result.started = true;

    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
            if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
            return result;
        }
        if (done < 0 && errno != EINTR) return result;
        if (between_slices) between_slices();
        std::this_thread::sleep_for(std::chrono::milliseconds(wait_slice_ms));
    }
}

}  // namespace kolvex::gui
