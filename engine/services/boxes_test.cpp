// The process that shows a window: it takes the signals that stop a run as a
// process of its own, although the run blocks them in its threads, and holds
// none of the run's descriptors.
#include "services/boxes.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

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

// The descriptors of this process other than standard input, output and error.
int open_beyond_standard_error() {
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds) return 255;
    int n = 0;
    while (const dirent* entry = ::readdir(fds)) {
        const int fd = std::atoi(entry->d_name);
        if (entry->d_name[0] != '.' && fd > 2 && fd != ::dirfd(fds)) ++n;
    }
    ::closedir(fds);
    return n;
}

// A window left up by a run that was killed keeps nothing of it open: the
// locks the run held (its lock file, a temporary file's, a folder's commit
// lock) end with the run, not with a click on the window.
TEST(WindowProcess, HoldsNoneOfTheRunsDescriptors) {
    std::string name = ::testing::TempDir() + "kolvex_window_XXXXXX";
    const int locked = ::mkstemp(name.data());
    ASSERT_GE(locked, 0);
    ASSERT_EQ(::flock(locked, LOCK_EX), 0);
    const int inherited = ::open(name.c_str(), O_RDONLY);   // no close-on-exec: a window's process never execs
    ASSERT_GE(inherited, 0);
    const pid_t child = start_window_process();
    if (child == 0) ::_exit(open_beyond_standard_error());
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << "descriptors the window's process kept open";
    ::close(inherited);
    ::close(locked);
    ::unlink(name.c_str());
}

}  // namespace
}  // namespace kolvex
