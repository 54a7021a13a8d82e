/*
 * Flies an enemy projectile in a straight line until it strikes something damageable, is shot
 * down, outlives its time or leaves the screen; bombs also whistle on the way. `_ready` loads the
 * defaults and must run before `setup`, which overrides them for one shot. A strike and a
 * shooting-down share `has_hit`, so only the first takes effect. Each frame a bomb ages its
 * warning and ranks itself in a list shared by all bombs, and only those furthest along stream
 * generated sound through a child player. Leaving the tree stops the sound and gives up the place
 * in the list.
 */
#include "game/projectiles/enemy_bullet.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/audio/generated_sound_player.h"
#include "engine/audio/wave_table.h"
#include "engine/core/weak_ref.h"
#include "engine/physics/collision_shape.h"
#include "engine/render/sprite.h"
#include "game/projectiles/frame_animation.h"
#include "game/projectiles/projectile_bounds.h"
#include "game/systems/collision_layers.h"
#include "game/systems/debug_shapes.h"
#include "game/systems/game_config.h"
#include "game/systems/options_manager.h"

namespace skyrend {

namespace {

// Progress within this of another bomb's counts as equal; creation order then decides.
constexpr double PROGRESS_TIE = 0.00001;
// The falling bomb's whistle sweeps between two frequencies of at most this many Hz.
constexpr double MAX_WARNING_FREQUENCY = 20000.0;

// Incremented before use, so the first bullet gets 1 and a lower id means an earlier bullet.
std::uint64_t next_object_id = 0;

// Bombs competing for the warning sound (non-owning; dead entries are dropped on every search).
std::vector<engine::WeakRef<EnemyBullet>>& bomb_warning_instances() {
    static std::vector<engine::WeakRef<EnemyBullet>> instances;
    return instances;
}

// Must run before a loop that dereferences the entries unchecked, as `may_sound_warning` does.
void drop_dead_warning_instances() {
    auto& list = bomb_warning_instances();
    std::erase_if(list, [](const engine::WeakRef<EnemyBullet>& ref) { return ref.expired(); });
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The class
// ---------------------------------------------------------------------------------------------

EnemyBullet::EnemyBullet() : engine::CollisionArea("EnemyBullet"), object_id_(++next_object_id) {
    // Invisible to shells until setup gives it points; looks for the turret's hitbox.
    set_collision_layer(0);
    set_collision_mask(ENEMY_PROJECTILE_MASK);
}

EnemyBullet::~EnemyBullet() = default;

std::size_t EnemyBullet::bomb_warning_instance_count() {
    drop_dead_warning_instances();
    return bomb_warning_instances().size();
}

// ---------------------------------------------------------------------------------------------
// Entering the scene and setup
// ---------------------------------------------------------------------------------------------

void EnemyBullet::_ready() {
    noise_.seed(engine::Rng::next_seed());
    sprite_ = dynamic_cast<engine::Sprite*>(find_child("Sprite"));
    hitbox_ = first_shape();
    area_entered.connect(*this, "enemy_bullet_hit", [this](engine::CollisionArea& other) { _on_area_entered(other); });

    // Defaults for values `setup` may leave alone. Running this after `setup` would overwrite the
    // shot's own speed, lifetime and damage.
    speed = GameConfig::float_value("enemy_bullet", "speed", 230.0);
    lifetime = GameConfig::float_value("enemy_bullet", "lifetime", 3.0);
    damage = GameConfig::float_value("difficulty", "trooper_bullet_damage", 4.0);
    if (sprite_ != nullptr) {
        sprite_->set_hframes(static_cast<int>(GameConfig::int_value("projectile_sprites", "columns", 4)));
        sprite_->set_vframes(static_cast<int>(GameConfig::int_value("projectile_sprites", "rows", 4)));
        const double scale = GameConfig::float_value("enemy_bullet", "sprite_scale", 1.0);
        sprite_->set_scale({scale, scale});
        animation_first_frame = static_cast<int>(GameConfig::int_value("enemy_bullet", "animation_first_frame", 4));
        animation_last_frame = static_cast<int>(GameConfig::int_value("enemy_bullet", "animation_last_frame", 7));
        animation_fps = GameConfig::float_value("enemy_bullet", "animation_fps", 16.0);
        sprite_->set_frame(animation_first_frame);
    }
    if (hitbox_ != nullptr) {
        if (auto* circle = hitbox_->circle()) circle->radius = GameConfig::float_value("enemy_bullet", "radius", 4.0);
    }
    _update_hitbox_overlay();
}

// A negative number means "keep what `_ready` loaded", while zero is a real value: a speed of -1
// leaves the configured 230, a speed of 0 holds the shot in place. The score and its key have no
// such escape and are always taken over. The radius is applied only if `_ready` has already found
// the hitbox.
void EnemyBullet::setup(engine::Vec2 spawn_position, engine::Vec2 shot_direction, double shot_damage,
                        double shot_speed, double shot_lifetime, double shot_radius, int shot_destroy_score,
                        int shot_animation_first_frame, int shot_animation_last_frame, double shot_animation_fps,
                        double shot_sprite_scale, std::string shot_destroy_score_key) {
    set_position(spawn_position);  // not global: the camera shake moves the battlefield, not the muzzle
    direction = shot_direction.normalized();
    set_rotation(direction.angle());

    if (shot_damage >= 0.0) damage = shot_damage;
    if (shot_speed >= 0.0) speed = shot_speed;
    if (shot_lifetime >= 0.0) lifetime = shot_lifetime;
    if (shot_radius >= 0.0 && hitbox_ != nullptr) {
        if (auto* circle = hitbox_->circle()) circle->radius = shot_radius;
    }

    destroy_score = shot_destroy_score;
    destroy_score_key = std::move(shot_destroy_score_key);

    if (shot_animation_first_frame >= 0) animation_first_frame = shot_animation_first_frame;
    if (shot_animation_last_frame >= 0) animation_last_frame = shot_animation_last_frame;
    if (shot_animation_fps >= 0.0) animation_fps = shot_animation_fps;
    if (sprite_ != nullptr) {
        if (shot_sprite_scale >= 0.0) sprite_->set_scale({shot_sprite_scale, shot_sprite_scale});
        sprite_->set_frame(animation_first_frame);
    }

    // Only a projectile worth points joins the layer for shootable projectiles; the others keep
    // the empty layer from the constructor.
    if (destroy_score > 0) set_collision_layer_value(LAYER_ENEMY_PROJECTILES, true);
    // Comes last because the warning takes the final `lifetime` as the full length of the fall.
    if (is_bomb()) _prepare_warning();
}

void EnemyBullet::_update_hitbox_overlay() { DebugShapes::update_collision_shape(this, hitbox_); }

// ---------------------------------------------------------------------------------------------
// Flight
// ---------------------------------------------------------------------------------------------

void EnemyBullet::_process(double dt) {
    advance_looping_frame_animation(sprite_, animation_first_frame, animation_last_frame, animation_fps,
                                    animation_frame_timer, dt);
    if (is_bomb()) _update_warning(dt);
    _update_hitbox_overlay();
    set_position(position() + direction * speed * dt);
    lifetime -= dt;
    if (lifetime <= 0.0 || is_projectile_off_screen(global_position())) queue_free();
}

// Clearing the list entry here frees the bomb's sounding place for another bomb at that one's next
// update, without waiting for this object to be destroyed.
void EnemyBullet::_exit_tree() {
    _stop_warning_player();
    _unregister_warning();
    CollisionArea::_exit_tree();
}

// ---------------------------------------------------------------------------------------------
// Strikes
// ---------------------------------------------------------------------------------------------

void EnemyBullet::_on_area_entered(engine::CollisionArea& other) {
    if (has_hit) return;
    // The target is the object the area is part of (the turret owns its `Hitbox`).
    Damageable* target = dynamic_cast<Damageable*>(&other);
    // Casting a null parent gives null, so an area with no parent and no `Damageable` of its own
    // is passed through.
    if (target == nullptr) target = dynamic_cast<Damageable*>(other.parent());
    if (target == nullptr) return;
    has_hit = true;
    // The feedback has to precede the damage: it asks whether this damage will destroy the target,
    // which must be judged on the health before the blow.
    if (is_bomb()) _play_impact_feedback(*target);
    target->take_damage(damage);
    queue_free();
}

void EnemyBullet::_play_impact_feedback(Damageable& target) {
    if (auto* battle = find_battle(*this)) {
        battle->play_camera_shake(GameConfig::float_value("enemy_bullet", "bomb_impact_shake_duration", 0.22),
                                  GameConfig::float_value("enemy_bullet", "bomb_impact_shake_strength", 12.0));
    }
    // A target about to be destroyed gets no impact sound; the camera shake plays either way.
    if (!target.will_be_destroyed_by_damage(damage)) target.play_impact_sfx();
}

void EnemyBullet::hit_by_bullet() {
    // A projectile without points can't be shot down, even if something calls this directly.
    if (has_hit || destroy_score <= 0) return;
    has_hit = true;
    // The battlefield's own coordinates, as an aircraft's points use: the global position carries
    // the camera shake, which the popup (a child of the battle, not of the battlefield) would keep.
    if (auto* battle = find_battle(*this)) battle->add_enemy_score(destroy_score_key, destroy_score, position());
    queue_free();
}

// ---------------------------------------------------------------------------------------------
// The bomb warning
// ---------------------------------------------------------------------------------------------

void EnemyBullet::_prepare_warning() {
    // The floor keeps the progress division away from zero when a shot is given no lifetime.
    warning_initial_lifetime = std::max(lifetime, 0.01);
    warning_age = 0.0;
    _register_warning();
    // A step of zero lets the whistle begin during `setup`, if the bomb is in the tree and ranks
    // high enough, and not a frame later.
    _update_warning(0.0);
}

// The age grows by the same `dt` that `lifetime` loses, so this is the fraction of the allowed
// time used up: 1.5 s into a 3.0 s lifetime gives 0.5. It measures time, not distance to the
// ground.
double EnemyBullet::warning_progress() const {
    return std::clamp(warning_age / std::max(warning_initial_lifetime, 0.01), 0.0, 1.0);
}

// The rank is the number of other bombs ahead of this one. With a limit of 3 and progress values
// 0.9, 0.7, 0.5 and 0.2, the last has rank 3 and stays silent; once the first is gone its rank is
// 2 and it may sound. A configured limit below 1 counts as 1.
bool EnemyBullet::may_sound_warning() const {
    drop_dead_warning_instances();
    const auto limit = std::max<std::int64_t>(1, GameConfig::int_value("enemy_bullet", "bomb_warning_max_instances", 3));
    const double progress = warning_progress();
    std::int64_t rank = 0;
    for (const auto& ref : bomb_warning_instances()) {
        const EnemyBullet* other = ref.get();
        if (other == this) continue;
        const double other_progress = other->warning_progress();
        const bool tie = std::abs(other_progress - progress) < PROGRESS_TIE;
        // Ids are unique, so of two tied bombs exactly one is ahead and they can't both claim or
        // both refuse the same place.
        if (tie ? other->object_id_ < object_id_ : other_progress > progress) ++rank;
    }
    return rank < limit;
}

void EnemyBullet::_update_warning(double dt) {
    // Silent bombs age too, so one that gains a place later joins at the pitch its progress calls
    // for, not at the bottom of the sweep.
    warning_age += dt;
    if (!may_sound_warning()) {
        _stop_warning_player();
        return;
    }
    // The right to sound is checked again on each update, so a player may be dropped and a new one
    // started during a single fall. Outside the tree none is created and the pointer stays null.
    if (warning_player_ == nullptr) _start_warning_player();
    if (warning_player_ != nullptr) _fill_warning(warning_player_->free_frames());
}

void EnemyBullet::_start_warning_player() {
    if (warning_player_ != nullptr || !is_inside_tree()) return;
    auto player = std::make_unique<engine::GeneratedSoundPlayer>(
        std::string(WARNING_PLAYER_NAME),
        engine::GeneratedStreamSettings{.mix_rate = WARNING_MIX_RATE, .buffer_length_seconds = WARNING_BUFFER_SECONDS});
    player->set_bus(std::string(OptionsManager::SFX_BUS));  // the effects volume governs it
    player->set_volume_db(GameConfig::float_value("enemy_bullet", "bomb_warning_volume_db", -9.0));
    // The node tree owns the player from here on; `warning_player_` only observes it.
    warning_player_ = &add_child(std::move(player));
    warning_player_->play();
    _fill_warning(static_cast<std::size_t>(std::lround(WARNING_START_FILL_SECONDS * WARNING_MIX_RATE)));
}

void EnemyBullet::_stop_warning_player() {
    if (warning_player_ == nullptr) return;
    warning_player_->stop();
    warning_player_->queue_free();
    // Cleared at once because the node is on its way out: later fills then skip it, and a fresh
    // player can be started.
    warning_player_ = nullptr;
}

// Pitch and loudness are fixed for one call and rise from call to call. With the default 120 and
// 560 Hz, progress 0.5 gives 340 Hz and an intensity of 0.915, so the tone peaks near 0.2.
void EnemyBullet::_fill_warning(std::size_t frames) {
    if (warning_player_ == nullptr || frames == 0) return;
    const double start = GameConfig::bounded_float_value("enemy_bullet", "bomb_warning_start_frequency", 120.0, 0.0,
                                                         MAX_WARNING_FREQUENCY);
    const double end = GameConfig::bounded_float_value("enemy_bullet", "bomb_warning_end_frequency", 560.0, 0.0,
                                                       MAX_WARNING_FREQUENCY);
    const double noise_amount =
        std::clamp(GameConfig::float_value("enemy_bullet", "bomb_warning_noise_amount", 0.18), 0.0, 1.0);
    const double progress = warning_progress();
    const double frequency = start + (end - start) * progress;
    const double intensity = 0.58 + (1.25 - 0.58) * progress;
    const double phase_step = engine::wrap_phase(engine::TAU * frequency / warning_mix_rate);
    // The phase lives in the object, so each fill continues the wave where the last one stopped;
    // restarting at zero would put a jump, heard as a click, at every join.
    warning_phase = engine::wrap_phase(warning_phase);
    // Built on the first fill and shared by all bombs afterwards.
    static const engine::WaveTable<> sine([](double p) { return std::sin(p); });
    frames = std::min(frames, warning_player_->free_frames());
    constexpr std::size_t BLOCK_FRAMES = 512;
    float block[BLOCK_FRAMES * 2];
    // Works through a fixed stack buffer: 1200 frames go out as 512, 512 and 176.
    while (frames > 0) {
        const std::size_t n = std::min(frames, BLOCK_FRAMES);
        for (std::size_t i = 0; i < n; ++i) {
            warning_phase = engine::advance_phase(warning_phase, phase_step);
            const double tone = sine.at(warning_phase) * 0.22 * intensity;
            const double noise = noise_.bipolar() * noise_amount * 0.1 * intensity;
            // Two floats per frame, the same sample for both channels, which is why the push below
            // passes `n * 2` values.
            block[2 * i] = block[2 * i + 1] = static_cast<float>(tone + noise);
        }
        warning_player_->push_frames({block, n * 2});
        frames -= n;
    }
}

void EnemyBullet::_register_warning() {
    drop_dead_warning_instances();
    auto& list = bomb_warning_instances();
    // A second `setup` on the same bomb must not list it twice, or it would count double in the
    // rank of the others.
    const bool listed = std::any_of(list.begin(), list.end(),
                                    [this](const engine::WeakRef<EnemyBullet>& ref) { return ref.get() == this; });
    if (!listed) list.push_back(weak_ref<EnemyBullet>());
}

void EnemyBullet::_unregister_warning() {
    auto& list = bomb_warning_instances();
    std::erase_if(list, [this](const engine::WeakRef<EnemyBullet>& ref) { return ref.expired() || ref.get() == this; });
}

}  // namespace skyrend
