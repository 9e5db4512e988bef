// The correction factors of one reflection, and the messages their
// integration gave: one value that the integrals return, the reflection group
// carries and the rescaling pass keeps, so that it is never copied field by
// field between look-alike structs.
#pragma once

#include <string>
#include <vector>

namespace kolvex {

struct ReflectionFactors {
    double TXTL = 1.0;         // crystal transmission, volume average
    double TXTL_DMU = 0.0;     // its derivative by mu: minus the transmission-weighted path
    double TGAS = 1.0;         // gasket transmission
    double TMED = 1.0;         // pressure-medium transmission
    double TDAC = 1.0;         // 1 / (anvil and backing-plate transmission of both beams)
    double IFACTOR = 1.0;      // relative beam intensity over the crystal
    double VFACTOR = 1.0;      // illuminated volume when the beam is smaller than the crystal
    double TOTAL_SCALE = 1.0;  // the factor the intensity is divided by
    double BETA = 0.0;         // the extinction-listing quantity
    double PSII = 0.0, PSID = 0.0;   // each beam's angle to the cell axis (rad)
    int IANVILI = 0, IANVILD = 0;    // the anvil each beam passes, 1 or 2
    // Gasket values of the last grid point evaluated.
    double DIST_I = 0.0, DIST_D = 0.0, GPATH_I = 0.0, GPATH_D = 0.0;
};

// What the integration of one reflection has to say, held as values so that a
// repeated pass over the data says it again without integrating again.
struct FactorMessages {
    bool psi_beyond_cell_body = false;           // a beam more than 1.22 rad from the cell axis
    std::vector<double> negative_medium_paths;   // medium paths below -0.5 um, in point order
    std::string fault;                           // the gasket path search stopped: a fatal error
};

// A reflection's factors with the messages of their integration.
struct FactorResult {
    ReflectionFactors factors;
    FactorMessages messages;
};

}  // namespace kolvex
