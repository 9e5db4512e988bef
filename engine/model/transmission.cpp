// The crystal routines of one reflection: each integrates its model over the
// grid for the given beams and returns the crystal's part of the factors with
// the messages of the gasket and medium paths.
#include "model/transmission.h"

#include "include/routines.h"

namespace kolvex {

FactorResult KOLVEX(const Engine& e, const Vec3& cosp, const Vec3& cosd) {
    return integrate_polyhedron(e, {cosp, cosd});
}

FactorResult KOLVEX_FILLG(const Engine& e, const Vec3& cosp, const Vec3& cosd) {
    return integrate_filled_gasket(e, {cosp, cosd});
}

FactorResult KOLVEX_SPHERE(const Engine& e, double two_theta) { return integrate_sphere(e, two_theta); }

void CHECK_SHADOW(Engine& e, int& istatus) {
    istatus = corner_shadow_status(GasketCell::of(e.dac), {e.refl.COSP, e.refl.COSD}, e.model);
}

}  // namespace kolvex
