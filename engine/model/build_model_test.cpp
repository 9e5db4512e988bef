// Construction of the whole model: the outcome flags, the refusal of a model
// without volume and the fit of the crystal between the anvils.
#include <gtest/gtest.h>

#include "include/codes.h"
#include "include/routines.h"
#include "model/crystal_model.h"
#include "model/model_test_support.h"

namespace kolvex {
namespace {

using testing::hkl_box;
using testing::ModelEngine;

TEST(BuildModel, NoModelWithoutGasketIsReady) {
    ModelEngine t;
    t.build();
    EXPECT_EQ(t.e().flags.IMODEL, 1);
    EXPECT_EQ(t.e().flags.IABORT, 0);
}

TEST(BuildModel, FailedFacesLeaveTheModelUnbuilt) {
    ModelEngine t;
    t.cards(1, hkl_box(10, 10, 10));   // HKL cards without an orientation matrix
    t.build();
    EXPECT_EQ(t.e().flags.IMODEL, 0);
    EXPECT_EQ(t.e().flags.IABORT, 1);
    ASSERT_EQ(t.log->errors.size(), 1u);
    EXPECT_EQ(t.log->errors[0], "UB MATRIX NOT PRESENT: NEEDED TO INTEPRET HKL CARDS");
}

// The integrals divide by the volume: a model without one is refused here.
TEST(BuildModel, ModelWithoutPositiveVolumeIsRefused) {
    for (double radius : {0.0, -20.0}) {
        ModelEngine t;
        t.m().MODEL_TYPE = Model::Sphere;
        t.m().SPHERE_RADIUS = radius;
        t.m().NGRID = {2, 3, 3};
        t.build();
        EXPECT_EQ(t.e().flags.IMODEL, 0) << radius;
        ASSERT_EQ(t.log->errors.size(), 1u);
        EXPECT_EQ(t.log->errors[0], "CRYSTAL VOLUME FROM THE INTEGRATION GRID IS NOT POSITIVE: CHECK CRYSTAL MODEL");
    }
}

// Distances copied in millimetres from an instrument file build a crystal of
// less than a cubic micrometre that corrects nothing: the run warns.
TEST(BuildModel, CrystalBelowAMicrometreIsWarnedAbout) {
    struct Case {
        const char* name;
        std::vector<std::string> faces;   // empty: a sphere of radius `radius`
        double radius;
        const char* warning;              // nullptr: none
    };
    std::vector<std::string> one_close_face = hkl_box(30, 20, 10);
    one_close_face[5] = "0 0 -1 0.3";
    const Case cases[] = {
        {"faces in mm", hkl_box(0.03, 0.02, 0.01), 0.0,
         "CRYSTAL VOLUME  0.480E-04 CUBIC MICRONS IS BELOW 1: DISTANCES MUST BE IN MICROMETRES, NOT MM"},
        {"sphere radius in mm", {}, 0.05,
         "CRYSTAL VOLUME  0.524E-03 CUBIC MICRONS IS BELOW 1: DISTANCES MUST BE IN MICROMETRES, NOT MM"},
        {"one face at 0.3 um", one_close_face, 0.0,
         "FACE CARD NO.  6 GIVES A DISTANCE BELOW 0.5 MICRON: DISTANCES MUST BE IN MICROMETRES, NOT MM"},
        {"a 1 um cube is the smallest without a warning", hkl_box(0.5, 0.5, 0.5), 0.0, nullptr},
        {"sphere of 50 um", {}, 50.0, nullptr},
    };
    for (const Case& c : cases) {
        ModelEngine t;
        if (c.faces.empty()) {
            t.m().MODEL_TYPE = Model::Sphere;
            t.m().SPHERE_RADIUS = c.radius;
            t.m().NGRID = {3, 3, 3};
        } else {
            t.cubic_cell(10.0);
            t.cards(1, c.faces);
        }
        t.build();
        EXPECT_EQ(t.e().flags.IMODEL, 1) << c.name;   // a warning: the run goes on
        if (c.warning) {
            ASSERT_EQ(t.log->warnings.size(), 1u) << c.name;
            EXPECT_EQ(t.log->warnings[0], c.warning) << c.name;
        } else {
            EXPECT_TRUE(t.log->warnings.empty()) << c.name;
        }
    }
}

TEST(BuildModel, CrystalBetweenTheAnvilsLeavesBothBeamsAlongTheCellAxis) {
    ModelEngine t;
    t.cubic_cell(10.0);
    t.cards(1, hkl_box(20, 15, 20), 1);
    t.m().MODEL_ORIGIN = {0.0, 15.0, 0.0};
    t.m().IGASKET = 1;
    t.e().dac.GASKET_THICKNESS = 30.0;
    t.e().dac.GASKET_RADIUS = 100.0;
    t.build();
    EXPECT_EQ(t.e().flags.IMODEL, 1);
    EXPECT_TRUE(t.log->warnings.empty());
    EXPECT_EQ(t.e().refl.COSP, (Vec3{0, 1, 0}));
    EXPECT_EQ(t.e().refl.COSD, (Vec3{0, 1, 0}));
}

// The filled gasket fills the hole by construction: no corner is checked.
TEST(BuildModel, FilledGasketSkipsTheCornerChecks) {
    ModelEngine t;
    t.m().MODEL_TYPE = Model::FilledGasket;
    t.m().NGRID = {1, 1, 1};
    t.m().IGASKET = 1;
    t.m().NCORNER = 1;
    t.m().CORNER[0] = {0.0, -100.0, 0.0};
    t.e().dac.GASKET_THICKNESS = 30.0;
    t.e().dac.GASKET_RADIUS = 100.0;
    t.build();
    EXPECT_EQ(t.e().flags.IMODEL, 1);
    EXPECT_TRUE(t.log->errors.empty());
    EXPECT_TRUE(t.log->warnings.empty());
}

}  // namespace
}  // namespace kolvex
