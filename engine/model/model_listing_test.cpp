// What the model builder writes: the model listing in the print file, the grid
// listing KOLVEX_GRID.LST for each IGRID option, and the fatal errors that name
// the card or corner at fault.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "include/routines.h"
#include "model/crystal_model.h"
#include "model/model_test_support.h"
#include "services/streams.h"

namespace kolvex {
namespace {

using testing::hkl_box;
using testing::ModelEngine;
using testing::xyz;

// Print file and grid listing of one engine, in its temporary directory.
struct Listed : ModelEngine {
    // Both listings replace any earlier files in this engine's temporary directory.
    Listed() {
        e().io->prt.open(dir.file("print.lst").string(), rec::AsaFile::Mode::Replace);
        e().io->grid.open(dir.file("KOLVEX_GRID.LST").string(), rec::AsaFile::Mode::Replace);
    }
    // Closes both streams before reading, so the file read holds every record written so far. The
    // engine cannot write to either listing after this call.
    std::vector<std::string> lines(const char* name) {
        e().io->prt.close();
        e().io->grid.close();
        std::ifstream in(dir.file(name));
        std::vector<std::string> out;
        for (std::string s; std::getline(in, s);) out.push_back(s);
        return out;
    }
};

// Counts lines that begin with `start` (rfind at position 0 only matches a prefix).
int count_starting(const std::vector<std::string>& lines, const std::string& start) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& s) {
        return s.rfind(start, 0) == 0;
    }));
}
int count_containing(const std::vector<std::string>& lines, const std::string& part) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& s) {
        return s.find(part) != std::string::npos;
    }));
}

// hkl_box(50, 50, 50) on a cubic cell gives a cube with 8 corners, each new, and 12 edges.
TEST(ModelListing, CubeFacesIndicesCornersAndEdges) {
    Listed t;
    t.cubic_cell(10.0);
    t.cards(1, hkl_box(50, 50, 50), 1);
    GETFACES(t.e());
    const auto out = t.lines("print.lst");
    EXPECT_EQ(count_containing(out, "EQUATIONS OF CRYSTAL FACES IN  BUSING-LEVY PHI-AXIS SYSTEM:"), 1);
    // first face x <= 50, turned inwards, printed before the factor 100
    EXPECT_EQ(count_starting(out, "    1:  (  -1.000000)X + (   0.000000)Y + (   0.000000)Z + (  50.000000) = 0"), 1);
    EXPECT_EQ(count_starting(out, "    1:     1.00000   0.00000   0.00000   0.05000"), 1);
    EXPECT_EQ(count_containing(out, "NEW"), 8);
    EXPECT_EQ(count_containing(out, "OLD"), 0);
    // Corner 1 is where faces 1, 3 and 5 meet, at (50, 50, 50).
    EXPECT_EQ(count_starting(out, "  1   3   5       50.000       50.000       50.000     NEW"), 1);
    EXPECT_EQ(count_containing(out, "THE FOLLOWING PAIRS OF PLANES FORM THE  12 EDGES OF THE CRYSTAL:"), 1);
    // nine pairs to a line
    EXPECT_EQ(count_containing(out, " &"), 2);
    EXPECT_EQ(count_containing(out, "BARYCENTRE OF CRYSTAL"), 1);
}

// The apex lies on all four side faces, so C(4,3) = 4 triples give it: the first is listed NEW and
// the other three OLD. There are 8 edges: 4 around the base and 4 up to the apex.
TEST(ModelListing, PyramidApexFoundOnceNewThenThreeTimesOld) {
    Listed t;
    t.cards(3, {xyz(-30, 0, -30), xyz(30, 0, -30), xyz(30, 0, 30), xyz(-30, 0, 30), xyz(0, 45, 0)});
    GETFACES(t.e());
    const auto out = t.lines("print.lst");
    EXPECT_EQ(count_containing(out, "NEW"), 5);
    EXPECT_EQ(count_containing(out, "OLD"), 3);
    EXPECT_EQ(count_containing(out, "THE   8 EDGES"), 1);
}

// Under SMALLBEAM only the origin note and the beam centre are printed. The expected centre has x
// 1.0 from MODEL_ORIGIN and y 15.0, half the 30 um thickness.
TEST(ModelListing, SmallBeamPrintsOnlyTheOriginNoteAndCentre) {
    Listed t;
    t.cards(3, {"12.6   0.0  12.6", "12.6   0.0 -12.6", "-12.6   0.0 -12.6", "-12.6   0.0  12.6"}, 0);
    t.e().dac.SMALLBEAM = 1;
    t.e().dac.DAC_CRYSTAL_ANVIL = 1;
    t.e().dac.DAC_CRYSTAL_THICKNESS = 30.0;
    t.m().IORIGIN = 1;
    t.m().MODEL_ORIGIN = {1.0, 0.0, 0.0};
    GETFACES(t.e());
    ASSERT_EQ(t.e().flags.IABORT, 0);
    const auto out = t.lines("print.lst");
    EXPECT_EQ(count_containing(out, "NOTE THAT ORIGIN SHIFTED AT USER REQUEST BY         1.00        0.00        0.00"), 1);
    EXPECT_EQ(count_containing(out, "CORRECTIONS MADE FOR SMALL BEAM ON LARGE CRYSTAL CENTERED AT:"), 1);
    EXPECT_EQ(count_containing(out, "           1.000       15.000        0.000"), 1);
    EXPECT_EQ(count_containing(out, "EQUATIONS"), 0);
    EXPECT_EQ(count_containing(out, "NEW"), 0);
    EXPECT_EQ(count_containing(out, "EDGES"), 0);
}

// Records of KOLVEX_GRID.LST for a box of 2 x 2 x n points.
struct GridRecords { int title, x_limits, y_limits, z_limits, heading, first_z, further_z; };

// A box with half-widths 30, 20 and 10 and NGRID {1, 1, n} has 2 x 2 x 2^n points. That gives 1 x
// record, 2 y records and 4 z records of limits, and 4 first coordinate records, one per (i, j).
GridRecords grid_records(int igrid, int ngrid_z) {
    Listed t;
    t.cubic_cell(10.0);
    t.cards(1, hkl_box(30, 20, 10));
    t.m().NGRID = {1, 1, ngrid_z};
    t.m().TITLE = "TEST CRYSTAL";
    t.e().files.IGRID = igrid;
    GETFACES(t.e());
    SETGRID(t.e());
    const auto out = t.lines("KOLVEX_GRID.LST");
    return {count_containing(out, "GAUSSSIAN GRID LIMITS FOR TEST CRYSTAL"), count_containing(out, "XMIN = "),
            count_containing(out, "YMIN = "), count_containing(out, "ZMIN = "),
            count_containing(out, "COORDINATES OF GAUSSIAN GRID POINTS FOR TEST CRYSTAL"),
            count_containing(out, ":"), count_starting(out, std::string(25, ' '))};
}

// IGRID 0 writes nothing, 1 writes only limits, 2 only coordinates and 3 both. With 4 z values one
// record suffices. With 16 z values, the 8 left over need 1 further record per (i, j), 4 in all.
// With 32, the 24 left over need 3 each, 12 in all.
TEST(ModelListing, GridListingForEachOption) {
    struct Case { int igrid, ngrid_z; GridRecords want; };
    for (const Case& c : {Case{0, 2, {0, 0, 0, 0, 0, 0, 0}}, Case{1, 2, {1, 1, 2, 4, 0, 0, 0}},
                          Case{2, 2, {0, 0, 0, 0, 1, 4, 0}}, Case{3, 3, {1, 1, 2, 4, 1, 4, 0}},
                          Case{2, 4, {0, 0, 0, 0, 1, 4, 4}}, Case{2, 5, {0, 0, 0, 0, 1, 4, 12}}}) {
        const GridRecords got = grid_records(c.igrid, c.ngrid_z);
        EXPECT_EQ(got.title, c.want.title) << c.igrid << " " << c.ngrid_z;
        EXPECT_EQ(got.x_limits, c.want.x_limits) << c.igrid;
        EXPECT_EQ(got.y_limits, c.want.y_limits) << c.igrid;
        EXPECT_EQ(got.z_limits, c.want.z_limits) << c.igrid;
        EXPECT_EQ(got.heading, c.want.heading) << c.igrid;
        EXPECT_EQ(got.first_z, c.want.first_z) << c.igrid << " " << c.ngrid_z;
        EXPECT_EQ(got.further_z, c.want.further_z) << c.igrid << " " << c.ngrid_z;
    }
}

TEST(ModelListing, GridLimitAndCoordinateRecords) {
    Listed t;
    t.cubic_cell(10.0);
    t.cards(1, hkl_box(30, 20, 10));
    // NGRID 0 gives one point per axis at the centre, with limits of ±30, ±20 and ±10.
    t.m().NGRID = {0, 0, 0};
    t.e().files.IGRID = 3;
    GETFACES(t.e());
    SETGRID(t.e());
    const auto out = t.lines("KOLVEX_GRID.LST");
    EXPECT_EQ(count_starting(out, "         XMIN =   -30.0000          XMAX =    30.0000"), 1);
    EXPECT_EQ(count_starting(out, "         AT X =     0.0000 YMIN =   -20.0000 YMAX =    20.0000"), 1);
    EXPECT_EQ(count_starting(out, "         AT X =     0.0000 Y =     0.0000 ZMIN =   -10.0000 ZMAX =    10.0000"), 1);
    EXPECT_EQ(count_starting(out, "        0.0,       0.0:       0.0"), 1);
}

// NGRID 5 gives 32 points per axis, so 32 x 32 first records, each with 24 z values left for 3
// further records. Carriage control '1' appears in the file as a form feed.
TEST(ModelListing, SphereCoordinatesStartOnANewPage) {
    Listed t;
    t.m().SPHERE_RADIUS = 40.0;
    t.m().NGRID = {5, 0, 0};
    t.e().files.IGRID = 2;
    SETGRID_SPHERE(t.e());
    const auto out = t.lines("KOLVEX_GRID.LST");
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0].rfind("\f     COORDINATES OF GAUSSIAN GRID POINTS FOR", 0), 0u) << out[0];
    EXPECT_EQ(count_containing(out, ":"), 32 * 32);
    EXPECT_EQ(count_starting(out, std::string(25, ' ')), 3 * 32 * 32);
}

// Fatal errors that name the card at fault.
TEST(ModelListing, BadCardsAreNamed) {
    // `whole` defaults to true, which compares the full message rather than a prefix.
    struct Case { int model; std::vector<std::string> cards; std::string error; bool whole = true; };
    const std::string tri = xyz(0, 0, 0) + " " + xyz(50, 0, 0) + " " + xyz(0, 50, 0);
    const std::vector<Case> cases{
        {1, {"1 0 0 50", "0 0 0 50", "0 1 0 50", "0 0 1 50"}, "FACE CARD NO.  2 HAS H = K = L = 0: NO FACE NORMAL"},
        {1, {"1 0 0 50", "1 0 0"}, "UNEXPECTED END OF DATA ON FACE CARD NO.  2"},
        {1, {"1 0 0 50", "1 0 0 50", "1.5 0 0 50"}, "FORMAT ERROR ON FACE CARD NO.  3"},
        {2, {tri, xyz(0, 0, 0) + " " + xyz(10, 10, 10) + " " + xyz(30, 30, 30), tri, tri},
         "POINTS ON FACE CARD NO.  2 COINCIDE OR LIE ON ONE LINE"},
        {3, {xyz(0, 0, 0), xyz(50, 0, 0), xyz(25, 0, 0), xyz(0, 50, 0)}, " DUPLICATE CORNERS NOS      1     2     3"},
        {3, {xyz(0, 0, 0), "50 0"}, "UNEXPECTED END OF DATA ON CORNER CARD NO.  2"},
        {3, {"0 0 X"}, "FORMAT ERROR ON CORNER CARD NO.  1"},
        {3, {xyz(0, 0, 0), xyz(50, 0, 0), xyz(0, 50, 0), xyz(50, 50, 0)}, "ONLY 1 FACES FOUND FOR CRYSTAL: NEED 4 AS MINIMUM"},
        // four faces parallel to z: no three planes meet in a point
        {1, {"1 0 0 50", "-1 0 0 50", "0 1 0 50", "0 -1 0 50"}, "NO CORNERS FOUND ON CRYSTAL MODEL"},
        // an open corner: x, y, z >= 0 and a face that bounds nothing
        {1, {"-1 0 0 0", "0 -1 0 0", "0 0 -1 0", "-1 -1 -1 10"},
         "CRYSTAL FACES DO NOT ENCLOSE A VOLUME: THE CRYSTAL IS OPEN ALONG X Y Z =   0.000   0.000   1.000"},
    };
    // Each case builds in a fresh engine, so exactly one fatal error is expected and the model is
    // never marked built.
    for (const Case& c : cases) {
        ModelEngine t;
        t.cubic_cell(10.0);
        t.cards(c.model, c.cards, 1);
        t.build();
        EXPECT_EQ(t.e().flags.IMODEL, 0) << c.error;
        ASSERT_EQ(t.log->errors.size(), 1u) << c.error;
        if (c.whole) {
            EXPECT_EQ(t.log->errors[0], c.error);
        } else {
            EXPECT_EQ(t.log->errors[0].rfind(c.error, 0), 0u) << t.log->errors[0];
        }
    }
}

// Corners up to 5 um beyond an anvil face draw a warning each; the first
// corner further out stops the run and the corners after it go unchecked.
TEST(ModelListing, CornersBeyondTheAnvilFaces) {
    // The gasket is 30 thick. The corners at y = -3 lie up to 5 below the first anvil and draw
    // warnings, while those at y = 36 lie 6 beyond the second and are fatal.
    ModelEngine t;
    t.cards(3, {xyz(-20, -3, -20), xyz(20, -3, -20), xyz(20, -3, 20), xyz(-20, -3, 20), xyz(-20, 36, -20),
                xyz(20, 36, -20), xyz(20, 36, 20), xyz(-20, 36, 20)}, 1);
    t.m().IGASKET = 1;
    t.e().dac.GASKET_THICKNESS = 30.0;
    t.e().dac.GASKET_RADIUS = 100.0;
    t.build();
    // The builder chooses the order of CORNER, so the test looks up the first far corner instead
    // of assuming its index.
    int first_far = 0;
    while (t.m().CORNER[first_far][1] < 35.0) ++first_far;
    int near_before = 0;
    // Only the near corners stored before the first far one are checked, and each of them draws
    // one warning.
    for (int n = 0; n < first_far; ++n) near_before += t.m().CORNER[n][1] < 0.0;
    ASSERT_EQ(t.log->errors.size(), 1u);
    EXPECT_EQ(t.log->errors[0], "ERROR IN CRYSTAL MODEL, CORNER   " + std::to_string(first_far + 1) +
                                    " HAS Y-COORDINATE > GASKET T, LIES IN D-BEAM ANVIL!");
    EXPECT_EQ(static_cast<int>(t.log->warnings.size()), near_before);
    for (const auto& w : t.log->warnings) EXPECT_NE(w.find("HAS NEGATIVE Y-COORDINATE, LIES IN I-BEAM ANVIL!"), std::string::npos);
    EXPECT_EQ(t.e().flags.IMODEL, 0);
}

// Top corners exactly at the gasket thickness pass, while the four corners at y = -3 each draw a
// warning.
TEST(ModelListing, CornersSlightlyBelowTheFirstAnvilAreAccepted) {
    ModelEngine t;
    t.cards(3, {xyz(-20, -3, -20), xyz(20, -3, -20), xyz(20, -3, 20), xyz(-20, -3, 20), xyz(-20, 30, -20),
                xyz(20, 30, -20), xyz(20, 30, 20), xyz(-20, 30, 20)}, 1);
    t.m().IGASKET = 1;
    t.e().dac.GASKET_THICKNESS = 30.0;
    t.e().dac.GASKET_RADIUS = 100.0;
    t.build();
    EXPECT_EQ(t.log->warnings.size(), 4u);
    EXPECT_TRUE(t.log->errors.empty());
    EXPECT_EQ(t.e().flags.IMODEL, 1);
}

}  // namespace
}  // namespace kolvex
