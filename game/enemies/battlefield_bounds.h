#pragma once
// The visible battlefield, for combatants that remove themselves once they are well off it.
#include "engine/math/rect.h"
#include "engine/math/vec2.h"
#include "engine/render/renderer.h"

namespace skyrend {

/// The visible battlefield in pixels: the 1280 × 720 screen.
inline constexpr engine::Rect2 VISIBLE_BATTLEFIELD{0.0, 0.0, static_cast<double>(engine::LOGICAL_WIDTH),
                                                   static_cast<double>(engine::LOGICAL_HEIGHT)};

/// True when `position` lies outside the visible battlefield enlarged by `margin` pixels on every side.
constexpr bool is_off_battlefield(engine::Vec2 position, double margin) {
    const engine::Rect2 area = VISIBLE_BATTLEFIELD.grown(margin);
    return position.x < area.position.x || position.y < area.position.y || position.x > area.end().x ||
           position.y > area.end().y;
}

}  // namespace skyrend
