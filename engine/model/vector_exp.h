// Exponentials of a contiguous run of values at once, with the vector
// variants of the C library's exp (glibc's libmvec) where the processor has them.
#pragma once

#include <cstddef>   // the C library's own macros (__GLIBC__) for the test below

// Routines over a grid row that the compiler lays out in vector registers get
// two versions, one for processors with AVX2 (x86-64-v3) and one for any
// x86-64, chosen once at load (function multi-versioning), so the binary
// stays portable. The engine is compiled without contraction into fused
// multiply-adds, so both versions do the same arithmetic; only the
// exponentials differ: the AVX2 version takes the C library's four-wide
// exponential, the other its two-wide one, and the two give different values
// for about 1 argument in 13,000, by at most 2 units in the last place (a
// relative 4.5e-16). A factor summed over the grid may therefore differ in its
// last bit between the versions (rarely: 2 of 16,800 factors of 2,800 random
// reflections did, by 1 unit), far below the digits the engine prints. A build with
// KOLVEX_BASELINE_KERNEL (a CMake option) has the baseline version alone,
// on every processor, to compare the two. The choice runs before the address
// and thread sanitizers are set up and would crash them: their builds take
// the one version for any x86-64. Versions by processor level
// ("arch=x86-64-v3") are GCC's: clang (the fuzzing and sanitizer build of
// .ci/run) takes the one version too.
#if defined(__x86_64__) && defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) && \
    !defined(__clang__) && !defined(KOLVEX_BASELINE_KERNEL)
#define KOLVEX_MULTIVERSIONING 1
#define KOLVEX_ROW_VERSIONS [[gnu::target_clones("arch=x86-64-v3", "default")]]
#else
#define KOLVEX_MULTIVERSIONING 0
#define KOLVEX_ROW_VERSIONS
#endif

namespace kolvex {

// y[k] = exp(x[k]) for 0 <= k < n (x and y may be the same array). Each value
// is within a few units in the last place of std::exp (which takes the last
// value of an odd run in both versions); exp(0) is exactly 1 and exp(-inf)
// exactly 0, in both versions.
void exp_of_run(const double* x, double* y, int n);

// a[k] = exp(a[k]) and b[k] = exp(b[k]) for 0 <= k < n, in one pass over both
// runs: the same numbers as exp_of_run of each.
void exp_of_two_runs(double* a, double* b, int n);

}  // namespace kolvex
