// Decimals of a fixed-width F field chosen per value, so that small numbers
// keep their precision and large ones still fit.
#include <cmath>
#include <string>

#include "fixed_format.h"
#include "include/routines.h"

namespace kolvex {

namespace {
// A value is shifted up by this much before its digits are counted, so that a
// value just below a power of ten that rounds up to it is counted with the
// longer width.
constexpr double kRoundingShift = 0.001;

bool fits(int w, int d, double x) { return rec::fixed_fits(w, d, x); }
}  // namespace

void DYNAMIC_FT(int w, double x, int& d, int& err) {
    err = 0;
    if (!std::isfinite(x)) {
        err = 1;
        return;
    }
    // Count the places before the point (one more for the sign).
    double v = x + kRoundingShift;
    bool negative = !(v > 0.0);
    double limit = negative ? std::pow(10.0, w - 2) - 1.0 : std::pow(10.0, w - 1) - 1.0;
    if (negative) v = std::fabs(v);
    if (v > limit) {
        err = 1;
        return;
    }
    int n = 1;   // the decimal point
    do {
        v = v / 10.0;
        ++n;
    } while (v > 1.0);
    if (negative) ++n;
    int decimals = w - n;
    // A value that rounds up across a power of ten at these decimals (99999.96
    // in F7.1) needs one place fewer after the point.
    while (decimals >= 0 && !fits(w, decimals, x)) --decimals;
    if (decimals < 0) {
        err = 1;
        return;
    }
    d = decimals;
}

}  // namespace kolvex
