// The volume of a unit cell from its six parameters.
#include "cell_volume.h"

#include <cmath>

namespace rec {

namespace {

// A cell thinner than this fraction of a*b*c is flat.
constexpr double kFlattestCell = 1e-3;

}  // namespace

double cell_volume(const std::array<double, 6>& cell, bool radians) {
    const double f = radians ? 1.0 : kCellRadPerDeg;
    double cs[3];
    for (int i = 0; i < 3; ++i) cs[i] = std::cos(cell[i + 3] * f);
    double q = 2.0 * cs[0] * cs[1] * cs[2] + 1.0;
    q = q - cs[0] * cs[0];
    q = q - cs[1] * cs[1];
    q = q - cs[2] * cs[2];
    return cell[0] * cell[1] * cell[2] * std::sqrt(q);
}

bool cell_is_possible(const std::array<double, 6>& cell) {
    if (!(cell[0] > 0.0 && cell[1] > 0.0 && cell[2] > 0.0)) return false;
    const std::array<double, 6> unit = {1.0, 1.0, 1.0, cell[3], cell[4], cell[5]};
    return cell_volume(unit, false) > kFlattestCell;   // NaN for a negative radicand fails too
}

}  // namespace rec
