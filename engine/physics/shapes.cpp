#include "engine/math/steady_math.h"
#include "engine/physics/shapes.h"

#include <cmath>

namespace engine {

Rect2 shape_bounds(const Shape& shape, const Transform2D& xform) {
    Vec2 half;
    if (const auto* rect = std::get_if<RectangleShape>(&shape)) {
        // Extent of the centred box along each world axis: the half-edges' absolute components add up.
        const double hw = std::abs(rect->size.x) * 0.5;
        const double hh = std::abs(rect->size.y) * 0.5;
        half = {std::abs(xform.x.x) * hw + std::abs(xform.y.x) * hh,
                std::abs(xform.x.y) * hw + std::abs(xform.y.y) * hh};
    } else {
        // The image of a disc is an ellipse; its extent along a world axis is r times that row's length.
        const double r = std::abs(std::get<CircleShape>(shape).radius);
        half = {r * engine::steady::hypot(xform.x.x, xform.y.x), r * engine::steady::hypot(xform.x.y, xform.y.y)};
    }
    return {xform.origin - half, half * 2.0};
}

}  // namespace engine
