// Planes a*x + b*y + c*z + d = 0 of the crystal model held as four coefficients,
// and the plane arithmetic the model builder needs (vectors: include/vec3.h).
#pragma once

#include <array>
#include <cmath>

#include "include/state.h"

namespace kolvex {

using Plane = std::array<double, 4>;

// Plane value at a point: zero on the plane, positive on the inside once oriented.
inline double plane_value(const Plane& p, const Vec3& x) {
    return p[0] * x[0] + p[1] * x[1] + p[2] * x[2] + p[3];
}

inline Vec3 plane_normal(const Plane& p) { return {p[0], p[1], p[2]}; }

// Turns the plane round; a zero coefficient stays +0 (printed without a sign).
inline void negate(Plane& p) {
    for (double& c : p) c = 0.0 - c;
}

// Plane through three points: (a, b, c) = (P2 - P1) x (P3 - P1), d = -P1 . (P2 x P3),
// written out term by term.
inline Plane plane_through(const Vec3& p1, const Vec3& p2, const Vec3& p3) {
    const double x1 = p1[0], y1 = p1[1], z1 = p1[2];
    const double x2 = p2[0], y2 = p2[1], z2 = p2[2];
    const double x3 = p3[0], y3 = p3[1], z3 = p3[2];
    return {y2 * z3 - z2 * y3 - y1 * z3 + z1 * y3 + y1 * z2 - z1 * y2,
            z2 * x3 - x2 * z3 + x1 * z3 - z1 * x3 - x1 * z2 + z1 * x2,
            x2 * y3 - y2 * x3 - x1 * y3 + y1 * x3 + x1 * y2 - y1 * x2,
            x2 * (y1 * z3 - z1 * y3) - x1 * (y2 * z3 - z2 * y3) - x3 * (y1 * z2 - z1 * y2)};
}

// Largest |a|, |b|, |c|: below a small bound the three points span no plane.
inline double largest_normal_component(const Plane& p) {
    return std::fmax(std::fabs(p[0]), std::fmax(std::fabs(p[1]), std::fabs(p[2])));
}

// Divides by the coefficient of largest magnitude (a, b, c, d scanned in this
// order, the first of equal magnitudes wins), which becomes exactly +1.
inline void normalise_by_largest(Plane& p) {
    double s = 0.0;
    for (double c : p)
        if (std::fabs(c) > std::fabs(s)) s = c;
    for (double& c : p) c = c / s + 0.0;   // + 0.0: no negative zeros
}

}  // namespace kolvex
