#pragma once
// The looping frame animation of the combatants' sprite sheets: a sprite steps from a first to a
// last frame at a frame rate and wraps to the first. A long frame may step several frames; the
// time left over carries over to the next frame. Shells, enemy projectiles, aircraft and
// paratroopers all run it.
//
//   advance_looping_frame_animation(sprite, animation_first_frame, animation_last_frame,
//                                   animation_fps, animation_frame_timer, dt);
namespace engine {
class Sprite;
}

namespace skyrend {

/// Advances `sprite` (non-owning; null: nothing) by `dt` seconds through frames `first_frame` to
/// `last_frame` at `fps` frames per second, with `frame_timer` the time gathered toward the next
/// frame. fps ≤ 0: nothing; `last_frame` ≤ `first_frame`: shows `first_frame`.
void advance_looping_frame_animation(engine::Sprite* sprite, int first_frame, int last_frame, double fps,
                                     double& frame_timer, double dt);

}  // namespace skyrend
