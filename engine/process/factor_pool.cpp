// The pool of threads that works out reflections' correction factors.
#include "process/factor_pool.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "include/routines.h"

namespace kolvex {

int reflection_threads(std::optional<std::string>* refused) {
    if (const char* text = std::getenv("KOLVEX_THREADS")) {
        char* end = nullptr;
        errno = 0;
        const long n = std::strtol(text, &end, 10);
        if (end != text && *end == '\0' && errno == 0 && n >= 1 && n <= 4096) return int(n);
        if (refused) *refused = text;
    }
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1, int(std::thread::hardware_concurrency()));
}

namespace {
// Room for the jobs outstanding: well above what the reflection loop reads
// ahead per thread.
std::size_t ring_capacity(int workers) { return 64 * std::size_t(std::max(1, workers)) + 64; }

// How long the taker looks for a result before it sleeps: most results at
// small grids come within a few microseconds, and the taker's own core has no
// other work meanwhile.
constexpr std::chrono::microseconds kTakerSpin{20};
// How long a worker looks for a job before it sleeps: the reflection loop
// queues the next job within a few microseconds while it reads, and a
// sleeping worker costs a wake-up call on the loop's own thread; longer, and
// idle workers burn their cores while the loop lists and writes.
constexpr std::chrono::microseconds kWorkerSpin{50};

// Tells the core that this thread waits on memory another core writes: the
// core lends its execution units to its other hardware thread meanwhile and
// leaves the spin without a pipeline flush when the memory changes.
inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield" ::: "memory");
#endif
}

// Looks whether done() holds, with a pause between looks, until it does (true)
// or `limit` has passed (false). A pause lasts from a few to some 150 cycles
// depending on the processor, so the spin is bounded by the clock, read once
// every few pauses.
template <class Done>
bool spin_until(Done&& done, std::chrono::microseconds limit) {
    constexpr int kLooksPerClockRead = 16;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        for (int i = 0; i < kLooksPerClockRead; ++i) {
            if (done()) return true;
            cpu_relax();
        }
        if (std::chrono::steady_clock::now() >= deadline) return done();
    }
}
}  // namespace

FactorPool::FactorPool(const Engine& e, int workers)
    : e_(e), capacity_(ring_capacity(workers)), slots_(new Slot[capacity_]) {
    // Starting a thread takes a while on some systems: the first worker
    // starts the others while the caller reads its first reflections.
    if (workers > 0) starter_ = std::thread([this, workers] {
        start_workers(workers - 1);
        work();
    });
}

FactorPool::~FactorPool() { stop(); }

void FactorPool::start_workers(int workers) {
    try {
        others_.reserve(std::size_t(workers));
        for (int i = 0; i < workers && !stopping_.load(std::memory_order_acquire); ++i)
            others_.emplace_back([this] { work(); });
    } catch (...) {
        // fewer threads than asked for: the taker works on what they leave
    }
}

void FactorPool::stop() {
    stopping_.store(true);
    wake_all();
    if (starter_.joinable()) starter_.join();   // after this, others_ holds every thread started
    for (std::thread& t : others_) t.join();
    others_.clear();
}

void FactorPool::wake_all() {
    epoch_.fetch_add(1);
    epoch_.notify_all();
}

void FactorPool::wake_one() {
    epoch_.fetch_add(1);
    epoch_.notify_one();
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

// A worker about to sleep counts itself in sleepers_ and then looks for a job
// once more; go() publishes jobs and then looks at sleepers_. Both in one
// total order (seq_cst): either the worker sees the jobs, or go() sees the
// sleeper and wakes one. A worker that claims a job and sees more left and a
// sleeper wakes one more (work()), so that the threads woken are as many as
// the jobs, and the others sleep on while the loop reads.
void FactorPool::go() {
    if (published_.load(std::memory_order_relaxed) == next_) return;
    published_.store(next_);
    if (sleepers_.load() > 0) wake_one();
}

void FactorPool::wind_down() {
    winding_down_.store(true);
    wake_all();
}

void FactorPool::wait_done(std::size_t job) {
    std::atomic<std::uint32_t>& ready = slot(job).ready;
    const std::uint32_t want = stamp(job);
    if (spin_until([&] { return ready.load(std::memory_order_acquire) == want; }, kTakerSpin)) return;
    for (;;) {
        const std::uint32_t seen = ready.load(std::memory_order_acquire);
        if (seen == want) return;
        ready.wait(seen, std::memory_order_acquire);
    }
}

FactorResult FactorPool::take(std::size_t job) {
    go();   // jobs queued since the last go() may be claimed
    Slot& s = slot(job);
    // Jobs are claimed in order: while the result is not there, the taker
    // works on the first job no thread has claimed (the one it waits for, if
    // that is still unclaimed), and waits only when every job is claimed.
    while (s.ready.load(std::memory_order_acquire) != stamp(job)) {
        std::size_t other;
        if (!claim(other)) {
            wait_done(job);
            break;
        }
        run_job(other);
    }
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

bool FactorPool::claimable() const { return claimed_.load() < published_.load(); }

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

void FactorPool::run_job(std::size_t job) {
    Slot& s = slot(job);
    try {
        s.result = reflection_factors(e_, s.cosp, s.cosd, s.two_theta);
    } catch (...) {
        s.failure = std::current_exception();
    }
    s.ready.store(stamp(job), std::memory_order_release);
    s.ready.notify_one();   // a syscall only when the taker sleeps
}

// False when the worker is to end: the pool stops, or winds down and no job is left.
bool FactorPool::idle_wait() {
    if (spin_until([&] { return stopping_.load(std::memory_order_relaxed) || claimable(); }, kWorkerSpin))
        return true;
    if (winding_down_.load()) return false;
    const std::uint32_t seen = epoch_.load();
    sleepers_.fetch_add(1);
    if (!claimable() && !stopping_.load() && !winding_down_.load()) epoch_.wait(seen);
    sleepers_.fetch_sub(1);
    return true;
}

void FactorPool::work() {
    for (;;) {
        if (stopping_.load(std::memory_order_acquire)) return;
        std::size_t job;
        if (claim(job)) {
            if (sleepers_.load() > 0 && claimable()) wake_one();
            run_job(job);
        } else if (!idle_wait()) {
            return;
        }
    }
}

}  // namespace kolvex
