// Exponentials of a run of values: four at a time with AVX2 on processors
// that have it (x86-64-v3), two at a time with SSE2 otherwise, chosen once at
// load by function multi-versioning, so the binary runs on any x86-64.
#include "model/vector_exp.h"

#include <cmath>

#if defined(__x86_64__) && defined(__GLIBC__)
#include <immintrin.h>

// The vector variants of exp in glibc's libmvec, under their vector-ABI names.
extern "C" __m256d _ZGVdN4v_exp(__m256d);
extern "C" __m128d _ZGVbN2v_exp(__m128d);

namespace kolvex {

namespace {

// Any x86-64: two values at a time (SSE2).
void exp_run_sse2(const double* x, double* y, int n) {
    int k = 0;
    for (; k + 2 <= n; k += 2) _mm_storeu_pd(y + k, _ZGVbN2v_exp(_mm_loadu_pd(x + k)));
    for (; k < n; ++k) y[k] = std::exp(x[k]);
}

#if KOLVEX_MULTIVERSIONING
__attribute__((target("arch=x86-64-v3"))) void exp_run(const double* x, double* y, int n) {
    int k = 0;
    for (; k + 4 <= n; k += 4) _mm256_storeu_pd(y + k, _ZGVdN4v_exp(_mm256_loadu_pd(x + k)));
    exp_run_sse2(x + k, y + k, n - k);
}

__attribute__((target("default"))) void exp_run(const double* x, double* y, int n) { exp_run_sse2(x, y, n); }

// Both runs four values at a time, the rest of each as exp_run leaves it.
__attribute__((target("arch=x86-64-v3"))) void exp_two_runs(double* a, double* b, int n) {
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        _mm256_storeu_pd(a + k, _ZGVdN4v_exp(_mm256_loadu_pd(a + k)));
        _mm256_storeu_pd(b + k, _ZGVdN4v_exp(_mm256_loadu_pd(b + k)));
    }
    exp_run_sse2(a + k, a + k, n - k);
    exp_run_sse2(b + k, b + k, n - k);
}

__attribute__((target("default"))) void exp_two_runs(double* a, double* b, int n) {
    exp_run_sse2(a, a, n);
    exp_run_sse2(b, b, n);
}
#else
void exp_run(const double* x, double* y, int n) { exp_run_sse2(x, y, n); }

void exp_two_runs(double* a, double* b, int n) {
    exp_run_sse2(a, a, n);
    exp_run_sse2(b, b, n);
}
#endif

}  // namespace

// The versions are chosen where they are called: here, where all of them are seen.
void exp_of_run(const double* x, double* y, int n) { exp_run(x, y, n); }

void exp_of_two_runs(double* a, double* b, int n) { exp_two_runs(a, b, n); }

}  // namespace kolvex

#else

namespace kolvex {

void exp_of_run(const double* x, double* y, int n) {
    for (int k = 0; k < n; ++k) y[k] = std::exp(x[k]);
}

void exp_of_two_runs(double* a, double* b, int n) {
    exp_of_run(a, a, n);
    exp_of_run(b, b, n);
}

}  // namespace kolvex

#endif
