// Whole engine runs, in this process, on the high-pressure example's
// reflections (examples/highpressure, 2878 reflections): time per reflection
// at 16^3 and 32^3 grids with one thread and with every core the process may
// use (KOLVEX_THREADS), for the example's own crystal and cell and for a
// 20-face crystal; and the example with and without its gasket and medium.
// Each benchmark times both of its runs itself and reports their ratio.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "include/state.h"
#include "run/kolvex_main.h"

namespace kolvex {
namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(KOLVEX_SOURCE_DIR) / "examples";
constexpr int kReflections = 2878;

std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The example's experiment file with the grid 2^ng on each axis, and
// optionally without its gasket and medium cards.
std::string high_pressure(int ng, bool cell) {
    std::istringstream in(slurp(kExamples / "highpressure/hp.exp"));
    std::string out, line;
    while (std::getline(in, line)) {
        if (line.rfind("KOLVEX MODEL", 0) == 0)
            line = "KOLVEX MODEL HKL " + std::to_string(ng) + " " + std::to_string(ng) + " " + std::to_string(ng) + " 0";
        if (!cell && (line.rfind("DAC GASKET", 0) == 0 || line.rfind("DAC MUMEDIA", 0) == 0)) continue;
        out += line + "\n";
    }
    return out;
}

// The example's radiation, cell and orientation with a crystal of 20 faces
// (three pinacoids, six prisms and a pair of {111}), no cell.
std::string twenty_faces(int ng) {
    std::string t = "TITLE  Twenty faces\nWAVEL  0 0.71073\n";
    std::istringstream in(slurp(kExamples / "highpressure/hp.exp"));
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("CELL", 0) == 0 || line.rfind("UB", 0) == 0) t += line + "\n";
    t += "KOLVEX MU 1.85\nKOLVEX MODEL HKL " + std::to_string(ng) + " " + std::to_string(ng) + " " +
         std::to_string(ng) + " 0\n";
    const int faces[20][4] = {{1, 0, 0, 60},  {-1, 0, 0, 60}, {0, 1, 0, 35},  {0, -1, 0, 35}, {0, 0, 1, 20},
                              {0, 0, -1, 20}, {1, 1, 0, 65},  {-1, -1, 0, 65}, {1, -1, 0, 62}, {-1, 1, 0, 62},
                              {1, 0, 1, 55},  {-1, 0, -1, 55}, {1, 0, -1, 58}, {-1, 0, 1, 58}, {0, 1, 1, 36},
                              {0, -1, -1, 36}, {0, 1, -1, 37}, {0, -1, 1, 37}, {1, 1, 1, 70},  {-1, -1, -1, 70}};
    for (const auto& f : faces)
        t += "KOLVEX FACE " + std::to_string(f[0]) + " " + std::to_string(f[1]) + " " + std::to_string(f[2]) + " " +
             std::to_string(f[3]) + ".0\n";
    return t;
}

class SilentBoxes : public MessageBoxes {
public:
    void warning(const std::string&) override {}
    void error(const std::string&) override {}
};

int usable_cores() {
    cpu_set_t set;
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

// One run in a fresh directory; seconds of the run, or a negative value when it failed.
double run_seconds(const std::string& exp_text, int threads) {
    std::random_device rd;
    const fs::path dir = fs::temp_directory_path() / ("kolvex_run_bench_" + std::to_string(rd()));
    fs::create_directories(dir);
    std::ofstream(dir / "run.exp") << exp_text;
    std::ofstream(dir / "kolvex_config.dat") << "       bench\nRUN    0\nEXP    run.exp\nPRINT  run.prt\n"
                                             << "INPUT  " << (kExamples / "highpressure/hp.hkl").string()
                                             << "\nOUTPUT out.hkl\nINFORM 2\nOFORM  2\n";
    setenv("KOLVEX_THREADS", std::to_string(threads).c_str(), 1);
    const fs::path here = fs::current_path();
    fs::current_path(dir);   // the configuration names files in the run's directory
    Engine e;
    e.engine_dir = dir.string() + "/";
    e.boxes = std::make_unique<SilentBoxes>();
    const auto t0 = std::chrono::steady_clock::now();
    const int status = run_engine(e);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    fs::current_path(here);
    unsetenv("KOLVEX_THREADS");
    fs::remove_all(dir);
    return status == 0 ? s : -1.0;
}

// Per reflection and per iteration: each iteration is one run of each kind.
void report(benchmark::State& state, const char* a, double ta, const char* b, double tb) {
    const double per = 1e6 / double(state.iterations()) / kReflections;
    state.counters[a] = per * ta;
    state.counters[b] = per * tb;
    state.counters["ratio"] = ta / tb;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// One thread against every usable core, the two runs alternating so that both
// see the same state of the machine: the ratio is the speed-up, efficiency
// the speed-up per core. The efficiency of each pair of runs is kept, and
// their median reported beside the ratio of the sums, with the lowest and
// highest, so that a run disturbed by other work on the machine shows; and
// the ratio of the fastest runs of each kind, which such disturbances touch least.
void threads(benchmark::State& state, const std::string& exp_text) {
    const int n = usable_cores();
    double one = 0.0, all = 0.0;
    double fastest_one = 1e30, fastest_all = 1e30;
    std::vector<double> efficiency;
    for (auto _ : state) {
        const double t1 = run_seconds(exp_text, 1);
        const double tn = run_seconds(exp_text, n);
        one += t1;
        all += tn;
        fastest_one = std::min(fastest_one, t1);
        fastest_all = std::min(fastest_all, tn);
        efficiency.push_back(t1 / tn / n);
    }
    report(state, "us_per_reflection_1_thread", one, "us_per_reflection_all_threads", all);
    state.counters["threads"] = n;
    state.counters["efficiency"] = one / all / n;
    state.counters["efficiency_median"] = median(efficiency);
    state.counters["efficiency_min"] = *std::min_element(efficiency.begin(), efficiency.end());
    state.counters["efficiency_max"] = *std::max_element(efficiency.begin(), efficiency.end());
    state.counters["efficiency_fastest"] = fastest_one / fastest_all / n;
}

void BM_RunHighPressureThreads(benchmark::State& state) { threads(state, high_pressure(int(state.range(0)), true)); }
void BM_RunTwentyFacesThreads(benchmark::State& state) { threads(state, twenty_faces(int(state.range(0)))); }

// The example with its gasket and medium against the same run without them, one thread.
void BM_RunHighPressureCellAgainstNone(benchmark::State& state) {
    const int ng = int(state.range(0));
    double cell = 0.0, none = 0.0;
    for (auto _ : state) {
        cell += run_seconds(high_pressure(ng, true), 1);
        none += run_seconds(high_pressure(ng, false), 1);
    }
    report(state, "us_per_reflection_cell", cell, "us_per_reflection_no_cell", none);
}

// Everything but the integral: the example on a one-point grid, one thread.
// The time per reflection is that of reading, the anvil factors, the
// classification, the listing, the scale-factor line and the output record.
void BM_RunPerReflectionOverhead(benchmark::State& state) {
    double t = 0.0;
    for (auto _ : state) t += run_seconds(high_pressure(0, true), 1);
    state.counters["us_per_reflection"] = 1e6 * t / double(state.iterations()) / kReflections;
}

BENCHMARK(BM_RunPerReflectionOverhead)->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunHighPressureThreads)->Arg(4)->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunHighPressureThreads)->Arg(5)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunTwentyFacesThreads)->Arg(4)->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunTwentyFacesThreads)->Arg(5)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunHighPressureCellAgainstNone)->Arg(4)->Arg(5)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kolvex
