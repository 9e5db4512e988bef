// Transmission of one reflection through crystal, gasket and pressure medium:
// the integrals as functions of the model, the grid and the two beam vectors.
//
// Each integral reads the engine's model, grid and cell description and the
// beams handed to it, and returns its factors in a small struct; it changes
// nothing, so that many reflections may be integrated side by side. KOLVEX,
// KOLVEX_FILLG and KOLVEX_SPHERE (routines.h) fill the reflection group from
// the result and report its messages.
#pragma once

#include <optional>
#include <vector>

#include "include/state.h"
#include "model/gasket.h"

namespace kolvex {

// The factors of one reflection, volume averages over the grid (see Reflection
// for their meaning). A fault in the gasket path leaves the sums unnormalised.
struct CrystalFactors {
    double TXTL = 0.0, TXTL_DMU = 0.0, TGAS = 0.0, TMED = 0.0, IFACTOR = 0.0, TOTAL_SCALE = 0.0;
    // Gasket values of the last point evaluated.
    double DIST_I = 0.0, DIST_D = 0.0, GPATH_I = 0.0, GPATH_D = 0.0;
    std::optional<GasketFault> fault;            // the integral stopped at this point
    std::vector<double> negative_medium_paths;   // medium paths below -0.5 um, in point order
};

// Polyhedral crystal (models 1-3) over the grid, with the face values of face_value.
CrystalFactors integrate_polyhedron(const Engine& e, const BeamPair& beams);
// Crystal filling the gasket hole (model 5) over the cylinder grid.
CrystalFactors integrate_filled_gasket(const Engine& e, const BeamPair& beams);
// Sphere (model 4): depends on the scattering angle 2theta (degrees) only.
CrystalFactors integrate_sphere(const Engine& e, double two_theta_deg);

// Whether the integral of the polyhedron applies the pressure-medium factor:
// only with a medium coefficient and a gasket whose faces bound the paths.
inline bool medium_applies(const Engine& e) { return e.dac.IMUMEDIA == 1 && e.model.IGASKET == 1; }

}  // namespace kolvex
