#pragma once
// Shapes to triangles: ear clipping for filled polygons (convex or concave, either winding) and
// the outline of a polyline with width and sharp (mitred) joints.
#include <span>
#include <vector>

#include "engine/math/vec2.h"

namespace engine {

/// Appends index triples covering the simple polygon `points` (3 or more, either winding) to
/// `indices`; false, with nothing appended, for fewer than 3 points or a polygon of no area.
bool triangulate_polygon(std::span<const Vec2> points, std::vector<int>& indices);

/// Builds the band of `width` pixels centred on the line through `points`: sharp joints, no end
/// caps (an open line ends square at its end points). Appends vertices and index triples;
/// points closer than a hundredth of a pixel to the previous one are skipped. False when fewer
/// than two distinct points remain or the width is not positive.
bool stroke_polyline(std::span<const Vec2> points, double width, bool closed,
                     std::vector<Vec2>& vertices, std::vector<int>& indices);

}  // namespace engine
