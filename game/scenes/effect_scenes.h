#pragma once
// The short-lived effects' scenes: `scenes/effects/Explosion`, `scenes/effects/FloatingScore`,
// `scenes/effects/LandingDust` and `scenes/effects/ShellCasing`.
//
//   register_effect_scenes();                                                  // once, at start-up
//   auto node = engine::SceneTree::instantiate("scenes/effects/Explosion");   // an Explosion
#include <memory>

#include "game/effects/explosion.h"
#include "game/effects/floating_score.h"
#include "game/effects/landing_dust.h"
#include "game/effects/shell_casing.h"

namespace skyrend {

/// An explosion with its `Sprite` child.
std::unique_ptr<Explosion> make_explosion();
/// A floating score with its `Label` child.
std::unique_ptr<FloatingScore> make_floating_score();
/// A landing dust puff (a sprite itself).
std::unique_ptr<LandingDust> make_landing_dust();
/// A shell casing (a sprite itself).
std::unique_ptr<ShellCasing> make_shell_casing();

/// Registers the four scenes with the scene tree under their names.
void register_effect_scenes();

}  // namespace skyrend
