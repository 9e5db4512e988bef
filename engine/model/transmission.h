// Transmission of one reflection through crystal, gasket and pressure medium:
// the integrals as functions of the model, the grid and the two beam vectors.
//
// Each integral reads the engine's model, grid and cell description and the
// beams handed to it, and returns the crystal's part of the factors (TXTL,
// TXTL_DMU, TGAS, TMED, IFACTOR, TOTAL_SCALE and the gasket values, volume
// averages over the grid) with its messages; it changes nothing, so that many
// reflections may be integrated side by side. A fault in the gasket path
// leaves the sums unnormalised.
#pragma once

#include "include/state.h"
#include "model/gasket.h"

namespace kolvex {

// Polyhedral crystal (models 1-3) over the grid, with the face values of face_value.
FactorResult integrate_polyhedron(const Engine& e, const BeamPair& beams);
// Crystal filling the gasket hole (model 5) over the cylinder grid.
FactorResult integrate_filled_gasket(const Engine& e, const BeamPair& beams);
// Sphere (model 4): depends on the scattering angle 2theta (degrees) only.
FactorResult integrate_sphere(const Engine& e, double two_theta_deg);

// Whether the integral of the polyhedron applies the pressure-medium factor:
// only with a medium coefficient and a gasket whose faces bound the paths.
inline bool medium_applies(const Engine& e) { return e.dac.IMUMEDIA == 1 && e.model.IGASKET == 1; }

}  // namespace kolvex
