#pragma once
// The player's side of the battle and the projectiles of both sides, as scenes:
// `scenes/player/Turret`, `scenes/projectiles/Bullet` and `scenes/projectiles/EnemyBullet`.
//
//   register_player_combatant_scenes();                                       // once, at start-up
//   auto node = engine::SceneTree::instantiate("scenes/projectiles/Bullet");  // a Bullet
#include <memory>

#include "game/player/turret.h"
#include "game/projectiles/bullet.h"
#include "game/projectiles/enemy_bullet.h"

namespace skyrend {

/// Scene names, as the game calls them.
inline constexpr const char* TURRET_SCENE = "scenes/player/Turret";
inline constexpr const char* BULLET_SCENE = "scenes/projectiles/Bullet";
inline constexpr const char* ENEMY_PROJECTILE_SCENE = "scenes/projectiles/EnemyBullet";
/// The shared projectile sheet that shells and enemy projectiles show frames of.
inline constexpr const char* PROJECTILE_SHEET_PATH = "pack://assets/sprites/projectile-sheet.png";

/// A shell: hitbox `CollisionShape` (a 16 × 6 rectangle along its flight) and `Sprite` on the sheet.
std::unique_ptr<Bullet> make_bullet();

/// An enemy projectile: hitbox `CollisionShape` (a circle of radius 4) and `Sprite` on the sheet.
std::unique_ptr<EnemyBullet> make_enemy_bullet();

/// The turret: `Base`, `BarrelPivot` with `Barrel` and `Muzzle`, `Hitbox` (an area on the turret
/// layer with one rectangle) and `HealthBar` with `Border`, `Background` and `Fill`.
std::unique_ptr<Turret> make_turret();

/// Registers the three scenes with the scene tree under their names.
void register_player_combatant_scenes();

}  // namespace skyrend
