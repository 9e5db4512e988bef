// Test and benchmark fixture: integration grids laid independently of the
// model builder (Gauss-Legendre nodes by Newton's method on the Legendre
// polynomials), for convex polyhedra given by their planes, spheres and the
// filled gasket hole.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "include/codes.h"
#include "include/state.h"
#include "model/crystal_model.h"

namespace kolvex::fixture {

// One point of a rule: abscissa x on [-1, 1] and its weight w.
struct Node { double x, w; };

// n-point Gauss-Legendre rule on [-1, 1], ascending abscissae.
inline std::vector<Node> gauss_legendre(int n) {
    std::vector<Node> nodes(n);
    for (int i = 0; i < n; ++i) {
        // This starting guess lies near the i-th largest root of P_n, so roots come out in
        // descending order and are stored from the end.
        double x = std::cos(std::numbers::pi * (i + 0.75) / (n + 0.5));
        double dp = 0.0;
        for (int it = 0; it < 100; ++it) {
            double p0 = 1.0, p1 = x;   // P_0, P_1
            // The three-term recurrence leaves P_n(x) in p1 and P_{n-1}(x) in p0.
            for (int k = 2; k <= n; ++k) {
                const double p2 = ((2.0 * k - 1.0) * x * p1 - (k - 1.0) * p0) / k;
                p0 = p1;
                p1 = p2;
            }
            if (n == 1) p0 = 1.0, p1 = x;
            // Derivative of P_n from P_n and P_{n-1}: n (x P_n - P_{n-1}) / (x^2 - 1).
            dp = n * (x * p1 - p0) / (x * x - 1.0);
            const double dx = p1 / dp;
            x -= dx;
            // Newton stops when a step falls below 1e-16, or after 100 steps at most.
            if (std::abs(dx) < 1e-16) break;
        }
        // Standard Gauss-Legendre weight 2 / ((1 - x^2) P_n'(x)^2), stored at n-1-i so that the
        // abscissae ascend.
        nodes[n - 1 - i] = {x, 2.0 / ((1.0 - x * x) * dp * dp)};
    }
    // The one-point rule is the midpoint with weight 2, the whole length of [-1, 1].
    if (n == 1) nodes[0] = {0.0, 2.0};
    return nodes;
}

// A plane a x + b y + c z + d >= 0 inside.
using Plane = std::array<double, 4>;

inline double value_at(const Plane& p, double x, double y, double z) { return p[0] * x + p[1] * y + p[2] * z + p[3]; }

// The tolerance is scaled by the normal's length and by 1 + |x| + |y| + |z|. A plane with unit
// normal at (10, 0, 0) therefore accepts values down to -1.1e-6, and multiplying a plane's
// coefficients does not change the verdict.
inline bool inside(const std::vector<Plane>& planes, double x, double y, double z, double tol = 1e-7) {
    for (const Plane& p : planes) {
        const double n = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        if (value_at(p, x, y, z) < -tol * n * (1.0 + std::abs(x) + std::abs(y) + std::abs(z))) return false;
    }
    return true;
}

// Corners of the convex polyhedron (intersections of three planes inside all).
inline std::vector<Vec3> corners(const std::vector<Plane>& planes) {
    std::vector<Vec3> out;
    const int n = int(planes.size());
    for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b)
            for (int c = b + 1; c < n; ++c) {
                const Plane &p = planes[a], &q = planes[b], &r = planes[c];
                const double det = p[0] * (q[1] * r[2] - q[2] * r[1]) - p[1] * (q[0] * r[2] - q[2] * r[0]) +
                                   p[2] * (q[0] * r[1] - q[1] * r[0]);
                if (std::abs(det) < 1e-12) continue;
                const Vec3 rhs{-p[3], -q[3], -r[3]};
                // Cramer's rule: each coordinate is the determinant with one column replaced by
                // rhs, divided by det.
                const double x = (rhs[0] * (q[1] * r[2] - q[2] * r[1]) - p[1] * (rhs[1] * r[2] - q[2] * rhs[2]) +
                                  p[2] * (rhs[1] * r[1] - q[1] * rhs[2])) / det;
                const double y = (p[0] * (rhs[1] * r[2] - q[2] * rhs[2]) - rhs[0] * (q[0] * r[2] - q[2] * r[0]) +
                                  p[2] * (q[0] * rhs[2] - rhs[1] * r[0])) / det;
                const double z = (p[0] * (q[1] * rhs[2] - rhs[1] * r[1]) - p[1] * (q[0] * rhs[2] - rhs[1] * r[0]) +
                                  rhs[0] * (q[0] * r[1] - q[1] * r[0])) / det;
                if (!inside(planes, x, y, z)) continue;
                bool seen = false;
                for (const Vec3& v : out)
                    if (std::abs(v[0] - x) + std::abs(v[1] - y) + std::abs(v[2] - z) < 1e-6 * (1 + std::abs(x))) seen = true;
                if (!seen) out.push_back({x, y, z});
            }
    return out;
}

// An NGRID of n gives 2^n points on the axis.
inline int npt_of(int ngrid) { return 1 << ngrid; }

// Lays the product-rule grid over a convex polyhedron: x over its extent, y
// over the section at x, z over the chord at (x, y); fills B (scaled by 100
// as the model keeps it), the corners and XTAL_VOLUME.
inline void lay_polyhedron(Engine& e, const std::vector<Plane>& planes, std::array<int, 3> ngrid, double mu_per_um) {
    Crystalmodel& m = e.model;
    Griddata& g = e.grid;
    m.MODEL_TYPE = Model::XyzFace;
    m.NFACE = int(planes.size());
    for (int f = 0; f < m.NFACE; ++f)
        for (int c = 0; c < 4; ++c) m.B[f][c] = 100.0 * planes[f][c];
    const std::vector<Vec3> cs = corners(planes);
    m.NCORNER = int(cs.size());
    // The x extent is taken from the corners alone.
    double xlo = 1e300, xhi = -1e300;
    for (int i = 0; i < m.NCORNER; ++i) {
        m.CORNER[i] = cs[i];
        xlo = std::min(xlo, cs[i][0]);
        xhi = std::max(xhi, cs[i][0]);
    }
    m.XMIN[0] = xlo, m.XMAX[0] = xhi;
    for (int a = 0; a < 3; ++a) m.NGRID[a] = ngrid[a], m.NPT[a] = npt_of(ngrid[a]);
    const auto rx = gauss_legendre(m.NPT[0]), ry = gauss_legendre(m.NPT[1]), rz = gauss_legendre(m.NPT[2]);
    double volume = 0.0;
    for (int i = 0; i < m.NPT[0]; ++i) {
        // Maps the node from [-1, 1] onto [xlo, xhi] and scales the weight by the half-width. With
        // xlo = -30 and xhi = 30, node 0.5 maps to x = 15 and the weight is multiplied by 30.
        const double x = 0.5 * (xhi + xlo) + 0.5 * (xhi - xlo) * rx[i].x;
        g.XPT[i] = x;
        g.XW[i] = 0.5 * (xhi - xlo) * rx[i].w;
        // section at x: y extent over intersections of two planes inside all
        double ylo = 1e300, yhi = -1e300;
        for (std::size_t a = 0; a < planes.size(); ++a)
            for (std::size_t b = a + 1; b < planes.size(); ++b) {
                const Plane &p = planes[a], &q = planes[b];
                // At fixed x, two planes meet on a line. This 2x2 system in (y, z) gives its
                // point, and pairs whose (b, c) parts are parallel are skipped.
                const double det = p[1] * q[2] - p[2] * q[1];
                if (std::abs(det) < 1e-12) continue;
                const double r1 = -(p[3] + p[0] * x), r2 = -(q[3] + q[0] * x);
                const double y = (q[2] * r1 - p[2] * r2) / det, z = (p[1] * r2 - q[1] * r1) / det;
                if (inside(planes, x, y, z)) ylo = std::min(ylo, y), yhi = std::max(yhi, y);
            }
        for (int j = 0; j < m.NPT[1]; ++j) {
            const double y = 0.5 * (yhi + ylo) + 0.5 * (yhi - ylo) * ry[j].x;
            g.YPT[i][j] = y;
            g.YW[i][j] = 0.5 * (yhi - ylo) * ry[j].w;
            // At (x, y), a plane with c > 0 bounds z from below and one with c < 0 from above.
            // Planes parallel to z give no bound on z here.
            double zlo = -1e300, zhi = 1e300;
            for (const Plane& p : planes) {
                if (std::abs(p[2]) < 1e-12) continue;
                const double z = -(p[0] * x + p[1] * y + p[3]) / p[2];
                if (p[2] > 0) zlo = std::max(zlo, z);
                else zhi = std::min(zhi, z);
            }
            for (int k = 0; k < m.NPT[2]; ++k) {
                const std::size_t zi = Griddata::zindex(i, j, k);
                const double z = 0.5 * (zhi + zlo) + 0.5 * (zhi - zlo) * rz[k].x;
                g.ZPT[zi] = z;
                g.ZW[zi] = 0.5 * (zhi - zlo) * rz[k].w;
                // The volume is the sum of the products of the three weights. For a box every
                // chord is exact, so the sum equals the box volume.
                volume += g.XW[i] * g.YW[i][j] * g.ZW[zi];
            }
        }
    }
    m.XTAL_VOLUME = volume;
    mark_faces_beyond_grid(m, g);
    m.MU = mu_per_um;
    // The absorption flag is set only for a positive coefficient.
    m.IMU = mu_per_um > 0 ? 1 : 0;
}

// Box [lo, hi] along each axis.
inline std::vector<Plane> box(const Vec3& lo, const Vec3& hi) {
    std::vector<Plane> p;
    for (int a = 0; a < 3; ++a) {
        Plane low{0, 0, 0, -lo[a]}, high{0, 0, 0, hi[a]};
        low[a] = 1.0;
        high[a] = -1.0;
        p.push_back(low);
        p.push_back(high);
    }
    return p;
}

// Planes tangent to a sphere of radius r at n points spread evenly over it.
inline std::vector<Plane> facetted_sphere(int n, double r) {
    std::vector<Plane> p;
    // The golden angle spreads the n points in longitude, while y steps evenly from 1 - 1/n down
    // to -1 + 1/n.
    const double golden = std::numbers::pi * (3.0 - std::sqrt(5.0));
    for (int i = 0; i < n; ++i) {
        const double y = 1.0 - 2.0 * (i + 0.5) / n, s = std::sqrt(1.0 - y * y), phi = golden * i;
        // The plane -u·p + r >= 0 keeps points with u·p <= r, so it touches the sphere at r u.
        p.push_back({-s * std::cos(phi), -y, -s * std::sin(phi), r});
    }
    return p;
}

// Sphere grid: the same rule along every axis, in the sphere's own frame.
inline void lay_sphere(Engine& e, double radius, int ngrid, double mu_per_um) {
    Crystalmodel& m = e.model;
    Griddata& g = e.grid;
    m.MODEL_TYPE = Model::Sphere;
    m.SPHERE_RADIUS = radius;
    m.NGRID[0] = ngrid;
    m.NPT = {npt_of(ngrid), 0, 0};
    const int n = m.NPT[0];
    const auto rule = gauss_legendre(n);
    double volume = 0.0;
    for (int i = 0; i < n; ++i) {
        g.XPT[i] = radius * rule[i].x;
        g.XW[i] = radius * rule[i].w;
        // Half-chord in y at this x. It shrinks to 0 only at x = ±radius, which the open Gauss
        // nodes never reach.
        const double a = std::sqrt(radius * radius - g.XPT[i] * g.XPT[i]);
        for (int j = 0; j < n; ++j) {
            g.YPT[i][j] = a * rule[j].x;
            g.YW[i][j] = a * rule[j].w;
            const double b = std::sqrt(a * a - g.YPT[i][j] * g.YPT[i][j]);
            for (int k = 0; k < n; ++k) {
                const std::size_t zi = Griddata::zindex(i, j, k);
                g.ZPT[zi] = b * rule[k].x;
                g.ZW[zi] = b * rule[k].w;
                volume += g.XW[i] * g.YW[i][j] * g.ZW[zi];
            }
        }
    }
    m.XTAL_VOLUME = volume;
    mark_faces_beyond_grid(m, g);
    m.MU = mu_per_um;
    m.IMU = mu_per_um > 0 ? 1 : 0;
}

// The gasket of a cell, per-micrometre coefficient (negative: opaque).
inline void set_gasket(Engine& e, double thickness, double radius, double mu_per_um, double fraction = 0.0) {
    e.dac.GASKET_THICKNESS = thickness;
    e.dac.GASKET_RADIUS = radius;
    e.dac.GASKET_MU = mu_per_um;
    e.dac.IOPAQUE = mu_per_um < 0 ? 1 : 0;
    e.dac.GASKET_FRACTION = fraction;
    e.model.IGASKET = 1;
}

// Crystal filling the gasket hole: cylinder about y between 0 and the gasket thickness.
inline void lay_filled_gasket(Engine& e, std::array<int, 3> ngrid, double mu_per_um) {
    Crystalmodel& m = e.model;
    Griddata& g = e.grid;
    const double r = e.dac.GASKET_RADIUS, t = e.dac.GASKET_THICKNESS;
    m.MODEL_TYPE = Model::FilledGasket;
    for (int a = 0; a < 3; ++a) m.NGRID[a] = ngrid[a], m.NPT[a] = npt_of(ngrid[a]);
    const auto rx = gauss_legendre(m.NPT[0]), ry = gauss_legendre(m.NPT[1]), rz = gauss_legendre(m.NPT[2]);
    double volume = 0.0;
    for (int i = 0; i < m.NPT[0]; ++i) {
        g.XPT[i] = r * rx[i].x;
        g.XW[i] = r * rx[i].w;
        const double h = std::sqrt(r * r - g.XPT[i] * g.XPT[i]);
        for (int j = 0; j < m.NPT[1]; ++j) {
            // Maps [-1, 1] onto [0, t], between the two anvil faces.
            g.YPT[i][j] = t / 2 + t / 2 * ry[j].x;
            g.YW[i][j] = t / 2 * ry[j].w;
            for (int k = 0; k < m.NPT[2]; ++k) {
                const std::size_t zi = Griddata::zindex(i, j, k);
                g.ZPT[zi] = h * rz[k].x;
                g.ZW[zi] = h * rz[k].w;
                volume += g.XW[i] * g.YW[i][j] * g.ZW[zi];
            }
        }
    }
    m.XTAL_VOLUME = volume;
    mark_faces_beyond_grid(m, g);
    m.MU = mu_per_um;
    m.IMU = mu_per_um > 0 ? 1 : 0;
}

inline Vec3 unit(const Vec3& v) { return normalised(v); }

}  // namespace kolvex::fixture
