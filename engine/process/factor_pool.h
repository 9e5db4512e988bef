// Correction factors of many reflections worked out side by side on a pool of
// threads. The crystal model, the grid and the cell are only read while the
// pool works; each job's result is a value of its own, which the reflection
// loop takes in input order, so that everything it lists, writes and warns
// about comes out as in a run on one thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "include/state.h"

namespace kolvex {

// Threads for the correction of the reflections: KOLVEX_THREADS when it is a
// whole number from 1 to 4096 (1: the reflections are corrected one after the
// other, as they are read), else every core the process may run on (its CPU
// affinity, so that a run confined to some cores by taskset or a batch system
// uses those).
int reflection_threads();

class FactorPool {
public:
    // Starts `workers` threads that read e (and change nothing in it).
    // Throws std::system_error when the system gives no threads.
    FactorPool(const Engine& e, int workers);
    // Drops the jobs not started and waits for the threads.
    ~FactorPool();
    FactorPool(const FactorPool&) = delete;
    FactorPool& operator=(const FactorPool&) = delete;

    // Queues the factors of a reflection with beams cosp, cosd and scattering
    // angle two_theta (degrees); returns the job's number. The threads start
    // on queued jobs at go(): one wake-up for a batch of jobs, not one each.
    std::size_t submit(const Vec3& cosp, const Vec3& cosd, double two_theta);
    void go();
    // The result of a job submitted and not yet taken, once it is there.
    FactorResult take(std::size_t job);
    // Drops every job not started and forgets every result; running jobs end
    // unseen. Job numbers go on.
    void drop_all();

private:
    struct Job {
        std::size_t number;
        Vec3 cosp, cosd;
        double two_theta;
    };
    struct Done {
        FactorResult result;
        std::exception_ptr failure;
    };
    void work();
    void stop();

    const Engine& e_;
    std::mutex mutex_;
    std::condition_variable job_queued_, job_done_;
    std::deque<Job> queue_;
    std::unordered_map<std::size_t, Done> done_;
    static constexpr std::size_t kNone = ~std::size_t(0);
    std::size_t wanted_ = kNone;      // the job the loop waits for
    std::size_t next_ = 0;
    std::size_t dropped_below_ = 0;   // results of jobs below this number are not kept
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace kolvex
