#include "game/projectiles/frame_animation.h"

#include "engine/render/sprite.h"

namespace skyrend {

void advance_looping_frame_animation(engine::Sprite* sprite, int first_frame, int last_frame, double fps,
                                     double& frame_timer, double dt) {
    if (sprite == nullptr || fps <= 0.0) return;
    if (last_frame <= first_frame) {
        sprite->set_frame(first_frame);
        return;
    }
    const double step = 1.0 / fps;
    frame_timer += dt;
    while (frame_timer >= step) {
        frame_timer -= step;
        const int shown = sprite->frame();
        sprite->set_frame(shown >= last_frame || shown < first_frame ? first_frame : shown + 1);
    }
}

}  // namespace skyrend
