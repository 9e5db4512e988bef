// Exponentials of a contiguous run of values at once, with the vector
// variants of the C library's exp (glibc's libmvec) where the processor has them.
#pragma once

namespace kolvex {

// y[k] = exp(x[k]) for 0 <= k < n (x and y may be the same array). Each value
// is within a few units in the last place of std::exp, and exp(0) is exactly 1.
void exp_of_run(const double* x, double* y, int n);

}  // namespace kolvex
