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
