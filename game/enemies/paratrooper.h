#pragma once
// Paratrooper: dropped by an aircraft, falls under its canopy, can be shot while it falls, lands
// on the ground line (dust, shadow, a report of its side), then stands and fires at the turret
// once per cycle of a shooting animation. At the retreat it runs off the screen.
//
//   auto& trooper = container.add_child(make_paratrooper());      // loads its settings
//   trooper.setup({700, 120}, 618.0, [](engine::Vec2 at) { /* score the kill */ });
//   trooper.landed.connect(trooper, [](const std::string& side) { /* count the landing */ });
//
// Children it uses when present: the hitbox (its first CollisionShape), `Sprite` (the soldier's
// sheet), `Shadow` and `FireDebugPoint` (the muzzle marker of the debug overlay). Every setting
// comes from `[paratrooper]`, two keys of `[difficulty]` and `[audio] sfx_directory`.
//
// Contents: the class · its settings load · falling and landing · animation and shots · running off.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/random.h"
#include "engine/core/signal.h"
#include "engine/math/vec2.h"
#include "engine/physics/collision_area.h"
#include "game/systems/debug_shapes.h"
#include "game/enemies/enemy_sounds.h"
#include "game/systems/battle_events.h"

namespace engine {
class CollisionShape;
class PolygonNode;
class Sprite;
}  // namespace engine

namespace skyrend {

class Paratrooper : public engine::CollisionArea,
                    public Shootable,
                    public ParatrooperControl,
                    public RuntimeBalanced,
                    public HitboxOutlined {
public:
    /// Called with the paratrooper's position when it is shot down.
    using DestroyedHandler = std::function<void(engine::Vec2 position)>;

    /// Name of the scene the aircraft instantiate.
    static constexpr const char* SCENE_NAME = "scenes/enemies/Paratrooper";

    explicit Paratrooper(std::string name = "Paratrooper");

    /// Raised exactly once, on landing, with "left" or "right" of `side_split_x`.
    engine::Signal<const std::string&> landed;

    /// Places the paratrooper at `spawn_position`, stores the landing line (pixels) and the
    /// handler (may be empty) and faces the turret. Call once, right after adding it to the tree.
    void setup(engine::Vec2 spawn_position, double landing_y, DestroyedHandler on_destroyed);

    /// A player shell touched it: dies while falling; ignored once landed.
    void hit_by_bullet() override;
    /// True while falling or running off.
    bool is_active_enemy() const override;
    /// Orders the retreat: runs off at once when landed, on landing when still falling.
    void flee_from_battle() override;
    /// Re-reads the settings, keeping its state, shooting animation and run.
    void reload_runtime_balance() override;
    /// The turret is gone: a landed paratrooper lowers its rifle (the last frame of its
    /// shooting animation, held) and fires no more.
    void cease_fire();

    // --- state, read-only ------------------------------------------------------------------
    double fall_speed() const { return fall_speed_; }             ///< pixels per second
    double side_split_x() const { return side_split_x_; }         ///< pixels
    double ground_y() const { return ground_y_; }                 ///< pixels
    bool is_landed() const { return is_landed_; }
    bool is_fleeing() const { return is_fleeing_; }
    bool should_flee_when_landed() const { return should_flee_when_landed_; }
    double flee_direction() const { return flee_direction_; }     ///< −1 left, +1 right
    double flee_speed() const { return flee_speed_; }             ///< pixels per second
    double flee_animation_fps() const { return flee_animation_fps_; }
    int animation_first_frame() const { return animation_first_frame_; }
    int animation_last_frame() const { return animation_last_frame_; }
    double animation_fps() const { return animation_fps_; }
    /// The sheet frame shown.
    int animation_frame() const { return animation_frame_; }
    double animation_frame_timer() const { return animation_frame_timer_; }        ///< seconds
    double animation_cycle_delay_timer() const { return animation_cycle_delay_timer_; }  ///< seconds
    /// Which shooting animation it uses, from 1.
    int shooting_animation_index() const { return shooting_animation_index_; }
    /// True while the sprite faces left.
    bool is_mirrored() const { return mirrored_; }
    /// "left" if x < `side_split_x`, else "right".
    std::string side_of(double x) const;

    void _enter_tree() override;
    void _process(double dt) override;

private:
    // Settings load.
    void _load_settings();
    void _load_sprite();
    void _load_shadow();
    void _load_sounds();
    int _frame_count() const;
    // Falling and landing.
    void _land();
    void _apply_facing();
    void _update_shadow();
    void _update_fire_debug_point();
    void _apply_hitbox_settings();
    void _update_hitbox_overlay() override;
    // Animation and shots.
    void _play_paratrooping_animation();
    void _start_random_shooting_animation();
    void _set_animation(int first, int last, double fps);
    void _show_frame(int frame);
    void _advance_animation(double dt);
    void _fire_at_turret();
    engine::Vec2 _muzzle_offset() const;
    // Running off.
    void _start_fleeing();
    void _set_run_animation();

    engine::Sprite* _sprite() const;
    engine::Sprite* _shadow() const;
    engine::PolygonNode* _fire_debug_point() const;

    double fall_speed_ = 92.0;
    double side_split_x_ = 640.0;
    double ground_y_ = 618.0;
    bool is_landed_ = false;
    bool is_fleeing_ = false;
    bool should_flee_when_landed_ = false;
    bool destroyed_ = false;  // guards a second shell in the frame it dies
    double flee_direction_ = 1.0;
    double flee_speed_ = 170.0;
    double flee_animation_fps_ = 8.0;
    DestroyedHandler destroyed_callback_;
    SfxList destroy_sfx_streams_;
    SfxList fire_sfx_streams_;
    int animation_first_frame_ = 0;
    int animation_last_frame_ = 0;
    double animation_fps_ = 0.0;
    int animation_frame_ = 0;
    double animation_frame_timer_ = 0.0;
    double animation_cycle_delay_timer_ = 0.0;
    int shooting_animation_index_ = 1;
    bool mirrored_ = false;
    bool shadow_has_image_ = false;
    engine::Rng rng_;
};

}  // namespace skyrend
