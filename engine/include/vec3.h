// The 3-vector and 3x3 matrix of the engine's geometry (crystal frame, beam
// directions, orientation matrix) and the operations every folder needs.
//
// Sums run in index order (x, y, z), as the products have always been
// written, so that a result does not depend on where it is computed.
#pragma once

#include <array>
#include <cmath>

namespace kolvex {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<std::array<double, 3>, 3>;

inline double dot(const Vec3& u, const Vec3& v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; }

inline double norm(const Vec3& v) { return std::sqrt(dot(v, v)); }

// The unit vector along v (v must not be zero).
inline Vec3 normalised(const Vec3& v) {
    const double n = norm(v);
    return {v[0] / n, v[1] / n, v[2] / n};
}

inline Vec3 cross(const Vec3& u, const Vec3& v) {
    return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

// Matrix times vector. Each row is summed from +0, so a row whose products
// are all negative zeros gives +0.
inline Vec3 multiply(const Mat3& m, const Vec3& v) {
    Vec3 out;
    for (int j = 0; j < 3; ++j) out[j] = 0.0 + m[j][0] * v[0] + m[j][1] * v[1] + m[j][2] * v[2];
    return out;
}

}  // namespace kolvex
