// KOLVEX cards and the small-beam model.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "input/input_test_support.h"

namespace kolvex {
namespace {

using testing::ExperimentRun;
using testing::kCubicCell;

ExperimentRun& read(ExperimentRun& run, const std::string& cards) {
    return run.read(std::string("WAVEL  1  0.71073\n") + kCubicCell + cards);
}

TEST(ModelCards, AbsorptionCoefficientAndOptions) {
    {
        ExperimentRun run;
        read(run, "KOLVEX MU 2.5\nKOLVEX MODEL SPHERE 150 4 0\nKOLVEX LESSTHAN -2\nKOLVEX NEGSIG REJECT\n"
                  "KOLVEX INTREJ KEEP\nKOLVEX NEGINT REJECT ZERO\n");
        ASSERT_FALSE(run.aborted()) << run.first_error();
        // MU on the card is in mm-1 and is stored per micrometre, so 2.5 becomes 0.0025.
        EXPECT_DOUBLE_EQ(run.e.model.MU, 0.0025);
        EXPECT_EQ(run.e.model.IMU, 1);
        // A negative LESSTHAN such as -2 is kept as 0.
        EXPECT_EQ(run.e.model.LESSTHAN, 0.0);
        EXPECT_EQ(run.e.model.NEGSIG, -1);
        EXPECT_EQ(run.e.model.INTREJ, 0);
        EXPECT_EQ(run.e.model.NEGINT, 0);   // ZERO is tested last
        // SPHERE stores model type 4 and radius 150. It gives only one grid size, so NGRID becomes
        // {4, 3, 3}, and its last number, 0, goes to IGRID.
        EXPECT_EQ(run.e.model.MODEL_TYPE, 4);
        EXPECT_EQ(run.e.model.SPHERE_RADIUS, 150.0);
        EXPECT_EQ(run.e.model.NGRID, (std::array<int, 3>{4, 3, 3}));
        EXPECT_EQ(run.e.files.IGRID, 0);
        EXPECT_TRUE(run.messages.warnings.empty());
    }
    {   // a model without a coefficient makes no crystal correction
        ExperimentRun run;
        // MU 0 with a face model still reads without error, but it leaves IMU at 0 and raises
        // exactly one warning.
        read(run, "KOLVEX MU 0\nKOLVEX MODEL HKL 3 3 3 0\nKOLVEX FACE 1 0 0 50\n");
        EXPECT_EQ(run.e.model.IMU, 0);
        ASSERT_EQ(run.messages.warnings.size(), 1u);
        EXPECT_EQ(run.messages.warnings[0], "MODEL LOADED BUT ABS COEFF = 0  :NO CRYSTAL ABSORPTION CORRECTIONS WILL BE MADE");
    }
    {   // contents first, coefficient second: the coefficient is used
        ExperimentRun run;
        read(run, "CONTENTS FE2 O3 Z=4\nKOLVEX MU 3.0\n");
        // ICONTENTS ends at 0 whichever card comes first, so MU is taken from the card and not
        // from the formula.
        EXPECT_EQ(run.e.model.ICONTENTS, 0);
        EXPECT_DOUBLE_EQ(run.e.model.MU, 0.003);
        EXPECT_EQ(run.messages.warnings.at(0),
                  "BOTH CELL CONTENTS AND ABSORPTION COEFFICIENT GIVEN IN EXP FILE:  VALUE ON KOLVEX MU CARD WILL BE USED");
    }
    {   // and the other way round
        ExperimentRun run;
        read(run, "KOLVEX MU 3.0\nCONTENTS FE2 O3 Z=4\n");
        EXPECT_EQ(run.e.model.ICONTENTS, 0);
        EXPECT_DOUBLE_EQ(run.e.model.MU, 0.003);
        EXPECT_EQ(run.messages.warnings.at(0),
                  "BOTH CELL CONTENTS AND ABSORPTION COEFFICIENT GIVEN IN EXP FILE: VALUE ON KOLVEX MU CARD WILL BE USED");
    }
    {
        ExperimentRun run;
        read(run, "KOLVEX GRID 3\nKOLVEX MODEL CUBE 3 3 3 0\n");
        ASSERT_EQ(run.messages.warnings.size(), 3u);
        EXPECT_EQ(run.messages.warnings[0], "UNRECOGNISED LABEL ON AN KOLVEX CARD: LINE 3:  KOLVEX GRID 3");
        EXPECT_EQ(run.messages.warnings[1], "UNRECOGNISED LABEL ON KOLVEX MODEL CARD: LINE 4:  KOLVEX MODEL CUBE 3 3 3 0");
        EXPECT_EQ(run.messages.warnings[2], "UNRECOGNISED LABEL ON AN KOLVEX CARD: LINE 4:  KOLVEX MODEL CUBE 3 3 3 0");
    }
}

TEST(ModelCards, FacesAndCornersAreStoredAsWritten) {
    ExperimentRun run;
    // A CORNER card placed before the MODEL card still counts, so two corners are stored.
    read(run, "KOLVEX MU 1\nKOLVEX CORNER 0 0 0\nKOLVEX MODEL XYZCORNER 2 3 4 1\nKOLVEX CORNER 10,0,0\n"
              "KOLVEX ORIGIN 1 2 3\n");
    ASSERT_FALSE(run.aborted()) << run.first_error();
    EXPECT_EQ(run.e.model.NCORNER, 2);
    // The text after the CORNER label, commas included, is kept as written and padded with spaces
    // to 80 characters (7 + 73).
    EXPECT_EQ(run.e.faces.FACE_STORE.at(1), " 10,0,0" + std::string(73, ' '));
    // XYZCORNER 2 3 4 1 gives all three grid sizes, and its last number sets IGRID to 1.
    EXPECT_EQ(run.e.model.NGRID, (std::array<int, 3>{2, 3, 4}));
    EXPECT_EQ(run.e.files.IGRID, 1);
    EXPECT_EQ(run.e.model.MODEL_ORIGIN, (Vec3{1, 2, 3}));
    EXPECT_EQ(run.e.model.IORIGIN, 1);
}

TEST(ModelCards, InconsistentOrIncompleteModelsAreFatal) {
    std::string corners;
    // 201 corners and 101 faces are each one above the limits named in the expected errors.
    for (int i = 0; i < 201; ++i) corners += "KOLVEX CORNER 1 2 3\n";
    std::string faces;
    for (int i = 0; i < 101; ++i) faces += "KOLVEX FACE 1 0 0 50\n";
    struct Case {
        std::string cards, error;
    };
    // A grid size must be a whole number from 0 to 5, so 2.5, 6 and -1 all fail. A model that
    // needs faces or corners fails without them. Mixing faces and corners fails whether or not a
    // model is named.
    const Case cases[] = {
        {"KOLVEX MODEL HKL 3 3 3\n", "DATA MISSING FROM CARD: LINE 3:  KOLVEX MODEL HKL 3 3 3"},
        {"KOLVEX MODEL FILLED GASKET 3 3\n", "DATA MISSING FROM CARD: LINE 3:  KOLVEX MODEL FILLED GASKET 3 3"},
        {"KOLVEX MU\n", "DATA MISSING FROM CARD: LINE 3:  KOLVEX MU"},
        {"KOLVEX ORIGIN 1 2\n", "DATA MISSING FROM CARD: LINE 3:  KOLVEX ORIGIN 1 2"},
        {"KOLVEX LESSTHAN 3O\n", "  ERROR READING EXPERIMENT DATA FILE: LINE 3  STRING WAS: KOLVEX LESSTHAN 3O"},
        {"KOLVEX MODEL HKL 3 2.5 3 0\n", "GRID SIZE MUST BE A WHOLE NUMBER 0 TO 5: LINE 3:  KOLVEX MODEL HKL 3 2.5 3 0"},
        {"KOLVEX MODEL HKL 3 3 6 0\n", "GRID SIZE MUST BE A WHOLE NUMBER 0 TO 5: LINE 3:  KOLVEX MODEL HKL 3 3 6 0"},
        {"KOLVEX MODEL SPHERE 50 -1 0\n", "GRID SIZE MUST BE A WHOLE NUMBER 0 TO 5: LINE 3:  KOLVEX MODEL SPHERE 50 -1 0"},
        {"KOLVEX MODEL XYZCORNER 3 3 3 0\nKOLVEX FACE 1 0 0 50\n",
         "INCONSISTENT DESCRIPTION OF MODEL IN EXP FILE:  FACES GIVEN FOR A CORNER MODEL"},
        {"KOLVEX MODEL HKL 3 3 3 0\nKOLVEX CORNER 1 2 3\n",
         "INCONSISTENT DESCRIPTION OF MODEL IN EXP FILE:  CORNERS GIVEN FOR A FACE MODEL"},
        {"KOLVEX FACE 1 0 0 50\nKOLVEX CORNER 1 2 3\n",
         "INCONSISTENT DESCRIPTION OF MODEL IN EXP FILE:  BOTH FACES AND CORNERS GIVEN"},
        {corners, "TOO MANY CORNERS IN CRYSTAL MODEL: LIMIT IS 200"},
        {"KOLVEX MU 1\nKOLVEX MODEL HKL 3 3 3 0\n" + faces, "TOO MANY FACES IN CRYSTAL MODEL: LIMIT IS 100"},
        {"KOLVEX MU 1\nKOLVEX MODEL HKL 3 3 3 0\n", "NO CRYSTAL FACES LOADED FROM EXP FILE"},
        {"KOLVEX MU 1\nKOLVEX MODEL XYZCORNER 3 3 3 0\n", "NO CRYSTAL CORNERS LOADED FROM EXP FILE"},
        {"KOLVEX MU 1\nKOLVEX MODEL SPHERE 0 3 0\n", "SPHERE RADIUS MUST BE POSITIVE:         0.00 MICRONS"},
    };
    // Every case must abort with exactly one recorded error, and that error must be the expected
    // one.
    for (const auto& k : cases) {
        ExperimentRun run;
        read(run, k.cards);
        EXPECT_TRUE(run.aborted()) << k.cards;
        EXPECT_EQ(run.first_error(), k.error) << k.cards;
        EXPECT_EQ(run.messages.errors.size(), 1u) << k.cards;
    }
}

TEST(SmallBeam, SquarePrismUnderTheBeam) {
    struct Case {
        const char* cards;
        double half_side;
    };
    // The half side is half the crystal thickness times the tangent of an opening angle. With DAC
    // OPEN 40 38, 30 * tan 40 / 2 = 12.6; with no OPEN card the angle is 80, giving 85.1. The
    // result is held to at most 100, and with a gasket to half its second value, 80 / 2 = 40.
    const Case cases[] = {
        {"DAC OPEN 40 38\nDAC CRYSTAL 1 30\n", 30 * std::tan(40 * 3.14159265358979 / 180) / 2},   // 12.6
        {"DAC CRYSTAL 1 30\n", 30 * std::tan(80 * 3.14159265358979 / 180) / 2},                  // 85.1
        {"DAC CRYSTAL 1 200\n", 100.0},                                                          // capped
        {"DAC CRYSTAL 1 200\nDAC GASKET 250 80 -1 0.5\n", 40.0},                                 // half the hole
    };
    for (const auto& k : cases) {
        ExperimentRun run;
        // Small-beam replaces the single corner given here with four corners on a square in the
        // x-z plane.
        read(run, std::string("KOLVEX MU 1\nKOLVEX MODEL XYZCORNER 3 3 3 0\nKOLVEX CORNER 5 5 5\nDAC SMALLBEAM\n") + k.cards);
        EXPECT_EQ(run.e.model.MODEL_TYPE, 3) << k.cards;
        // Small-beam forces model type 3 and a grid of zeros, whatever the MODEL card said.
        EXPECT_EQ(run.e.model.NGRID, (std::array<int, 3>{0, 0, 0}));
        ASSERT_EQ(run.e.model.NCORNER, 4);
        const double signs[4][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
        for (int i = 0; i < 4; ++i) {
            char want[32];
            // The corners go round the square as (+,+), (+,-), (-,-), (-,+) in x and z, with y
            // fixed at 0.0. Each is a 21-character line padded to 80.
            std::snprintf(want, sizeof want, "%6.1f   0.0   %6.1f", signs[i][0] * k.half_side, signs[i][1] * k.half_side);
            EXPECT_EQ(run.e.faces.FACE_STORE.at(i), std::string(want) + std::string(80 - 21, ' ')) << k.cards;
        }
    }
    ExperimentRun run;
    // DAC SMALLBEAM on its own, without a DAC CRYSTAL card, is an error.
    read(run, "DAC SMALLBEAM\n");
    EXPECT_EQ(run.first_error(), "USE OF DAC SMALL REQUIRES DAC CRYSTAL AS WELL");
}

}  // namespace
}  // namespace kolvex
