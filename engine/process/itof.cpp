// Correction factors of one reflection: anvil and backing-plate transmission
// from the beams' angles to the cell axis, the crystal's transmission, the
// total factor, the extinction-listing quantity BETA and the D and O flags.
#include <algorithm>
#include <cmath>

#include "include/codes.h"
#include "include/degrees.h"
#include "include/routines.h"
#include "services/messages.h"
#include "services/streams.h"

namespace kolvex {

namespace {

// Beyond about 70 deg from the cell axis a beam runs into the cell body.
constexpr double kMaxPsi = 1.22;   // rad

double arccos(double c) { return std::acos(std::clamp(c, -1.0, 1.0)); }

// Angle to the cell axis and the anvil the beam passes. COSP points back
// towards the source, so a source on the -y side means the incident beam
// enters through anvil 1; a diffracted beam towards +y leaves through anvil 2.
void beam_angles(ReflectionFactors& f, const Vec3& cosp, const Vec3& cosd) {
    if (cosp[1] >= 0) f.PSII = arccos(cosp[1]), f.IANVILI = 2;
    else f.PSII = arccos(-cosp[1]), f.IANVILI = 1;
    if (cosd[1] > 0) f.PSID = arccos(cosd[1]), f.IANVILD = 2;
    else f.PSID = arccos(-cosd[1]), f.IANVILD = 1;
}

void anvil_factor(const Engine& e, const Vec3& cosp, const Vec3& cosd, FactorResult& result) {
    ReflectionFactors& f = result.factors;
    if (e.dac.DAC_TYPE == DacType::None) {
        f.TDAC = 1.0;
        return;
    }
    beam_angles(f, cosp, cosd);
    if (f.PSII > kMaxPsi || f.PSID > kMaxPsi) {
        f.TDAC = 0.0;
        result.messages.psi_beyond_cell_body = true;
        return;
    }
    f.TDAC = 1.0 / (DIABS(e, f.PSII, f.IANVILI) * DIABS(e, f.PSID, f.IANVILD));
}

bool polyhedral(const Engine& e) {
    const int m = e.model.MODEL_TYPE;
    return m != Model::None && m != Model::Sphere && m != Model::FilledGasket;
}

FactorResult crystal_factors(const Engine& e, const Vec3& cosp, const Vec3& cosd, double two_theta) {
    switch (e.model.MODEL_TYPE) {
        case Model::None: {   // no crystal: neither attenuated nor shadowed
            FactorResult none;
            ReflectionFactors& f = none.factors;
            f.TOTAL_SCALE = f.TXTL = f.TXTL_DMU = f.TGAS = f.TMED = f.IFACTOR = 1.0;
            return none;
        }
        case Model::Sphere: return KOLVEX_SPHERE(e, two_theta);
        case Model::FilledGasket: return KOLVEX_FILLG(e, cosp, cosd);
        default: return KOLVEX(e, cosp, cosd);
    }
}

// Coefficient of BETA, the extinction-listing quantity. It is 2 r_e^2, twice
// the square of the classical electron radius in angstrom^2, times 1e12
// (1e4 angstrom per micrometre of path, 1e8 for the size of the listed
// number), to within 0.05%: 2 (2.81794e-5)^2 1e12 = 1588.16. The listing has
// always used 1588.83, and its digits depend on it.
constexpr double kBetaCoefficient = 1588.83;

// (1 + cos^4 2theta)/(1 + cos^2 2theta) (lambda/V)^2 times the
// transmission-weighted mean path -TXTL_DMU/TXTL over sin theta cos theta.
double beta(const Engine& e, const ReflectionFactors& f, double two_theta) {
    if (e.model.IMU == 0 || f.TXTL < 0.0001) return 0.0;
    const double s = std::abs(std::sin(two_theta / kTwoThetaDegPerThetaRad));   // theta in radians
    const double c = std::sqrt(1.0 - s * s);
    const double k = c * c - s * s;   // cos 2theta
    if (s <= 0.0001 || std::abs(c) <= 0.001) return 0.0;
    return -kBetaCoefficient * (std::pow(k, 4) + 1.0) * e.model.WAVE_VOL_SQ * f.TXTL_DMU / ((k * k + 1.0) * f.TXTL * s * c);
}

// Paths in the medium are measured to the gasket faces: without a gasket
// card there are none, and the medium factor is left out.
void warn_medium_without_gasket(Engine& e) {
    if (e.dac.IMUMEDIA != 1 || e.model.IGASKET == 1 || e.dac.IMEDIAWARN == 1) return;
    e.dac.IMEDIAWARN = 1;
    WARNING(e, " PRESSURE MEDIUM GIVEN WITHOUT A GASKET CARD: NO MEDIUM CORRECTION APPLIED");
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

FactorResult reflection_factors(const Engine& e, const Vec3& cosp, const Vec3& cosd, double two_theta) {
    // The crystal's integral gives its part; the anvils' part is set beside it.
    FactorResult result = crystal_factors(e, cosp, cosd, two_theta);
    anvil_factor(e, cosp, cosd, result);
    ReflectionFactors& f = result.factors;
    f.VFACTOR = e.dac.SMALLBEAM == 1 ? std::cos(f.PSII) : 1.0;
    if (!result.messages.fault.empty()) return result;   // the run ends: the sums stay partial
    f.TOTAL_SCALE = f.TOTAL_SCALE * f.TDAC / f.VFACTOR;
    f.BETA = beta(e, f, two_theta);
    return result;
}

void take_factors(Engine& e, const FactorResult& result) {
    const FactorMessages& m = result.messages;
    e.refl.factors() = result.factors;
    if (m.psi_beyond_cell_body && e.dac.IPSIWARN == 0) {
        WARNING(e, std::string(" REFLECTION WITH PSI > 70 DEG") + " DACABS SET ZERO. CHECK DATA, UB AND BLAXES");
        e.dac.IPSIWARN = 1;
    }
    if (polyhedral(e)) warn_medium_without_gasket(e);
    for (double path : m.negative_medium_paths)
        print(e, "(' ******WARNING: NEXT REFLECTION HAS PATH',' IN PRESSURE MEDIUM CALCULATED AS ',F6.1,' MICRONS')",
              {path});
    if (!m.fault.empty()) {
        ERROR(e, m.fault);
        return;
    }
    if (e.dac.DAC_TYPE > DacType::None) cell_flags(e);
}

void ITOF(Engine& e) { take_factors(e, reflection_factors(e, e.refl.COSP, e.refl.COSD, e.refl.ANGL[0])); }

}  // namespace kolvex
