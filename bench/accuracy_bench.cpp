// Time per reflection against error for each grid order: a box of
// 60 x 40 x 25 um with mu = 0.02 /um, random beam pairs, the error of TXTL
// measured against the box integrated cell by cell to rounding
// (model/exact_box.h). The curve a user chooses the MODEL card's grid from.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "model/exact_box.h"
#include "model/grid_fixture.h"
#include "model/transmission.h"

namespace kolvex {
namespace {

constexpr double kMu = 0.02;
const Vec3 kLo{0, 0, 0}, kHi{60, 40, 25};

struct Case {
    BeamPair beams;
    double exact;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> all = [] {
        std::mt19937 rng(2024);
        std::uniform_real_distribution<double> u(-1, 1);
        std::vector<Case> c;
        for (int n = 0; n < 64; ++n) {
            const BeamPair b{fixture::unit({u(rng), u(rng), u(rng)}), fixture::unit({u(rng), u(rng), u(rng)})};
            c.push_back({b, exact::box_transmission(kLo, kHi, kMu, b.COSP, b.COSD)});
        }
        return c;
    }();
    return all;
}

// Grid order ng: 2^ng points along each axis.
void BM_ErrorAgainstTimePerGrid(benchmark::State& state) {
    const int ng = int(state.range(0));
    Engine e;
    fixture::lay_polyhedron(e, fixture::box(kLo, kHi), {ng, ng, ng}, kMu);
    const std::vector<Case>& c = cases();
    double sq = 0.0, worst = 0.0;
    for (const Case& k : c) {
        const double rel = integrate_polyhedron(e, k.beams).factors.TXTL / k.exact - 1.0;
        sq += rel * rel;
        worst = std::max(worst, std::abs(rel));
    }
    std::size_t n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(integrate_polyhedron(e, c[n++ % c.size()].beams).factors.TXTL);
    state.counters["points"] = double(1 << (3 * ng));
    state.counters["rms_rel_error"] = std::sqrt(sq / double(c.size()));
    state.counters["max_rel_error"] = worst;
    state.counters["reflections/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_ErrorAgainstTimePerGrid)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kolvex
