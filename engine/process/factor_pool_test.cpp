// The thread count of the reflection loop, and the pool's results against the
// same factors worked out on the caller's thread.
#include <gtest/gtest.h>
#include <sched.h>

#include <cstdlib>
#include <deque>
#include <random>
#include <stdexcept>

#include "include/routines.h"
#include "model/grid_fixture.h"
#include "process/factor_pool.h"

namespace kolvex {
namespace {

int affinity() {
    cpu_set_t set;
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

// n pairs of random incident and diffracted beam directions.
std::vector<std::pair<Vec3, Vec3>> random_beams(unsigned seed, int n) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<std::pair<Vec3, Vec3>> beams;
    for (int k = 0; k < n; ++k)
        beams.push_back({fixture::unit({u(rng), u(rng), u(rng)}), fixture::unit({u(rng), u(rng), u(rng)})});
    return beams;
}

TEST(ReflectionThreads, TakenFromKolvexThreadsWhenItIsAPositiveWholeNumberElseEveryUsableCore) {
    const struct {
        const char* value;   // nullptr: not set
        int threads;         // 0: the process's usable cores
    } cases[] = {{nullptr, 0}, {"1", 1}, {"6", 6}, {"0", 0}, {"-3", 0}, {"two", 0}, {"4x", 0}, {"", 0}};
    for (const auto& c : cases) {
        if (c.value) setenv("KOLVEX_THREADS", c.value, 1);
        else unsetenv("KOLVEX_THREADS");
        EXPECT_EQ(reflection_threads(), c.threads ? c.threads : affinity()) << (c.value ? c.value : "unset");
    }
    unsetenv("KOLVEX_THREADS");
}

TEST(FactorPool, GivesEachJobTheFactorsOfItsOwnBeamsAndForgetsDroppedJobs) {
    Engine e;
    fixture::lay_polyhedron(e, fixture::facetted_sphere(14, 40.0), {3, 3, 3}, 0.02);
    const auto beams = random_beams(3, 40);
    FactorPool pool(e, 4);
    std::vector<std::size_t> jobs;
    for (const auto& [p, d] : beams) jobs.push_back(pool.submit(p, d, 30.0));
    pool.take(jobs[0]);
    pool.drop_all();   // a rescaling pass starts: the rest are not wanted
    for (std::size_t n = 0; n < beams.size(); ++n) jobs[n] = pool.submit(beams[n].first, beams[n].second, 30.0);
    for (std::size_t n = beams.size(); n-- > 0;) {   // taken in any order
        const ReflectionFactors got = pool.take(jobs[n]).factors;
        const ReflectionFactors want = reflection_factors(e, beams[n].first, beams[n].second, 30.0).factors;
        EXPECT_EQ(got.TXTL, want.TXTL) << n;
        EXPECT_EQ(got.TOTAL_SCALE, want.TOTAL_SCALE) << n;
        EXPECT_EQ(got.BETA, want.BETA) << n;
    }
}

// The taker works on jobs no thread has claimed: a pool without workers, and
// one whose workers have ended (wound down before the jobs came), still give
// every job its own factors.
TEST(FactorPool, TheTakerWorksOutJobsNoThreadIsLeftFor) {
    Engine e;
    fixture::lay_polyhedron(e, fixture::facetted_sphere(14, 40.0), {2, 2, 2}, 0.02);
    const auto beams = random_beams(7, 24);
    const struct {
        const char* name;
        int workers;
        bool wound_down;
    } cases[] = {{"no workers", 0, false}, {"workers ended", 3, true}, {"workers running", 3, false}};
    for (const auto& c : cases) {
        FactorPool pool(e, c.workers);
        if (c.wound_down) pool.wind_down();
        std::vector<std::size_t> jobs;
        for (const auto& [p, d] : beams) jobs.push_back(pool.submit(p, d, 30.0));
        pool.go();
        for (std::size_t n = 0; n < beams.size(); ++n) {
            const ReflectionFactors got = pool.take(jobs[n]).factors;
            const ReflectionFactors want = reflection_factors(e, beams[n].first, beams[n].second, 30.0).factors;
            EXPECT_EQ(got.TXTL, want.TXTL) << c.name << " " << n;
            EXPECT_EQ(got.TOTAL_SCALE, want.TOTAL_SCALE) << c.name << " " << n;
        }
    }
}

// The way the reflection loop uses the pool, over many more jobs than the
// pool's ring holds: batches submitted ahead, taken in order, a drop while
// jobs run, and the pool ended with jobs queued and running.
TEST(FactorPool, ReusesItsSlotsOverLongRunsAndDropsAndEndsWithJobsInFlight) {
    Engine e;
    fixture::lay_polyhedron(e, fixture::facetted_sphere(14, 40.0), {2, 2, 2}, 0.02);
    const auto beams = random_beams(5, 64);
    std::vector<double> want;
    for (const auto& [p, d] : beams) want.push_back(reflection_factors(e, p, d, 30.0).factors.TXTL);

    FactorPool pool(e, 3);
    const std::size_t ahead = pool.capacity();   // the ring filled to the last slot
    std::deque<std::pair<std::size_t, std::size_t>> window;   // job, beam
    std::size_t submitted = 0, taken = 0;
    while (taken < 5 * pool.capacity()) {
        while (window.size() < ahead) {
            const std::size_t b = submitted++ % beams.size();
            window.push_back({pool.submit(beams[b].first, beams[b].second, 30.0), b});
        }
        pool.go();
        for (std::size_t k = 0; k < ahead / 2; ++k, ++taken) {
            const auto [job, b] = window.front();
            window.pop_front();
            ASSERT_EQ(pool.take(job).factors.TXTL, want[b]) << taken;
        }
        if (taken % (2 * ahead) == 0) {
            pool.drop_all();
            window.clear();
        }
    }
    EXPECT_THROW(
        for (std::size_t n = 0; n <= pool.capacity(); ++n) pool.submit(beams[0].first, beams[0].second, 30.0),
        std::logic_error);
    pool.go();   // the destructor lets the running jobs end and drops the rest
}

}  // namespace
}  // namespace kolvex
