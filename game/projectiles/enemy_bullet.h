#pragma once
// EnemyBullet: everything enemies fire at the turret — a paratrooper's rifle shot, a bomber's
// bomb, a drone's bullet — told apart by the arguments of `setup` alone. It flies straight,
// strikes the turret's hitbox for its damage, and can be shot down for points when it carries a
// destroy score. A bomb ("bomber_bomb") also sings a warning tone that rises as it ages (only the
// `[enemy_bullet] bomb_warning_max_instances` bombs furthest along are heard) and shakes the
// camera when it strikes.
//
//   auto node = engine::SceneTree::instantiate("scenes/projectiles/EnemyBullet");
//   auto* shot = dynamic_cast<EnemyBullet*>(node.get());
//   shot->set_process_mode(engine::ProcessMode::pausable);
//   add_to_current_scene(aircraft, std::move(node));          // enters the scene: reads its settings
//   shot->setup(muzzle, turret_pos - muzzle, bomb_damage, speed, lifetime, radius,
//               bomb_score, -1, -1, -1, -1, "bomber_bomb");    // then aims it
//
// Children: the hitbox (its first CollisionShape, a circle), `Sprite` (frames of the shared
// projectile sheet) and, while a bomb may sound, `BombWarningSound`.
//
// Contents: the class · entering the scene and setup · flight · strikes · the bomb warning.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/random.h"
#include "engine/math/vec2.h"
#include "engine/physics/collision_area.h"
#include "game/systems/debug_shapes.h"
#include "game/systems/battle_events.h"

namespace engine {
class CollisionShape;
class GeneratedSoundPlayer;
class Sprite;
}  // namespace engine

namespace skyrend {

class EnemyBullet : public engine::CollisionArea, public Shootable, public HitboxOutlined {
public:
    /// The score key that marks a bomb.
    static constexpr std::string_view BOMB_SCORE_KEY = "bomber_bomb";
    /// Name of the bomb's warning sound player child.
    static constexpr std::string_view WARNING_PLAYER_NAME = "BombWarningSound";
    /// The warning tone's stream: frames per second, buffer and first fill in seconds.
    static constexpr int WARNING_MIX_RATE = 44100;
    static constexpr double WARNING_BUFFER_SECONDS = 0.18;
    static constexpr double WARNING_START_FILL_SECONDS = 0.12;

    EnemyBullet();
    ~EnemyBullet() override;

    // --- state, read by tests and tools ---------------------------------------------------
    double speed = 230.0;                  ///< pixels per second
    double lifetime = 3.0;                 ///< seconds left; counts down
    double damage = 4.0;                   ///< dealt to the turret on a strike
    engine::Vec2 direction;                ///< unit flight direction
    bool has_hit = false;                  ///< struck the turret or was shot down
    int destroy_score = 0;                 ///< points for shooting it down; ≤ 0: cannot be shot down
    std::string destroy_score_key;         ///< "bomber_bomb", "drone_bullet" or empty
    int animation_first_frame = 4;
    int animation_last_frame = 7;
    double animation_fps = 16.0;
    double animation_frame_timer = 0.0;    ///< seconds gathered toward the next frame
    double warning_phase = 0.0;            ///< radians in [0, 2π)
    double warning_age = 0.0;              ///< seconds since setup (bombs only)
    double warning_mix_rate = WARNING_MIX_RATE;
    double warning_initial_lifetime = 1.0; ///< lifetime at setup, at least 0.01 s

    /// Places and aims the projectile (call it after adding it to the scene); `spawn_position` is
    /// in the battlefield's own coordinates, as the shooters' positions are. A negative damage,
    /// speed, lifetime, radius, frame, rate or sprite scale keeps the projectile's own setting;
    /// a destroy score above 0 makes it shootable; the key "bomber_bomb" makes it a bomb.
    void setup(engine::Vec2 spawn_position, engine::Vec2 shot_direction, double shot_damage = -1.0,
               double shot_speed = -1.0, double shot_lifetime = -1.0, double shot_radius = -1.0,
               int shot_destroy_score = 0, int shot_animation_first_frame = -1,
               int shot_animation_last_frame = -1, double shot_animation_fps = -1.0,
               double shot_sprite_scale = -1.0, std::string shot_destroy_score_key = "");

    /// A player shell touched it: shootable ones book their points and vanish; others ignore it.
    void hit_by_bullet() override;

    /// True for a bomb.
    bool is_bomb() const { return destroy_score_key == BOMB_SCORE_KEY; }
    /// 0 at setup rising to 1 when the lifetime would run out.
    double warning_progress() const;
    /// Whether this bomb is among those allowed to be heard now.
    bool may_sound_warning() const;
    /// The warning player while it sounds, else null (a child; non-owning).
    engine::GeneratedSoundPlayer* warning_player() const { return warning_player_; }
    /// Unique, in order of creation; breaks ties between bombs of equal progress.
    std::uint64_t object_id() const { return object_id_; }

    /// Live bombs registered for the warning sound (dead entries dropped first).
    static std::size_t bomb_warning_instance_count();

    void _ready() override;
    void _process(double dt) override;
    void _exit_tree() override;

private:
    void _on_area_entered(engine::CollisionArea& other);
    void _play_impact_feedback(Damageable& target);
    void _update_hitbox_overlay() override;
    void _prepare_warning();
    void _update_warning(double dt);
    void _start_warning_player();
    void _stop_warning_player();
    void _fill_warning(std::size_t frames);
    void _register_warning();
    void _unregister_warning();

    engine::Sprite* sprite_ = nullptr;          // child `Sprite`, or null
    engine::CollisionShape* hitbox_ = nullptr;  // the first shape child, or null
    engine::GeneratedSoundPlayer* warning_player_ = nullptr;  // child while sounding
    engine::NoiseRng noise_;  // the warning tone's noise draws
    std::uint64_t object_id_ = 0;
};

}  // namespace skyrend
