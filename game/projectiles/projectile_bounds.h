#pragma once
// Where projectiles give up: well outside the visible battlefield.
#include "engine/math/rect.h"
#include "engine/math/vec2.h"
#include "engine/render/renderer.h"

namespace skyrend {

/// Pixels beyond the visible battlefield, on every side, at which a projectile is gone.
inline constexpr double PROJECTILE_OFF_SCREEN_MARGIN = 96.0;

/// True when `position` (battlefield pixels) lies outside the 1280 × 720 view grown by the margin.
constexpr bool is_projectile_off_screen(engine::Vec2 position) {
    constexpr engine::Rect2 view{0.0, 0.0, static_cast<double>(engine::LOGICAL_WIDTH),
                                 static_cast<double>(engine::LOGICAL_HEIGHT)};
    constexpr engine::Rect2 area = view.grown(PROJECTILE_OFF_SCREEN_MARGIN);
    return position.x < area.position.x || position.y < area.position.y || position.x > area.end().x ||
           position.y > area.end().y;
}

}  // namespace skyrend
