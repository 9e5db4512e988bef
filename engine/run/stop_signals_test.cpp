// The thread that takes the signals stopping a run: a signal that comes while
// the run is under way stops it with 128 + its number; one that comes after
// the thread has ended changes nothing. Each case runs in a process of its
// own, since the signal is sent to the whole process.
#include "run/stop_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "include/state.h"

namespace kolvex {
namespace {

TEST(StopSignals, ASignalStopsTheRunOnlyWhileItIsUnderWay) {
    struct Case { const char* name; int signo; bool during_run; int status; };
    const Case cases[] = {
        {"TERM during the run", SIGTERM, true, 128 + SIGTERM},
        {"TERM after the thread has ended", SIGTERM, false, 0},
        {"HUP after the thread has ended", SIGHUP, false, 0},
    };
    for (const Case& c : cases) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0) << c.name;
        if (child == 0) {
            {
                Engine e;
                const StopSignals stop(e);
                // Sent to the process: pending before the thread is woken,
                // it is taken first.
                if (c.during_run) ::kill(::getpid(), c.signo);
            }
            if (!c.during_run) ::kill(::getpid(), c.signo);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child) << c.name;
        EXPECT_TRUE(WIFEXITED(status)) << c.name << ": ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.status) << c.name;
    }
}

}  // namespace
}  // namespace kolvex
