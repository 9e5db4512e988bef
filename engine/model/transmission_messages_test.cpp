// Messages of the crystal integral: a gasket that cannot be stepped through,
// and medium paths that come out negative.
#include <gtest/gtest.h>

#include "include/codes.h"
#include "include/routines.h"
#include "model/grid_fixture.h"
#include "model/message_capture.h"
#include "services/streams.h"
#include "support/temp_dir.h"

namespace kolvex {
namespace {

using fixture::unit;

TEST(PolyhedronTransmission, GasketWithoutThicknessCannotBeSteppedThroughAndStopsTheRun) {
    Engine e;
    test::MessageCapture messages(e);
    fixture::lay_polyhedron(e, fixture::box({40, 1, -5}, {60, 2, 5}), {1, 1, 1}, 0.01);
    e.dac.DAC_TYPE = DacType::FlatPlate;
    fixture::set_gasket(e, 0.0, 50.0, 0.05);
    e.refl.COSP = unit({1, -0.5, 0});
    e.refl.COSD = {0, 1, 0};
    take_factors(e, KOLVEX(e, e.refl.COSP, e.refl.COSD));
    EXPECT_EQ(e.flags.IABORT, 1);
    ASSERT_EQ(messages.errors().size(), 1u);
    const std::string m = messages.errors()[0];
    EXPECT_EQ(m.rfind("FAULT IN GASKETABS, I-BEAM X = ", 0), 0u) << m;
    EXPECT_EQ(m.substr(m.size() - 10), " INCR = -1") << m;
}

TEST(PolyhedronTransmission, NegativeMediumPathsArePrintedAndCountAsNoAttenuation) {
    // A crystal reaching 10 um beyond the diffracted-side anvil face: along the
    // axis its path exceeds the distance to the faces.
    const test::TempDir dir("kolvex_medium");
    const std::string prt = dir.file("print.lst").string();
    {
        Engine e;
        ASSERT_TRUE(e.io->prt.open(prt, rec::AsaFile::Mode::Replace));
        fixture::lay_polyhedron(e, fixture::box({-10, 5, -10}, {10, 50, 10}), {1, 1, 1}, 0.01);
        e.dac.DAC_TYPE = DacType::FlatPlate;
        fixture::set_gasket(e, 40.0, 1.0e4, 0.05);
        e.dac.IMUMEDIA = 1;
        e.dac.MUMEDIA = 0.01;
        e.refl.COSP = {0, -1, 0};
        e.refl.COSD = {0, 1, 0};
        take_factors(e, KOLVEX(e, e.refl.COSP, e.refl.COSD));
        EXPECT_EQ(e.refl.TMED, 1.0);
    }
    const std::vector<std::string> lines = dir.lines("print.lst");
    ASSERT_EQ(lines.size(), 8u);   // one line per grid point
    EXPECT_EQ(lines[0], "******WARNING: NEXT REFLECTION HAS PATH IN PRESSURE MEDIUM CALCULATED AS   -5.0 MICRONS");
}

}  // namespace
}  // namespace kolvex
