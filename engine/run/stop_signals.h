// The signals that ask a run to stop: SIGTERM (a batch system's time limit,
// kill), SIGINT (Ctrl-C) and SIGHUP (the terminal closed).
#pragma once

#include <signal.h>

#include <thread>

#include "include/state.h"

namespace kolvex {

// While it lives, the three signals are blocked in every thread of the
// process and taken by a thread of its own, which winds the run up in order
// (stop_on_signal): the staged outputs removed, the old ones left, the lock
// released, status 128 + the signal's number. Made before any other thread
// starts, since threads inherit the blocked signals; without the means to
// wait for them (no signalfd) the signals keep their usual effect.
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
    int wake_fd_ = -1;   // written when the run is over and the thread is to end
    std::thread thread_;
};

}  // namespace kolvex
