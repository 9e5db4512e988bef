// Cell arithmetic checked against independent constructions: real and
// reciprocal bases built from cell parameters by cross products, and the
// metric's invariance under a change of Cartesian axes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "input/input.h"
#include "input/input_test_support.h"

namespace kolvex {
namespace {

using testing::ExperimentRun;

constexpr double kDeg = 3.14159265358979323846 / 180.0;

Vec3 cross(const Vec3& u, const Vec3& v) {
    return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

struct Cell {
    double a, b, c, alpha, beta, gamma;
};

// Real axes in a Cartesian frame, the reciprocal axes a* = (b x c)/V etc.
// as the columns of B, turned by a rotation R: UB = R B.
Mat3 ub_from_cell(const Cell& p, double& volume) {
    const double ca = std::cos(p.alpha * kDeg), cb = std::cos(p.beta * kDeg), cg = std::cos(p.gamma * kDeg);
    const double sg = std::sin(p.gamma * kDeg);
    const Vec3 a = {p.a, 0, 0};
    const Vec3 b = {p.b * cg, p.b * sg, 0};
    const double cy = p.c * (ca - cb * cg) / sg;
    const Vec3 c = {p.c * cb, cy, std::sqrt(p.c * p.c - p.c * cb * p.c * cb - cy * cy)};
    volume = dot(a, cross(b, c));
    const Vec3 recip[3] = {cross(b, c), cross(c, a), cross(a, b)};
    // A rotation by 30 deg about (1,1,1)/sqrt 3 so that no axis lines up.
    const double t = 30 * kDeg, co = std::cos(t), si = std::sin(t), k = (1 - co) / 3, s = si / std::sqrt(3.0);
    const double r[3][3] = {{co + k, k - s, k + s}, {k + s, co + k, k - s}, {k - s, k + s, co + k}};
    Mat3 ub{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int m = 0; m < 3; ++m) ub[i][j] += r[i][m] * recip[j][m] / volume;
    return ub;
}

TEST(CellVolume, CubicAndTriclinicAgreeWithTheTripleProduct) {
    EXPECT_NEAR(GETCELLVOL({10, 10, 10, 90, 90, 90}, 0), 1000.0, 1e-9);
    EXPECT_NEAR(GETCELLVOL({10, 10, 10, 90 * kDeg, 90 * kDeg, 90 * kDeg}, 1), 1000.0, 1e-9);
    double v = 0;
    ub_from_cell({5.1, 7.3, 9.8, 81.5, 102.3, 95.7}, v);
    EXPECT_NEAR(GETCELLVOL({5.1, 7.3, 9.8, 81.5, 102.3, 95.7}, 0), v, 1e-6 * v);
}

TEST(OrientationMatrix, CubicUbGivesItsCellBack) {
    ExperimentRun run;
    auto& c = run.e.cell;
    c.UB = Mat3{{{0.1, 0, 0}, {0, 0.1, 0}, {0, 0, 0.1}}};
    RECIP_CELL(run.e);
    REAL_CELL(run.e);
    ASSERT_FALSE(run.aborted());
    const double recell[6] = {0.1, 0.1, 0.1, 90, 90, 90};
    const double aub[7] = {10, 10, 10, 90, 90, 90, 1000};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(c.RECELL[i], recell[i], 1e-5) << i;
    for (int i = 0; i < 7; ++i) EXPECT_NEAR(c.AUB[i], aub[i], 1e-5) << i;
}

TEST(OrientationMatrix, TriclinicUbGivesItsCellBack) {
    const Cell cell{5.1, 7.3, 9.8, 81.5, 102.3, 95.7};
    double volume = 0;
    ExperimentRun run;
    auto& c = run.e.cell;
    c.UB = ub_from_cell(cell, volume);
    RECIP_CELL(run.e);
    REAL_CELL(run.e);
    ASSERT_FALSE(run.aborted());
    const double want[6] = {cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(c.AUB[i], want[i], 2e-5) << i;
    // V = 1/|det UB|.
    const Mat3& u = c.UB;
    const double det = dot({u[0][0], u[1][0], u[2][0]}, cross({u[0][1], u[1][1], u[2][1]}, {u[0][2], u[1][2], u[2][2]}));
    EXPECT_NEAR(c.AUB[6], 1.0 / std::fabs(det), 1e-6 * volume);
    EXPECT_NEAR(c.AUB[6], volume, 1e-6 * volume);
    // UBTI is the inverse of UB transposed.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k) s += c.UBTI[i][k] * c.UBT[k][j];
            EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-12);
        }
}

TEST(OrientationMatrix, EverySignedPermutationOfAxesKeepsTheMetric) {
    double volume = 0;
    const Mat3 ub = ub_from_cell({5.1, 7.3, 9.8, 81.5, 102.3, 95.7}, volume);
    ExperimentRun reference;
    reference.e.cell.UB = ub;
    RECIP_CELL(reference.e);
    // One engine serves every case: each sets UB and IBL afresh.
    ExperimentRun run;
    auto& c = run.e.cell;
    const int perms[6][3] = {{1, 2, 3}, {1, 3, 2}, {2, 1, 3}, {2, 3, 1}, {3, 1, 2}, {3, 2, 1}};
    for (const auto& p : perms)
        for (int signs = 0; signs < 8; ++signs) {
            c.UB = ub;
            for (int i = 0; i < 3; ++i) c.IBL[i] = (signs >> i & 1) ? -p[i] : p[i];
            ROTATE_UB(run.e);
            RECIP_CELL(run.e);
            ASSERT_TRUE(run.messages.warnings.empty());
            ASSERT_FALSE(run.aborted());
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) EXPECT_NEAR(c.GSTAR[i][j], reference.e.cell.GSTAR[i][j], 1e-14);
            // Row i of the given matrix is now row |IBL(i)| with IBL(i)'s sign.
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    EXPECT_EQ(c.UB[std::abs(c.IBL[i]) - 1][j], (c.IBL[i] < 0 ? -1 : 1) * ub[i][j]);
        }
}

TEST(OrientationMatrix, AxesThatAreNoSignedPermutationFallBackToBusingLevy) {
    struct Case {
        std::array<int, 3> ibl;
        const char* sum;
    };
    // 1 1 3 and 2 3 3 add up wrongly; 4 1 1, 3 3 0 and 2 2 2 add up to 6 but
    // name an axis twice or one outside the matrix.
    const Case cases[] = {{{1, 1, 3}, "5"}, {{2, 3, 3}, "8"}, {{4, 1, 1}, "6"}, {{3, 3, 0}, "6"},
                          {{2, 2, 2}, "6"}, {{-9, 9, 9}, "*"}};
    const Mat3 ub{{{0.1, 0.01, 0}, {0, 0.12, 0}, {0.02, 0, 0.09}}};
    for (const auto& k : cases) {
        ExperimentRun run;
        run.e.cell.UB = ub;
        run.e.cell.IBL = k.ibl;
        ROTATE_UB(run.e);
        EXPECT_EQ(run.e.cell.IBL, (std::array<int, 3>{1, 2, 3}));
        EXPECT_EQ(run.e.cell.UB, ub);
        ASSERT_EQ(run.messages.warnings.size(), 1u);
        EXPECT_EQ(run.messages.warnings[0], std::string("ERROR IN EXP FILE:  BLAXES CARD ENTRIES ADD TO ") + k.sum +
                                                "     AXIAL SYSTEM ASSUMED BUSING-LEVY");
    }
}

TEST(OrientationMatrix, SingularOrDegenerateUbIsFatal) {
    {   // two equal rows: G* is fine on its diagonal, UB^T cannot be inverted
        ExperimentRun run;
        run.e.cell.UB = Mat3{{{0.1, 0.02, 0}, {0.1, 0.02, 0}, {0, 0, 0.1}}};
        RECIP_CELL(run.e);
        EXPECT_TRUE(run.aborted());
        EXPECT_EQ(run.first_error().rfind("INVALID UB: (UBTRANSPOSE)-1=             0.000000  0.000000  0.000000:", 0),
                  0u)
            << run.first_error();
    }
    {   // a zero column: no reciprocal axis
        ExperimentRun run;
        run.e.cell.UB = Mat3{{{0.1, 0, 0}, {0, 0, 0}, {0, 0, 0.1}}};
        RECIP_CELL(run.e);
        EXPECT_TRUE(run.aborted());
        EXPECT_EQ(run.first_error().rfind("  INVALID RECIP METRIC TENSOR:             0.010000  0.000000  0.000000:", 0),
                  0u)
            << run.first_error();
    }
}

TEST(MatrixInverse, InvertsInPlaceAndRefusesSingularMatrices) {
    const Mat3 a{{{2, -1, 0.5}, {0.3, 4, 1}, {-1, 0.2, 3}}};
    Mat3 b = a;
    double det = 0;
    int ierr = -1;
    MINV38(b, b, 1e-7, det, ierr);
    EXPECT_EQ(ierr, 0);
    const double det_a =
        dot({a[0][0], a[1][0], a[2][0]}, cross({a[0][1], a[1][1], a[2][1]}, {a[0][2], a[1][2], a[2][2]}));
    EXPECT_NEAR(det, det_a, 1e-12);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k) s += a[i][k] * b[k][j];
            EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-14);
        }
    Mat3 c = a;
    MINV3(Mat3{{{1, 2, 3}, {2, 4, 6}, {0, 1, 1}}}, c, 1e-7, det, ierr);
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(det, 0.0);
    EXPECT_EQ(c, Mat3{});
    // INVERT3 leaves its result alone when it cannot invert.
    Mat3 d = a;
    double dd = 1;
    INVERT3(Mat3{{{1, 2, 3}, {2, 4, 6}, {0, 1, 1}}}, d, dd);
    EXPECT_EQ(d, a);
    INVERT3(a, d, dd);
    EXPECT_NEAR(dd, det_a, 1e-12);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(d[i][j], b[i][j], 1e-15);
}

TEST(DirectionCosines, AreCosinesOfTheBeamsToTheReciprocalAxes) {
    ExperimentRun run;
    std::array<double, 6> dc{};
    DC_TOSHELX(run.e, dc);
    EXPECT_EQ(dc, (std::array<double, 6>{1, 1, 0, 0, 0, 0}));   // no orientation matrix

    double volume = 0;
    auto& c = run.e.cell;
    c.UB = ub_from_cell({5.1, 7.3, 9.8, 81.5, 102.3, 95.7}, volume);
    c.NUB = 3;
    RECIP_CELL(run.e);
    const Vec3 p = {0.6, 0.0, 0.8}, d = {0.0, -0.28, 0.96};
    run.e.refl.COSP = p;
    run.e.refl.COSD = d;
    DC_TOSHELX(run.e, dc);
    for (int i = 0; i < 3; ++i) {
        const Vec3 axis = {c.UB[0][i], c.UB[1][i], c.UB[2][i]};
        const double len = std::sqrt(dot(axis, axis));
        EXPECT_NEAR(dc[2 * i], dot(p, axis) / len, 1e-12);
        EXPECT_NEAR(dc[2 * i + 1], dot(d, axis) / len, 1e-12);
    }
}

}  // namespace
}  // namespace kolvex
