#pragma once
// Exact overlap tests between two shapes, each placed by its own affine transform
// (translation, rotation, scale, mirroring, even shear from a parent chain).
//
//   bool hit = shapes_overlap(RectangleShape{{76, 28}}, aircraft_xform,
//                             CircleShape{4.0}, shell_xform);
//
// Touching counts: two shapes whose boundaries meet without their insides crossing DO overlap,
// so a shell grazing the very edge of a hitbox hits, and a zero-sized probe (a point) hits what it lies on.
// OVERLAP_TOLERANCE absorbs the rounding of rotations, so edges that meet at a rotated angle still touch.
#include "engine/physics/shapes.h"

namespace engine {

/// Gap in pixels (in the shapes' common space) below which two shapes still count as touching.
inline constexpr double OVERLAP_TOLERANCE = 1e-9;

/// True when `a` placed by `xa` and `b` placed by `xb` share a point (touching included).
/// A transform that collapses its shape to a line or a point (zero determinant) makes it overlap nothing.
[[nodiscard]] bool shapes_overlap(const Shape& a, const Transform2D& xa, const Shape& b, const Transform2D& xb);

}  // namespace engine
