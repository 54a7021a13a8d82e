#pragma once
// The collision layers every combatant agrees on. Layer numbers run from 1 (bit 0), as
// engine::CollisionArea::set_collision_layer_value takes them.
//
//   shell.set_collision_layer(PLAYER_SHELL_BIT);
//   shell.set_collision_mask(PLAYER_SHELL_MASK);   // aircraft, paratroopers, shootable projectiles
#include <cstdint>

namespace skyrend {

/// The turret's hitbox: what enemy projectiles strike.
inline constexpr int LAYER_TURRET = 1;
/// Player shells.
inline constexpr int LAYER_PLAYER_SHELLS = 2;
/// Aircraft.
inline constexpr int LAYER_AIRCRAFT = 3;
/// Paratroopers while they can be shot (falling).
inline constexpr int LAYER_PARATROOPERS = 4;
/// Enemy projectiles that carry points and so can be shot down.
inline constexpr int LAYER_ENEMY_PROJECTILES = 5;

/// The bit of a layer number from 1 to 32.
constexpr std::uint32_t layer_bit(int number) { return std::uint32_t{1} << (number - 1); }

inline constexpr std::uint32_t TURRET_BIT = layer_bit(LAYER_TURRET);
inline constexpr std::uint32_t PLAYER_SHELL_BIT = layer_bit(LAYER_PLAYER_SHELLS);
inline constexpr std::uint32_t AIRCRAFT_BIT = layer_bit(LAYER_AIRCRAFT);
inline constexpr std::uint32_t PARATROOPER_BIT = layer_bit(LAYER_PARATROOPERS);
inline constexpr std::uint32_t ENEMY_PROJECTILE_BIT = layer_bit(LAYER_ENEMY_PROJECTILES);

/// What a player shell looks for: aircraft, falling paratroopers and shootable projectiles.
inline constexpr std::uint32_t PLAYER_SHELL_MASK = AIRCRAFT_BIT | PARATROOPER_BIT | ENEMY_PROJECTILE_BIT;
/// What an enemy projectile looks for: the turret's hitbox.
inline constexpr std::uint32_t ENEMY_PROJECTILE_MASK = TURRET_BIT;

}  // namespace skyrend
