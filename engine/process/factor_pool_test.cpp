// The thread count of the reflection loop, and the pool's results against the
// same factors worked out on the caller's thread.
#include <gtest/gtest.h>
#include <sched.h>

#include <cstdlib>
#include <random>

#include "include/routines.h"
#include "model/grid_fixture.h"
#include "process/factor_pool.h"

namespace kolvex {
namespace {

int affinity() {
    cpu_set_t set;
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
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
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<std::pair<Vec3, Vec3>> beams;
    for (int n = 0; n < 40; ++n)
        beams.push_back({fixture::unit({u(rng), u(rng), u(rng)}), fixture::unit({u(rng), u(rng), u(rng)})});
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

}  // namespace
}  // namespace kolvex
