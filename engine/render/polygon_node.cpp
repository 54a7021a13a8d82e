/*
 * Draws a filled outline from a cached triangle list: new points only mark the cache stale, and
 * the next draw triangulates them once.
 */
#include "engine/render/polygon_node.h"

#include "engine/render/canvas.h"
#include "engine/render/geometry.h"

namespace engine {

void PolygonNode::set_points(std::vector<Vec2> points) {
    points_ = std::move(points);
    triangles_valid_ = false;
}

void PolygonNode::_draw(Canvas& canvas) {
    if (!triangles_valid_) {
        triangles_.clear();
        triangulate_polygon(points_, triangles_);
        triangles_valid_ = true;
    }
    canvas.draw_triangles(points_, triangles_, color_);
}

}  // namespace engine
