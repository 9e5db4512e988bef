// Transmission of a crystal that fills the gasket hole: the crystal path of
// each beam runs from the point to the anvil face, less its part inside the
// gasket wall.
#include <cmath>

#include "include/routines.h"
#include "model/transmission.h"

namespace kolvex {

FactorResult integrate_filled_gasket(const Engine& e, const BeamPair& beams) {
    const Crystalmodel& m = e.model;
    const Griddata& g = e.grid;
    const GasketCell cell = GasketCell::of(e.dac);
    FactorResult result;
    ReflectionFactors& r = result.factors;
    r.TMED = 1.0;   // the hole holds no pressure medium

    double txtl = 0.0, dmu = 0.0, tgas = 0.0, ifactor = 0.0, total = 0.0;
    auto partial_sums = [&] {
        r.TXTL = txtl, r.TXTL_DMU = dmu, r.TGAS = tgas, r.IFACTOR = ifactor, r.TOTAL_SCALE = total;
    };
    for (int i = 0; i < m.NPT[0]; ++i) {
        for (int j = 0; j < m.NPT[1]; ++j) {
            StepLadder ladder(g.YPT[i][j], 0.01 * cell.thickness);   // shared by the chord's points
            for (int k = 0; k < m.NPT[2]; ++k) {
                const std::size_t z = Griddata::zindex(i, j, k);
                const double w = g.XW[i] * g.YW[i][j] * g.ZW[z];
                const Vec3 p{g.XPT[i], g.YPT[i][j], g.ZPT[z]};

                // paths of both beams from the point to the anvil faces
                const ShadowTest s = ISHADOW(cell, beams, p);
                if (s.status == kGrazing) continue;   // adds nothing to any sum
                const double to_faces = s.DIST_I + s.DIST_D;

                // the gasket paths from the same shadow test
                const GasketPaths gt = gasket_paths(cell, beams, p, s, ladder);
                r.DIST_I = gt.DIST_I, r.DIST_D = gt.DIST_D, r.GPATH_I = gt.GPATH_I, r.GPATH_D = gt.GPATH_D;
                if (gt.faulted) {
                    result.messages.fault = gt.fault.message();
                    partial_sums();
                    return result;
                }
                const double gas = gt.stopped ? 0.0 : std::exp(gt.exponent);

                double wt = w;
                if (m.IMU != 0) {
                    const double path = to_faces - gt.GPATH_I - gt.GPATH_D;
                    const double t = std::exp(-m.MU * path);
                    wt = w * t;
                    dmu = dmu - path * wt;
                    txtl = txtl + wt;
                }

                const double q = GET_INTENSITY(e, p);
                ifactor = ifactor + w * q;
                tgas = tgas + w * gas;
                total = total + wt * gas * q;
            }
        }
    }

    const double v = m.XTAL_VOLUME;
    if (m.IMU == 1) {
        r.TXTL = txtl / v;
        r.TXTL_DMU = dmu / v;
    } else {
        r.TXTL = r.TXTL_DMU = 1.0;
    }
    r.TGAS = tgas / v;
    r.TOTAL_SCALE = total / v;
    r.IFACTOR = ifactor / v;
    return result;
}

}  // namespace kolvex
