#include "game/projectiles/frame_animation.h"

#include <cmath>

#include "engine/render/sprite.h"

namespace skyrend {

void advance_looping_frame_animation(engine::Sprite* sprite, int first_frame, int last_frame, double fps,
                                     double& frame_timer, double dt) {
    if (sprite == nullptr || !(fps > 0.0)) return;
    if (last_frame <= first_frame) {
        sprite->set_frame(first_frame);
        return;
    }
    frame_timer += dt;
    if (!std::isfinite(frame_timer)) frame_timer = 0.0;
    const double step = 1.0 / fps;
    if (!(step > 0.0)) {  // an endless rate: the loop stands still
        frame_timer = 0.0;
        return;
    }
    if (frame_timer < step) return;
    // Whole frames by one division, so any rate costs the same; a frame outside the loop first
    // steps onto the first frame, as one step of the loop would.
    double steps = std::floor(frame_timer / step);
    frame_timer = std::fmod(frame_timer, step);
    const double count = static_cast<double>(last_frame) - first_frame + 1.0;
    int shown = sprite->frame();
    if (shown > last_frame || shown < first_frame) {
        shown = first_frame;
        steps -= 1.0;
    }
    const double turn = std::isfinite(steps) ? std::fmod(steps, count) : 0.0;
    sprite->set_frame(first_frame + static_cast<int>(std::fmod(shown - first_frame + turn, count)));
}

}  // namespace skyrend
