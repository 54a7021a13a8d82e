/*
 * Builds the turret, the shell and the enemy projectile as node trees and registers a builder for
 * each by scene name. Both projectiles share a draw order and a sprite sheet and differ in hitbox
 * shape. The turret's sprites and health bar are created as bare named nodes, without textures or
 * sizes.
 */
#include "game/scenes/combatant_scenes_player.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/collision_area.h"
#include "engine/physics/collision_shape.h"
#include "engine/render/color_rect.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "game/systems/collision_layers.h"

namespace skyrend {

namespace {

// Draw order of projectiles: above the aircraft and the turret, below explosions.
constexpr int PROJECTILE_Z_INDEX = 40;

// The projectile sheet, warned about once per process when it does not load.
engine::TextureRef projectile_sheet() {
    static bool warned = false;
    engine::TextureRef sheet = engine::load_texture(PROJECTILE_SHEET_PATH);
    // A missing sheet is not fatal: the empty reference is still returned, and the projectile is
    // built with its hitbox. The flag limits the warning, not the loading, which is tried again
    // for the next projectile.
    if (!sheet && !warned) {
        warned = true;
        engine::log_warning(std::string("Could not load projectile sprite sheet: ") + PROJECTILE_SHEET_PATH);
    }
    return sheet;
}

void add_projectile_sprite(engine::Node& projectile) {
    auto& sprite = projectile.create_child<engine::Sprite>("Sprite");
    sprite.set_texture(projectile_sheet());
    // Four columns by four rows cut the sheet into 16 frames; which one shows is not chosen here.
    sprite.set_hframes(4);
    sprite.set_vframes(4);
}

}  // namespace

std::unique_ptr<Bullet> make_bullet() {
    auto bullet = std::make_unique<Bullet>();
    bullet->set_z_index(PROJECTILE_Z_INDEX);
    bullet->create_child<engine::CollisionShape>("CollisionShape", engine::RectangleShape{{16.0, 6.0}});
    add_projectile_sprite(*bullet);
    return bullet;
}

std::unique_ptr<EnemyBullet> make_enemy_bullet() {
    auto shot = std::make_unique<EnemyBullet>();
    shot->set_z_index(PROJECTILE_Z_INDEX);
    shot->create_child<engine::CollisionShape>("CollisionShape", engine::CircleShape{4.0});
    add_projectile_sprite(*shot);
    return shot;
}

std::unique_ptr<Turret> make_turret() {
    auto turret = std::make_unique<Turret>();
    turret->create_child<engine::Sprite>("Base");
    // Barrel and Muzzle are children of the pivot, so turning it swings both and keeps the muzzle
    // 108 from the pivot point.
    auto& pivot = turret->create_child<engine::Node2D>("BarrelPivot");
    pivot.set_z_index(-1);  // the barrel stands behind the base
    pivot.create_child<engine::Sprite>("Barrel");
    pivot.create_child<engine::Node2D>("Muzzle").set_position({0.0, -108.0});

    auto& hitbox = turret->create_child<engine::CollisionArea>("Hitbox");
    hitbox.set_collision_layer(TURRET_BIT);
    hitbox.set_collision_mask(0);  // it is struck; it looks for nothing
    hitbox.create_child<engine::CollisionShape>("CollisionShape", engine::RectangleShape{{84.0, 52.0}})
        .set_position({0.0, -8.0});

    auto& bar = turret->create_child<engine::Node2D>("HealthBar");
    // Draws the bar over the turret's other parts, the barrel being at -1.
    bar.set_z_index(5);
    bar.create_child<engine::ColorRect>("Border");
    bar.create_child<engine::ColorRect>("Background");
    bar.create_child<engine::ColorRect>("Fill").hide();
    return turret;
}

void register_player_combatant_scenes() {
    engine::SceneTree::register_scene(TURRET_SCENE, [] { return make_turret(); });
    engine::SceneTree::register_scene(BULLET_SCENE, [] { return make_bullet(); });
    engine::SceneTree::register_scene(ENEMY_PROJECTILE_SCENE, [] { return make_enemy_bullet(); });
}

}  // namespace skyrend
