/*
 * Runs one enemy soldier through falling, then shooting from the ground or running off the
 * battlefield. _process picks the behaviour from is_fleeing_ and is_landed_, and _land and
 * _start_fleeing switch between them. Shots come from the animation: a landed soldier fires when
 * its shooting loop wraps in _advance_animation. Facing, hitbox, shadow and muzzle marker are
 * derived from the same flags, so a change of state sets its flags first and then refreshes them.
 * Settings come from game.ini on entering the tree and again on a balance reload.
 */
#include "game/enemies/paratrooper.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/files/paths.h"
#include "engine/physics/collision_shape.h"
#include "engine/render/polygon_node.h"
#include "engine/render/texture.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "game/enemies/battlefield_bounds.h"
#include "game/enemies/enemy_spawns.h"
#include "game/systems/collision_layers.h"
#include "game/systems/debug_shapes.h"
#include "game/systems/game_config.h"
#include "game/systems/options_manager.h"

namespace skyrend {
namespace {

constexpr const char* SECTION = "paratrooper";

double setting(const std::string& key, double fallback) { return GameConfig::float_value(SECTION, key, fallback); }
int int_setting(const std::string& key, int fallback) {
    return static_cast<int>(GameConfig::int_value(SECTION, key, fallback));
}
bool bool_setting(const std::string& key, bool fallback) { return GameConfig::bool_value(SECTION, key, fallback); }
std::string text_setting(const std::string& key, const std::string& fallback) {
    return GameConfig::text_value(SECTION, key, fallback);
}

/// A real read only when present: the silent keys (hitbox sizes, shadow axes, muzzle marker).
double silent_setting(const std::string& key, double fallback) {
    return GameConfig::has_value(SECTION, key) ? GameConfig::float_value(SECTION, key, fallback) : fallback;
}

// Builds the key of one numbered shooting animation: index 2 with "first_frame" gives
// "shooting_animation_2_first_frame". Indices start at 1.
std::string shooting_key(int index, const char* rest) {
    return "shooting_animation_" + std::to_string(index) + "_" + rest;
}

/// The muzzle marker's pink, also used when the configured colour does not parse.
constexpr engine::Color FIRE_DEBUG_POINT_PINK = engine::Color::from_bytes(255, 143, 191);

}  // namespace

// ---------------------------------------------------------------------------------------------
// The class
// ---------------------------------------------------------------------------------------------

Paratrooper::Paratrooper(std::string name) : engine::CollisionArea(std::move(name)), rng_(engine::Rng::fresh()) {
    // Sits on the paratrooper layer with an empty mask and no monitoring: other objects have to
    // find it, as it looks for none itself.
    set_collision_layer(PARATROOPER_BIT);
    set_collision_mask(0);
    set_monitoring(false);
}

// The position is set before _apply_facing, which compares x with the side split to decide the
// mirroring.
void Paratrooper::setup(engine::Vec2 spawn_position, double landing_y, DestroyedHandler on_destroyed) {
    set_position(spawn_position);
    ground_y_ = landing_y;
    destroyed_callback_ = std::move(on_destroyed);
    _apply_facing();
}

// Counts only in the air: after landing, running included, a hit is ignored. Setting destroyed_
// before anything else means a second bullet, arriving before the queued removal happens, cannot
// play the sound or call the destroyed handler again.
void Paratrooper::hit_by_bullet() {
    if (is_landed_ || destroyed_) return;
    destroyed_ = true;
    play_random_sfx(destroy_sfx_streams_, rng_, setting("destroy_sfx_volume_db", -6.0),
                    battlefield_pan(global_position().x));
    if (destroyed_callback_) destroyed_callback_(position());
    queue_free();
}

// A soldier counts while it falls and while it runs off, but not while it stands shooting.
bool Paratrooper::is_active_enemy() const { return !destroyed_ && (!is_landed_ || is_fleeing_); }

// The flag is stored even in the air, where _land reads it; calling this again during the run
// changes nothing, so direction and speed are drawn once.
void Paratrooper::flee_from_battle() {
    should_flee_when_landed_ = true;
    if (is_fleeing_ || !is_landed_) return;  // a falling paratrooper runs once it lands
    _start_fleeing();
}

// Stops the shots by shrinking the loop to a single frame: _advance_animation returns before its
// firing branch when first and last are equal. Soldiers in the air or already running are left
// alone.
void Paratrooper::cease_fire() {
    if (!is_landed_ || is_fleeing_) return;
    // The loop's first frame carries the muzzle flash; its last is the rifle at rest.
    const int rest = animation_last_frame_;
    _set_animation(rest, rest, animation_fps_);
    _show_frame(rest);
}

// Applies changed settings without restarting the current behaviour. A runner keeps the direction,
// speed and frame rate drawn when it started, and a shooter keeps its chosen animation.
// _load_settings comes first because it may put the old frame number on a smaller sheet, which
// each branch then brings back into range.
void Paratrooper::reload_runtime_balance() {
    _load_settings();
    if (is_fleeing_) {
        _apply_facing();
        _set_run_animation();
    } else if (is_landed_) {
        // Keep the shooting animation and its timing; only fit its range to the sheet again.
        const int n = _frame_count();
        // Equal ends stay equal under these clamps, so a soldier silenced by cease_fire stays
        // silent. With 12 frames left, a loop of 12 to 14 becomes 11 to 11.
        animation_first_frame_ = std::clamp(animation_first_frame_, 0, n - 1);
        animation_last_frame_ = std::max(std::clamp(animation_last_frame_, 0, n - 1), animation_first_frame_);
        _show_frame(std::clamp(animation_frame_, animation_first_frame_, animation_last_frame_));
    } else {
        _play_paratrooping_animation();
    }
    _apply_hitbox_settings();
    _update_fire_debug_point();
    _update_hitbox_overlay();
}

// A soldier exactly on the split counts as "right", matching the >= in _apply_facing.
std::string Paratrooper::side_of(double x) const { return x < side_split_x_ ? "left" : "right"; }

void Paratrooper::_enter_tree() {
    engine::CollisionArea::_enter_tree();
    rng_.seed(engine::Rng::next_seed());
    _load_settings();
    _play_paratrooping_animation();
    _apply_hitbox_settings();
    _update_hitbox_overlay();
}

void Paratrooper::_process(double dt) {
    _update_hitbox_overlay();
    // Must be tested before is_landed_, which stays true during the run; the other order would
    // leave the runner standing still.
    if (is_fleeing_) {
        _advance_animation(dt);
        set_position(position() + engine::Vec2{flee_direction_ * flee_speed_ * dt, 0.0});
        // With the default margin of 96 on the 1280 pixel wide battlefield, a runner goes once its
        // x is below −96 or above 1376.
        if (is_off_battlefield(position(), setting("run_exit_margin", 96.0))) queue_free();
        return;
    }
    if (is_landed_) {
        _advance_animation(dt);
        return;
    }
    // No drift while falling: it lands where it was dropped.
    set_position(position() + engine::Vec2{0.0, fall_speed_ * dt});
    // A long frame may carry it past the ground; _land puts it back on ground_y_ exactly.
    if (position().y >= ground_y_) _land();
}

// ---------------------------------------------------------------------------------------------
// Settings load
// ---------------------------------------------------------------------------------------------

void Paratrooper::_load_settings() {
    fall_speed_ = setting("fall_speed", 92.0);
    side_split_x_ = setting("side_split_x", 640.0);
    _load_sprite();
    _load_shadow();
    _load_sounds();
    _apply_facing();
}

// Never less than 1, so callers can clamp to 0 … n − 1 without an inverted range.
int Paratrooper::_frame_count() const {
    // As the sprite bounds them, so columns × rows stays within an int.
    const int columns = std::clamp(int_setting("sprite_sheet_columns", 1), 1, engine::MAX_IMAGE_SIDE);
    const int rows = std::clamp(int_setting("sprite_sheet_rows", 1), 1, engine::MAX_IMAGE_SIDE);
    return columns * rows;
}

void Paratrooper::_load_sprite() {
    engine::Sprite* sprite = _sprite();
    if (!sprite) return;
    const std::string path =
        engine::join_resource_path(text_setting("sprite_directory", ""), text_setting("sprite_sheet_image", ""));
    // An unset image clears the texture, while a failed load below returns early and leaves the
    // earlier texture, grid and scale in place.
    if (path.empty()) {
        sprite->set_texture(nullptr);
        return;
    }
    engine::TextureRef sheet = engine::load_texture(path);
    if (!sheet) {
        engine::log_warning("Could not load paratrooper sprite sheet: " + path);
        return;
    }
    sprite->set_texture(std::move(sheet));
    sprite->set_hframes(std::max(1, int_setting("sprite_sheet_columns", 1)));
    sprite->set_vframes(std::max(1, int_setting("sprite_sheet_rows", 1)));
    const double scale = setting("sprite_scale", 1.0);
    sprite->set_scale({scale, scale});
    sprite->set_position({setting("sprite_offset_x", 0.0), setting("sprite_offset_y", 0.0)});
    // The grid may have changed, so the frame is set again; both callers of _load_settings then
    // adjust the range to the new sheet.
    sprite->set_frame(animation_frame_);
}

void Paratrooper::_load_shadow() {
    engine::Sprite* shadow = _shadow();
    if (!shadow) return;
    // Cleared first, so a missing or unloadable image ends with the shadow hidden by
    // _update_shadow.
    shadow_has_image_ = false;
    const std::string path =
        engine::join_resource_path(text_setting("sprite_directory", ""), text_setting("shadow_image", ""));
    engine::TextureRef image = path.empty() ? nullptr : engine::load_texture(path);
    if (!path.empty() && !image) engine::log_warning("Could not load paratrooper shadow: " + path);
    shadow->set_texture(image);
    if (image) {
        // shadow_scale serves both axes unless shadow_scale_x or shadow_scale_y is present for its
        // own axis.
        const double both = setting("shadow_scale", 0.7);
        shadow->set_scale({silent_setting("shadow_scale_x", both), silent_setting("shadow_scale_y", both)});
        shadow->set_position({setting("shadow_offset_x", 0.0), setting("shadow_offset_y", 0.0)});
        shadow->set_z_index(int_setting("shadow_z_index", 0));
        shadow_has_image_ = true;
    }
    _update_shadow();
}

void Paratrooper::_load_sounds() {
    destroy_sfx_streams_ = load_sfx_list(text_setting("destroy_sfx", ""), "Could not load paratrooper destroy SFX: ");
    fire_sfx_streams_ = load_sfx_list(text_setting("fire_sfx", ""), "Could not load paratrooper fire SFX: ");
}

// ---------------------------------------------------------------------------------------------
// Falling and landing
// ---------------------------------------------------------------------------------------------

void Paratrooper::_land() {
    // Set before the calls below: the shadow, hitbox and marker all read it to choose their landed
    // form.
    is_landed_ = true;
    set_position({position().x, ground_y_});
    // Nothing can touch it from now on; its hitbox only shows in the overlay.
    set_collision_layer(0);
    set_collision_mask(0);

    const engine::Vec2 dust_offset{setting("landing_dust_offset_x", 0.0), setting("landing_dust_offset_y", 36.0)};
    if (tree() && tree()->current_scene()) spawn_landing_dust(*this, position() + dust_offset, setting("sprite_scale", 0.7));
    _update_shadow();

    const std::string side = side_of(position().x);
    if (should_flee_when_landed_) {
        _start_fleeing();  // landed during the retreat: runs at once and never shoots
        landed.emit(side);
        return;
    }
    _start_random_shooting_animation();
    _apply_hitbox_settings();
    // Emitted last, once the shooting animation is in place, so a listener that answers with
    // cease_fire or flee_from_battle is not overwritten by the landing itself.
    landed.emit(side);
}

void Paratrooper::_apply_facing() {
    // Faces the turret's column; while running, the run direction. Only the sprite is mirrored.
    mirrored_ = is_fleeing_ ? flee_direction_ < 0.0 : position().x >= side_split_x_;
    if (engine::Sprite* sprite = _sprite()) sprite->set_flip_h(mirrored_);
    _update_fire_debug_point();
}

void Paratrooper::_update_shadow() {
    // The shadow is a ground shadow: hidden during the fall, shown from landing on, and kept while
    // running.
    if (engine::Sprite* shadow = _shadow()) shadow->set_visible(shadow_has_image_ && is_landed_);
}

void Paratrooper::_update_fire_debug_point() {
    engine::PolygonNode* marker = _fire_debug_point();
    if (!marker) return;
    marker->set_visible(is_landed_ && !is_fleeing_ && DebugShapes::is_enabled());
    marker->set_position(_muzzle_offset());
    engine::Color color = FIRE_DEBUG_POINT_PINK;
    if (GameConfig::has_value(SECTION, "fire_debug_point_color"))
        color = GameConfig::color_value(SECTION, "fire_debug_point_color", "#ff8fbf", FIRE_DEBUG_POINT_PINK);
    marker->set_color(color);
    // The marker is a diamond reaching s pixels from the muzzle each way; the lower limit of 1
    // keeps it from collapsing or turning inside out.
    const double s = std::max(1.0, silent_setting("fire_debug_point_size", 4.0));
    marker->set_points({{-s, 0.0}, {0.0, -s}, {s, 0.0}, {0.0, s}});
}

void Paratrooper::_apply_hitbox_settings() {
    engine::CollisionShape* shape = first_shape();
    if (!shape) return;
    std::string prefix = "paratrooping";
    if (is_fleeing_) {
        prefix = "run";
    } else if (is_landed_) {
        prefix = "landed";
        const int i = shooting_animation_index_;
        // One present key out of the four is enough to select the animation's own prefix. If only
        // shooting_animation_2_hitbox_width is set, the width comes from it, while height and
        // offsets fall through to the landed_ keys and then to the built-in numbers.
        for (const char* name : {"hitbox_width", "hitbox_height", "hitbox_offset_x", "hitbox_offset_y"}) {
            if (GameConfig::has_value(SECTION, shooting_key(i, name))) {
                prefix = "shooting_animation_" + std::to_string(i);
                break;
            }
        }
    }
    // A runner has landed too, so missing run_ keys fall back to the landed_ ones.
    const std::string fallback = is_landed_ ? "landed" : "paratrooping";
    const auto read = [&](const char* name, double built_in) {
        const std::string own = prefix + "_" + name;
        if (GameConfig::has_value(SECTION, own)) return GameConfig::float_value(SECTION, own, built_in);
        return silent_setting(fallback + "_" + name, built_in);
    };
    const double width = read("hitbox_width", 28.0);
    const double height = read("hitbox_height", 54.0);
    const engine::Vec2 centre{read("hitbox_offset_x", 0.0), read("hitbox_offset_y", -9.0)};
    if (engine::RectangleShape* rect = shape->rectangle()) rect->size = {width, height};
    shape->set_position(centre);  // not mirrored with the sprite
}

void Paratrooper::_update_hitbox_overlay() { DebugShapes::update_collision_shape(this, first_shape()); }

// ---------------------------------------------------------------------------------------------
// Animation and shots
// ---------------------------------------------------------------------------------------------

void Paratrooper::_play_paratrooping_animation() {
    // paratrooping_frame wins over default_frame, and 0 is used when neither is set. The zero rate
    // makes _advance_animation leave the pose alone.
    const int frame = int_setting("paratrooping_frame", int_setting("default_frame", 0));
    _set_animation(frame, frame, 0.0);
}

void Paratrooper::_start_random_shooting_animation() {
    const int count = std::max(1, int_setting("shooting_animation_count", 3));
    const int i = static_cast<int>(rng_.randi_range(1, count));
    // Stored before the hitbox and marker updates below, which build their keys from it.
    shooting_animation_index_ = i;
    const int n = _frame_count();
    // By default each animation takes three consecutive frames from 9 on: index 2 gives 12 to 14.
    // On a sheet with fewer frames both ends are clamped; if they meet, the loop has one frame and
    // never fires.
    const int first = std::clamp(int_setting(shooting_key(i, "first_frame"), 9 + 3 * (i - 1)), 0, n - 1);
    const int last =
        std::max(first, std::clamp(int_setting(shooting_key(i, "last_frame"), 11 + 3 * (i - 1)), 0, n - 1));
    const double fps = std::max(0.0, setting("shooting_animation_fps", 6.0));
    _set_animation(first, last, fps);
    if (last > first) {
        // A random start keeps paratroopers that landed together from firing in step.
        if (bool_setting("shooting_animation_random_start_frame", true))
            _show_frame(static_cast<int>(rng_.randi_range(first, last)));
        // Has to follow _set_animation, which zeroes the timer. At 6 frames per second the head
        // start lies between 0 and about 0.167 seconds.
        if (fps > 0.0 && bool_setting("shooting_animation_random_phase", true))
            animation_frame_timer_ = rng_.randf_range(0.0, 1.0 / fps);
    }
    _apply_hitbox_settings();
    _update_fire_debug_point();
}

void Paratrooper::_set_animation(int first, int last, double fps) {
    const int n = _frame_count();
    animation_first_frame_ = std::clamp(first, 0, n - 1);
    animation_last_frame_ = std::max(std::clamp(last, 0, n - 1), animation_first_frame_);
    animation_fps_ = fps;
    animation_frame_timer_ = 0.0;
    animation_cycle_delay_timer_ = 0.0;
    // The current frame is kept if it lies inside the new range, otherwise the nearer end is
    // shown: entering 6 to 8 from frame 0 shows 6, from frame 13 shows 8.
    _show_frame(std::clamp(animation_frame_, animation_first_frame_, animation_last_frame_));
}

void Paratrooper::_show_frame(int frame) {
    animation_frame_ = frame;
    if (engine::Sprite* sprite = _sprite()) sprite->set_frame(frame);
}

void Paratrooper::_advance_animation(double dt) {
    if (!_sprite() || animation_fps_ <= 0.0) return;
    if (animation_last_frame_ <= animation_first_frame_) {
        _show_frame(animation_first_frame_);  // a one-frame loop never wraps, so never fires
        return;
    }
    if (animation_cycle_delay_timer_ > 0.0) {
        // No frame time builds up during the pause. A three-frame loop at 6 frames per second with
        // a delay of 1 second therefore fires roughly every 1.5 seconds.
        animation_cycle_delay_timer_ = std::max(0.0, animation_cycle_delay_timer_ - dt);
        return;
    }
    const double frame_time = 1.0 / animation_fps_;
    if (!(frame_time > 0.0)) return;  // an infinite rate
    animation_frame_timer_ += dt;
    if (animation_frame_timer_ < frame_time) return;
    // Frames stepped by division, so a rate of 4e10 costs what a rate of 6 does.
    const double steps = std::floor(animation_frame_timer_ / frame_time);
    animation_frame_timer_ = std::fmod(animation_frame_timer_, frame_time);
    const int first = animation_first_frame_;
    const int last = animation_last_frame_;
    const int frame = animation_frame_;
    // The step that shows the first frame again is the loop's wrap.
    const double to_wrap = frame >= last || frame < first ? 1.0 : static_cast<double>(last - frame) + 1.0;
    if (steps < to_wrap) {
        _show_frame(frame + static_cast<int>(steps));
        return;
    }
    // However many loops a long frame covers, it yields one shot: 12 steps of a three-frame loop
    // still fire once.
    if (is_landed_ && !is_fleeing_) {
        // One shot each time the shooting loop wraps; the pause after it drops the leftover time.
        _show_frame(first);
        _fire_at_turret();
        animation_cycle_delay_timer_ = std::max(0.0, GameConfig::float_value("difficulty", "trooper_shoot_delay", 0.0));
        animation_frame_timer_ = 0.0;
        return;
    }
    // Steps left after the wrap are counted from the first frame. In a run of 6 to 8 on frame 8,
    // four steps use one to wrap; the other three make a full loop and end on 6.
    const double span = static_cast<double>(last - first + 1);
    _show_frame(first + static_cast<int>(std::fmod(steps - to_wrap, span)));
}

engine::Vec2 Paratrooper::_muzzle_offset() const {
    const int i = shooting_animation_index_;
    const double facing = mirrored_ ? -1.0 : 1.0;
    // Only x follows the mirroring: the default offset of (18, −22) becomes (−18, −22) when facing
    // left.
    return {setting(shooting_key(i, "fire_offset_x"), 18.0) * facing, setting(shooting_key(i, "fire_offset_y"), -22.0)};
}

void Paratrooper::_fire_at_turret() {
    // Checked before the sound, so there is no gunshot without a scene to put the projectile in.
    if (!tree() || !tree()->current_scene()) return;
    play_random_sfx(fire_sfx_streams_, rng_, 0.0, battlefield_pan(global_position().x));
    // Straight along the ground toward the turret's column.
    EnemyShot shot;
    shot.position = position() + _muzzle_offset();
    // Uses the same mirrored_ flag as the muzzle offset, so the shot leaves on the side the rifle
    // points to.
    shot.direction = {mirrored_ ? -1.0 : 1.0, 0.0};
    shot.damage = GameConfig::float_value("difficulty", "trooper_bullet_damage", 4.0);
    spawn_enemy_projectile(*this, shot);  // everything else stays the projectile's own
}

// ---------------------------------------------------------------------------------------------
// Running off
// ---------------------------------------------------------------------------------------------

void Paratrooper::_start_fleeing() {
    // Flag and direction are set before _apply_facing, which mirrors by flee_direction_ only while
    // is_fleeing_ holds.
    is_fleeing_ = true;
    // A random direction, not away from the turret: it may run across the turret's column.
    flee_direction_ = rng_.randi_range(0, 1) == 0 ? -1.0 : 1.0;
    const double base = setting("run_base_speed", 170.0);
    const double variance = std::max(0.0, setting("run_speed_variance", 45.0));
    // The defaults give 125 to 215 pixels per second; the lower limit of 1 keeps it moving toward
    // an edge even when the variance exceeds the base.
    flee_speed_ = std::max(1.0, base + rng_.randf_range(-variance, variance));
    // Scales the leg animation with the drawn speed: 215 over a base of 170 raises 8 frames per
    // second to about 10.1. A base of zero or less keeps the configured rate and avoids the
    // division.
    const double ratio = base > 0.0 ? flee_speed_ / base : 1.0;
    flee_animation_fps_ = std::max(0.0, setting("run_animation_fps", 8.0) * ratio);
    _apply_facing();
    _set_run_animation();
    _apply_hitbox_settings();
    _update_fire_debug_point();
    _update_shadow();
}

void Paratrooper::_set_run_animation() {
    // Uses the stored rate instead of computing it again, so a reload picks up new run frames but
    // not a new rate.
    _set_animation(int_setting("run_animation_first_frame", 6), int_setting("run_animation_last_frame", 8),
                   flee_animation_fps_);
}

engine::Sprite* Paratrooper::_sprite() const { return dynamic_cast<engine::Sprite*>(find_child("Sprite")); }
engine::Sprite* Paratrooper::_shadow() const { return dynamic_cast<engine::Sprite*>(find_child("Shadow")); }
engine::PolygonNode* Paratrooper::_fire_debug_point() const {
    return dynamic_cast<engine::PolygonNode*>(find_child("FireDebugPoint"));
}

}  // namespace skyrend
