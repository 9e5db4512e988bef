// Transmission of a rectangular box for any two beams, independent of the
// engine's grids: the box is cut into the convex cells in which each beam
// leaves through one face, so that the path, and with it the exponent, is
// linear in the point over a cell; each cell is cut into tetrahedra and the
// smooth integrand exp(-mu L) is integrated on each by a collapsed
// (Duffy 1982) product Gauss-Legendre rule of high order, which converges to
// rounding there. Test and benchmark support: the reference value that the
// error of each grid order is measured against.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "include/state.h"
#include "model/grid_fixture.h"

namespace kolvex::exact {

// n . p + d >= 0 inside.
struct Halfspace {
    Vec3 n;
    double d;
    double at(const Vec3& p) const { return n[0] * p[0] + n[1] * p[1] + n[2] * p[2] + d; }
};

inline Vec3 minus(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Corners of the convex polytope of the halfspaces: every point where three of
// the planes meet that lies inside all of them.
inline std::vector<Vec3> corners(const std::vector<Halfspace>& h, double tol) {
    std::vector<Vec3> out;
    for (std::size_t a = 0; a < h.size(); ++a)
        for (std::size_t b = a + 1; b < h.size(); ++b)
            for (std::size_t c = b + 1; c < h.size(); ++c) {
                const Vec3 bc = cross(h[b].n, h[c].n);
                const double det = dot(h[a].n, bc);
                if (std::abs(det) < 1e-12) continue;
                const Vec3 ca = cross(h[c].n, h[a].n), ab = cross(h[a].n, h[b].n);
                Vec3 p;
                for (int i = 0; i < 3; ++i) p[i] = -(h[a].d * bc[i] + h[b].d * ca[i] + h[c].d * ab[i]) / det;
                if (std::all_of(h.begin(), h.end(), [&](const Halfspace& s) { return s.at(p) > -tol; }) &&
                    std::none_of(out.begin(), out.end(), [&](const Vec3& q) {
                        return std::abs(q[0] - p[0]) + std::abs(q[1] - p[1]) + std::abs(q[2] - p[2]) < tol;
                    }))
                    out.push_back(p);
            }
    return out;
}

// Gauss-Legendre rule on [0, 1].
inline std::vector<fixture::Node> rule01(int n) {
    std::vector<fixture::Node> r = fixture::gauss_legendre(n);
    for (fixture::Node& q : r) q = {0.5 * (q.x + 1.0), 0.5 * q.w};
    return r;
}

// Integral of f over the tetrahedron v0 v1 v2 v3: the unit simplex collapsed
// onto the unit cube, s = x, t = (1 - x) y, u = (1 - x)(1 - y) z.
template <class F>
double over_tetrahedron(const std::array<Vec3, 4>& v, const std::vector<fixture::Node>& r, F&& f) {
    const Vec3 e1 = minus(v[1], v[0]), e2 = minus(v[2], v[0]), e3 = minus(v[3], v[0]);
    const double jac = std::abs(dot(e1, cross(e2, e3)));
    double sum = 0.0;
    for (const auto& qx : r)
        for (const auto& qy : r)
            for (const auto& qz : r) {
                const double s = qx.x, t = (1 - qx.x) * qy.x, u = (1 - qx.x) * (1 - qy.x) * qz.x;
                const Vec3 p{v[0][0] + e1[0] * s + e2[0] * t + e3[0] * u, v[0][1] + e1[1] * s + e2[1] * t + e3[1] * u,
                             v[0][2] + e1[2] * s + e2[2] * t + e3[2] * u};
                sum += qx.w * qy.w * qz.w * (1 - qx.x) * (1 - qx.x) * (1 - qy.x) * f(p);
            }
    return sum * jac;
}

// Integral of f over the convex polytope of the halfspaces: tetrahedra from
// its centre to a fan of triangles over each face.
template <class F>
double over_polytope(const std::vector<Halfspace>& h, const std::vector<fixture::Node>& r, F&& f) {
    constexpr double kTol = 1e-9;
    const std::vector<Vec3> c = corners(h, kTol);
    if (c.size() < 4) return 0.0;
    Vec3 centre{0, 0, 0};
    for (const Vec3& p : c)
        for (int i = 0; i < 3; ++i) centre[i] += p[i] / double(c.size());
    double sum = 0.0;
    std::vector<std::vector<std::size_t>> faces_seen;   // a plane given twice bounds one face
    for (const Halfspace& s : h) {
        std::vector<Vec3> face;
        std::vector<std::size_t> on_face;
        for (std::size_t k = 0; k < c.size(); ++k)
            if (std::abs(s.at(c[k])) < kTol * 1e3) face.push_back(c[k]), on_face.push_back(k);
        if (face.size() < 3 || std::find(faces_seen.begin(), faces_seen.end(), on_face) != faces_seen.end()) continue;
        faces_seen.push_back(on_face);
        Vec3 fc{0, 0, 0};
        for (const Vec3& p : face)
            for (int i = 0; i < 3; ++i) fc[i] += p[i] / double(face.size());
        // order the face's corners by angle about its centre, in the face's plane
        const Vec3 a = minus(face[0], fc), b = cross(s.n, a);
        std::sort(face.begin(), face.end(), [&](const Vec3& p, const Vec3& q) {
            return std::atan2(dot(minus(p, fc), b), dot(minus(p, fc), a)) <
                   std::atan2(dot(minus(q, fc), b), dot(minus(q, fc), a));
        });
        for (std::size_t k = 1; k + 1 < face.size(); ++k)
            sum += over_tetrahedron({centre, face[0], face[k], face[k + 1]}, r, f);
    }
    return sum;
}

// Mean of exp(-mu L) over the box [lo, hi], L the path of both beams from a
// point to the surface, traced outward along each.
inline double box_transmission(const Vec3& lo, const Vec3& hi, double mu, const Vec3& cosp, const Vec3& cosd,
                               int order = 16) {
    const std::vector<fixture::Node> r = rule01(order);
    // exit through the face of axis a: t = (bound - p_a) / u_a, linear in p
    struct Exit {
        Vec3 grad;
        double at0;
    };
    auto exits = [&](const Vec3& u) {
        std::vector<Exit> e;
        for (int a = 0; a < 3; ++a) {
            if (std::abs(u[a]) < 1e-14) continue;
            Vec3 g{0, 0, 0};
            g[a] = -1.0 / u[a];
            e.push_back({g, (u[a] > 0 ? hi[a] : lo[a]) / u[a]});
        }
        return e;
    };
    const std::vector<Exit> ep = exits(cosp), ed = exits(cosd);
    std::vector<Halfspace> box;
    for (int a = 0; a < 3; ++a) {
        Vec3 n{0, 0, 0};
        n[a] = 1.0;
        box.push_back({n, -lo[a]});
        n[a] = -1.0;
        box.push_back({n, hi[a]});
    }
    double sum = 0.0;
    for (std::size_t i = 0; i < ep.size(); ++i)
        for (std::size_t k = 0; k < ed.size(); ++k) {
            std::vector<Halfspace> cell = box;
            // exit i is the nearest of the incident beam's, exit k of the diffracted beam's
            for (std::size_t j = 0; j < ep.size(); ++j)
                if (j != i) cell.push_back({minus(ep[j].grad, ep[i].grad), ep[j].at0 - ep[i].at0});
            for (std::size_t l = 0; l < ed.size(); ++l)
                if (l != k) cell.push_back({minus(ed[l].grad, ed[k].grad), ed[l].at0 - ed[k].at0});
            const Exit& p = ep[i];
            const Exit& d = ed[k];
            sum += over_polytope(cell, r, [&](const Vec3& x) {
                const double path = dot(p.grad, x) + p.at0 + dot(d.grad, x) + d.at0;
                return std::exp(-mu * path);
            });
        }
    const double volume = (hi[0] - lo[0]) * (hi[1] - lo[1]) * (hi[2] - lo[2]);
    return sum / volume;
}

}  // namespace kolvex::exact
