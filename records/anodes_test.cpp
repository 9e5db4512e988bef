// The anode a wavelength names, and the coefficients taken for a card without one.
#include "anodes.h"

#include <gtest/gtest.h>

namespace {

TEST(Anodes, AWavelengthNamesTheLastAnodeWithinReach) {
    struct Case {
        double wavelength;
        int held, anode;
    };
    const Case cases[] = {
        {0.71073, 0, 5},   // Mo K-alpha1
        {0.64, 0, 6},      // within 0.1 of Ag's 0.56 only
        {1.85, 0, 3},      // within reach of Fe (1.90) and Co (1.79): Co comes later
        {0.4133, 0, 0},    // a synchrotron's: none
        {0.4133, 4, 4},    // ... which leaves the anode of an earlier card
        {1.5406, 5, 4},    // a wavelength that names one replaces it
    };
    for (const Case& c : cases) EXPECT_EQ(rec::anode_of_wavelength(c.wavelength, c.held), c.anode) << c.wavelength;
}

// Without a recognised anode the coefficients are molybdenum's.
TEST(Anodes, CoefficientsOfNoAnodeAreMolybdenums) {
    EXPECT_EQ(rec::anvil_mu(0), 0.202);
    EXPECT_EQ(rec::plate_mu(0), 0.047);
    EXPECT_EQ(rec::anvil_mu(6), 0.131);
    EXPECT_EQ(rec::plate_mu(1), 0.635);
}

}  // namespace
