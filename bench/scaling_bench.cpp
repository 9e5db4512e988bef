// The machine's own scaling: the same correction work on one thread, then on
// every usable core at once with a share of the same size each and nothing
// shared but the read-only model. No coordination, no ordered writing and no
// disk: the ratio is the best efficiency a threaded run can show on this
// machine (cores that share execution units or a busy host pull it below 1),
// to hold the whole runs' efficiency in bench/run_bench.cpp against.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <latch>
#include <random>
#include <thread>
#include <vector>

#include "include/degrees.h"
#include "include/routines.h"
#include "model/grid_fixture.h"

namespace kolvex {
namespace {

int usable_cores() {
    cpu_set_t set;
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

struct Beam {
    Vec3 cosp, cosd;
    double two_theta;
};

std::vector<Beam> beams(int n) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<Beam> out;
    for (int k = 0; k < n; ++k) {
        const Vec3 p = fixture::unit({u(rng), u(rng), u(rng)}), d = fixture::unit({u(rng), u(rng), u(rng)});
        out.push_back({p, d, std::acos(-dot(p, d)) / kRadPerDeg8});
    }
    return out;
}

double work(const Engine& e, const std::vector<Beam>& share) {
    double sum = 0.0;
    for (const Beam& b : share) sum += reflection_factors(e, b.cosp, b.cosd, b.two_theta).factors.TOTAL_SCALE;
    return sum;
}

// Seconds for `threads` threads, started beforehand, to do the share each.
double seconds_on(const Engine& e, const std::vector<Beam>& share, int threads) {
    std::latch go(1);
    std::vector<double> sums(std::size_t(threads), 0.0);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            go.wait();
            sums[std::size_t(t)] = work(e, share);
        });
    const auto t0 = std::chrono::steady_clock::now();
    go.count_down();
    for (std::thread& t : pool) t.join();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(sums.data());
    return s;
}

// A 20-face crystal on a 2^ng grid each way, 360 reflections a thread (a
// 2878-reflection file shared by eight threads).
void BM_MachineScaling(benchmark::State& state) {
    Engine e;
    fixture::lay_polyhedron(e, fixture::facetted_sphere(20, 50.0), {int(state.range(0)), int(state.range(0)),
                                                                    int(state.range(0))}, 0.02);
    const std::vector<Beam> share = beams(360);
    const int n = usable_cores();
    std::vector<double> efficiency;
    double fastest_one = 1e30, fastest_all = 1e30;
    for (auto _ : state) {
        const double t1 = seconds_on(e, share, 1), tn = seconds_on(e, share, n);
        fastest_one = std::min(fastest_one, t1);
        fastest_all = std::min(fastest_all, tn);
        efficiency.push_back(t1 / tn);
    }
    std::sort(efficiency.begin(), efficiency.end());
    state.counters["efficiency_fastest"] = fastest_one / fastest_all;
    state.counters["threads"] = n;
    state.counters["efficiency_median"] = efficiency[efficiency.size() / 2];
    state.counters["efficiency_min"] = efficiency.front();
    state.counters["efficiency_max"] = efficiency.back();
}

BENCHMARK(BM_MachineScaling)->Arg(4)->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MachineScaling)->Arg(5)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kolvex
