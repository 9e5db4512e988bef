// Reflections per second of the correction of one reflection (ITOF with its
// crystal integral) for typical crystals, grids and cells.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "include/codes.h"
#include "include/degrees.h"
#include "include/routines.h"
#include "model/gasket.h"
#include "model/grid_fixture.h"

namespace kolvex {
namespace {

using fixture::Plane;

// Beam pairs with both beams at least min_cos_y from the gasket plane.
std::vector<std::pair<Vec3, Vec3>> beam_pairs(int n, double min_cos_y) {
    // The fixed seed gives the same beams on every run, so figures from two runs compare.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<std::pair<Vec3, Vec3>> out;
    // Pairs with either beam's y component under min_cos_y in size are drawn again; 0.45, for
    // instance, keeps beams within about 63 deg of the y axis.
    while (int(out.size()) < n) {
        Vec3 p = fixture::unit({u(rng), u(rng), u(rng)}), d = fixture::unit({u(rng), u(rng), u(rng)});
        if (std::abs(p[1]) < min_cos_y || std::abs(d[1]) < min_cos_y) continue;
        out.push_back({p, d});
    }
    return out;
}

std::vector<Plane> shifted(std::vector<Plane> planes, const Vec3& s) {
    // Each plane's distance term loses its normal's projection on s: a normal (0, 1, 0) at
    // distance 50 with s = (0, 60, 0) gets distance -10.
    for (Plane& p : planes) p[3] -= dot({p[0], p[1], p[2]}, s);
    return planes;
}

void put_in_cell(Engine& e, bool medium) {
    // The anvil fields hold two values each, both set alike here.
    e.dac.DAC_TYPE = DacType::FlatPlate;
    e.dac.TDIAMOND = {1.5, 1.5};
    e.dac.MU_DIA = {0.202, 0.202};
    e.dac.TBERYL = {2.0, 2.0};
    e.dac.MU_BE = {0.047, 0.047};
    e.dac.PSIMAX = {0.6, 0.6};
    // The gasket here is 120 um thick with a hole of 75 um radius, as in the cell of
    // BM_GasketPath.
    fixture::set_gasket(e, 120.0, 75.0, 0.05, 0.2);
    if (medium) e.dac.IMUMEDIA = 1, e.dac.MUMEDIA = 0.002;
}

void run(benchmark::State& state, Engine& e, double min_cos_y) {
    // The 64 pairs are reused in turn, so beam generation stays outside the timed loop.
    const auto beams = beam_pairs(64, min_cos_y);
    std::size_t n = 0;
    for (auto _ : state) {
        const auto& b = beams[n++ % beams.size()];
        e.refl.COSP = b.first;
        e.refl.COSD = b.second;
        // ITOF reads the scattering angle from the record, so it is set from the two cosines
        // first: p = -d gives acos(1) = 0 deg.
        e.refl.ANGL[0] = std::acos(-dot(b.first, b.second)) / kRadPerDeg8;
        ITOF(e);
        benchmark::DoNotOptimize(e.refl.TOTAL_SCALE);
    }
    state.counters["reflections/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Faces12_Grid16_NoCell(benchmark::State& state) {
    // The static engine outlives each call of the benchmark function, and the crystal is laid on
    // it again at each call.
    static Engine e;
    fixture::lay_polyhedron(e, fixture::facetted_sphere(12, 50.0), {4, 4, 4}, 0.02);
    run(state, e, 0.0);
}

void BM_Faces12_Grid16_GasketAndMedium(benchmark::State& state) {
    static Engine e;
    put_in_cell(e, true);
    fixture::lay_polyhedron(e, shifted(fixture::facetted_sphere(12, 50.0), {0, 60, 0}), {4, 4, 4}, 0.02);
    run(state, e, 0.45);
}

void BM_Faces60_Grid32_NoCell(benchmark::State& state) {
    static Engine e;
    fixture::lay_polyhedron(e, fixture::facetted_sphere(60, 50.0), {5, 5, 5}, 0.02);
    run(state, e, 0.0);
}

void BM_Sphere_Grid16(benchmark::State& state) {
    static Engine e;
    fixture::lay_sphere(e, 50.0, 4, 0.02);
    run(state, e, 0.0);
}

void BM_FilledGasket_Grid16(benchmark::State& state) {
    static Engine e;
    put_in_cell(e, false);
    fixture::lay_filled_gasket(e, {4, 4, 4}, 0.02);
    // Only beams with |y| at least 0.45 are used, the same cut as the other gasket run.
    run(state, e, 0.45);
}

// Gasket paths of shadowed points: ray-cylinder step count against stepping.
struct ShadowedPoint { Vec3 x; BeamPair beams; };
std::vector<ShadowedPoint> shadowed_points(const GasketCell& cell) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<ShadowedPoint> out;
    // Points are drawn until 256 are kept, and only shadowed ones count: a negative shadow status
    // other than kGrazing.
    while (out.size() < 256) {
        // x and z lie within 0.7 of the hole's radius, and y lies between 0.05 and 0.95 of the
        // gasket's thickness.
        const Vec3 x{cell.radius * 0.7 * u(rng), cell.thickness * (0.5 + 0.45 * u(rng)), cell.radius * 0.7 * u(rng)};
        const BeamPair b{fixture::unit({u(rng), u(rng), u(rng)}), fixture::unit({u(rng), u(rng), u(rng)})};
        const int s = ISHADOW(cell, b, x).status;
        if (s < 0 && s != kGrazing) out.push_back({x, b});
    }
    return out;
}

template <bool kStepped>
void BM_GasketPath(benchmark::State& state) {
    const GasketCell cell{120.0, 75.0, 0.05, false, 0.0};
    const auto points = shadowed_points(cell);
    std::size_t n = 0;
    for (auto _ : state) {
        const ShadowedPoint& p = points[n++ % points.size()];
        // The template argument picks the stepped or the ray-cylinder path at compile time, so
        // both runs share the same points and loop.
        const GasketTransmission g = kStepped ? gasketabs_stepped(cell, p.beams, p.x) : GASKETABS(cell, p.beams, p.x);
        benchmark::DoNotOptimize(g.factor);
    }
    state.counters["points/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Faces12_Grid16_NoCell)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Faces12_Grid16_GasketAndMedium)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Faces60_Grid32_NoCell)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sphere_Grid16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FilledGasket_Grid16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GasketPath<false>)->Name("BM_GasketPath_RayCylinder");
BENCHMARK(BM_GasketPath<true>)->Name("BM_GasketPath_Stepped");

}  // namespace
}  // namespace kolvex
