// The polyhedron's transmission kernel against the kernel it replaced
// (model/reference_kernel.h), and a run with gasket and medium against the
// same run without them. Each benchmark times both sides on the same beams in
// one run and reports their ratio, so that the figure does not depend on how
// busy the machine was between two benchmarks.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "model/grid_fixture.h"
#include "model/reference_kernel.h"
#include "model/transmission.h"
#include "model/vector_exp.h"

namespace kolvex {
namespace {

using Clock = std::chrono::steady_clock;

std::vector<BeamPair> random_beams(int n, double min_cos_y) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<BeamPair> out;
    while (int(out.size()) < n) {
        const BeamPair b{fixture::unit({u(rng), u(rng), u(rng)}), fixture::unit({u(rng), u(rng), u(rng)})};
        if (std::abs(b.COSP[1]) < min_cos_y || std::abs(b.COSD[1]) < min_cos_y) continue;
        out.push_back(b);
    }
    return out;
}

// Seconds of f over all beams.
template <class F>
double seconds_over(const std::vector<BeamPair>& beams, F&& f) {
    const auto t0 = Clock::now();
    for (const BeamPair& b : beams) benchmark::DoNotOptimize(f(b).factors.TOTAL_SCALE);
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The 20-face crystal of the whole-run benchmark (run_bench.cpp: three
// pinacoids, six prisms and a pair of {111}), its planes as the engine prints
// them, at 2^ng points per axis.
std::vector<fixture::Plane> twenty_face_crystal() {
    return {{-0.836991, -0.208037, 0.506130, 60.0}, {0.836991, 0.208037, -0.506130, 60.0},
            {0.054617, -0.952056, -0.301009, 35.0}, {-0.054617, 0.952056, 0.301009, 35.0},
            {-0.544485, 0.224298, -0.808224, 20.0}, {0.544485, -0.224298, 0.808224, 20.0},
            {-0.588907, -0.788368, 0.177947, 65.0}, {0.588907, 0.788368, -0.177947, 65.0},
            {-0.661530, 0.477567, 0.578194, 62.0},  {0.661530, -0.477567, -0.578194, 62.0},
            {-0.998162, -0.044133, -0.041523, 55.0}, {0.998162, 0.044133, 0.041523, 55.0},
            {-0.380559, -0.298553, 0.875238, 58.0}, {0.380559, 0.298553, -0.875238, 58.0},
            {-0.289983, -0.615749, -0.732641, 36.0}, {0.289983, 0.615749, 0.732641, 36.0},
            {0.376378, -0.890253, 0.256493, 37.0},  {-0.376378, 0.890253, -0.256493, 37.0},
            {-0.772742, -0.598464, -0.211449, 70.0}, {0.772742, 0.598464, 0.211449, 70.0}};
}

void BM_KernelAgainstReference(benchmark::State& state) {
    const int ng = int(state.range(0));
    Engine e;
    fixture::lay_polyhedron(e, twenty_face_crystal(), {ng, ng, ng}, 0.0042);
    const reference::ReferenceKernel reference(e);
    const auto beams = random_beams(16, 0.0);
    double worst = 0.0;
    for (const BeamPair& b : beams) {
        const ReflectionFactors a = integrate_polyhedron(e, b).factors, r = reference(e, b).factors;
        worst = std::max({worst, std::abs(a.TXTL / r.TXTL - 1), std::abs(a.TXTL_DMU / r.TXTL_DMU - 1),
                          std::abs(a.TOTAL_SCALE / r.TOTAL_SCALE - 1)});
    }
    double kernel = 0.0, old = 0.0;
    for (auto _ : state) {
        kernel += seconds_over(beams, [&](const BeamPair& b) { return integrate_polyhedron(e, b); });
        old += seconds_over(beams, [&](const BeamPair& b) { return reference(e, b); });
    }
    const double n = double(state.iterations()) * double(beams.size());
    const double points = double(1 << (3 * ng));
    state.counters["kernel_us"] = 1e6 * kernel / n;
    state.counters["reference_us"] = 1e6 * old / n;
    state.counters["kernel_ns_per_point"] = 1e9 * kernel / n / points;
    state.counters["ratio"] = old / kernel;
    state.counters["max_rel_diff"] = worst;
}

// The crystal of the high-pressure example (examples/highpressure: ten faces,
// 30 um thick on the incident-side anvil, in a gasket 85 um thick with a hole
// of 110 um radius, gasket 29.5 /mm, medium 0.12 /mm) with beams up to 45 deg
// from the cell axis: the run with gasket and medium against the same run
// without them, for the row kernel and for the reference kernel.
std::vector<fixture::Plane> high_pressure_crystal() {
    return {{-0.921883, -0.387234, 0.013480, 43.808513}, {0.921883, 0.387234, -0.013480, 32.191487},
            {-0.317707, 0.062450, -0.946130, 44.063248}, {0.317707, -0.062450, 0.946130, 45.936752},
            {-0.839440, -0.250730, -0.482156, 43.760950}, {0.839440, 0.250730, 0.482156, 36.239050},
            {0.378128, -0.906707, -0.186822, 28.600600}, {-0.378128, 0.906707, 0.186822, 1.399400},
            {0.0, -1.0 / 30.0, 0.0, 1.0},                 {0.0, 1.0 / 15.0, 0.0, 0.0}};
}

void BM_GasketAndMediumAgainstNone(benchmark::State& state) {
    const int ng = int(state.range(0));
    Engine with, without;
    with.dac.DAC_TYPE = without.dac.DAC_TYPE = 1;
    fixture::set_gasket(with, 85.0, 110.0, 0.0295, 0.2);
    with.dac.IMUMEDIA = 1, with.dac.MUMEDIA = 0.00012;
    fixture::lay_polyhedron(with, high_pressure_crystal(), {ng, ng, ng}, 0.00185);
    fixture::lay_polyhedron(without, high_pressure_crystal(), {ng, ng, ng}, 0.00185);
    const reference::ReferenceKernel ref_with(with), ref_without(without);
    const auto beams = random_beams(32, std::cos(45.0 * std::numbers::pi / 180));
    double cell = 0.0, none = 0.0, ref_cell = 0.0, ref_none = 0.0;
    for (auto _ : state) {
        cell += seconds_over(beams, [&](const BeamPair& b) { return integrate_polyhedron(with, b); });
        none += seconds_over(beams, [&](const BeamPair& b) { return integrate_polyhedron(without, b); });
        ref_cell += seconds_over(beams, [&](const BeamPair& b) { return ref_with(with, b); });
        ref_none += seconds_over(beams, [&](const BeamPair& b) { return ref_without(without, b); });
    }
    const double n = double(state.iterations()) * double(beams.size());
    state.counters["cell_us"] = 1e6 * cell / n;
    state.counters["no_cell_us"] = 1e6 * none / n;
    state.counters["ratio"] = cell / none;
    state.counters["reference_ratio"] = ref_cell / ref_none;
}

// What the cell adds to every grid point of a row clear of the gasket's
// shadow, against the whole crystal-only integral per point, on the
// high-pressure crystal with beams within 30 deg of the cell axis: the
// medium's exponential (the same vector pass as the crystal's), its paths and
// exponents, and the row's shadow test (once per row). Their sum over the
// crystal-only cost is the least ratio a run with gasket and medium can reach
// while the three factors are summed separately; ratio is that of the whole
// integral with the example's gasket and medium.
void BM_CellPartsPerPoint(benchmark::State& state) {
    const int ng = int(state.range(0)), nz = 1 << ng;
    Engine e, with;
    e.dac.DAC_TYPE = with.dac.DAC_TYPE = 1;
    fixture::lay_polyhedron(e, high_pressure_crystal(), {ng, ng, ng}, 0.00185);
    fixture::set_gasket(with, 85.0, 110.0, 0.0295, 0.2);
    with.dac.IMUMEDIA = 1, with.dac.MUMEDIA = 0.00012;
    fixture::lay_polyhedron(with, high_pressure_crystal(), {ng, ng, ng}, 0.00185);
    const auto beams = random_beams(32, std::cos(30.0 * std::numbers::pi / 180));
    const GasketCell cell{85.0, 110.0, 0.0295, false, 0.00012};
    const double points = double(1 << (3 * ng));
    const int rows = 1 << (2 * ng);
    const std::size_t length = std::size_t(nz);
    std::vector<double> in(length, -0.01), out(length, 0.0), path(length, 40.0);
    double crystal = 0.0, whole_cell = 0.0, exps = 0.0, medium = 0.0, span = 0.0;
    for (auto _ : state) {
        crystal += seconds_over(beams, [&](const BeamPair& b) { return integrate_polyhedron(e, b); });
        whole_cell += seconds_over(beams, [&](const BeamPair& b) { return integrate_polyhedron(with, b); });
        const auto t0 = Clock::now();
        for (std::size_t n = 0; n < beams.size(); ++n)
            for (int r = 0; r < rows; ++r) {
                exp_of_run(in.data(), out.data(), nz);
                benchmark::DoNotOptimize(out.data());
            }
        const auto t1 = Clock::now();
        const ShadowTest clear{kClear, 20.0, 70.0};
        for (std::size_t n = 0; n < beams.size(); ++n)
            for (int r = 0; r < rows; ++r) {
                benchmark::DoNotOptimize(clear_medium_row(cell, clear, path.data(), nz, out.data()));
                benchmark::DoNotOptimize(out.data());
            }
        const auto t2 = Clock::now();
        RowSpanShadow whole;
        for (const BeamPair& b : beams) {
            const RowShadowTest test(cell, b);
            for (int r = 0; r < rows; ++r) {
                test.span(0.5 * r - 20.0, 40.0 + 0.01 * r, -30.0, 30.0, whole);
                benchmark::DoNotOptimize(whole);
            }
        }
        const auto t3 = Clock::now();
        exps += std::chrono::duration<double>(t1 - t0).count();
        medium += std::chrono::duration<double>(t2 - t1).count();
        span += std::chrono::duration<double>(t3 - t2).count();
    }
    const double n = double(state.iterations()) * double(beams.size()) * points;
    state.counters["crystal_ns_per_point"] = 1e9 * crystal / n;
    state.counters["exp_ns_per_point"] = 1e9 * exps / n;
    state.counters["medium_ns_per_point"] = 1e9 * medium / n;
    state.counters["shadow_ns_per_point"] = 1e9 * span / n;
    state.counters["cell_ns_per_point"] = 1e9 * whole_cell / n;
    state.counters["least_ratio"] = (crystal + exps + medium + span) / crystal;
    state.counters["ratio"] = whole_cell / crystal;
}

BENCHMARK(BM_KernelAgainstReference)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GasketAndMediumAgainstNone)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CellPartsPerPoint)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kolvex
