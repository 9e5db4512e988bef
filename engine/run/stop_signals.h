// The signals that ask a run to stop: SIGTERM (a batch system's time limit,
// kill), SIGINT (Ctrl-C) and SIGHUP (the terminal closed); and the two that a
// failed write raises, SIGPIPE and SIGXFSZ, which must not stop it.
#pragma once

#include <signal.h>

#include <thread>

#include "include/state.h"

namespace kolvex {

// While it lives, the three signals are blocked in every thread of the
// process and taken by a thread of its own, which winds the run up in order
// (stop_on_signal): the staged outputs removed, the old ones left, the lock
// released, status 128 + the signal's number. One that was ignored when the
// program started (nohup, a background job) is left ignored. Once the run is
// over they stay blocked to the end of the process: one that comes then
// changes nothing. Made before any other thread
// starts, since threads inherit the blocked signals; without the means to
// wait for them (no signalfd) the signals keep their usual effect.
// SIGPIPE (the program reading a pipe the run writes has ended) and SIGXFSZ
// (a file grew beyond the size limit, ulimit -f) would end the process by
// their default action, leaving its lock and staged outputs behind.
// Ignored, the write that meets either fails with EPIPE or EFBIG and the run
// ends through its usual error path: the file and the reason named, status
// 1, the old outputs kept. Stays so until the process ends.
void ignore_write_signals();

class StopSignals {
public:
    explicit StopSignals(Engine& e);
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    void wait_for_signal();

    Engine& e_;
    sigset_t stopping_{}, before_{};
    int signal_fd_ = -1;
    int wake_fd_ = -1;   // reading end of a pipe: it ends when the run is over and the thread is to end
    int end_fd_ = -1;    // its writing end, closed then
    std::thread thread_;
};

}  // namespace kolvex
