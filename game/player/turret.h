#pragma once
// Turret: the player's gun at the bottom centre of the battlefield. It swings its barrel with
// Left/Right (or A/D), the touch control and the stick summed, or toward the mouse pointer at
// the same turning speed when the mouse moved last; fires shells from the muzzle while Space,
// the left mouse button or the touch fire button is held (one shot, then one every `fire_interval` rounded up to whole
// frames), ejects shell casings, and holds the player's health. Enemy projectiles damage it
// through its `Hitbox`; at zero health, in a battle, it explodes, hides and tells the battle.
//
//   auto node = engine::SceneTree::instantiate("scenes/player/Turret");   // a Turret
//   battle.add_child_node(std::move(node));         // enters the scene: reads `[turret]`
//   turret->set_touch_aim_input(-0.5);              // on-screen controls
//   if (GameConfig::reload_if_changed()) turret->reload_runtime_balance();
//
// Children it looks up by name (any may be missing): `Base`, `BarrelPivot` (its rotation is the
// aim: 0 straight up, positive clockwise), `BarrelPivot/Barrel`, `BarrelPivot/Muzzle`, `Hitbox`
// (an area with one rectangle shape) and `HealthBar`.
//
// Contents: the class · entering and reloading · aiming and firing · damage and destruction.
#include <memory>
#include <vector>

#include "engine/audio/audio_stream.h"
#include "engine/core/node2d.h"
#include "engine/core/random.h"
#include "engine/render/texture.h"
#include "game/systems/debug_shapes.h"
#include "game/player/turret_visuals.h"
#include "game/systems/battle_events.h"

namespace engine {
class CollisionArea;
class CollisionShape;
class Sprite;
}  // namespace engine

namespace skyrend {

class Turret : public engine::Node2D,
               public Damageable,
               public RuntimeBalanced,
               public HealthReporting,
               public TouchControlled,
               public HitboxOutlined {
public:
    Turret();
    ~Turret() override;

    // --- state (the battle reads `health` and `max_health` for the hull bonus) ------------
    double rotation_speed = engine::deg_to_rad(135.0);       ///< radians per second
    double min_rotation_angle = engine::deg_to_rad(-78.0);   ///< radians
    double max_rotation_angle = engine::deg_to_rad(78.0);    ///< radians
    double fire_interval = 0.14;                             ///< seconds between held shots
    double fire_cooldown = 0.0;                              ///< seconds until a shot is allowed
    double max_health = 100.0;
    double health = 100.0;                                   ///< may fall below zero
    bool destroyed = false;                                  ///< set once, never cleared
    double touch_aim_input = 0.0;                            ///< −1 … 1 from the touch controls
    bool touch_fire_pressed = false;
    bool touch_fire_tapped = false;   ///< fire was touched since the last frame (maybe let go again)
    double touch_aim_tapped = 0.0;    ///< the last non-zero touch aim since the last frame
    /// The mouse aims (the barrel turns toward the pointer) and its left button fires.
    bool pointer_controls_enabled = true;
    /// The mouse was used last of the aiming devices: the barrel follows the pointer until a
    /// key, the stick or a touch button aims instead.
    bool mouse_aiming = false;
    std::vector<std::shared_ptr<engine::AudioStream>> fire_sfx_streams;   ///< one drawn per shot
    std::shared_ptr<engine::AudioStream> destroy_sfx;        ///< destruction and bomb impact; may be null
    std::vector<engine::TextureRef> shell_casing_textures;   ///< one drawn per casing
    engine::Rng rng{0};                                      ///< every draw; seeded on entering the scene

    // --- operations -----------------------------------------------------------------------
    /// Re-reads every setting from game.ini; health keeps its fraction of the new maximum.
    void reload_runtime_balance() override;
    /// The touch control's aim, clamped to [−1, 1]; −1 turns left.
    void set_touch_aim_input(double value) override;
    void set_touch_fire_pressed(bool value) override;
    void set_pointer_controls_enabled(bool enabled) override;
    /// The barrel angle that points at `screen_point` (within the turning limits).
    double angle_toward(engine::Vec2 screen_point) const;
    /// Loses `amount` health (ignored once destroyed); destroys the turret at ≤ 0 in a battle.
    void take_damage(double amount) override;
    /// True while alive when `amount` would bring health to 0 or below.
    bool will_be_destroyed_by_damage(double amount) const override;
    /// The bomb-impact sound (the destruction sound), unless destroyed.
    void play_impact_sfx() override;
    /// health / max_health clamped to [0, 1]; 0 when max_health ≤ 0.
    double get_health_ratio() const override;
    /// The barrel angle in radians (BarrelPivot's rotation; 0 without a pivot).
    double barrel_angle() const;

    // --- children found on entering the scene (non-owning; null when missing) -------------
    engine::Sprite* base_sprite() const { return base_; }
    engine::Node2D* barrel_pivot() const { return barrel_pivot_; }
    engine::Sprite* barrel_sprite() const { return barrel_; }
    engine::Node2D* muzzle() const { return muzzle_; }
    engine::CollisionArea* hitbox() const { return hitbox_; }
    engine::CollisionShape* hitbox_shape() const { return hitbox_shape_; }
    engine::Node2D* health_bar() const { return health_bar_; }
    /// The turret's look: damage stages, health bar, flashes, recoil (owned by the turret).
    TurretVisuals& visuals() { return visuals_; }
    const TurretVisuals& visuals() const { return visuals_; }

    void _ready() override;
    void _process(double dt) override;

private:
    void _find_children();
    void _load_shell_casing_textures();
    void _load_sounds();
    void _apply_health_settings();
    void _update_hitbox_overlay() override;
    void _aim(double dt);
    void _fire(double dt);
    void _fire_shot();
    bool _mouse_fire_down() const;
    void _eject_shell_casing();
    void _spawn_bullet();
    void _destroy();
    void _spawn_destruction_explosion();

    engine::Sprite* base_ = nullptr;
    engine::Node2D* barrel_pivot_ = nullptr;
    engine::Sprite* barrel_ = nullptr;
    engine::Node2D* muzzle_ = nullptr;
    engine::CollisionArea* hitbox_ = nullptr;
    engine::CollisionShape* hitbox_shape_ = nullptr;
    engine::Node2D* health_bar_ = nullptr;
    TurretVisuals visuals_{*this};
};

}  // namespace skyrend
