// Models the builder refuses: each ends in one fatal error that says why, and
// nothing is written beyond the tables.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "include/routines.h"
#include "model/crystal_model.h"
#include "model/model_test_support.h"

namespace kolvex {
namespace {

using testing::ModelEngine;
using testing::xyz;

std::string only_error(const ModelEngine& t) {
    EXPECT_EQ(t.engine->flags.IABORT, 1);
    EXPECT_EQ(t.engine->flags.IMODEL, 0);
    return t.log->errors.size() == 1 ? t.log->errors[0] : "errors: " + std::to_string(t.log->errors.size());
}

// Corners spread over a sphere: their hull has 2N - 4 triangular faces.
std::vector<std::string> corners_on_sphere(int n, double r) {
    std::vector<std::string> c;
    const double golden = std::numbers::pi * (3.0 - std::sqrt(5.0));
    for (int i = 0; i < n; ++i) {
        const double y = 1.0 - 2.0 * (i + 0.5) / n, rho = std::sqrt(1.0 - y * y);
        c.push_back(xyz(r * rho * std::cos(golden * i), r * y, r * rho * std::sin(golden * i)));
    }
    return c;
}

TEST(ModelErrors, HullWithMoreThanHundredFaces) {
    ModelEngine t;
    t.cards(3, corners_on_sphere(60, 50.0));   // 116 faces
    t.build();
    EXPECT_EQ(only_error(t), "MORE THAN 100 FACES ON CRYSTAL MODEL: 100 IS THE MAX ALLOWED");
}

TEST(ModelErrors, MoreFaceCardsThanPlanes) {
    ModelEngine t;
    t.cards(2, std::vector<std::string>(101, xyz(0, 0, 0) + " " + xyz(1, 0, 0) + " " + xyz(0, 1, 0)));
    t.build();
    EXPECT_EQ(only_error(t), "TOO MANY FACES IN CRYSTAL MODEL: LIMIT IS 100");
}

// The apex of a pyramid on a 44-gon joins 44 faces, more than a corner's list holds.
TEST(ModelErrors, MoreThanFortyFacesAtOneCorner) {
    std::vector<std::string> corners;
    for (int i = 0; i < 44; ++i) {
        const double phi = 2.0 * std::numbers::pi * i / 44;
        corners.push_back(xyz(50.0 * std::cos(phi), 0.0, 50.0 * std::sin(phi)));
    }
    corners.push_back(xyz(0, 60, 0));
    ModelEngine t;
    t.cards(3, corners);
    t.build();
    EXPECT_EQ(only_error(t), "MORE THAN 40 FACES MEET AT ONE CORNER: CHECK VALIDITY OF CRYSTAL MODEL");
}

// Faces that leave the crystal open, or flat, are refused once the corners are
// found; before, the grid was laid over the corners there were and the run
// went on with a solid that is not there. A closed box still builds.
TEST(ModelErrors, FacesThatEncloseNoVolume) {
    struct Case { const char* why; int model; std::vector<std::string> cards; std::string error; };
    std::vector<std::string> open_box = testing::hkl_box(60, 35, 20);
    open_box.erase(open_box.begin() + 1);   // no -1 0 0 face
    std::vector<std::string> flat_box = testing::hkl_box(0, 35, 20);
    const std::string open = "CRYSTAL FACES DO NOT ENCLOSE A VOLUME: THE CRYSTAL IS OPEN ALONG X Y Z =";
    const std::vector<Case> cases{
        {"prism open towards -x", 1, open_box, open + "  -1.000   0.000   0.000"},
        {"pyramid without its base", 2,
         {xyz(0, 50, 0) + " " + xyz(30, 0, 30) + " " + xyz(30, 0, -30), xyz(0, 50, 0) + " " + xyz(-30, 0, 30) + " " + xyz(-30, 0, -30),
          xyz(0, 50, 0) + " " + xyz(30, 0, 30) + " " + xyz(-30, 0, 30), xyz(0, 50, 0) + " " + xyz(30, 0, -30) + " " + xyz(-30, 0, -30)},
         open},
        {"box of no thickness", 1, flat_box, "CORNERS OF THE CRYSTAL LIE IN ONE PLANE: THE FACES ENCLOSE NO VOLUME"},
        {"closed box", 1, testing::hkl_box(60, 35, 20), ""},
    };
    for (const Case& c : cases) {
        ModelEngine t;
        t.cubic_cell(10.0);
        t.cards(c.model, c.cards, 1);
        t.build();
        if (c.error.empty()) {
            EXPECT_EQ(t.e().flags.IMODEL, 1) << c.why;
            EXPECT_TRUE(t.log->errors.empty()) << c.why;
            continue;
        }
        EXPECT_EQ(only_error(t).rfind(c.error, 0), 0u) << c.why << ": " << only_error(t);
    }
}

}  // namespace
}  // namespace kolvex
