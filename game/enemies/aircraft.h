#pragma once
// Aircraft: crosses the sky at constant speed and, at intervals inside its action zone, does what
// its type does — drops a paratrooper, releases one bomb at the turret, or fires bullets at it.
// One player shell brings it down (a sound, an explosion, a report to the battle); once well off
// the screen it simply goes.
//
//   auto& plane = container.add_child(make_aircraft());   // looks like a helicopter until set up
//   plane.setup({-80, 160}, {1, 0}, 130.0, 1.5, &paratroopers, &turret, "aircraft_bomber", 618.0,
//               on_landed, on_aircraft_destroyed, on_paratrooper_destroyed);
//   plane.stop_dropping();                                 // the retreat: it flies on, doing nothing
//
// Everything about a type comes from its section `aircraft_<type>` of game.ini, each key falling
// back to `[aircraft]` and then to a default, without warnings. Children it uses when present:
// the hitbox (its first CollisionShape, a rectangle) and `Sprite`; while its engine is heard it
// adds `EngineSound`.
//
// Contents: handlers · the class (setup and the battle's calls · type look-ups · static look
// queries · state) — behaviour in aircraft.cpp, look and hitbox in aircraft_appearance.cpp, engine
// noise in aircraft_engine_sound.cpp.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/audio_stream.h"
#include "engine/core/random.h"
#include "engine/core/weak_ref.h"
#include "engine/files/ini.h"
#include "engine/math/vec2.h"
#include "engine/physics/collision_area.h"
#include "game/systems/debug_shapes.h"
#include "game/enemies/aircraft_engine_sound.h"
#include "game/enemies/enemy_sounds.h"
#include "game/systems/battle_events.h"

namespace engine {
class Node2D;
class Sprite;
}  // namespace engine

namespace skyrend {

/// The battle's landing handler: "left" or "right" of the turret.
using ParatrooperLandedHandler = std::function<void(const std::string& side)>;
/// The battle's kill handler: the aircraft's position, its flight direction and its type name.
using AircraftDestroyedHandler =
    std::function<void(engine::Vec2 position, engine::Vec2 direction, const std::string& type_name)>;
/// The battle's handler for a paratrooper shot down, with its position.
using ParatrooperDestroyedHandler = std::function<void(engine::Vec2 position)>;

class Aircraft : public engine::CollisionArea, public Shootable, public AircraftControl, public HitboxOutlined {
public:
    /// Name of the scene the battle instantiates.
    static constexpr const char* SCENE_NAME = "scenes/enemies/Aircraft";
    /// The type section an aircraft has before `setup`.
    static constexpr const char* DEFAULT_TYPE_SECTION = "aircraft_helicopter";
    /// How far beyond the screen edge an aircraft is removed, pixels.
    static constexpr double OFF_SCREEN_MARGIN = 140.0;
    /// How far below the aircraft a paratrooper is dropped, pixels.
    static constexpr double PARATROOPER_DROP_OFFSET_Y = 22.0;

    explicit Aircraft(std::string name = "Aircraft");
    ~Aircraft() override;

    // --- the battle's calls ----------------------------------------------------------------
    /// Gives the aircraft its place, flight (`move_direction` need not be normalised; speed in
    /// pixels per second), the battle's drop interval (seconds), where its paratroopers go
    /// (non-owning, may be null), its target (non-owning, may be null), its type section, the
    /// landing line (pixels) and the battle's three handlers (each may be empty). Call once,
    /// right after adding it to the tree.
    void setup(engine::Vec2 spawn_position, engine::Vec2 move_direction, double move_speed, double drop_interval,
               engine::Node* drop_container, engine::Node2D* turret_target, std::string aircraft_type_section,
               double landing_y, ParatrooperLandedHandler on_paratrooper_landed,
               AircraftDestroyedHandler on_aircraft_destroyed, ParatrooperDestroyedHandler on_paratrooper_destroyed);
    /// A player shell touched it: shot down, once.
    void hit_by_bullet() override;
    /// Re-reads the type's settings with the battle's new difficulty factor and drop interval.
    void apply_runtime_balance(double new_difficulty_multiplier, double new_drop_interval) override;
    /// No further drops, bombs or shots; it flies on until it leaves the screen.
    void stop_dropping() override;

    // --- type look-ups (type section, then [aircraft], then the default; never warns) -------
    /// The value of `key` for a type section given by the caller.
    static engine::IniValue _aircraft_config_value(std::string_view section, std::string_view key,
                                                   const engine::IniValue& default_value);
    /// The value of `key` for this aircraft's type.
    engine::IniValue _aircraft_value(std::string_view key, const engine::IniValue& default_value) const;
    /// `_aircraft_value` as a real.
    double _aircraft_float(std::string_view key, double default_value) const;

    // --- static look queries of a type section (for the spawner) --------------------------
    /// One unscaled frame of the type's sprite, pixels; (0, 0) when it has no image or it does not load.
    static engine::Vec2 get_frame_size_for_config(std::string_view section);
    /// `sprite_scale` of the type, default 1.0.
    static double get_sprite_scale_for_config(std::string_view section);
    /// (`sprite_offset_x`, `sprite_offset_y`) of the type, pixels, default (0, 0).
    static engine::Vec2 get_sprite_offset_for_config(std::string_view section);
    /// The type's sprite file path: `sprite_sheet_image`, else `sprite_image`, resolved against
    /// `sprite_directory`; empty when neither is set.
    static std::string sprite_path_for_config(std::string_view section);

    // --- state, read-only ------------------------------------------------------------------
    const std::string& config_section() const { return config_section_; }
    /// The section without its "aircraft_" prefix: the score key of a kill.
    std::string type_name() const;
    const std::string& behavior() const { return behavior_; }
    engine::Vec2 direction() const { return direction_; }
    double speed() const { return speed_; }  ///< pixels per second
    double difficulty_multiplier() const { return difficulty_multiplier_; }
    double base_paratrooper_drop_interval() const { return base_paratrooper_drop_interval_; }  ///< seconds
    /// The action interval in force for every behaviour, seconds.
    double paratrooper_drop_interval() const { return paratrooper_drop_interval_; }
    double min_paratrooper_drop_interval() const { return min_paratrooper_drop_interval_; }  ///< seconds
    double action_cooldown() const { return action_cooldown_; }  ///< seconds to the next action
    /// Projectiles fired so far.
    int action_count() const { return action_count_; }
    double initial_action_delay() const { return initial_action_delay_; }  ///< seconds; negative: none
    double drop_min_x() const { return drop_min_x_; }
    double drop_max_x() const { return drop_max_x_; }
    double center_no_drop_min_x() const { return center_no_drop_min_x_; }
    double center_no_drop_max_x() const { return center_no_drop_max_x_; }
    double projectile_damage() const { return projectile_damage_; }
    double projectile_speed() const { return projectile_speed_; }
    double projectile_lifetime() const { return projectile_lifetime_; }
    double projectile_radius() const { return projectile_radius_; }
    int projectile_destroy_score() const { return projectile_destroy_score_; }
    engine::Vec2 projectile_offset() const { return projectile_offset_; }
    double ground_y() const { return ground_y_; }
    bool dropping_enabled() const { return dropping_enabled_; }
    bool destroyed() const { return destroyed_; }
    /// +1 flying right (or straight up or down), −1 flying left.
    double facing_sign() const { return direction_.x >= 0.0 ? 1.0 : -1.0; }
    /// True inside [drop_min_x, drop_max_x] and outside [center_no_drop_min_x, center_no_drop_max_x].
    bool is_in_action_zone(double x) const;
    const std::shared_ptr<engine::AudioStream>& destroy_sfx() const { return destroy_sfx_; }
    const SfxList& projectile_fire_sfx_streams() const { return projectile_fire_sfx_streams_; }

    // Look (aircraft_appearance.cpp).
    bool animation_enabled() const { return animation_enabled_; }
    double animation_base_fps() const { return animation_base_fps_; }
    double animation_fps() const { return animation_fps_; }
    int animation_first_frame() const { return animation_first_frame_; }
    int animation_last_frame() const { return animation_last_frame_; }
    /// The sheet frame the sprite shows (0 without a sprite).
    int animation_frame() const;
    double animation_frame_timer() const { return animation_frame_timer_; }

    // Engine noise (aircraft_engine_sound.cpp).
    /// The engine sound's settings, phases and player, read-only.
    const AircraftEngineSound& engine_sound() const { return engine_sound_; }

    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double dt) override;

private:
    // Behaviour (aircraft.cpp).
    void _load_settings();
    double _action_interval() const;
    void _roll_first_action_time();
    void _act(double dt);
    void _drop_paratrooper();
    void _fire_at_turret();
    void _spawn_explosion();
    void _load_sounds();
    void _update_hitbox_overlay() override;
    // Engine noise (aircraft_engine_sound.cpp).
    void _load_engine_sound_settings();
    void _update_engine_sound_registration();
    void _update_engine_sound(double dt);
    void _leave_engine_sound_registry();
    void _start_engine_sound_player();
    void _stop_engine_sound_player(bool unregister);
    void _update_engine_sound_spatial_mix();
    void _fill_engine_sound(std::size_t frames);

    // Look and hitbox (aircraft_appearance.cpp).
    void _load_sprite();
    void _configure_animation(int frame_count);
    double _scaled_animation_fps() const;
    void _advance_animation(double dt);
    void _apply_hitbox_settings();
    engine::Sprite* _sprite() const;

    int _aircraft_int(std::string_view key, std::int64_t default_value) const;
    bool _aircraft_bool(std::string_view key, bool default_value) const;
    std::string _aircraft_text(std::string_view key, std::string_view default_value) const;

    std::string config_section_ = DEFAULT_TYPE_SECTION;
    std::string behavior_ = "paratrooper_drop";
    engine::Vec2 direction_{1.0, 0.0};
    double speed_ = 130.0;
    double difficulty_multiplier_ = 1.0;
    double base_paratrooper_drop_interval_ = 1.5;
    double paratrooper_drop_interval_ = 1.5;
    double min_paratrooper_drop_interval_ = 0.45;
    double action_cooldown_ = 0.0;
    int action_count_ = 0;
    double initial_action_delay_ = -1.0;
    double initial_action_delay_variance_min_ = 0.0;
    double initial_action_delay_variance_max_ = 0.0;
    double drop_min_x_ = 72.0;
    double drop_max_x_ = 1208.0;
    double center_no_drop_min_x_ = 540.0;
    double center_no_drop_max_x_ = 740.0;
    double projectile_damage_ = 4.0;
    double projectile_speed_ = 300.0;
    double projectile_lifetime_ = 3.0;
    double projectile_radius_ = 4.0;
    int projectile_destroy_score_ = 0;
    int projectile_animation_first_frame_ = -1;
    int projectile_animation_last_frame_ = -1;
    double projectile_animation_fps_ = -1.0;
    double projectile_sprite_scale_ = -1.0;
    engine::Vec2 projectile_offset_{0.0, 22.0};
    engine::WeakRef<engine::Node> paratrooper_container_;
    engine::WeakRef<engine::Node2D> target_turret_;
    double ground_y_ = 618.0;
    ParatrooperLandedHandler landed_callback_;
    AircraftDestroyedHandler aircraft_destroyed_callback_;
    ParatrooperDestroyedHandler paratrooper_destroyed_callback_;
    bool dropping_enabled_ = true;
    bool destroyed_ = false;
    std::shared_ptr<engine::AudioStream> destroy_sfx_;
    SfxList projectile_fire_sfx_streams_;
    engine::Rng rng_;

    bool animation_enabled_ = true;
    double animation_base_fps_ = 8.0;
    double animation_fps_ = 8.0;
    int animation_first_frame_ = 0;
    int animation_last_frame_ = 1;
    double animation_frame_timer_ = 0.0;

    AircraftEngineSound engine_sound_;
};

}  // namespace skyrend
