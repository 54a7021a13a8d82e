#include "engine/physics/overlap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace engine {
namespace {

Transform2D at(Vec2 position, double rotation = 0.0, Vec2 scale = {1.0, 1.0}) {
    return Transform2D::make(position, rotation, scale);
}

TEST(Overlap, HelloShellMeetsAircraft) {
    // An aircraft's 76 x 28 hitbox and a shell of radius 4 just below its belly.
    const Shape hitbox = RectangleShape{{76.0, 28.0}};
    const Shape shell = CircleShape{4.0};
    EXPECT_TRUE(shapes_overlap(hitbox, at({640, 200}), shell, at({650, 216})));
    EXPECT_FALSE(shapes_overlap(hitbox, at({640, 200}), shell, at({650, 219})));
}

struct Case {
    std::string name;
    Shape a;
    Transform2D xa;
    Shape b;
    Transform2D xb;
    bool expected;
};

const double DIAG = 10.0 * std::sqrt(2.0);  // half-diagonal of a 20 x 20 square

// A 30 px hitbox offset inside an area that is mirrored as a whole (an aircraft flying left).
const Transform2D MIRRORED_HITBOX = at({0, 0}, 0.0, {-1, 1}) * at({30, 0});
// The same, also turned by 90 degrees (clockwise on screen): the offset now points up, to -y.
const Transform2D MIRRORED_TILTED_HITBOX = at({0, 0}, PI / 2, {-1, 1}) * at({30, 0});

// A circle of radius 10 stretched 3 x 1: an ellipse with semi-axes 30 and 10.
const Transform2D STRETCHED = at({0, 0}, 0.0, {3, 1});
// A point on that ellipse and its outward normal, to place probes at a known distance.
const double T = 0.7;
const Vec2 ON_ELLIPSE{30.0 * std::cos(T), 10.0 * std::sin(T)};
const Vec2 ELLIPSE_NORMAL = Vec2{std::cos(T) / 30.0, std::sin(T) / 10.0}.normalized();

std::vector<Case> cases() {
    const RectangleShape sq{{20, 20}};
    const RectangleShape bar{{100, 4}};
    return {
        // Axis-aligned rectangles: touching counts, the smallest gap does not.
        {"rects_shared_edge_touch", sq, at({0, 0}), sq, at({20, 0}), true},
        {"rects_shared_corner_touch", sq, at({0, 0}), sq, at({20, 20}), true},
        {"rects_tiny_gap", sq, at({0, 0}), sq, at({20.000001, 0}), false},
        // Rotated rectangles where the bounding boxes overlap but the shapes do not.
        {"diamond_vs_square_near_miss", sq, at({0, 0}, PI / 4), sq, at({18, 18}), false},
        {"diamond_vs_square_hit", sq, at({0, 0}, PI / 4), sq, at({16, 16}), true},
        {"diamond_tip_touches_square", sq, at({0, 0}, PI / 4), sq, at({DIAG + 10, 0}), true},
        {"diamond_tip_short_of_square", sq, at({0, 0}, PI / 4), sq, at({DIAG + 10.001, 0}), false},
        {"crossed_bars", bar, at({0, 0}, PI / 6), bar, at({0, 0}, -PI / 6), true},
        {"parallel_tilted_bars_apart", bar, at({0, 0}, PI / 6), bar,
         at(Vec2{0, 5}.rotated(PI / 6), PI / 6), false},
        {"parallel_tilted_bars_touch", bar, at({0, 0}, PI / 6), bar,
         at(Vec2{0, 4}.rotated(PI / 6), PI / 6), true},
        {"tilted_squares_share_edge", sq, at({0, 0}, 0.3), sq, at(Vec2{20, 0}.rotated(0.3), 0.3), true},
        {"tilted_squares_tiny_gap", sq, at({0, 0}, 0.3), sq, at(Vec2{20.000001, 0}.rotated(0.3), 0.3), false},
        {"tilted_circle_touches_tilted_rect", sq, at({0, 0}, 1.1), CircleShape{3}, at(Vec2{0, 13}.rotated(1.1)), true},
        {"quarter_turn_rect_edges_touch", RectangleShape{{40, 10}}, at({0, 0}, PI / 2), sq, at({15, 0}), true},
        {"zero_size_probe_inside", RectangleShape{{0, 0}}, at({3, -4}), sq, at({0, 0}), true},
        // Mirroring flips offsets: the hitbox sits at x = -30, not +30.
        {"mirrored_hitbox_left", sq, MIRRORED_HITBOX, CircleShape{2}, at({-30, 0}), true},
        {"mirrored_hitbox_not_right", sq, MIRRORED_HITBOX, CircleShape{2}, at({30, 0}), false},
        {"mirrored_tilted_hitbox_up", sq, MIRRORED_TILTED_HITBOX, CircleShape{2}, at({0, -30}), true},
        {"mirrored_tilted_hitbox_not_down", sq, MIRRORED_TILTED_HITBOX, CircleShape{2}, at({0, 30}), false},
        {"mirrored_rects", RectangleShape{{60, 10}}, at({0, 0}, 0.4, {-1, -1}), sq, at({25, 0}), true},
        // Circles.
        {"circles_touch", CircleShape{10}, at({0, 0}), CircleShape{5}, at({9, 12}), true},
        {"circles_near_miss", CircleShape{10}, at({0, 0}), CircleShape{5}, at({15.0001, 0}), false},
        {"scaled_circles", CircleShape{10}, at({0, 0}, 0.0, {2, 2}), CircleShape{5}, at({24, 0}), true},
        {"mirrored_circles", CircleShape{10}, at({0, 0}, 1.0, {-2, 2}), CircleShape{5}, at({26, 0}), false},
        // Rectangle and circle.
        {"circle_near_corner_miss", sq, at({0, 0}), CircleShape{5}, at({13.6, 13.6}), false},
        {"circle_near_corner_hit", sq, at({0, 0}), CircleShape{5}, at({13.5, 13.5}), true},
        {"circle_at_diamond_tip_hit", sq, at({0, 0}, PI / 4), CircleShape{5}, at({DIAG + 4.9, 0}), true},
        {"circle_at_diamond_tip_miss", sq, at({0, 0}, PI / 4), CircleShape{5}, at({DIAG + 5.1, 0}), false},
        {"circle_inside_rect", RectangleShape{{200, 200}}, at({0, 0}), CircleShape{3}, at({50, -60}), true},
        {"rect_inside_circle", sq, at({5, 5}, 0.3), CircleShape{100}, at({0, 0}), true},
        {"circle_vs_mirrored_scaled_rect", sq, at({0, 0}, 0.0, {-2, 1}), CircleShape{5}, at({24, 0}), true},
        {"circle_vs_mirrored_scaled_rect_miss", sq, at({0, 0}, 0.0, {-2, 1}), CircleShape{5}, at({0, 16}), false},
        // Unevenly scaled circles are ellipses, tested exactly.
        {"ellipse_long_axis_hit", CircleShape{10}, STRETCHED, CircleShape{1}, at({30.9, 0}), true},
        {"ellipse_long_axis_miss", CircleShape{10}, STRETCHED, CircleShape{1}, at({31.5, 0}), false},
        {"ellipse_short_axis_hit", CircleShape{10}, STRETCHED, CircleShape{1}, at({0, 10.9}), true},
        {"ellipse_short_axis_miss", CircleShape{10}, STRETCHED, CircleShape{1}, at({0, 11.5}), false},
        {"ellipse_slope_hit", CircleShape{10}, STRETCHED, CircleShape{1}, at(ON_ELLIPSE + ELLIPSE_NORMAL * 0.95), true},
        {"ellipse_slope_miss", CircleShape{10}, STRETCHED, CircleShape{1}, at(ON_ELLIPSE + ELLIPSE_NORMAL * 1.05), false},
        {"tilted_ellipse_hit", CircleShape{10}, at({0, 0}, PI / 2, {3, 1}), CircleShape{1}, at({0, 30.9}), true},
        {"tilted_ellipse_miss", CircleShape{10}, at({0, 0}, PI / 2, {3, 1}), CircleShape{1}, at({30.9, 0}), false},
        {"two_ellipses_crossed", CircleShape{10}, STRETCHED, CircleShape{10}, at({0, 35}, PI / 2, {3, 1}), true},
        {"two_ellipses_apart", CircleShape{10}, STRETCHED, CircleShape{10}, at({45, 0}, PI / 2, {3, 1}), false},
        {"ellipse_vs_rect_hit", CircleShape{10}, STRETCHED, RectangleShape{{2, 2}}, at({30.9, 0}), true},
        {"ellipse_vs_rect_miss", CircleShape{10}, STRETCHED, RectangleShape{{2, 2}}, at({31.5, 0}), false},
        // A shape scaled to nothing overlaps nothing, even where it sits.
        {"collapsed_rect", sq, at({0, 0}, 0.0, {0, 1}), sq, at({0, 0}), false},
        {"collapsed_circle", CircleShape{10}, at({0, 0}), CircleShape{10}, at({0, 0}, 0.0, {1, 0}), false},
    };
}

TEST(Overlap, CaseTableBothWaysRound) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shapes_overlap(c.a, c.xa, c.b, c.xb), c.expected);
        EXPECT_EQ(shapes_overlap(c.b, c.xb, c.a, c.xa), c.expected);
    }
}

// --- a randomised check against a brute-force oracle --------------------------------------

bool contains(const Shape& shape, const Transform2D& xform, Vec2 world) {
    const Vec2 p = xform.affine_inverse().xform(world);
    if (const auto* r = std::get_if<RectangleShape>(&shape)) {
        return std::abs(p.x) <= r->size.x * 0.5 && std::abs(p.y) <= r->size.y * 0.5;
    }
    return p.length() <= std::get<CircleShape>(shape).radius;
}

/// Does some sample point of `a` (a grid over its local extent) lie inside `b`?
bool sampled_inside(const Shape& a, const Transform2D& xa, const Shape& b, const Transform2D& xb) {
    constexpr int N = 40;
    Vec2 half;
    if (const auto* r = std::get_if<RectangleShape>(&a)) half = r->size * 0.5;
    else half = {std::get<CircleShape>(a).radius, std::get<CircleShape>(a).radius};
    for (int i = 0; i <= N; ++i) {
        for (int j = 0; j <= N; ++j) {
            const Vec2 local{half.x * (2.0 * i / N - 1.0), half.y * (2.0 * j / N - 1.0)};
            if (std::holds_alternative<CircleShape>(a) && local.length() > half.x) continue;
            if (contains(b, xb, xa.xform(local))) return true;
        }
    }
    return false;
}

bool sampled_overlap(const Shape& a, const Transform2D& xa, const Shape& b, const Transform2D& xb) {
    return sampled_inside(a, xa, b, xb) || sampled_inside(b, xb, a, xa);
}

Shape inflated(const Shape& s) {
    if (const auto* r = std::get_if<RectangleShape>(&s)) return RectangleShape{r->size * 1.15 + Vec2{1, 1}};
    return CircleShape{std::get<CircleShape>(s).radius * 1.15 + 0.5};
}

TEST(Overlap, AgreesWithSampledOracleUnderSkewedMirroredTransforms) {
    std::mt19937 rng(20240611);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const auto range = [&](double lo, double hi) { return lo + (hi - lo) * unit(rng); };
    const auto random_scale = [&] {
        return Vec2{range(0.3, 2.5) * (unit(rng) < 0.5 ? -1 : 1), range(0.3, 2.5) * (unit(rng) < 0.5 ? -1 : 1)};
    };
    // A parent and a child transform: an uneven parent scale under a rotated child gives shear.
    const auto random_xform = [&] {
        return at({range(-40, 40), range(-40, 40)}, range(0, TAU), random_scale()) *
               at({range(-10, 10), range(-10, 10)}, range(0, TAU), random_scale());
    };
    const auto random_shape = [&]() -> Shape {
        if (unit(rng) < 0.5) return RectangleShape{{range(2, 40), range(2, 40)}};
        return CircleShape{range(1, 20)};
    };
    int hits = 0, misses = 0;
    for (int n = 0; n < 1500; ++n) {
        const Shape a = random_shape(), b = random_shape();
        const Transform2D xa = random_xform(), xb = random_xform();
        const bool ours = shapes_overlap(a, xa, b, xb);
        SCOPED_TRACE("case " + std::to_string(n));
        if (sampled_overlap(a, xa, b, xb)) {
            EXPECT_TRUE(ours) << "a shared point was found";
        }
        if (ours) {
            EXPECT_TRUE(sampled_overlap(inflated(a), xa, inflated(b), xb)) << "slightly larger shapes share no point";
        }
        (ours ? hits : misses) += 1;
    }
    // The random placements must exercise both answers for the check to mean anything.
    EXPECT_GT(hits, 200);
    EXPECT_GT(misses, 200);
}

}  // namespace
}  // namespace engine
