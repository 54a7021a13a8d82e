#include "game/effects/sheet_frames.h"

namespace skyrend {

bool advance_sheet_frames(engine::Sprite& sprite, double dt, double fps, double& frame_timer, int last_frame) {
    const double period = 1.0 / fps;
    frame_timer += dt;
    while (frame_timer >= period) {
        frame_timer -= period;
        if (sprite.frame() >= last_frame) return true;
        sprite.set_frame(sprite.frame() + 1);
    }
    return false;
}

}  // namespace skyrend
