/*
 * Fills the node's rectangle with its colour, skipping zero or negative sizes.
 */
#include "engine/render/color_rect.h"

#include "engine/render/canvas.h"

namespace engine {

void ColorRect::_draw(Canvas& canvas) {
    if (size_.x <= 0.0 || size_.y <= 0.0) return;
    canvas.draw_rect(get_rect(), color_);
}

}  // namespace engine
