#pragma once
// PolylineNode: a line through points with a width and sharp joints, closed by default (the
// debug hitbox outline).
//
//   auto& outline = owner.create_child<PolylineNode>("DebugHitbox");
//   outline.set_points({{-38, -14}, {38, -14}, {38, 14}, {-38, 14}});
//   outline.set_width(2.0);
//   outline.set_color(*Color::from_hex("#ff8fbf"));
//   outline.set_z_index(1000);
#include <string>
#include <vector>

#include "engine/core/node2d.h"
#include "engine/math/color.h"
#include "engine/math/vec2.h"

namespace engine {

class PolylineNode : public Node2D {
public:
    explicit PolylineNode(std::string name = "Polyline") : Node2D(std::move(name)) {}

    /// The points in the node's own frame.
    const std::vector<Vec2>& points() const { return points_; }
    void set_points(std::vector<Vec2> points) { points_ = std::move(points); }
    /// Line width in pixels of the node's frame.
    double width() const { return width_; }
    void set_width(double width) { width_ = width; }
    Color color() const { return color_; }
    void set_color(Color color) { color_ = color; }
    /// Joins the last point back to the first.
    bool closed() const { return closed_; }
    void set_closed(bool closed) { closed_ = closed; }

    void _draw(Canvas& canvas) override;

private:
    std::vector<Vec2> points_;
    double width_ = 1.0;
    Color color_ = Color::white();
    bool closed_ = true;
};

}  // namespace engine
