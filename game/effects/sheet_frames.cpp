#include "game/effects/sheet_frames.h"

#include <cmath>

namespace skyrend {

bool advance_sheet_frames(engine::Sprite& sprite, double dt, double fps, double& frame_timer, int last_frame) {
    if (!(fps > 0.0)) return false;
    frame_timer += dt;
    if (!std::isfinite(frame_timer)) frame_timer = 0.0;
    const double period = 1.0 / fps;  // 0 for an endless rate: every frame is over at once
    if (period > 0.0 && frame_timer < period) return false;
    // The frames due, by one division: any rate costs the same.
    const double due = period > 0.0 ? std::floor(frame_timer / period) : INFINITY;
    if (period > 0.0) frame_timer = std::fmod(frame_timer, period);
    const int shown = sprite.frame();
    if (shown >= last_frame || due > static_cast<double>(last_frame) - shown) return true;
    sprite.set_frame(shown + static_cast<int>(due));
    return false;
}

}  // namespace skyrend
