// The pool of threads that works out reflections' correction factors.
#include "process/factor_pool.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "include/routines.h"

namespace kolvex {

int reflection_threads() {
    if (const char* text = std::getenv("KOLVEX_THREADS")) {
        char* end = nullptr;
        const long n = std::strtol(text, &end, 10);
        if (end != text && *end == '\0' && n >= 1 && n <= 4096) return int(n);
    }
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1, int(std::thread::hardware_concurrency()));
}

FactorPool::FactorPool(const Engine& e, int workers) : e_(e) {
    try {
        threads_.reserve(std::size_t(workers));
        for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
    } catch (...) {   // the threads started so far end before the failure is passed on
        stop();
        throw;
    }
}

FactorPool::~FactorPool() { stop(); }

void FactorPool::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    job_queued_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
}

std::size_t FactorPool::submit(const Vec3& cosp, const Vec3& cosd, double two_theta) {
    std::lock_guard lock(mutex_);
    const std::size_t number = next_++;
    queue_.push_back({number, cosp, cosd, two_theta});
    return number;
}

void FactorPool::go() { job_queued_.notify_all(); }

FactorResult FactorPool::take(std::size_t job) {
    std::unique_lock lock(mutex_);
    if (done_.count(job) == 0 && !queue_.empty()) {
        lock.unlock();
        go();   // jobs queued since the last go(): the threads must not sleep on them
        lock.lock();
    }
    wanted_ = job;
    job_done_.wait(lock, [&] { return done_.count(job) != 0; });
    wanted_ = kNone;
    Done d = std::move(done_.at(job));
    done_.erase(job);
    lock.unlock();
    if (d.failure) std::rethrow_exception(d.failure);
    return std::move(d.result);
}

void FactorPool::drop_all() {
    std::lock_guard lock(mutex_);
    queue_.clear();
    done_.clear();
    dropped_below_ = next_;
}

void FactorPool::work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            job_queued_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            job = queue_.front();
            queue_.pop_front();
        }
        Done d;
        try {
            d.result = reflection_factors(e_, job.cosp, job.cosd, job.two_theta);
        } catch (...) {
            d.failure = std::current_exception();
        }
        bool wanted;
        {
            std::lock_guard lock(mutex_);
            if (job.number < dropped_below_) continue;
            done_.emplace(job.number, std::move(d));
            wanted = job.number == wanted_;
        }
        if (wanted) job_done_.notify_one();   // the loop waits for this one (and no other)
    }
}

}  // namespace kolvex
