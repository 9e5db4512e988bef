// Unit cell and orientation matrix: cell volume, UB on the Busing & Levy (1967)
// axes, reciprocal and real metric tensors, beam direction cosines on the
// reciprocal axes, and 3x3 inversion by cofactors.
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "cell_volume.h"
#include "fixed_format.h"
#include "include/degrees.h"
#include "include/routines.h"
#include "input/input.h"
#include "services/messages.h"
#include "services/streams.h"

namespace kolvex {

namespace {

// Metric tensors must be symmetric to this (reciprocal angstrom squared or
// angstrom squared).
constexpr double kSymmetryTolerance = 0.0001;
// Smallest normal single-precision number: a diagonal element of G* below it
// cannot be scaled safely.
constexpr double kSmallestNormal = 1.1754944e-38;
constexpr double kSingularUB = 1e-7;
constexpr double kSingularScaledGstar = 1e-9;
// The threshold that INVERT3 inherited from its single-precision past.
constexpr double kInvert3Threshold = 1.0000000116860974e-7;

// The nine elements column by column, as the messages list them.
std::vector<rec::Value> by_columns(const Mat3& m) {
    std::vector<rec::Value> v;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) v.emplace_back(m[i][j]);
    return v;
}

bool symmetric(const Mat3& m) {
    return !(std::fabs(m[0][1] - m[1][0]) > kSymmetryTolerance ||
             std::fabs(m[0][2] - m[2][0]) > kSymmetryTolerance ||
             std::fabs(m[1][2] - m[2][1]) > kSymmetryTolerance);
}

// Axis lengths and interaxial angles (degrees) from a metric tensor whose
// diagonal has been checked positive.
void lengths_and_angles(const Mat3& g, double* out) {
    for (int i = 0; i < 3; ++i) out[i] = std::sqrt(g[i][i]);
    out[3] = std::acos(g[1][2] / out[1] / out[2]) * kDegPerRadSingle;
    out[4] = std::acos(g[0][2] / out[0] / out[2]) * kDegPerRadSingle;
    out[5] = std::acos(g[0][1] / out[0] / out[1]) * kDegPerRadSingle;
}

// Element k (1..9) of a matrix stored column by column.
double& colmajor(Mat3& m, int k) { return m[(k - 1) % 3][(k - 1) / 3]; }

// Cofactors taken column pair by column pair; det expanded along the third row.
void cofactors(const Mat3& a_in, std::array<double, 10>& cf, double& det) {
    Mat3 a = a_in;
    const int offsets[3][2] = {{3, 6}, {6, 0}, {0, 3}};
    const int rows[3][2] = {{2, 3}, {3, 1}, {1, 2}};
    det = 0.0;
    int k = 0;
    for (int l = 1; l <= 3; ++l) {
        const int i2 = offsets[l - 1][0], i3 = offsets[l - 1][1];
        for (const auto& r : rows) {
            ++k;
            cf[k] = colmajor(a, i2 + r[0]) * colmajor(a, i3 + r[1]) -
                    colmajor(a, i2 + r[1]) * colmajor(a, i3 + r[0]);
        }
        det += cf[3 * l] * colmajor(a, 3 * l);
    }
}

// The failure listing of REAL_CELL, then the fatal error.
void real_cell_failure(Engine& e, const std::string& text) {
    const Mat3& gs = e.cell.GSTAR;
    print(e, "(/' The Recip metric tensor is:'/)");
    for (int i = 0; i < 3; ++i) print(e, "(10X,3F10.6)", {gs[i][0], gs[i][1], gs[i][2]});
    ERROR(e, text);
}

}  // namespace

double GETCELLVOL(const std::array<double, 6>& cell, int irad) { return rec::cell_volume(cell, irad != 0); }

void ROTATE_UB(Engine& e) {
    auto& ibl = e.cell.IBL;
    // A valid card names each Busing-Levy axis once, with either sign. Codes
    // that merely add up to 6 (4 1 1, 3 3 0, 2 2 2) would index outside the
    // matrix or collapse it, so they take the same path as a wrong sum.
    long long sum = 0;
    bool seen[4] = {false, false, false, false};
    bool permutation = true;
    for (int i = 0; i < 3; ++i) {
        const long long a = std::llabs(static_cast<long long>(ibl[i]));
        sum += a;
        if (a < 1 || a > 3 || seen[a]) permutation = false;
        else seen[a] = true;
    }
    if (!permutation) {
        ibl = {1, 2, 3};
        WARNING(e, rec::format1("('ERROR IN EXP FILE: ',' BLAXES CARD ENTRIES ADD TO ',I1,5X,"
                                "'AXIAL SYSTEM ASSUMED BUSING-LEVY')",
                                {sum}));
        return;
    }
    // Signed permutation: row i of the given matrix becomes row |IBL(i)|.
    int p[3][3] = {};
    for (int i = 0; i < 3; ++i) p[std::abs(ibl[i]) - 1][i] = ibl[i] >= 0 ? 1 : -1;
    Mat3 rotated{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0.0;
            for (int k = 0; k < 3; ++k) s += p[i][k] * e.cell.UB[k][j];
            rotated[i][j] = s;
        }
    e.cell.UB = rotated;
}

void RECIP_CELL(Engine& e) {
    auto& c = e.cell;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) c.UBT[i][j] = c.UB[j][i];
    // G* = UB^T UB: the columns of UB are the reciprocal axes.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            c.GSTAR[i][j] = 0.0;
            for (int k = 0; k < 3; ++k) c.GSTAR[i][j] += c.UBT[i][k] * c.UB[k][j];
        }
    bool valid = symmetric(c.GSTAR);
    for (int i = 0; valid && i < 3; ++i)
        if (!(c.GSTAR[i][i] > 0.0)) valid = false;
    if (!valid) {
        ERROR(e, rec::format1("('  INVALID RECIP METRIC TENSOR: ',3(10X,3F10.6,':'))", by_columns(c.GSTAR)));
        return;
    }
    lengths_and_angles(c.GSTAR, c.RECELL.data());

    c.UBTI = c.UBT;
    double det = 0.0;
    int ierr = 0;
    MINV3(c.UBTI, c.UBTI, kSingularUB, det, ierr);
    if (ierr != 0)
        ERROR(e, rec::format1("('INVALID UB: (UBTRANSPOSE)-1= ',3(10X,3F10.6,':'))", by_columns(c.UBTI)));
}

void REAL_CELL(Engine& e) {
    auto& c = e.cell;
    // Scale G* by its smallest diagonal element (never up) so that the
    // inversion works on numbers near 1.
    double m = 1.0;
    for (int i = 0; i < 3; ++i) {
        if (c.GSTAR[i][i] < kSmallestNormal) {
            real_cell_failure(e, "INVALID RECIPROCAL METRIC TENSOR: ");
            return;
        }
        if (c.GSTAR[i][i] < m) m = c.GSTAR[i][i];
    }
    Mat3 h{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) h[i][j] = c.GSTAR[i][j] / m;
    double d = 0.0;
    int ierr = 0;
    MINV3(h, h, kSingularScaledGstar, d, ierr);
    if (ierr != 0) {
        real_cell_failure(e, rec::format1("('   Determinant of Scaled Recip Metric tensor = ',F10.4)", {d}));
        return;
    }
    Mat3 g{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) g[i][j] = h[i][j] / m;
    // V = 1 / sqrt(det G*), with det G* = D m^3.
    c.AUB[6] = 1.0 / std::sqrt(d) / (std::sqrt(m) * m);
    bool valid = symmetric(g);
    for (int i = 0; valid && i < 3; ++i)
        if (!(g[i][i] > 0.0)) valid = false;
    if (!valid) {
        real_cell_failure(e, rec::format1("('INVALID METRIC TENSOR: ',3(10X,3F10.6,';'))", by_columns(g)));
        return;
    }
    lengths_and_angles(g, c.AUB.data());
}

void DC_TOSHELX(const Engine& e, std::array<double, 6>& dc) {
    if (e.cell.NUB != 3) {
        dc = {1.0, 1.0, 0.0, 0.0, 0.0, 0.0};
        return;
    }
    // Components of each beam along the reciprocal axes, divided by their
    // lengths: the cosines of the angles between beam and axis.
    const auto& ubt = e.cell.UBT;
    const Vec3 t = multiply(ubt, e.refl.COSP), u = multiply(ubt, e.refl.COSD);
    for (int i = 0; i < 3; ++i) {
        dc[2 * i] = t[i] / e.cell.RECELL[i];
        dc[2 * i + 1] = u[i] / e.cell.RECELL[i];
    }
}

void MINV38(const Mat3& a, Mat3& b, double dmin, double& det, int& ierr) {
    std::array<double, 10> cf{};
    ierr = 0;
    cofactors(a, cf, det);
    Mat3 inv{};
    if (std::fabs(det) < dmin) {
        det = 0.0;
        ierr = 1;
        b = inv;
        return;
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) inv[i][j] = cf[3 * i + j + 1] / det;
    b = inv;
}

void MINV3(const Mat3& a, Mat3& b, double dmin, double& det, int& ierr) {
    MINV38(a, b, dmin, det, ierr);
}

void INVERT3(const Mat3& a, Mat3& b, double& d) {
    std::array<double, 10> cf{};
    cofactors(a, cf, d);
    if (std::fabs(d) < kInvert3Threshold) return;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) b[i][j] = cf[3 * i + j + 1] / d;
}

}  // namespace kolvex
