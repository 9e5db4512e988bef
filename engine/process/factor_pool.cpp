// The pool of threads that works out reflections' correction factors.
#include "process/factor_pool.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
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

namespace {
// Room for the jobs outstanding: well above what the reflection loop reads
// ahead per thread.
std::size_t ring_capacity(int workers) { return 64 * std::size_t(std::max(1, workers)) + 64; }

// Checks a result is there this many times before the taker sleeps: most
// results at small grids come within a few microseconds.
constexpr int kSpins = 2000;
}  // namespace

FactorPool::FactorPool(const Engine& e, int workers)
    : e_(e), capacity_(ring_capacity(workers)), slots_(new Slot[capacity_]) {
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
    stopping_.store(true);
    epoch_.fetch_add(1);
    epoch_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
}

std::size_t FactorPool::submit(const Vec3& cosp, const Vec3& cosd, double two_theta) {
    const std::size_t job = next_;
    Slot& s = slot(job);
    if (s.outstanding) throw std::logic_error("factor pool: too many jobs outstanding");
    s.cosp = cosp;
    s.cosd = cosd;
    s.two_theta = two_theta;
    s.outstanding = true;
    ++next_;
    return job;
}

void FactorPool::go() {
    if (published_.load(std::memory_order_relaxed) == next_) return;
    published_.store(next_, std::memory_order_release);
    epoch_.fetch_add(1, std::memory_order_release);
    epoch_.notify_all();
}

void FactorPool::wait_done(std::size_t job) {
    std::atomic<std::uint32_t>& ready = slot(job).ready;
    const std::uint32_t want = stamp(job);
    for (int i = 0; i < kSpins; ++i)
        if (ready.load(std::memory_order_acquire) == want) return;
    for (;;) {
        const std::uint32_t seen = ready.load(std::memory_order_acquire);
        if (seen == want) return;
        ready.wait(seen, std::memory_order_acquire);
    }
}

FactorResult FactorPool::take(std::size_t job) {
    go();   // jobs queued since the last go(): the threads must not sleep on them
    wait_done(job);
    Slot& s = slot(job);
    s.outstanding = false;
    while (oldest_ < next_ && !slot(oldest_).outstanding) ++oldest_;
    if (s.failure) {
        std::exception_ptr failure = std::move(s.failure);
        s.failure = nullptr;
        std::rethrow_exception(failure);
    }
    return std::move(s.result);
}

void FactorPool::drop_all() {
    // no job is claimed from here on; those claimed already end first, so that
    // no thread still writes into a slot that a later job reuses
    std::size_t claimed = claimed_.load();
    while (claimed < next_ && !claimed_.compare_exchange_weak(claimed, next_)) {
    }
    published_.store(next_, std::memory_order_release);
    for (std::size_t job = oldest_; job < std::min(claimed, next_); ++job)
        if (slot(job).outstanding) wait_done(job);
    for (std::size_t job = oldest_; job < next_; ++job) {
        Slot& s = slot(job);
        s.outstanding = false;
        s.failure = nullptr;
    }
    oldest_ = next_;
}

bool FactorPool::claim(std::size_t& job) {
    std::size_t c = claimed_.load(std::memory_order_relaxed);
    for (;;) {
        if (c >= published_.load(std::memory_order_acquire)) return false;
        if (claimed_.compare_exchange_weak(c, c + 1, std::memory_order_acquire, std::memory_order_relaxed)) {
            job = c;
            return true;
        }
    }
}

void FactorPool::work() {
    for (;;) {
        const std::uint32_t seen = epoch_.load(std::memory_order_acquire);
        if (stopping_.load(std::memory_order_acquire)) return;
        std::size_t job;
        if (!claim(job)) {
            epoch_.wait(seen, std::memory_order_acquire);
            continue;
        }
        Slot& s = slot(job);
        try {
            s.result = reflection_factors(e_, s.cosp, s.cosd, s.two_theta);
        } catch (...) {
            s.failure = std::current_exception();
        }
        s.ready.store(stamp(job), std::memory_order_release);
        s.ready.notify_one();   // a syscall only when the taker sleeps
    }
}

}  // namespace kolvex
