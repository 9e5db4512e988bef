// Absorption in the diamond anvils and backing plates of a diamond-anvil cell:
// the factor that makes up for one beam's loss in its anvil and plate.
#include <algorithm>
#include <cmath>

#include "include/codes.h"
#include "include/degrees.h"
#include "include/routines.h"

namespace kolvex {

namespace {

// Beryllium plate with a spherical outer surface (cell type 2): radius of the
// sphere and thickness of the plate on the axis, mm.
constexpr double kPlateSphereRadius = 10.5;
constexpr double kPlateAxialThickness = 4.7;
// Cell type 4: within about 8.1 deg of the axis the beam passes the plate's opening.
constexpr double kPlateOpeningCos = 0.99;

// Flat anvil: path t / |cos psi|.
double anvil_factor(const Dac& d, int k, double c) { return std::exp(d.MU_DIA[k] * d.TDIAMOND[k] / c); }
double flat_plate_factor(const Dac& d, int k, double c) { return std::exp(d.MU_BE[k] * d.TBERYL[k] / c); }

// Path from the crystal to a sphere of radius R centred on the axis at a
// behind the crystal, less the path inside the anvil. A cell whose anvil
// leaves no room for the plate (a <= 0) has no such path.
double spherical_plate_factor(const Dac& d, int k, double c) {
    const double t = d.TDIAMOND[k];
    const double a = kPlateSphereRadius - kPlateAxialThickness - t;
    if (!(a > 0.0)) return INFINITY;
    const double ratio = kPlateSphereRadius / a;
    const double path = a * (std::sqrt(c * c - 1.0 + ratio * ratio) - c) - t / c;
    return std::exp(d.MU_BE[k] * path);
}

// Cell type 3 has no card values: its transmission was measured against the
// beam's angle to the cell axis (degrees) and fitted by four straight lines,
// each over its own range, so they do not quite join (at 2 deg: 0.990 and
// 0.985). f is the transmission of the whole cell, both anvils and plates, for
// a beam pair at that angle, so one beam's factor is 1/sqrt(f), the same on
// either side. The coefficients are the fit's, as the listing has always used them.
double measured_curve_factor(double deg) {
    double f;
    if (deg < 2.0) f = 1.0 - 0.005 * deg;
    else if (deg < 9.6) f = 1.04 - 0.02759 * deg;
    else if (deg < 16.0) f = 0.855 - 0.00724 * deg;
    else f = 0.79 - 0.00333 * deg;
    return 1.0 / std::sqrt(f);
}

// The user's table, interpolated linearly and held constant beyond its ends.
double table_factor(const Dac& d, int k, double deg) {
    const auto& rows = d.PSIABS;
    const int nrows = std::min(d.NPSI, kMaxPsiRows);
    if (deg <= rows[0][0]) return 1.0 / rows[0][k + 1];
    for (int j = 1; j < nrows; ++j) {
        if (deg <= rows[j][0]) {
            const double t0 = rows[j - 1][k + 1], t1 = rows[j][k + 1];
            return 1.0 / (t0 + (deg - rows[j - 1][0]) * (t1 - t0) / (rows[j][0] - rows[j - 1][0]));
        }
    }
    return 1.0 / rows[nrows - 1][k + 1];
}

}  // namespace

double DIABS(const Engine& e, double psi, int ianvil) {
    const Dac& d = e.dac;
    const int k = ianvil == 2 ? 1 : 0;
    const double x = std::abs(psi);
    const double c = std::abs(std::cos(x));
    double deg = degrees(x);   // folded into 0-90 deg
    if (deg > 90.0) deg = 180.0 - deg;

    switch (d.DAC_TYPE) {
        case DacType::FlatPlate: return anvil_factor(d, k, c) * flat_plate_factor(d, k, c);
        case DacType::DomedPlate: return anvil_factor(d, k, c) * spherical_plate_factor(d, k, c);
        case DacType::MeasuredCurve: return measured_curve_factor(deg);
        case DacType::PlateWithOpening: return anvil_factor(d, k, c) * (c > kPlateOpeningCos ? 1.0 : flat_plate_factor(d, k, c));
        case DacType::UserCurve:
            if (d.NPSI == -1) return std::exp(d.ABSPSI_PAR[k] * (1.0 / c - 1.0));
            if (d.NPSI >= 1) return table_factor(d, k, deg);
            return 1.0;   // no curve and no table: refused when the cell is read
        default: return 1.0;
    }
}

}  // namespace kolvex
