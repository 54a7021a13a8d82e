/*
 * Flies an aircraft across the battlefield, lets it act while it is inside its zone, and frees it
 * when it is shot down or leaves the field. setup stores the battle's handlers and targets, loads
 * the settings and rolls the first action time; apply_runtime_balance reloads the same settings in
 * mid-flight. Type values are looked up in the type's section, then the shared one, then a
 * default, and difficulty_multiplier_ scales speed and waiting times. _process moves first and
 * acts afterwards, so zone checks and launches use the new position, and behavior_ decides between
 * a paratrooper and a projectile.
 */
#include "game/enemies/aircraft.h"

#include <algorithm>

#include "engine/core/scene_tree.h"
#include "game/enemies/battlefield_bounds.h"
#include "game/enemies/enemy_spawns.h"
#include "game/enemies/paratrooper.h"
#include "game/systems/collision_layers.h"
#include "game/systems/debug_shapes.h"
#include "game/systems/game_config.h"
#include "game/systems/options_manager.h"

// The aircraft's behaviour: setup, settings, acting in its zone, being shot down. Its look and
// hitbox are in aircraft_appearance.cpp.
//
// Contents: the battle's calls · type look-ups · settings load · every frame · actions · sounds.

namespace skyrend {
namespace {

constexpr std::string_view TYPE_PREFIX = "aircraft_";
/// The section every type falls back to.
constexpr std::string_view SHARED_SECTION = "aircraft";

// A behavior that matches neither of these two tests drops paratroopers, which _act treats as the
// remaining case.
bool is_bomber(const std::string& behavior) { return behavior == "bomb_turret"; }
bool is_shooter(const std::string& behavior) { return behavior == "shoot_turret"; }

}  // namespace

Aircraft::Aircraft(std::string name) : engine::CollisionArea(std::move(name)), rng_(engine::Rng::fresh()) {
    set_collision_layer(AIRCRAFT_BIT);
    set_collision_mask(0);
    set_monitoring(false);  // shells find aircraft; aircraft look for nothing
}

Aircraft::~Aircraft() = default;

// ---------------------------------------------------------------------------------------------
// The battle's calls
// ---------------------------------------------------------------------------------------------

void Aircraft::setup(engine::Vec2 spawn_position, engine::Vec2 move_direction, double move_speed,
                     double drop_interval, engine::Node* drop_container, engine::Node2D* turret_target,
                     std::string aircraft_type_section, double landing_y,
                     ParatrooperLandedHandler on_paratrooper_landed, AircraftDestroyedHandler on_aircraft_destroyed,
                     ParatrooperDestroyedHandler on_paratrooper_destroyed) {
    set_position(spawn_position);
    direction_ = move_direction.normalized();
    // Must be set before the first look-up: the factor below is worked out from the speed found
    // through config_section_.
    config_section_ = std::move(aircraft_type_section);
    // Provisional, as _load_settings computes it again from the type's speed and the factor. With
    // a type speed of 100 and 150 handed in, the factor is 1.5 and the speed comes back to 150.
    speed_ = move_speed;
    // The battle hands in the type's speed times its location factor; this recovers the factor.
    difficulty_multiplier_ = std::max(0.01, move_speed / std::max(_aircraft_float("aircraft_speed", 100.0), 0.01));
    base_paratrooper_drop_interval_ = drop_interval;
    // Held weakly because the container and the turret may be freed while this aircraft is still
    // flying; the actions look them up again and do nothing when they are gone.
    paratrooper_container_ = drop_container ? drop_container->weak_ref() : engine::WeakRef<engine::Node>();
    target_turret_ = turret_target ? turret_target->weak_ref<engine::Node2D>() : engine::WeakRef<engine::Node2D>();
    ground_y_ = landing_y;
    landed_callback_ = std::move(on_paratrooper_landed);
    aircraft_destroyed_callback_ = std::move(on_aircraft_destroyed);
    paratrooper_destroyed_callback_ = std::move(on_paratrooper_destroyed);
    // Needs the section, the factor and the base drop interval from above.
    _load_settings();
    // Mirrored as a whole, so sprite, hitbox and outline face the flight direction.
    set_scale({facing_sign(), scale().y});
    // One seed starts both generators; the XOR below gives the second a different starting point.
    const std::uint64_t seed = engine::Rng::next_seed();
    rng_.seed(seed);
    // The engine noise has its own cheap generator, so the sound never shifts gameplay's draws.
    engine_sound_.engine_sound_noise.seed(seed ^ 0x5851F42D4C957F2DULL);
    // Comes last because it needs the loaded intervals and the freshly seeded generator.
    _roll_first_action_time();
}

void Aircraft::hit_by_bullet() {
    if (destroyed_) return;  // a second shell in the same frame
    // Set before the handler runs, so that a call coming back into this method returns at once.
    destroyed_ = true;
    play_sfx(destroy_sfx_, 0.0, battlefield_pan(global_position().x));
    _spawn_explosion();
    // Called ahead of queue_free, and with the type's short name rather than its section name.
    if (aircraft_destroyed_callback_) aircraft_destroyed_callback_(position(), direction_, type_name());
    queue_free();
}

// Retunes an aircraft in flight without touching its position or direction. The current wait is
// cut to the new interval but not stretched: with a new interval of 2 seconds, 4 seconds left
// become 2, while 1 second left stays 1.
void Aircraft::apply_runtime_balance(double new_difficulty_multiplier, double new_drop_interval) {
    // A factor of zero or below would make every interval endless or negative.
    difficulty_multiplier_ = std::max(0.01, new_difficulty_multiplier);
    // Used when neither the type's section nor the shared one has a drop_interval.
    base_paratrooper_drop_interval_ = new_drop_interval;
    _load_settings();
    _update_hitbox_overlay();
    // Neither the first action time nor the bomber's spent bomb is rolled again.
    action_cooldown_ = std::min(action_cooldown_, paratrooper_drop_interval_);
}

// Ends projectiles as well as paratroopers, because _act tests this flag before it chooses an
// action. The aircraft itself flies on.
void Aircraft::stop_dropping() { dropping_enabled_ = false; }

// Turns "aircraft_bomber" into "bomber". A section without the prefix is returned whole, and so is
// the shared "aircraft", which lacks the underscore.
std::string Aircraft::type_name() const {
    std::string_view section = config_section_;
    if (section.starts_with(TYPE_PREFIX)) section.remove_prefix(TYPE_PREFIX.size());
    return std::string(section);
}

bool Aircraft::is_in_action_zone(double x) const {
    if (x < drop_min_x_ || x > drop_max_x_) return false;
    // The outer limits belong to the zone but the edges of the central gap do not: with the
    // default settings 72 and 539 pass, while 540 and 740 fail.
    return x < center_no_drop_min_x_ || x > center_no_drop_max_x_;
}

// ---------------------------------------------------------------------------------------------
// Type look-ups
// ---------------------------------------------------------------------------------------------

engine::IniValue Aircraft::_aircraft_config_value(std::string_view section, std::string_view key,
                                                  const engine::IniValue& default_value) {
    // Asked with has_value first, so a type that leaves a key to [aircraft] or the default is quiet.
    if (GameConfig::has_value(section, key)) return GameConfig::value(section, key, default_value);
    // Decided key by key, so a type can override a single setting and inherit the others.
    if (GameConfig::has_value(SHARED_SECTION, key)) return GameConfig::value(SHARED_SECTION, key, default_value);
    return default_value;
}

engine::IniValue Aircraft::_aircraft_value(std::string_view key, const engine::IniValue& default_value) const {
    return _aircraft_config_value(config_section_, key, default_value);
}

double Aircraft::_aircraft_float(std::string_view key, double default_value) const {
    return engine::ini_to_real(_aircraft_value(key, default_value), default_value);
}

int Aircraft::_aircraft_int(std::string_view key, std::int64_t default_value) const {
    return static_cast<int>(engine::ini_to_int(_aircraft_value(key, default_value), default_value));
}

bool Aircraft::_aircraft_bool(std::string_view key, bool default_value) const {
    return engine::ini_to_bool(_aircraft_value(key, default_value), default_value);
}

std::string Aircraft::_aircraft_text(std::string_view key, std::string_view default_value) const {
    return engine::ini_to_text(_aircraft_value(key, std::string(default_value)));
}

// ---------------------------------------------------------------------------------------------
// Settings load
// ---------------------------------------------------------------------------------------------

void Aircraft::_load_settings() {
    _load_sprite();  // its animation rate follows the speed as it was before this load
    // The minimum and the behavior have to be read before _action_interval, which uses both.
    min_paratrooper_drop_interval_ = GameConfig::float_value("difficulty", "min_paratrooper_drop_interval", 0.45);
    behavior_ = _aircraft_text("behavior", "paratrooper_drop");
    // Computed from the configured speed rather than from the current one, so repeated reloads do
    // not multiply the factor in again.
    speed_ = _aircraft_float("aircraft_speed", 100.0) * difficulty_multiplier_;
    paratrooper_drop_interval_ = _action_interval();

    // A negative value means that no delay is configured, and _roll_first_action_time then draws
    // from the interval instead. A configured 3 seconds at a factor of 1.5 becomes 2.
    const double configured_delay = _aircraft_float("initial_action_delay", -1.0);
    initial_action_delay_ = configured_delay >= 0.0 ? configured_delay / difficulty_multiplier_ : -1.0;
    initial_action_delay_variance_min_ = std::max(0.0, _aircraft_float("initial_action_delay_variance_min", 0.0));
    // Kept at or above the lower bound, so the random range cannot be inverted. A type that sets
    // just the minimum gets that value as a fixed variance.
    initial_action_delay_variance_max_ = std::max(
        initial_action_delay_variance_min_,
        _aircraft_float("initial_action_delay_variance_max", initial_action_delay_variance_min_));

    drop_min_x_ = _aircraft_float("drop_min_x", 72.0);
    drop_max_x_ = _aircraft_float("drop_max_x", 1208.0);
    center_no_drop_min_x_ = _aircraft_float("center_no_drop_min_x", 540.0);
    center_no_drop_max_x_ = _aircraft_float("center_no_drop_max_x", 740.0);

    // Damage and points come from the game-wide sections, not from the type's own. An aircraft
    // that drops paratroopers takes neither branch and leaves both members as they were.
    if (is_bomber(behavior_)) {
        projectile_damage_ = GameConfig::float_value("difficulty", "bomber_bomb_damage", 50.0);
        projectile_destroy_score_ =
            static_cast<int>(GameConfig::bounded_int_value("scoring", "bomber_bomb_destroyed", 0, 0, MAX_KILL_POINTS));
    } else if (is_shooter(behavior_)) {
        projectile_damage_ = GameConfig::float_value("difficulty", "drone_bullet_damage", 3.0);
        projectile_destroy_score_ =
            static_cast<int>(GameConfig::bounded_int_value("scoring", "drone_bullet_destroyed", 0, 0, MAX_KILL_POINTS));
    }
    // The type's section and the shared one come first, then [enemy_bullet], then the number
    // written here.
    projectile_speed_ = _aircraft_float("projectile_speed", GameConfig::float_value("enemy_bullet", "speed", 300.0));
    projectile_lifetime_ =
        _aircraft_float("projectile_lifetime", GameConfig::float_value("enemy_bullet", "lifetime", 3.0));
    projectile_radius_ = _aircraft_float("projectile_radius", GameConfig::float_value("enemy_bullet", "radius", 4.0));
    // These four values stay at -1 when no section sets them, and are handed to the projectile as
    // they are.
    projectile_animation_first_frame_ = _aircraft_int("projectile_animation_first_frame", -1);
    projectile_animation_last_frame_ = _aircraft_int("projectile_animation_last_frame", -1);
    projectile_animation_fps_ = _aircraft_float("projectile_animation_fps", -1.0);
    projectile_sprite_scale_ = _aircraft_float("projectile_sprite_scale", -1.0);
    // Stored unmirrored; _fire_at_turret multiplies x by facing_sign, so one setting serves both
    // flight directions.
    projectile_offset_ = {_aircraft_float("projectile_offset_x", 0.0), _aircraft_float("projectile_offset_y", 22.0)};

    _load_engine_sound_settings();
    _load_sounds();
    _update_engine_sound_registration();
    _apply_hitbox_settings();
}

double Aircraft::_action_interval() const {
    // A harder location (larger factor) acts more often, but never below the minimum.
    if (is_shooter(behavior_)) {
        // Shooters do not read drop_interval at all. A fire interval of 3.25 at a factor of 1.3
        // gives 2.5 seconds.
        const double fire_interval = GameConfig::float_value("difficulty", "drone_fire_interval", 3.25);
        return std::max(fire_interval / difficulty_multiplier_, min_paratrooper_drop_interval_);
    }
    // A configured interval wins over the one the battle handed in. An interval of 1 at a factor
    // of 4 would be 0.25, which the default minimum raises to 0.45.
    const double drop_interval = _aircraft_float("drop_interval", base_paratrooper_drop_interval_);
    return std::max(drop_interval / difficulty_multiplier_, min_paratrooper_drop_interval_);
}

void Aircraft::_roll_first_action_time() {
    if (initial_action_delay_ >= 0.0) {
        // Without a variance nothing is drawn from rng_, and the aircraft starts with exactly the
        // configured delay.
        if (initial_action_delay_variance_max_ <= 0.0) {
            action_cooldown_ = initial_action_delay_;
            return;
        }
        // The variance is a fraction of the delay, added or taken away by an even draw: a delay of
        // 2 with a variance of 0.25 gives 1.5 or 2.5. A variance above 1 could push the result
        // below zero, hence the floor.
        const double variance = rng_.randf_range(initial_action_delay_variance_min_, initial_action_delay_variance_max_);
        const double sign = rng_.randi_range(0, 1) == 0 ? -1.0 : 1.0;
        action_cooldown_ = std::max(0.0, initial_action_delay_ * (1.0 + variance * sign));
        return;
    }
    // With no configured delay the first action falls anywhere between the minimum and the full
    // interval, so aircraft that arrive together need not act in step.
    action_cooldown_ = rng_.randf_range(std::min(min_paratrooper_drop_interval_, paratrooper_drop_interval_),
                                        paratrooper_drop_interval_);
}

// ---------------------------------------------------------------------------------------------
// Every frame
// ---------------------------------------------------------------------------------------------

void Aircraft::_enter_tree() {
    // The base class enters first here and leaves last in _exit_tree, so this class's own steps
    // run with the base part in place.
    engine::CollisionArea::_enter_tree();
    // Until setup names its type, it looks like the default type.
    _load_sprite();
    _apply_hitbox_settings();
    _update_hitbox_overlay();
}

void Aircraft::_exit_tree() {
    // Done on leaving the tree rather than in hit_by_bullet, so an aircraft that flies off the
    // field gives up its entry too.
    _leave_engine_sound_registry();
    engine::CollisionArea::_exit_tree();
}

void Aircraft::_process(double dt) {
    _advance_animation(dt);
    _update_engine_sound(dt);
    _update_hitbox_overlay();
    set_position(position() + direction_ * (speed_ * dt));
    _act(dt);
    // Leaving the field brings none of the sound, explosion or destroyed handler that
    // hit_by_bullet does.
    if (is_off_battlefield(position(), OFF_SCREEN_MARGIN)) queue_free();
}

void Aircraft::_update_hitbox_overlay() { DebugShapes::update_collision_shape(this, first_shape()); }

// ---------------------------------------------------------------------------------------------
// Actions
// ---------------------------------------------------------------------------------------------

void Aircraft::_act(double dt) {
    if (!dropping_enabled_) return;
    // The clock also runs outside the zone, so a long approach can use up the whole wait.
    action_cooldown_ -= dt;
    if (action_cooldown_ > 0.0) return;
    // Outside the zone the cooldown stays spent: it acts on its first frame inside.
    if (!is_in_action_zone(position().x)) return;
    if (is_bomber(behavior_) || is_shooter(behavior_)) {
        // The cooldown restarts below even when this returns without firing, as it does for a
        // bomber whose bomb is spent.
        _fire_at_turret();
    } else {
        _drop_paratrooper();
    }
    // The time by which the cooldown overshot zero is dropped.
    action_cooldown_ = paratrooper_drop_interval_;
}

void Aircraft::_drop_paratrooper() {
    engine::Node* container = paratrooper_container_.get();
    if (!container) return;
    std::unique_ptr<engine::Node> node = engine::SceneTree::instantiate(Paratrooper::SCENE_NAME);
    auto* built = dynamic_cast<Paratrooper*>(node.get());
    if (!built) return;
    // Ownership passes to a pointer of the concrete type, which add_child takes. The cast is
    // tested before the release, so after a failed cast node still owns the object and frees it.
    node.release();
    std::unique_ptr<Paratrooper> trooper(built);
    // Registered once the paratrooper is known to exist, so a failed build is not reported as a
    // spawn.
    if (auto* battle = find_battle(*this)) battle->register_enemy_spawn("paratrooper");
    Paratrooper& dropped = container->add_child(std::move(trooper));  // loads its own settings
    // position() is relative to this aircraft's parent, so the container has to share that
    // coordinate space.
    dropped.setup(position() + engine::Vec2{0.0, PARATROOPER_DROP_OFFSET_Y}, ground_y_,
                  paratrooper_destroyed_callback_);
    // Tied to the paratrooper: it reports its landing long after this aircraft may be gone.
    if (landed_callback_) dropped.landed.connect(dropped, landed_callback_);
}

void Aircraft::_fire_at_turret() {
    if (is_bomber(behavior_) && action_count_ > 0) return;  // one bomb in a bomber's life
    engine::Node2D* turret = target_turret_.get();
    // Tested before the sound and the registration, so a shot that cannot be made leaves no trace
    // of either.
    if (!turret || !tree() || !tree()->current_scene()) return;
    if (is_shooter(behavior_)) play_random_sfx(projectile_fire_sfx_streams_, rng_, 0.0, battlefield_pan(global_position().x));
    // The same key registers the spawn and travels with the projectile, so both name its kind
    // alike.
    const std::string score_key = is_bomber(behavior_) ? "bomber_bomb" : "drone_bullet";
    if (auto* battle = find_battle(*this)) battle->register_enemy_spawn(score_key);
    // No lead and no spread: straight at where the turret stands.
    const engine::Vec2 launch = position() + engine::Vec2{projectile_offset_.x * facing_sign(), projectile_offset_.y};
    // The direction is the whole difference from launch point to turret, not a unit vector: from
    // (340, 200) to (640, 600) it is (300, 400).
    spawn_enemy_projectile(*this, {.position = launch,
                                   .direction = turret->position() - launch,
                                   .damage = projectile_damage_,
                                   .speed = projectile_speed_,
                                   .lifetime = projectile_lifetime_,
                                   .radius = projectile_radius_,
                                   .destroy_score = projectile_destroy_score_,
                                   .animation_first_frame = projectile_animation_first_frame_,
                                   .animation_last_frame = projectile_animation_last_frame_,
                                   .animation_fps = projectile_animation_fps_,
                                   .sprite_scale = projectile_sprite_scale_,
                                   .score_key = score_key});
    // Counted after the launch, so a bomber that found no turret keeps its bomb for a later try.
    ++action_count_;
}

void Aircraft::_spawn_explosion() {
    if (!tree() || !tree()->current_scene()) return;
    // The x offset is mirrored like the sprite, so the explosion sits on the same part of the
    // aircraft in both directions.
    const engine::Vec2 offset{GameConfig::float_value("explosion", "aircraft_offset_x", 0.0) * facing_sign(),
                              GameConfig::float_value("explosion", "aircraft_offset_y", 0.0)};
    spawn_explosion(*this, position() + offset, GameConfig::float_value("explosion", "aircraft_scale", 1.0));
}

// ---------------------------------------------------------------------------------------------
// Sounds
// ---------------------------------------------------------------------------------------------

void Aircraft::_load_sounds() {
    // Emptied on each load, so an aircraft that is not a shooter keeps no fire sounds from earlier
    // settings.
    projectile_fire_sfx_streams_.clear();
    if (is_shooter(behavior_)) {
        // Shooters with no fire_sfx in their own section or the shared one borrow the
        // paratrooper's.
        const std::string fallback = GameConfig::text_value("paratrooper", "fire_sfx", "");
        projectile_fire_sfx_streams_ =
            load_sfx_list(_aircraft_text("fire_sfx", fallback), "Could not load aircraft fire SFX: ");
    }
    destroy_sfx_ = load_sfx(_aircraft_text("destroy_sfx", ""), "Could not load aircraft destroy SFX: ");
}

}  // namespace skyrend
