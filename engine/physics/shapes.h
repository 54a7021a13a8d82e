#pragma once
// Collision shapes: a rectangle or a circle, centred on the origin of the frame that places it.
//
//   Shape hitbox = RectangleShape{{76.0, 28.0}};
//   Rect2 box = shape_bounds(hitbox, Transform2D::make({640, 300}, 0.3, {-1, 1}));
#include <variant>

#include "engine/math/rect.h"
#include "engine/math/transform2d.h"

namespace engine {

/// A rectangle centred on its frame's origin; size (width, height) in pixels, a negative side counts as its magnitude.
struct RectangleShape {
    Vec2 size{20.0, 20.0};
    constexpr bool operator==(const RectangleShape&) const = default;
};

/// A circle centred on its frame's origin; radius in pixels, a negative radius counts as its magnitude.
struct CircleShape {
    double radius = 10.0;
    constexpr bool operator==(const CircleShape&) const = default;
};

/// A shape held by value: every holder owns its own copy, so resizing one hitbox never resizes another.
using Shape = std::variant<RectangleShape, CircleShape>;

/// Axis-aligned bounds, in the space `xform` maps into, of `shape` placed by `xform`; tight for any affine transform.
Rect2 shape_bounds(const Shape& shape, const Transform2D& xform);

}  // namespace engine
