/*
 * Runs the player's gun: it turns the barrel, fires shells at a limited rate, throws out casings,
 * loses health and ends as a wreck. Entering the tree looks up the child nodes and then loads the
 * settings, which can be loaded again later without a restart. Each frame combines keys, touch,
 * stick and mouse into one barrel angle, then checks the trigger, so a shot leaves along the angle
 * just set. Touch setters only store values, which the next frame consumes. Damage arrives from
 * outside through take_damage, and a fatal hit inside a battle leads once to the destruction
 * sequence, which ends by telling the battle.
 */
#include "engine/math/steady_math.h"
#include "game/player/turret.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "engine/audio/sound_file.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/files/paths.h"
#include "engine/physics/collision_area.h"
#include "engine/physics/collision_shape.h"
#include "engine/render/sprite.h"
#include "game/effects/explosion.h"
#include "game/effects/shell_casing.h"
#include "game/projectiles/bullet.h"
#include "game/systems/control_bindings.h"
#include "game/systems/debug_shapes.h"
#include "game/systems/game_config.h"
#include "game/systems/options_manager.h"
#include "game/systems/text_lists.h"

namespace skyrend {

namespace {

constexpr const char* BULLET_SCENE = "scenes/projectiles/Bullet";

// Casings leave from a point jittered by up to this many pixels on each axis.
constexpr double CASING_ORIGIN_JITTER = 6.0;
constexpr double FIRE_COOLDOWN_TOLERANCE = 1e-9;  ///< s

// With no directory configured, the name is joined to an empty directory.
std::string sprite_path(const std::string& name) {
    return engine::join_resource_path(GameConfig::text_value("turret", "sprite_directory", ""), name);
}

std::string sound_path(const std::string& name) {
    return engine::join_resource_path(GameConfig::text_value("audio", "sfx_directory", "pack://assets/sfx"), name);
}

// A null stream, or no options manager, means silence rather than an error, so callers can pass a
// sound that failed to load.
void play_sfx(const std::shared_ptr<engine::AudioStream>& stream) {
    if (!stream) return;
    if (auto* options = OptionsManager::instance()) options->play_sfx(stream);
}

/// A key or button bound to `action` held, or tapped since the last frame (pressed and let go
/// within one frame's input).
bool action_down(const engine::Node& node, BattleAction action) {
    // Outside a tree there is no input to ask, so the action counts as not held.
    const engine::SceneTree* tree = node.tree();
    return tree != nullptr && ControlBindings::is_down(tree->input(), action);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The class
// ---------------------------------------------------------------------------------------------

Turret::Turret() : engine::Node2D("Turret") {}

Turret::~Turret() = default;

// The value is kept twice: as the current push, and as a tap that letting go does not erase. If 1
// and then 0 arrive between two frames, the push reads 0 but the tap still holds 1, and `_aim`
// turns the barrel for one frame before clearing it.
void Turret::set_touch_aim_input(double value) {
    touch_aim_input = std::clamp(value, -1.0, 1.0);
    if (touch_aim_input != 0.0) touch_aim_tapped = touch_aim_input;
}

// Release clears only the held flag. The tap flag stays set until `_fire` has looked at it, so a
// press and release between two frames still counts as a trigger pull.
void Turret::set_touch_fire_pressed(bool value) {
    touch_fire_pressed = value;
    if (value) touch_fire_tapped = true;
}

// Switching off also drops mouse aiming, so the barrel stops chasing the last pointer position.
// Switching on does not start the chase; `_aim` waits until the pointer is used.
void Turret::set_pointer_controls_enabled(bool enabled) {
    pointer_controls_enabled = enabled;
    if (!enabled) mouse_aiming = false;
}

// The arguments of atan2 are swapped and y is negated because y grows downward and zero means
// straight up. A point 100 right and 100 above the pivot gives atan2(100, 100), 45 degrees. One
// 100 right and 100 below gives 135 degrees, which limits of -78 and 78 cut to 78. Straight below,
// or on the pivot itself, gives 0 before the limits apply.
double Turret::angle_toward(engine::Vec2 screen_point) const {
    const engine::Vec2 from = barrel_pivot_ != nullptr ? barrel_pivot_->global_position() : global_position();
    const engine::Vec2 d = screen_point - from;
    // 0 straight up, positive clockwise; a pointer below the pivot still picks its side.
    const double angle = (d.x == 0.0 && d.y >= 0.0) ? 0.0 : std::atan2(d.x, -d.y);
    const double low = std::min(min_rotation_angle, max_rotation_angle);
    const double high = std::max(min_rotation_angle, max_rotation_angle);
    return std::clamp(angle, low, high);
}

// A maximum of zero or less yields 0 instead of a division by zero, and health below zero also
// reads as 0.
double Turret::get_health_ratio() const {
    if (max_health <= 0.0) return 0.0;
    return std::clamp(health / max_health, 0.0, 1.0);
}

double Turret::barrel_angle() const { return barrel_pivot_ != nullptr ? barrel_pivot_->rotation() : 0.0; }

// Uses the same boundary as `take_damage`: with 10 health left, a hit of exactly 10 is fatal and
// one of 9 is not. A turret already destroyed answers false.
bool Turret::will_be_destroyed_by_damage(double amount) const { return !destroyed && health - amount <= 0.0; }

// Shares its stream with the destruction sound. `_destroy` can't go through here, because it has
// already set `destroyed` and this would stay silent.
void Turret::play_impact_sfx() {
    if (!destroyed) play_sfx(destroy_sfx);
}

// ---------------------------------------------------------------------------------------------
// Entering and reloading
// ---------------------------------------------------------------------------------------------

void Turret::_ready() {
    rng = engine::Rng::fresh();
    // Must come before the reload, which places the muzzle and sizes the hitbox through these
    // pointers and skips those that are still null.
    _find_children();
    visuals_.build_muzzle_flash();
    reload_runtime_balance();
}

// The pointers are plain references into the node tree and own nothing. A null one means the child
// is absent, and its users check for that. `hitbox_shape_` is set only when `hitbox_` is, which
// lets later code reach the area once it has the shape.
void Turret::_find_children() {
    base_ = get_node_as<engine::Sprite>("Base");
    barrel_pivot_ = get_node_as<engine::Node2D>("BarrelPivot");
    barrel_ = get_node_as<engine::Sprite>("BarrelPivot/Barrel");
    muzzle_ = get_node_as<engine::Node2D>("BarrelPivot/Muzzle");
    hitbox_ = get_node_as<engine::CollisionArea>("Hitbox");
    hitbox_shape_ = hitbox_ != nullptr ? hitbox_->first_shape() : nullptr;
    health_bar_ = get_node_as<engine::Node2D>("HealthBar");
}

void Turret::reload_runtime_balance() {
    visuals_.load_sprites();
    if (muzzle_ != nullptr) {
        muzzle_->set_position({GameConfig::float_value("turret", "muzzle_offset_x", 0.0),
                               GameConfig::float_value("turret", "muzzle_offset_y", -108.0)});
    }
    _load_shell_casing_textures();
    _load_sounds();
    if (health_bar_ != nullptr) _apply_health_settings();
    _update_hitbox_overlay();
    // The settings are in degrees, while the barrel's rotation and all aiming arithmetic are in
    // radians.
    rotation_speed = engine::deg_to_rad(GameConfig::float_value("turret", "rotation_speed_degrees", 135.0));
    min_rotation_angle = engine::deg_to_rad(GameConfig::float_value("turret", "min_rotation_angle_degrees", -78.0));
    max_rotation_angle = engine::deg_to_rad(GameConfig::float_value("turret", "max_rotation_angle_degrees", 78.0));
    fire_interval = GameConfig::float_value("turret", "fire_interval", 0.14);
}

void Turret::_load_shell_casing_textures() {
    // Emptied first, so a reload replaces the list instead of adding to it. Files that fail to
    // load are left out, and an empty list simply means no casings are thrown.
    shell_casing_textures.clear();
    const std::string names =
        GameConfig::text_value("turret", "shell_casing_images", "shell_casing_01.png,shell_casing_02.png");
    for (const std::string& name : split_list(names, ',')) {
        const std::string path = sprite_path(name);
        if (path.empty()) continue;
        if (engine::TextureRef texture = engine::load_texture(path)) {
            shell_casing_textures.push_back(std::move(texture));
        } else {
            engine::log_warning("Could not load shell casing sprite: " + path);
        }
    }
}

void Turret::_load_sounds() {
    fire_sfx_streams.clear();
    for (const std::string& name : split_list(GameConfig::text_value("turret", "fire_sfx", ""), ',')) {
        const std::string path = sound_path(name);
        // The warning depends on this flag, not on the failure alone: a stream that fails without
        // raising it is skipped quietly.
        bool first_failure = false;
        if (auto stream = engine::load_sound(path, &first_failure)) {
            fire_sfx_streams.push_back(std::move(stream));
        } else if (first_failure) {
            engine::log_warning("Could not load turret fire SFX: " + path);
        }
    }
    // Dropped before loading, so a reload that finds no sound leaves none, not the previous one.
    destroy_sfx.reset();
    const std::string destroy_path = sound_path(trim(GameConfig::text_value("turret", "destroy_sfx", "")));
    if (!destroy_path.empty()) {
        bool first_failure = false;
        destroy_sfx = engine::load_sound(destroy_path, &first_failure);
        if (first_failure) engine::log_warning("Could not load turret destroy SFX: " + destroy_path);
    }
}

void Turret::_apply_health_settings() {
    // A reload keeps the fraction of health, not the amount. Health out of range (at or below
    // zero, or above the maximum it was measured against) comes back full.
    const double ratio = get_health_ratio();
    const double previous_max = max_health;
    max_health = std::max(1.0, GameConfig::float_value("difficulty", "turret_max_health", 100.0));
    health = (health <= 0.0 || health > previous_max) ? max_health : max_health * ratio;
    visuals_.rebuild_health_bar();
    if (hitbox_shape_ != nullptr) {
        if (auto* rect = hitbox_shape_->rectangle()) {
            rect->size = {GameConfig::float_value("turret", "hitbox_width", 84.0),
                          GameConfig::float_value("turret", "hitbox_height", 52.0)};
        }
        // Relative to the turret, whatever the area's own place.
        const engine::Vec2 offset{GameConfig::float_value("turret", "hitbox_offset_x", 0.0),
                                  GameConfig::float_value("turret", "hitbox_offset_y", -8.0)};
        // The shape's position is local to the hitbox area, so the area's own position is
        // subtracted. With an offset of -8 and the area at -20 vertically, the shape goes to 12,
        // and -20 + 12 lands on -8 from the turret.
        hitbox_shape_->set_position(offset - hitbox_->position());
    }
    visuals_.refresh_health_bar_colors();
}

void Turret::_update_hitbox_overlay() { DebugShapes::update_collision_shape(this, hitbox_shape_); }

// ---------------------------------------------------------------------------------------------
// Aiming and firing
// ---------------------------------------------------------------------------------------------

void Turret::_process(double dt) {
    _update_hitbox_overlay();
    visuals_.update_low_health_warning(dt);
    _aim(dt);
    _fire(dt);
}

void Turret::_aim(double dt) {
    if (barrel_pivot_ == nullptr) return;
    // Contributions add up with left negative and right positive, so left and right held together
    // cancel out and count as no turning at all.
    double input = 0.0;
    if (action_down(*this, BattleAction::turn_left)) input -= 1.0;
    if (action_down(*this, BattleAction::turn_right)) input += 1.0;
    // Not clamped again: key and touch together turn twice as fast. A touch that began and
    // ended since the last frame still turns this frame.
    input += touch_aim_input != 0.0 ? touch_aim_input : touch_aim_tapped;
    touch_aim_tapped = 0.0;
    // A gamepad stick turns as fast as it is pushed (dead zone off, so a light push is slow).
    const engine::SceneTree* t = tree();
    if (t != nullptr) input += t->input().aim_axis();
    // Whichever moved last aims: the mouse by moving or clicking, the others by turning.
    if (input != 0.0) mouse_aiming = false;
    else if (pointer_controls_enabled && t != nullptr && t->input().pointer_used_this_frame()) mouse_aiming = true;
    // Steps toward the pointer at the normal turning speed and lands exactly on it instead of
    // swinging past. At 135 degrees per second and 60 frames per second a step is 2.25 degrees, so
    // going from 10 to 15 passes through 12.25 and 14.5, then stops at 15.
    if (input == 0.0 && mouse_aiming && t != nullptr) {
        const double target = angle_toward(t->input().pointer_position());
        const double current = barrel_pivot_->rotation();
        const double step = rotation_speed * dt;
        barrel_pivot_->set_rotation(std::abs(target - current) <= step ? target
                                                                       : current + (target > current ? step : -step));
        return;
    }
    if (input == 0.0) return;
    const double angle = barrel_pivot_->rotation() + input * rotation_speed * dt;
    // Limits written the wrong way round still bound the barrel (std::clamp needs them in order).
    const double low = std::min(min_rotation_angle, max_rotation_angle);
    const double high = std::max(min_rotation_angle, max_rotation_angle);
    barrel_pivot_->set_rotation(std::clamp(angle, low, high));
}

void Turret::_fire(double dt) {
    fire_cooldown = std::max(fire_cooldown - dt, 0.0);
    const bool held = action_down(*this, BattleAction::fire) || touch_fire_pressed || touch_fire_tapped ||
                      _mouse_fire_down();
    // Cleared before the cooldown check, so a tap made while the gun is still cooling down is
    // lost, not saved for later.
    touch_fire_tapped = false;
    // The same tolerance as the tree's timers: 0.15 s less nine frames of 1/60 s leaves a
    // rounding crumb that must not cost a whole frame.
    if (!held || fire_cooldown > FIRE_COOLDOWN_TOLERANCE) return;
    _fire_shot();
    // The overshoot is not carried over: at a fixed frame rate shots come every
    // `fire_interval` rounded up to whole frames.
    fire_cooldown = fire_interval;
}

bool Turret::_mouse_fire_down() const {
    const engine::SceneTree* t = tree();
    return pointer_controls_enabled && t != nullptr && t->input().is_mouse_down_this_frame(1);
}

// Sound, muzzle feedback and cooldown happen even without a current scene; the shot count, the
// haptic request and the bullet need one. The battle is optional, and without it the bullet still
// flies.
void Turret::_fire_shot() {
    if (!fire_sfx_streams.empty()) {
        // Both ends of the range can be drawn, hence the minus one: three sounds give an index
        // from 0 to 2. The check for an empty list keeps the range valid.
        const auto pick = rng.randi_range(0, static_cast<std::int64_t>(fire_sfx_streams.size()) - 1);
        play_sfx(fire_sfx_streams[static_cast<std::size_t>(pick)]);
    }
    visuals_.play_fire_feedback();
    _eject_shell_casing();
    if (tree() == nullptr || tree()->current_scene() == nullptr) return;
    if (auto* battle = find_battle(*this)) {
        battle->register_shot_fired();
        battle->request_haptic("fire");
    }
    _spawn_bullet();
}

void Turret::_spawn_bullet() {
    std::unique_ptr<engine::Node> node = engine::SceneTree::instantiate(BULLET_SCENE);
    auto* bullet = dynamic_cast<Bullet*>(node.get());
    // A scene that isn't a Bullet is discarded here, as the unique_ptr still owns it.
    if (bullet == nullptr) return;
    bullet->set_process_mode(engine::ProcessMode::pausable);
    // Ownership moves to the scene, and the raw `bullet` pointer is used afterwards to set up the
    // node in place.
    add_to_current_scene(*this, std::move(node));
    const engine::Node2D* from = muzzle_ != nullptr ? muzzle_ : barrel_pivot_;
    const engine::Vec2 spawn = from != nullptr ? from->global_position() : global_position();
    const double angle = barrel_pivot_ != nullptr ? barrel_pivot_->global_transform().get_rotation()
                                                  : global_transform().get_rotation();
    // Turns the barrel's angle into a unit direction: 0 gives (0, -1), straight up, and 90 degrees
    // gives (1, 0), to the right. The global rotation is used, so any tilt of the turret's parents
    // counts too.
    bullet->setup(spawn, {engine::steady::sin(angle), -engine::steady::cos(angle)});
}

void Turret::_eject_shell_casing() {
    // Checks the scene itself because `_fire_shot` calls it before its own check.
    if (shell_casing_textures.empty() || tree() == nullptr || tree()->current_scene() == nullptr) return;
    std::unique_ptr<engine::Node> node = engine::SceneTree::instantiate(ShellCasing::SCENE_NAME);
    auto* casing = dynamic_cast<ShellCasing*>(node.get());
    if (casing == nullptr) return;
    casing->set_process_mode(engine::ProcessMode::pausable);
    add_to_current_scene(*this, std::move(node));

    const engine::Vec2 origin =
        spawn_position_from_global(*this, global_position()) +
        engine::Vec2{GameConfig::float_value("turret", "shell_casing_eject_offset_x", 0.0),
                     GameConfig::float_value("turret", "shell_casing_eject_offset_y", -40.0)} +
        engine::Vec2{rng.randf_range(-CASING_ORIGIN_JITTER, CASING_ORIGIN_JITTER),
                     rng.randf_range(-CASING_ORIGIN_JITTER, CASING_ORIGIN_JITTER)};
    const double side = rng.randi_range(0, 1) == 0 ? 1.0 : -1.0;  // not tied to the barrel's angle
    // One sign drives both the sideways speed and the spin, so a casing thrown left also spins the
    // negative way. With side -1, speed 150 and lift 300, the velocity is (-150, -300), where
    // negative y is upward.
    const engine::Vec2 velocity{
        side * rng.randf_range(GameConfig::float_value("turret", "shell_casing_eject_speed_min", 120.0),
                               GameConfig::float_value("turret", "shell_casing_eject_speed_max", 220.0)),
        -rng.randf_range(GameConfig::float_value("turret", "shell_casing_eject_up_min", 220.0),
                         GameConfig::float_value("turret", "shell_casing_eject_up_max", 340.0))};
    const double spin = side * rng.randf_range(GameConfig::float_value("turret", "shell_casing_spin_min", 8.0),
                                               GameConfig::float_value("turret", "shell_casing_spin_max", 16.0));
    const auto pick = rng.randi_range(0, static_cast<std::int64_t>(shell_casing_textures.size()) - 1);
    const engine::TextureRef& texture = shell_casing_textures[static_cast<std::size_t>(pick)];
    const double landing_y = GameConfig::float_value("turret", "shell_casing_ground_y", 656.0);
    const double scale = GameConfig::float_value("turret", "shell_casing_scale", 2.0);
    casing->setup(origin, velocity, spin, landing_y, texture, scale);
}

// ---------------------------------------------------------------------------------------------
// Damage and destruction
// ---------------------------------------------------------------------------------------------

void Turret::take_damage(double amount) {
    // Hits after destruction change nothing, so the end of the battle is reported only once.
    if (destroyed) return;
    health -= amount;
    visuals_.refresh_health_bar_colors();
    visuals_.refresh_sprites();
    // Only a hit the turret survives flashes; a fatal one goes on to the wreck.
    if (health > 0.0) visuals_.play_damage_flash();
    if (!is_inside_tree()) return;
    BattleEvents* battle = find_battle(*this);
    if (battle == nullptr) return;  // no battle: it keeps taking damage and never explodes
    const bool fatal = health <= 0.0;
    battle->request_haptic(fatal ? "turret_destroyed" : "turret_damage");
    battle->flash_damage_vignette(fatal ? 1.0 : -1.0);
    if (fatal) _destroy();
}

void Turret::_destroy() {
    // Set first, so that damage arriving during the steps below is ignored and can't start a
    // second destruction.
    destroyed = true;
    play_sfx(destroy_sfx);
    BattleEvents* battle = find_battle(*this);
    if (battle != nullptr) {
        battle->play_camera_shake(GameConfig::float_value("enemy_bullet", "bomb_impact_shake_duration", 0.22),
                                  GameConfig::float_value("enemy_bullet", "bomb_impact_shake_strength", 12.0));
    }
    _spawn_destruction_explosion();
    visuals_.show_wreck();
    // In force from the end of this frame, not during the overlap pass that may be running.
    if (hitbox_ != nullptr) {
        hitbox_->set_collision_layer(0);
        hitbox_->set_collision_mask(0);
    }
    if (hitbox_shape_ != nullptr) hitbox_shape_->set_disabled(true);
    // Comes last, when the wreck is showing, the explosion has been spawned and the hitbox has
    // been told to switch off, so the battle's reaction finds the turret finished.
    if (battle != nullptr) battle->on_turret_destroyed();
}

void Turret::_spawn_destruction_explosion() {
    std::unique_ptr<engine::Node> node = engine::SceneTree::instantiate(Explosion::SCENE_NAME);
    auto* explosion = dynamic_cast<Explosion*>(node.get());
    if (explosion == nullptr) return;
    explosion->set_process_mode(engine::ProcessMode::always);  // the battle pauses the world at its end
    add_to_current_scene(*this, std::move(node));
    // In the battlefield's own coordinates: a camera shake running now must not move it.
    const engine::Vec2 at = spawn_position_from_global(*this, global_position()) +
                            engine::Vec2{GameConfig::float_value("explosion", "turret_offset_x", 0.0),
                                         GameConfig::float_value("explosion", "turret_offset_y", 0.0)};
    const double scale = GameConfig::float_value("explosion", "turret_scale", 1.4);
    explosion->setup(at, scale);
}

}  // namespace skyrend
