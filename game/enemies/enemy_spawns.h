#pragma once
// What the enemies leave in the battle: projectiles fired at the turret, explosions and landing
// dust. Each is built from its registered scene, frozen by the world pause, added to the root of
// the current scene and set up there; without a current scene nothing is created.
//
//   spawn_enemy_projectile(*this, {.position = muzzle, .direction = {-1, 0}, .damage = 4.0});
//   spawn_explosion(*this, position() + offset, 1.0);
#include <string>

#include "engine/core/node.h"
#include "engine/math/vec2.h"

namespace skyrend {

/// The scenes the enemies create.
inline constexpr const char* ENEMY_BULLET_SCENE = "scenes/projectiles/EnemyBullet";
inline constexpr const char* EXPLOSION_SCENE = "scenes/effects/Explosion";
inline constexpr const char* LANDING_DUST_SCENE = "scenes/effects/LandingDust";

/// The arguments of an enemy projectile's setup, in its order. A negative number keeps the
/// projectile's own setting; a zero destroy score makes it unshootable.
struct EnemyShot {
    engine::Vec2 position;            ///< launch point, battlefield pixels
    engine::Vec2 direction;           ///< need not be normalised
    double damage = -1.0;
    double speed = -1.0;              ///< pixels per second
    double lifetime = -1.0;           ///< seconds
    double radius = -1.0;             ///< hit radius, pixels
    int destroy_score = 0;
    int animation_first_frame = -1;
    int animation_last_frame = -1;
    double animation_fps = -1.0;
    double sprite_scale = -1.0;
    std::string score_key;            ///< "bomber_bomb", "drone_bullet" or empty
};

/// Fires a projectile from `shooter` into the current scene; false when nothing was created
/// (no current scene, or the scene is not registered). A paratrooper's shot sets only position,
/// direction and damage.
bool spawn_enemy_projectile(const engine::Node& shooter, const EnemyShot& shot);

/// An explosion at `position` (battlefield pixels) of uniform `scale`; false when none was created.
bool spawn_explosion(const engine::Node& from, engine::Vec2 position, double scale);

/// A landing dust puff at `position` of uniform `scale`; false when none was created.
bool spawn_landing_dust(const engine::Node& from, engine::Vec2 position, double scale);

}  // namespace skyrend
