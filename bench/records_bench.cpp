// Cost of the fixed-width record module on the reflection path: one output
// record of the hkl layout with transmission factors, and one SHELX hkl line
// with direction cosines read back, once per reflection of a data set.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "fixed_format.h"

namespace {

// A corrected reflection as the output step hands it over: h k l, F2 and
// sigma (decimals chosen per value), batch, six direction cosines and the
// crystal, anvil, gasket and medium transmissions.
const std::vector<rec::Value>& reflection_values() {
    static const std::vector<rec::Value> values = {
        3LL,     -2LL,     7LL,      1234.56,  12.34,    1LL,      0.41234, -0.21567,
        0.61234, -0.70123, -0.11234, 0.55432,  0.734,    0.912,    0.998,   1.0};
    return values;
}

constexpr const char* kHklOutput = "(3I4,1X,F7.2,1X,F7.2,I4,6F8.5,4F6.3)";
constexpr const char* kHklInput = "(3I4,F8.0,F8.0,I4,6F8.5)";

// A SHELX hkl line with direction cosines, Windows line end included.
const std::string kHklLine =
    "   3  -2   7 1234.56   12.34   1 0.41234-0.21567 0.61234-0.70123-0.11234 0.55432\r";

// The layout quoted at the call site, as the engine code does.
void FormatOutputRecordQuoted(benchmark::State& state) {
    for (auto _ : state) {
        std::string record = rec::format1(kHklOutput, reflection_values());
        benchmark::DoNotOptimize(record);
    }
}
BENCHMARK(FormatOutputRecordQuoted);

// The layout parsed once and kept.
void FormatOutputRecordKept(benchmark::State& state) {
    static const rec::Layout layout(kHklOutput);
    for (auto _ : state) {
        std::string record = rec::format1(layout, reflection_values());
        benchmark::DoNotOptimize(record);
    }
}
BENCHMARK(FormatOutputRecordKept);

void ReadShelxLineQuoted(benchmark::State& state) {
    for (auto _ : state) {
        rec::ReadResult r = rec::read(kHklInput, kHklLine);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(ReadShelxLineQuoted);

void ReadShelxLineKept(benchmark::State& state) {
    static const rec::Layout layout(kHklInput);
    for (auto _ : state) {
        rec::ReadResult r = rec::read(layout, kHklLine);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(ReadShelxLineKept);

}  // namespace
