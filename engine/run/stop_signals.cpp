// The thread that waits for the signals that stop a run, and the signals of
// failed writes set aside.
#include "run/stop_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "run/frame.h"

namespace kolvex {

void ignore_write_signals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (int signo : {SIGPIPE, SIGXFSZ}) ::sigaction(signo, &ignore, nullptr);
}

namespace {

// A signal ignored when the program started (nohup, a background job of a
// shell without job control) stays ignored, as shells and batch programs
// leave it: blocked for the signal thread it would be kept pending and taken.
bool ignored_at_start(int signo) {
    struct sigaction now {};
    return ::sigaction(signo, nullptr, &now) == 0 && !(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN;
}

}  // namespace

StopSignals::StopSignals(Engine& e) : e_(e) {
    sigemptyset(&stopping_);
    for (int signo : {SIGTERM, SIGINT, SIGHUP})
        if (!ignored_at_start(signo)) sigaddset(&stopping_, signo);
    if (sigisemptyset(&stopping_)) return;
    if (pthread_sigmask(SIG_BLOCK, &stopping_, &before_) != 0) return;
    signal_fd_ = ::signalfd(-1, &stopping_, SFD_CLOEXEC);
    int wake[2] = {-1, -1};
    if (::pipe2(wake, O_CLOEXEC) == 0) {
        wake_fd_ = wake[0];
        end_fd_ = wake[1];
    }
    try {
        if (signal_fd_ >= 0 && wake_fd_ >= 0) thread_ = std::thread([this] { wait_for_signal(); });
    } catch (const std::system_error&) {
    }
    if (!thread_.joinable()) {
        // Nobody to take them: they stop the process as they always did.
        for (int fd : {signal_fd_, wake_fd_, end_fd_})
            if (fd >= 0) ::close(fd);
        signal_fd_ = wake_fd_ = end_fd_ = -1;
        pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    }
}

StopSignals::~StopSignals() {
    if (!thread_.joinable()) return;
    // The pipe's last writing end closed wakes the thread: a close always
    // lets the descriptor go, so the thread joined has always been woken.
    ::close(end_fd_);
    thread_.join();
    ::close(signal_fd_);
    ::close(wake_fd_);
    // The signals stay blocked to the end of the process: one that comes
    // after the run has ended (its lock released, its outputs in place)
    // neither kills it by its default action nor changes its status.
}

void StopSignals::wait_for_signal() {
    pollfd fds[2] = {{signal_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // A signal that came before the end of the run is taken first.
        signalfd_siginfo info{};
        if (fds[0].revents != 0 && ::read(signal_fd_, &info, sizeof info) == ssize_t(sizeof info))
            stop_on_signal(e_, int(info.ssi_signo));
        if (fds[1].revents != 0) return;
    }
}

}  // namespace kolvex
