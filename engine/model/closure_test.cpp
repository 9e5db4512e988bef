// Face sets that close a crystal and face sets that leave it open, by hand.
#include "model/closure.h"

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kolvex {
namespace {

// The plane n.x + d >= 0 for an inward normal n (not normalised).
Plane inward(double a, double b, double c, double d) { return {a, b, c, d}; }

// x <= 60, x >= -60, |y| <= 35, |z| <= 20.
std::vector<Plane> box() {
    return {inward(-1, 0, 0, 60), inward(1, 0, 0, 60), inward(0, -1, 0, 35),
            inward(0, 1, 0, 35),  inward(0, 0, -1, 20), inward(0, 0, 1, 20)};
}

std::vector<Plane> without(std::vector<Plane> planes, std::size_t i) {
    planes.erase(planes.begin() + static_cast<long>(i));
    return planes;
}

// A square pyramid with its apex at y = 50 over a base at y = 0 of half side 30;
// its side faces, inward normals tilted down.
std::vector<Plane> pyramid_sides() {
    return {inward(-5, -3, 0, 150), inward(5, -3, 0, 150), inward(0, -3, -5, 150), inward(0, -3, 5, 150)};
}

TEST(FaceClosure, ClosedFaceSetsHaveNoOpenDirection) {
    std::vector<Plane> pyramid = pyramid_sides();
    pyramid.push_back(inward(0, 1, 0, 0));
    const std::vector<Plane> tetrahedron = {inward(1, 0, 0, 0), inward(0, 1, 0, 0), inward(0, 0, 1, 0),
                                            inward(-1, -1, -1, 100)};
    // a box turned about two axes by odd angles, given with normals of odd lengths
    std::vector<Plane> turned;
    const double a = 0.3, b = 1.1;
    for (const Plane& p : box()) {
        const double x = p[0], y = p[1] * std::cos(a) - p[2] * std::sin(a), z = p[1] * std::sin(a) + p[2] * std::cos(a);
        turned.push_back({7.0 * (x * std::cos(b) + z * std::sin(b)), 7.0 * y, 7.0 * (-x * std::sin(b) + z * std::cos(b)),
                          7.0 * p[3]});
    }
    for (const auto& [why, planes] : std::vector<std::pair<std::string, std::vector<Plane>>>{
             {"box", box()}, {"pyramid", pyramid}, {"tetrahedron", tetrahedron}, {"turned box", turned}})
        EXPECT_FALSE(open_direction(planes).has_value()) << why;
}

TEST(FaceClosure, OpenFaceSetsNameADirectionThatStaysInside) {
    struct Case {
        std::string why;
        std::vector<Plane> planes;
        std::optional<Vec3> expected;   // when the open direction is unique
    };
    const Case cases[] = {
        {"prism open towards -x", without(box(), 1), Vec3{-1, 0, 0}},
        {"prism open towards +z", without(box(), 4), Vec3{0, 0, 1}},
        {"prism open at both ends", without(without(box(), 1), 0), std::nullopt},
        {"slab of four parallel planes",
         {inward(0, 1, 0, 10), inward(0, -1, 0, 10), inward(0, 2, 0, 30), inward(0, -3, 0, 40)}, std::nullopt},
        {"pyramid without its base", pyramid_sides(), std::nullopt},
        {"two faces of a wedge and its ends", {inward(1, 1, 0, 0), inward(-1, 1, 0, 0), inward(0, 0, 1, 5),
                                               inward(0, 0, -1, 5)}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto u = open_direction(c.planes);
        ASSERT_TRUE(u.has_value()) << c.why;
        EXPECT_NEAR(norm(*u), 1.0, 1e-12) << c.why;
        for (const Plane& p : c.planes) EXPECT_GE(dot(plane_normal(p), *u), -1e-12) << c.why;
        if (c.expected) {
            for (int a = 0; a < 3; ++a) EXPECT_NEAR((*u)[a], (*c.expected)[a], 1e-12) << c.why;
        }
    }
}

TEST(FaceClosure, CornersSpanAVolumeOnlyOffOnePlane) {
    const double t = 0.001;
    const std::vector<Vec3> square = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    std::vector<Vec3> tilted_square;   // in the plane x + y + z = 10
    for (const Vec3& c : square) tilted_square.push_back({c[0], c[1], 10.0 - c[0] - c[1]});
    std::vector<Vec3> cube = square;
    for (const Vec3& c : square) cube.push_back({c[0], c[1], 10.0});
    EXPECT_TRUE(corners_span_volume(cube, t));
    EXPECT_TRUE(corners_span_volume(std::vector<Vec3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0.01}}, t));
    EXPECT_FALSE(corners_span_volume(square, t));
    EXPECT_FALSE(corners_span_volume(tilted_square, t));
    EXPECT_FALSE(corners_span_volume(std::vector<Vec3>{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {5, 5, 5}}, t));
    EXPECT_FALSE(corners_span_volume(std::vector<Vec3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, t));
    EXPECT_FALSE(corners_span_volume(std::vector<Vec3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0.0005}}, t));
}

}  // namespace
}  // namespace kolvex
