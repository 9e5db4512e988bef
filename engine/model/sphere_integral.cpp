// Transmission of a spherical crystal: in the sphere's own frame the incident
// beam runs along +z and the diffracted beam along (0, sin 2theta, cos 2theta),
// so the integral depends on 2theta alone.
#include <algorithm>
#include <cmath>

#include "include/degrees.h"
#include "include/routines.h"
#include "model/transmission.h"

namespace kolvex {

FactorResult integrate_sphere(const Engine& e, double two_theta_deg) {
    const Crystalmodel& m = e.model;
    const Griddata& g = e.grid;
    const double radius = m.SPHERE_RADIUS;
    const double two_theta = two_theta_deg * kRadPerDeg8;
    const double ca = std::cos(two_theta), sa = std::sin(two_theta);
    const int n = m.NPT[0];   // the same rule along all three axes
    FactorResult result;
    ReflectionFactors& r = result.factors;

    double txtl = 0.0, dmu = 0.0, ifactor = 0.0, total = 0.0;
    for (int i = 0; i < n; ++i) {
        const double x = g.XPT[i];
        const double a = radius * radius - x * x;   // squared radius of the section at x
        for (int j = 0; j < n; ++j) {
            const double y = g.YPT[i][j];
            for (int k = 0; k < n; ++k) {
                const std::size_t zi = Griddata::zindex(i, j, k);
                const double z = g.ZPT[zi];
                const double w = g.XW[i] * g.YW[i][j] * g.ZW[zi];
                // incident path from the surface to the point along +z
                const double incident = z + std::sqrt(std::max(a - y * y, 0.0));
                // coordinates across (u) and along (v) the diffracted beam
                const double u = y * ca - z * sa;
                const double v = y * sa + z * ca;
                const double diffracted = std::sqrt(std::max(a - u * u, 0.0)) - v;
                const double path = diffracted + incident;
                const double t = std::exp(-m.MU * path);
                const double wt = w * t;
                dmu = dmu - path * wt;
                txtl = txtl + wt;

                const Vec3 in_crystal{x + m.MODEL_ORIGIN[0], y + m.MODEL_ORIGIN[1], z + m.MODEL_ORIGIN[2]};
                const double q = GET_INTENSITY(e, in_crystal);
                ifactor = ifactor + w * q;
                total = total + wt * q;
            }
        }
    }

    const double vol = m.XTAL_VOLUME;
    r.TXTL = txtl / vol;
    r.TXTL_DMU = dmu / vol;
    r.TOTAL_SCALE = total / vol;
    r.IFACTOR = ifactor / vol;
    r.TGAS = r.TMED = 1.0;
    return result;
}

}  // namespace kolvex
