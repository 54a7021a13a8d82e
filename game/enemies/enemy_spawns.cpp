#include "game/enemies/enemy_spawns.h"

#include <memory>

#include "engine/core/scene_tree.h"
#include "game/effects/explosion.h"
#include "game/effects/landing_dust.h"
#include "game/projectiles/enemy_bullet.h"

namespace skyrend {
namespace {

/// Builds `scene` as a T, frozen by the world pause, and adds it to the current scene's root;
/// null without a current scene or when the scene is missing or of another kind.
template <class T>
T* add_to_battle(const engine::Node& from, const char* scene) {
    engine::SceneTree* tree = from.tree();
    if (!tree || !tree->current_scene()) return nullptr;
    std::unique_ptr<engine::Node> node = engine::SceneTree::instantiate(scene);
    auto* typed = dynamic_cast<T*>(node.get());
    if (!typed) return nullptr;
    typed->set_process_mode(engine::ProcessMode::pausable);
    tree->current_scene()->add_child(std::move(node));  // enters the scene: reads its settings
    return typed;
}

}  // namespace

bool spawn_enemy_projectile(const engine::Node& shooter, const EnemyShot& shot) {
    EnemyBullet* bullet = add_to_battle<EnemyBullet>(shooter, ENEMY_BULLET_SCENE);
    if (!bullet) return false;
    bullet->setup(shot.position, shot.direction, shot.damage, shot.speed, shot.lifetime, shot.radius,
                  shot.destroy_score, shot.animation_first_frame, shot.animation_last_frame, shot.animation_fps,
                  shot.sprite_scale, shot.score_key);
    return true;
}

bool spawn_explosion(const engine::Node& from, engine::Vec2 position, double scale) {
    Explosion* explosion = add_to_battle<Explosion>(from, EXPLOSION_SCENE);
    if (!explosion) return false;
    // Entering the scene may already have dropped it (a sheet that does not load).
    if (!explosion->is_queued_for_deletion()) explosion->setup(position, scale);
    return true;
}

bool spawn_landing_dust(const engine::Node& from, engine::Vec2 position, double scale) {
    LandingDust* dust = add_to_battle<LandingDust>(from, LANDING_DUST_SCENE);
    if (!dust) return false;
    if (!dust->is_queued_for_deletion()) dust->setup(position, scale);
    return true;
}

}  // namespace skyrend
