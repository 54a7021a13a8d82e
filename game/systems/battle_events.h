#pragma once
// How the battle and its combatants reach each other without knowing each other's classes.
//
// Combatants find the battle as the root of the current scene and call it only if it offers
// these operations, so every combatant also runs in a scene without a battle:
//
//   if (auto* battle = find_battle(*this)) battle->register_shot_fired();
//
// The battle, in turn, calls a combatant only through the small interfaces below.
#include <memory>
#include <string>

#include "engine/core/node.h"
#include "engine/core/node2d.h"
#include "engine/core/scene_tree.h"
#include "engine/math/vec2.h"

namespace skyrend {

/// What the battle controller offers the combatants.
class BattleEvents {
public:
    virtual ~BattleEvents() = default;
    /// The turret's health has reached zero.
    virtual void on_turret_destroyed() = 0;
    /// Points for a kill of the kind `score_key` ("helicopter", "bomber_bomb" …), popup at a point.
    virtual void add_enemy_score(const std::string& score_key, int amount, engine::Vec2 popup_position) = 0;
    /// An aircraft launched something of the kind `score_key` (a paratrooper, a bomb, a bullet).
    virtual void register_enemy_spawn(const std::string& score_key) = 0;
    virtual void register_shot_fired() = 0;
    virtual void register_shot_hit() = 0;
    virtual void register_shot_missed() = 0;
    /// Reddens the screen edge; a negative strength uses the configured flash strength.
    virtual void flash_damage_vignette(double strength = -1.0) = 0;
    /// Shakes the battlefield for `duration` seconds by up to `strength` pixels.
    virtual void play_camera_shake(double duration = 0.2, double strength = 10.0) = 0;
    /// Asks the device to vibrate for a kind of event ("fire", "aircraft", "turret_damage" …).
    virtual void request_haptic(const std::string& kind) = 0;
};

/// Something a player shell can hit (aircraft, falling paratroopers, shootable projectiles).
class Shootable {
public:
    virtual ~Shootable() = default;
    virtual void hit_by_bullet() = 0;
};

/// Something enemy projectiles damage (the turret).
class Damageable {
public:
    virtual ~Damageable() = default;
    virtual void take_damage(double amount) = 0;
    /// Whether `amount` would destroy it now; a target that cannot tell counts as surviving.
    virtual bool will_be_destroyed_by_damage(double /*amount*/) const { return false; }
    /// The sound of a bomb striking it without destroying it; silent unless it has one.
    virtual void play_impact_sfx() {}
};

/// What the battle reads of the turret's health (the low-health glow, the hull bonus).
class HealthReporting {
public:
    virtual ~HealthReporting() = default;
    /// Health over its maximum, clamped to [0, 1].
    virtual double get_health_ratio() const = 0;
};

/// Takes the on-screen touch controls' aim and fire (the turret).
class TouchControlled {
public:
    virtual ~TouchControlled() = default;
    /// The touch aim, −1 (turn left) to 1 (turn right); 0 when no aiming button is held.
    virtual void set_touch_aim_input(double value) = 0;
    /// Whether a finger holds the touch fire button.
    virtual void set_touch_fire_pressed(bool pressed) = 0;
    /// Whether the mouse aims and fires by itself (off while the touch buttons show: the mouse
    /// then presses them instead).
    virtual void set_pointer_controls_enabled(bool /*enabled*/) {}
};

/// Re-reads its settings after `game.ini` changed (the turret, paratroopers).
class RuntimeBalanced {
public:
    virtual ~RuntimeBalanced() = default;
    virtual void reload_runtime_balance() = 0;
};

/// What the battle tells an aircraft.
class AircraftControl {
public:
    virtual ~AircraftControl() = default;
    /// Drops and fires nothing more; flies on until it leaves the screen.
    virtual void stop_dropping() = 0;
    virtual void apply_runtime_balance(double difficulty_multiplier, double drop_interval) = 0;
};

/// What the battle asks and tells a paratrooper.
class ParatrooperControl {
public:
    virtual ~ParatrooperControl() = default;
    /// Runs off the screen (at once when landed, on landing when still falling).
    virtual void flee_from_battle() = 0;
    /// Still falling or running off: the field is not clear yet.
    virtual bool is_active_enemy() const = 0;
};

/// The battle, when the current scene's root offers it; null otherwise.
inline BattleEvents* find_battle(const engine::Node& from) {
    engine::SceneTree* tree = from.tree() ? from.tree() : engine::SceneTree::instance();
    return tree ? tree->current_scene_as<BattleEvents>() : nullptr;
}

/// Where a spawned object goes: the root of the current scene, or beside `from` when there is no
/// scene (under `from` itself when it has no parent).
inline engine::Node& spawn_parent(engine::Node& from) {
    engine::SceneTree* tree = from.tree() ? from.tree() : engine::SceneTree::instance();
    engine::Node* parent = tree && tree->current_scene() ? tree->current_scene() : from.parent();
    return parent ? *parent : from;
}

/// Adds a spawned object (projectile, effect, floating score) to `spawn_parent(from)`; returns it.
template <class T>
T& add_to_current_scene(engine::Node& from, std::unique_ptr<T> node) {
    return spawn_parent(from).add_child(std::move(node));
}

/// `global` (drawing coordinates, which the camera shake moves) in the coordinates of
/// `spawn_parent(from)`: the battlefield's own, in which spawned objects are placed.
inline engine::Vec2 spawn_position_from_global(engine::Node& from, engine::Vec2 global) {
    const auto* parent = dynamic_cast<const engine::Node2D*>(&spawn_parent(from));
    return parent ? parent->global_transform().affine_inverse().xform(global) : global;
}

}  // namespace skyrend
