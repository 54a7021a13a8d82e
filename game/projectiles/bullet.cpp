/*
 * Flies a shell in a straight line and turns each shot into a single hit or miss. `_ready` loads
 * the tuning and connects the collision signal, `setup` then places and aims the shell, and
 * `_process` moves it until time or the screen edge ends it. Contact with a target ends it through
 * `_on_area_entered` instead. Both endings set and test `reported_`, so whichever comes first in a
 * frame silences the other.
 */
#include "game/projectiles/bullet.h"

#include "engine/physics/collision_shape.h"
#include "engine/render/sprite.h"
#include "game/projectiles/frame_animation.h"
#include "game/projectiles/projectile_bounds.h"
#include "game/systems/battle_events.h"
#include "game/systems/collision_layers.h"
#include "game/systems/debug_shapes.h"
#include "game/systems/game_config.h"

namespace skyrend {

Bullet::Bullet() : engine::CollisionArea("Bullet") {
    set_collision_layer(PLAYER_SHELL_BIT);
    set_collision_mask(PLAYER_SHELL_MASK);
}

void Bullet::_ready() {
    speed = GameConfig::float_value("bullet", "speed", 920.0);
    lifetime = GameConfig::float_value("bullet", "lifetime", 1.4);
    sprite_ = dynamic_cast<engine::Sprite*>(find_child("Sprite"));
    hitbox_ = first_shape();
    if (sprite_ != nullptr) {
        sprite_->set_hframes(static_cast<int>(GameConfig::int_value("projectile_sprites", "columns", 4)));
        sprite_->set_vframes(static_cast<int>(GameConfig::int_value("projectile_sprites", "rows", 4)));
        const double scale = GameConfig::float_value("bullet", "sprite_scale", 1.0);
        sprite_->set_scale({scale, scale});
        animation_first_frame = static_cast<int>(GameConfig::int_value("bullet", "animation_first_frame", 0));
        animation_last_frame = static_cast<int>(GameConfig::int_value("bullet", "animation_last_frame", 3));
        animation_fps = GameConfig::float_value("bullet", "animation_fps", 16.0);
        sprite_->set_frame(animation_first_frame);
    }
    area_entered.connect(*this, "bullet_hit", [this](engine::CollisionArea& other) { _on_area_entered(other); });
    _update_hitbox_overlay();
}

void Bullet::_update_hitbox_overlay() { DebugShapes::update_collision_shape(this, hitbox_); }

void Bullet::setup(engine::Vec2 spawn_position, engine::Vec2 shot_direction) {
    set_global_position(spawn_position);
    // Normalising keeps the pace independent of the length passed in: {0, -5} becomes {0, -1}, so
    // `speed` alone sets the pixels per second.
    direction = shot_direction.normalized();
    set_rotation(direction.angle());
}

void Bullet::_process(double dt) {
    advance_looping_frame_animation(sprite_, animation_first_frame, animation_last_frame, animation_fps,
                                    animation_frame_timer, dt);
    _update_hitbox_overlay();
    set_position(position() + direction * speed * dt);
    lifetime -= dt;
    // The freed node can still be processed before it goes, so a shell that has struck stops here
    // and its shot isn't also counted as a miss.
    if (reported_) return;
    if (lifetime <= 0.0 || is_projectile_off_screen(global_position())) {
        reported_ = true;
        if (!has_hit) {
            if (auto* battle = find_battle(*this)) battle->register_shot_missed();
        }
        queue_free();
    }
}

void Bullet::_on_area_entered(engine::CollisionArea& other) {
    // A bullet that has already ended this frame (expired or off screen) reports nothing more.
    if (has_hit || reported_) return;
    auto* target = dynamic_cast<Shootable*>(&other);
    // Areas that aren't `Shootable` are ignored, and the shell flies on through them.
    if (target == nullptr) return;
    has_hit = true;
    reported_ = true;
    // Without a battle the hit goes uncounted, but the target is still struck.
    if (auto* battle = find_battle(*this)) battle->register_shot_hit();
    target->hit_by_bullet();
    queue_free();
}

}  // namespace skyrend
