/*
 * Passes its points, colour, width and closed flag to the canvas.
 */
#include "engine/render/polyline_node.h"

#include "engine/render/canvas.h"

namespace engine {

void PolylineNode::_draw(Canvas& canvas) {
    canvas.draw_polyline(points_, color_, width_, closed_);
}

}  // namespace engine
