// The process that shows a window: it takes the signals that stop a run as a
// process of its own, although the run blocks them in its threads.
#include "services/boxes.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kolvex {
namespace {

// Ctrl-C and a closed terminal reach the window's process too (one process
// group): blocked there, they would leave the window behind the stopped run.
TEST(WindowProcess, EndsOnTheSignalsThatStopARun) {
    for (int signo : {SIGTERM, SIGINT, SIGHUP}) {
        sigset_t stopping, before;
        sigemptyset(&stopping);
        sigaddset(&stopping, signo);
        ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &stopping, &before), 0);
        const pid_t child = start_window_process();
        if (child == 0) {
            ::signal(signo, SIG_DFL);   // as the window's process finds it unless the user ignored it (nohup)
            ::raise(signo);
            ::_exit(0);   // reached only while the signal is blocked
        }
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signo) << strsignal(signo);
    }
}

}  // namespace
}  // namespace kolvex
