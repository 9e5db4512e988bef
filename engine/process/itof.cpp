// Correction factors of one reflection: anvil and backing-plate transmission
// from the beams' angles to the cell axis, the crystal's transmission, the
// total factor, the extinction-listing quantity BETA and the D and O flags.
#include <algorithm>
#include <cmath>

#include "include/routines.h"
#include "services/messages.h"

namespace kolvex {

namespace {

// Beyond about 70 deg from the cell axis a beam runs into the cell body.
constexpr double kMaxPsi = 1.22;   // rad

double arccos(double c) { return std::acos(std::clamp(c, -1.0, 1.0)); }

// Angle to the cell axis and the anvil the beam passes. COSP points back
// towards the source, so a source on the -y side means the incident beam
// enters through anvil 1; a diffracted beam towards +y leaves through anvil 2.
void beam_angles(Reflection& r) {
    if (r.COSP[1] >= 0) r.PSII = arccos(r.COSP[1]), r.IANVILI = 2;
    else r.PSII = arccos(-r.COSP[1]), r.IANVILI = 1;
    if (r.COSD[1] > 0) r.PSID = arccos(r.COSD[1]), r.IANVILD = 2;
    else r.PSID = arccos(-r.COSD[1]), r.IANVILD = 1;
}

void anvil_factor(Engine& e) {
    Reflection& r = e.refl;
    if (e.dac.DAC_TYPE == 0) {
        r.TDAC = 1.0;
        return;
    }
    beam_angles(r);
    if (r.PSII > kMaxPsi || r.PSID > kMaxPsi) {
        r.TDAC = 0.0;
        if (e.dac.IPSIWARN == 0) {
            WARNING(e, std::string(" REFLECTION WITH PSI > 70 DEG") + " DACABS SET ZERO. CHECK DATA, UB AND BLAXES");
            e.dac.IPSIWARN = 1;
        }
        return;
    }
    r.TDAC = 1.0 / (DIABS(e, r.PSII, r.IANVILI) * DIABS(e, r.PSID, r.IANVILD));
}

void crystal_factors(Engine& e) {
    Reflection& r = e.refl;
    switch (e.model.MODEL_TYPE) {
        case 0:   // no crystal: neither attenuated nor shadowed
            r.TOTAL_SCALE = r.TXTL = r.TXTL_DMU = r.TGAS = r.TMED = r.IFACTOR = 1.0;
            break;
        case 4: KOLVEX_SPHERE(e); break;
        case 5: KOLVEX_FILLG(e); break;
        default: KOLVEX(e); break;
    }
}

// (1 + cos^4 2theta)/(1 + cos^2 2theta) (lambda/V)^2 times the
// transmission-weighted mean path -TXTL_DMU/TXTL over sin theta cos theta.
double beta(const Engine& e) {
    const Reflection& r = e.refl;
    if (e.model.IMU == 0 || r.TXTL < 0.0001) return 0.0;
    const double s = std::abs(std::sin(r.ANGL[0] / 114.5916));   // 360/pi: the argument is theta
    const double c = std::sqrt(1.0 - s * s);
    const double k = c * c - s * s;   // cos 2theta
    if (s <= 0.0001 || std::abs(c) <= 0.001) return 0.0;
    return -1588.83 * (std::pow(k, 4) + 1.0) * e.model.WAVE_VOL_SQ * r.TXTL_DMU / ((k * k + 1.0) * r.TXTL * s * c);
}

void cell_flags(Engine& e) {
    Reflection& r = e.refl;
    Dac& d = e.dac;
    if (r.PSII > d.PSIMAX[r.IANVILI == 2 ? 1 : 0] || r.PSID > d.PSIMAX[r.IANVILD == 2 ? 1 : 0]) {
        ++d.NPSIREJ;
        r.F[2] = 'D';   // beyond the anvils' opening
    }
    if (r.TGAS < d.GASKET_FRACTION) {
        r.F[3] = 'O';   // obscured by the gasket
        ++d.NOBSCURED;
    }
}

}  // namespace

void ITOF(Engine& e) {
    Reflection& r = e.refl;
    anvil_factor(e);
    r.VFACTOR = e.dac.SMALLBEAM == 1 ? std::cos(r.PSII) : 1.0;
    crystal_factors(e);
    if (e.flags.IABORT == 1) return;
    r.TOTAL_SCALE = r.TOTAL_SCALE * r.TDAC / r.VFACTOR;
    r.BETA = beta(e);
    if (e.dac.DAC_TYPE > 0) cell_flags(e);
}

}  // namespace kolvex
