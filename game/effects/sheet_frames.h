#pragma once
// The frame clock the explosion and the landing dust share: a sprite sheet shown from frame 0 to
// its last frame, each frame for 1 / fps seconds, after which the effect is done.
#include "engine/render/sprite.h"

namespace skyrend {

/// Adds dt seconds to `frame_timer` and steps `sprite` through its frames, several in one call
/// when dt is long (the remainder carries over). Returns true once the last frame (`last_frame`)
/// has been shown for its full time: the effect is done. `fps` must be above 0.
bool advance_sheet_frames(engine::Sprite& sprite, double dt, double fps, double& frame_timer, int last_frame);

}  // namespace skyrend
