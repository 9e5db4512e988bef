// Correction factors of many reflections worked out side by side on a pool of
// threads. The crystal model, the grid and the cell are only read while the
// pool works; each job's result is a value of its own, which the reflection
// loop takes in input order, so that everything it lists, writes and warns
// about comes out as in a run on one thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "include/state.h"

namespace kolvex {

// Threads for the correction of the reflections: KOLVEX_THREADS when it is a
// whole number from 1 to 4096 (1: the reflections are corrected one after the
// other, as they are read), else every core the process may run on (its CPU
// affinity, so that a run confined to some cores by taskset or a batch system
// uses those). A value set but not taken is given back in `refused`.
int reflection_threads(std::optional<std::string>* refused = nullptr);

class FactorPool {
public:
    // Starts `workers` threads that read e (and change nothing in it); the
    // thread that takes the results works on the jobs too while it waits, so
    // that a pool of n - 1 workers keeps n cores busy. The workers are
    // started by the first of them, while the caller goes on. Throws
    // std::system_error when the system gives no thread at all.
    FactorPool(const Engine& e, int workers);
    // Lets the running jobs end, drops the others and waits for the threads.
    ~FactorPool();
    FactorPool(const FactorPool&) = delete;
    FactorPool& operator=(const FactorPool&) = delete;

    // Queues the factors of a reflection with beams cosp, cosd and scattering
    // angle two_theta (degrees); returns the job's number. The threads start
    // on queued jobs at go(). At most capacity() jobs may be submitted and
    // not yet taken.
    std::size_t submit(const Vec3& cosp, const Vec3& cosd, double two_theta);
    void go();
    // The result of a job submitted and not yet taken, once it is there;
    // meanwhile the caller works on jobs no thread has claimed.
    FactorResult take(std::size_t job);
    // Drops every job not started and forgets every result, once the running
    // jobs have ended. Job numbers go on.
    void drop_all();
    // No more jobs are expected: each worker ends once it finds none left, so
    // that the threads wind down while the caller finishes. Jobs submitted
    // after this are worked out by take() on the caller's thread.
    void wind_down();
    std::size_t capacity() const { return capacity_; }

    // Only the thread that made the pool submits, takes and drops; the
    // threads claim jobs by a counter and hand each result back through its
    // own slot, so that a result that is there is taken without a lock or a
    // wake-up. A worker that finds no job, and the taker whose result is not
    // there, look again for some tens of microseconds (by the clock, with a
    // pause between looks) before they sleep; go() wakes a thread only when
    // one sleeps, and one thread at a time, so that idle workers neither burn
    // their cores while the loop reads, lists and writes, nor cost it a
    // wake-up call for every job.
private:
    struct Slot {
        Vec3 cosp, cosd;
        double two_theta = 0;
        FactorResult result;
        std::exception_ptr failure;
        std::atomic<std::uint32_t> ready{0};   // stamp(job) once the job's result is in
        bool outstanding = false;              // submitted and not yet taken or dropped
    };
    static std::uint32_t stamp(std::size_t job) { return std::uint32_t(job) + 1; }
    Slot& slot(std::size_t job) { return slots_[job % capacity_]; }
    bool claim(std::size_t& job);
    bool claimable() const;
    void run_job(std::size_t job);
    void wait_done(std::size_t job);
    void start_workers(int workers);
    void work();
    bool idle_wait();
    void wake_all();
    void wake_one();
    void stop();

    const Engine& e_;
    const std::size_t capacity_;
    std::unique_ptr<Slot[]> slots_;
    std::size_t next_ = 0;                  // the next job's number
    std::size_t oldest_ = 0;                // no job below this is outstanding
    std::atomic<std::size_t> published_{0}; // jobs below this may be claimed
    std::atomic<std::size_t> claimed_{0};   // jobs below this are claimed (or dropped)
    std::atomic<std::uint32_t> epoch_{0};   // changes when sleeping workers are to look again
    std::atomic<int> sleepers_{0};          // workers asleep on epoch_ or about to be
    std::atomic<bool> winding_down_{false}; // workers end when no job is left
    std::atomic<bool> stopping_{false};     // workers end now
    std::thread starter_;                   // the first worker, which starts the others
    std::vector<std::thread> others_;       // written by starter_ alone, read after it is joined
};

}  // namespace kolvex
