// Gauss-Legendre tables: against GSL's fixed-order rules and by the exactness of
// an n-point rule on polynomials up to degree 2n - 1.
#include <cmath>

#include <gtest/gtest.h>

#include "model/crystal_model.h"

#ifdef KOLVEX_HAVE_GSL
#include <gsl/gsl_integration.h>
#endif

namespace kolvex {
namespace {

// Fixture that fills the tables with GAUSSIAN before each test; row r holds the rule of n = 2^r
// points.
struct Rules : ::testing::Test {
    Griddata g;
    void SetUp() override { GAUSSIAN(g); }
};

#ifdef KOLVEX_HAVE_GSL
TEST_F(Rules, AgreeWithGslAscendingAndZeroBeyondTheRule) {
    for (int r = 0; r < 6; ++r) {
        const int n = 1 << r;
        gsl_integration_glfixed_table* t = gsl_integration_glfixed_table_alloc(n);
        for (int i = 0; i < n; ++i) {
            double x = 0.0, w = 0.0;
            gsl_integration_glfixed_point(-1.0, 1.0, i, &x, &w, t);   // GSL gives them ascending
            EXPECT_NEAR(g.GAUSS[r][i], x, 1e-15) << "n=" << n << " i=" << i;
            EXPECT_NEAR(g.GWEIGHT[r][i], w, 1e-15) << "n=" << n << " i=" << i;
        }
        gsl_integration_glfixed_table_free(t);
        // Slots beyond n up to kMaxGrid must stay zero because GAUSSIAN clears both tables before
        // filling them.
        for (int i = n; i < kMaxGrid; ++i) {
            EXPECT_EQ(g.GAUSS[r][i], 0.0);
            EXPECT_EQ(g.GWEIGHT[r][i], 0.0);
        }
    }
}
#endif

TEST_F(Rules, ExactUpToDegreeTwoNMinusOneAndNotBeyond) {
    for (int r = 0; r < 6; ++r) {
        const int n = 1 << r;
        auto quadrature = [&](int degree) {
            long double s = 0.0L;
            // Sums in long double so that the sum's own rounding stays well inside the 2e-15
            // tolerance, up to n = 32 and degree 63.
            for (int i = 0; i < n; ++i) s += (long double)g.GWEIGHT[r][i] * std::pow((long double)g.GAUSS[r][i], degree);
            return (double)s;
        };
        // The integral of x^d over [-1, 1] is 0 for odd d and 2/(d+1) for even d; for example, d =
        // 2 gives 2/3.
        auto exact = [](int degree) { return degree % 2 ? 0.0 : 2.0 / (degree + 1); };
        for (int d = 0; d <= 2 * n - 1; ++d) EXPECT_NEAR(quadrature(d), exact(d), 2e-15) << "n=" << n << " degree " << d;
    }
}

// Bonnet's recurrence (k+1) P_{k+1} = (2k+1) x P_k - k P_{k-1}.
double legendre(int n, double x) {
    // p1 starts as P_1 = x, and each pass turns P_k into P_{k+1}; for n = 2 one pass with k = 1
    // gives (3x^2 - 1)/2.
    double p0 = 1.0, p1 = x;
    if (n == 0) return p0;
    for (int k = 1; k < n; ++k) {
        const double p2 = ((2 * k + 1) * x * p1 - k * p0) / (k + 1);
        p0 = p1;
        p1 = p2;
    }
    return p1;
}

TEST_F(Rules, AbscissaeAreTheRootsOfTheLegendrePolynomial) {
    for (int r = 0; r < 6; ++r) {
        const int n = 1 << r;
        for (int i = 0; i < n; ++i) EXPECT_NEAR(legendre(n, g.GAUSS[r][i]), 0.0, 1e-14) << "n=" << n << " i=" << i;
        // Strictly ascending order also confirms that the mirrored negative half was placed below
        // the positive half.
        for (int i = 1; i < n; ++i) EXPECT_LT(g.GAUSS[r][i - 1], g.GAUSS[r][i]);
    }
}

TEST_F(Rules, TwoPointRuleIsPlusMinusOneOverRootThree) {
    EXPECT_DOUBLE_EQ(g.GAUSS[1][0], -1.0 / std::sqrt(3.0));
    EXPECT_DOUBLE_EQ(g.GAUSS[1][1], 1.0 / std::sqrt(3.0));
    // The one-point rule is the midpoint, weighted by the interval length of 2.
    EXPECT_EQ(g.GAUSS[0][0], 0.0);
    EXPECT_EQ(g.GWEIGHT[0][0], 2.0);
}

}  // namespace
}  // namespace kolvex
