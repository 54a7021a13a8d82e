/*
 * Describes a rectangle by its corner and size, with tests that leave out the right and bottom
 * edges. The tests assume sizes that are not negative.
 */
#pragma once
// Axis-aligned rectangles: position is the top-left corner.
#include "engine/math/vec2.h"

namespace engine {

struct Rect2 {
    Vec2 position;
    Vec2 size;

    constexpr Rect2() = default;
    constexpr Rect2(Vec2 p, Vec2 s) : position(p), size(s) {}
    constexpr Rect2(double x, double y, double w, double h) : position(x, y), size(w, h) {}

    constexpr Vec2 end() const { return position + size; }
    constexpr Vec2 center() const { return position + size * 0.5; }
    // Half-open, so a point on the border shared by two adjacent rectangles belongs to only one.
    constexpr bool has_point(Vec2 p) const {
        return p.x >= position.x && p.y >= position.y && p.x < position.x + size.x &&
               p.y < position.y + size.y;
    }
    // Strict comparisons: rectangles that merely touch do not intersect.
    constexpr bool intersects(const Rect2& o) const {
        return position.x < o.position.x + o.size.x && o.position.x < position.x + size.x &&
               position.y < o.position.y + o.size.y && o.position.y < position.y + size.y;
    }
    // Each side moves by the given amount, so (10, 10, 20, 20) grown by 5 is (5, 5, 30, 30).
    constexpr Rect2 grown(double by) const {
        return {position - Vec2{by, by}, size + Vec2{2 * by, 2 * by}};
    }
    constexpr bool operator==(const Rect2&) const = default;
};

}  // namespace engine
