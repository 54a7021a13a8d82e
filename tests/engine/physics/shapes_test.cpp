/*
 * Checks shape_bounds, the axis-aligned box around a shape under a transform, against a table of
 * expected boxes. One loop runs the whole table, and the case name goes into the trace of a
 * failure.
 */
#include "engine/physics/shapes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

TEST(ShapeBounds, TightUnderRotationScaleAndMirroring) {
    struct Case {
        std::string name;
        Shape shape;
        Transform2D xform;
        Rect2 expected;
    };
    // A box is its smallest corner, then its size, and shapes are centred on their own origin. In
    // mirrored_rect the half width 10 becomes 20 under scale -2, so around x = 5 it spans -15 to
    // 25: width 40, still positive.
    const std::vector<Case> cases = {
        {"plain_rect", RectangleShape{{76, 28}}, Transform2D::make({100, 50}, 0.0, {1, 1}), {62, 36, 76, 28}},
        {"quarter_turn_rect", RectangleShape{{20, 10}}, Transform2D::make({0, 0}, PI / 2, {1, 1}), {-5, -10, 10, 20}},
        {"diamond", RectangleShape{{20, 20}}, Transform2D::make({0, 0}, PI / 4, {1, 1}),
         {-10 * std::sqrt(2.0), -10 * std::sqrt(2.0), 20 * std::sqrt(2.0), 20 * std::sqrt(2.0)}},
        {"mirrored_rect", RectangleShape{{20, 10}}, Transform2D::make({5, 0}, 0.0, {-2, 1}), {-15, -5, 40, 10}},
        {"negative_size_rect", RectangleShape{{-20, 10}}, Transform2D{}, {-10, -5, 20, 10}},
        {"circle", CircleShape{4}, Transform2D::make({10, 10}, 1.0, {1, 1}), {6, 6, 8, 8}},
        {"tilted_ellipse", CircleShape{10}, Transform2D::make({0, 0}, PI / 2, {3, 1}), {-10, -30, 20, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rect2 got = shape_bounds(c.shape, c.xform);
        EXPECT_NEAR(got.position.x, c.expected.position.x, 1e-9);
        EXPECT_NEAR(got.position.y, c.expected.position.y, 1e-9);
        EXPECT_NEAR(got.size.x, c.expected.size.x, 1e-9);
        EXPECT_NEAR(got.size.y, c.expected.size.y, 1e-9);
    }
}

}  // namespace
}  // namespace engine
