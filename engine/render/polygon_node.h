#pragma once
// PolygonNode: a filled polygon (convex or concave) in one colour, e.g. the muzzle flash.
//
//   auto& flash = pivot.create_child<PolygonNode>("MuzzleFlash");
//   flash.set_points({{-7, 0}, {-3, -14}, {0, -28}, {4, -13}, {8, 0}, {0, 6}});
//   flash.set_color(Color::from_bytes(255, 229, 106));
#include <string>
#include <vector>

#include "engine/core/node2d.h"
#include "engine/math/color.h"
#include "engine/math/vec2.h"

namespace engine {

class PolygonNode : public Node2D {
public:
    explicit PolygonNode(std::string name = "Polygon") : Node2D(std::move(name)) {}

    /// The outline in the node's own frame, either winding; fewer than 3 points draw nothing.
    const std::vector<Vec2>& points() const { return points_; }
    void set_points(std::vector<Vec2> points);
    /// Fill colour (multiplied by the node's modulate).
    Color color() const { return color_; }
    void set_color(Color color) { color_ = color; }

    void _draw(Canvas& canvas) override;

private:
    std::vector<Vec2> points_;
    std::vector<int> triangles_;  ///< cached ear clipping of points_
    bool triangles_valid_ = false;
    Color color_ = Color::white();
};

}  // namespace engine
