#pragma once
// The enemies' scenes: `scenes/enemies/Paratrooper` and `scenes/enemies/Aircraft`.
//
//   register_enemy_scenes();                                              // once, at start-up
//   auto node = engine::SceneTree::instantiate("scenes/enemies/Aircraft");  // an Aircraft
#include <memory>

#include "game/enemies/aircraft.h"
#include "game/enemies/paratrooper.h"

namespace skyrend {

/// A paratrooper with its hitbox `CollisionShape` (a 28 × 54 rectangle), `Sprite`, `Shadow`
/// (hidden until it lands) and `FireDebugPoint` (the muzzle marker, hidden).
std::unique_ptr<Paratrooper> make_paratrooper();

/// An aircraft with its hitbox `CollisionShape` (a 76 × 28 rectangle) and `Sprite`.
std::unique_ptr<Aircraft> make_aircraft();

/// Registers both scenes with the scene tree under their names.
void register_enemy_scenes();

}  // namespace skyrend
