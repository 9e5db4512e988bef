// Whether the face planes of a polyhedral crystal enclose a volume.
//
// Inside is where a*x + b*y + c*z + d >= 0 for every plane, so a step along a
// direction u stays inside exactly when n.u >= 0 for every inward normal
// n = (a, b, c). The crystal is bounded when no such u other than zero
// exists. Those u form a cone; when it holds more than zero it holds a whole
// line orthogonal to every normal (all normals in one plane, or all on one
// line), or one of its edges, where two of the conditions n.u >= 0 hold with
// equality: u is then the cross product of two normals, with either sign.
// Trying every such cross product therefore finds an open direction whenever
// there is one.
#include "model/closure.h"

#include <cmath>

namespace kolvex {

namespace {

// Rounding in unit normals: a cross product shorter than this comes from
// parallel normals, and a step that leaves a face by less than this (per unit
// of length) does not leave it.
constexpr double kRounding = 1.0e-9;

Vec3 unit_normal(const Plane& p) { return normalised(plane_normal(p)); }

bool stays_inside(std::span<const Plane> planes, const Vec3& u) {
    for (const Plane& p : planes)
        if (dot(unit_normal(p), u) < -kRounding) return false;
    return true;
}

// A unit vector orthogonal to n.
Vec3 orthogonal_to(const Vec3& n) {
    const Vec3 axis = std::fabs(n[0]) < 0.9 ? Vec3{1.0, 0.0, 0.0} : Vec3{0.0, 1.0, 0.0};
    return normalised(cross(n, axis));
}

}  // namespace

std::optional<Vec3> open_direction(std::span<const Plane> planes) {
    if (planes.empty()) return Vec3{1.0, 0.0, 0.0};
    bool all_parallel = true;
    for (std::size_t i = 0; i < planes.size(); ++i)
        for (std::size_t k = i + 1; k < planes.size(); ++k) {
            const Vec3 c = cross(unit_normal(planes[i]), unit_normal(planes[k]));
            if (norm(c) < kRounding) continue;
            all_parallel = false;
            const Vec3 u = normalised(c);
            if (stays_inside(planes, u)) return u;
            const Vec3 back{-u[0], -u[1], -u[2]};
            if (stays_inside(planes, back)) return back;
        }
    // All normals on one line: every direction across them stays inside.
    if (all_parallel) return orthogonal_to(unit_normal(planes[0]));
    return std::nullopt;
}

bool corners_span_volume(std::span<const Vec3> corners, double tolerance) {
    if (corners.size() < 4) return false;
    const Vec3& o = corners[0];
    auto from_o = [&](const Vec3& c) { return Vec3{c[0] - o[0], c[1] - o[1], c[2] - o[2]}; };
    // the corner farthest from the first, then the one farthest from the line through both
    Vec3 a{};
    for (const Vec3& c : corners)
        if (norm(from_o(c)) > norm(a)) a = from_o(c);
    if (norm(a) <= tolerance) return false;
    const Vec3 along = normalised(a);
    Vec3 across{};
    for (const Vec3& c : corners) {
        const Vec3 off = cross(along, from_o(c));
        if (norm(off) > norm(across)) across = off;
    }
    if (norm(across) <= tolerance) return false;
    // the normal of the plane through the three; some corner must lie off it
    const Vec3 n = normalised(across);
    for (const Vec3& c : corners)
        if (std::fabs(dot(n, from_o(c))) > tolerance) return true;
    return false;
}

}  // namespace kolvex
