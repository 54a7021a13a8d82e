#pragma once
// TurretVisuals: the turret's look, kept apart from its rules. The turret calls it at fixed
// points — on entering the scene, on each reload, every frame, on each shot, on each hit and on
// destruction — and nothing here changes the game.
//
//   visuals.build_muzzle_flash();          // on entering the scene
//   visuals.load_sprites();                // first step of each reload
//   visuals.rebuild_health_bar();          // inside the reload's health step, then
//   visuals.refresh_health_bar_colors();   // also after each hit
//   visuals.play_fire_feedback();          // each shot: recoil, then the muzzle flash
//
// What it shows:
// - the base and barrel pictures of the turret's damage stage (four for the base, two for the
//   barrel), swapped only when a hit crosses a stage boundary;
// - the health bar under the turret: a row of segments lit from the left in the stage's colour,
//   over a framed backing, with a shield icon at its left; it pulses while health is low;
// - a short flash of the sprites on each hit, the barrel's recoil and the muzzle flash per shot.
//
// Every animation is a tween of the turret's, so it freezes with the turret in the world pause.
// The sprites are drawn centred; the pivot keys are measured from the picture's centre.
//
// Contents: damage stages · the class (state, calls from the turret)
// The sprites, flashes and recoil live in turret_visuals.cpp, the health bar and its pulse in
// turret_visuals_health_bar.cpp.
#include <memory>
#include <vector>

#include "engine/core/tween.h"
#include "engine/core/weak_ref.h"
#include "engine/math/vec2.h"

namespace engine {
class ColorRect;
class Node2D;
class PolygonNode;
class Sprite;
}  // namespace engine

namespace skyrend {

class Turret;

// --- damage stages ---------------------------------------------------------------------------

/// The base's damage stage for a health ratio: 0 at 0.75 and above, 1 from 0.5, 2 from 0.25,
/// 3 below (each lower stage begins strictly below its boundary).
int turret_damage_stage(double health_ratio);

/// The barrel's stage for a base stage: 0 while undamaged, 1 from the first damage stage on.
int turret_barrel_stage(int damage_stage);

/// Segments lit for a health ratio in a row of `segment_count`: ratio × count rounded to the
/// nearest whole number, halves away from zero.
int lit_health_segments(double health_ratio, int segment_count);

// --- the class -------------------------------------------------------------------------------

class TurretVisuals {
public:
    /// Works on `turret`'s children; the turret owns this object and outlives it.
    explicit TurretVisuals(Turret& turret) : turret_(turret) {}

    // --- state ----------------------------------------------------------------------------
    int base_image_stage = -1;           ///< damage stage of the last base load; −1 before any
    int barrel_image_stage = -1;         ///< barrel stage of the last barrel load; −1 before any
    engine::Vec2 barrel_rest_position;   ///< barrel sprite position without recoil, pivot frame
    double health_bar_width = 96.0;      ///< segment row width, pixels
    double health_bar_height = 8.0;      ///< segment row height, pixels
    int health_bar_segment_count = 20;
    /// The fill of each segment, left to right; empty until the bar is built.
    std::vector<engine::WeakRef<engine::ColorRect>> health_bar_segment_fills;
    double low_health_pulse_cooldown = 0.0;  ///< seconds until the next low-health pulse

    /// `HealthBar/ShieldIcon`, made on the first bar build; null before.
    engine::Sprite* shield_icon() const { return shield_icon_.get(); }
    /// `BarrelPivot/MuzzleFlash`, made on entering the scene; null before or without a pivot.
    engine::PolygonNode* muzzle_flash() const { return muzzle_flash_.get(); }

    // --- calls from the turret ------------------------------------------------------------
    /// Once, on entering the scene: the hidden, transparent muzzle flash under `BarrelPivot`.
    void build_muzzle_flash();
    /// First step of each reload: base and barrel pictures for the current damage stage.
    void load_sprites();
    /// Inside each reload's health step: the bar's place, segments, frame and shield icon.
    void rebuild_health_bar();
    /// On each reload and hit: segments lit from the left in the stage's colour, the rest empty.
    void refresh_health_bar_colors();
    /// On each hit: reloads the base or barrel picture whose stage changed.
    void refresh_sprites();
    /// On each hit that leaves the turret alive: both sprites tinted, fading back to white.
    void play_damage_flash();
    /// On each shot: recoil, then the muzzle flash.
    void play_fire_feedback();
    /// Every frame the turret runs, dt in seconds: pulses the bar while health is low.
    void update_low_health_warning(double dt);
    /// On destruction: the base becomes the wreck (`[turret] wreck_image`; hidden when it does
    /// not load), and the barrel pivot and the health bar go.
    void show_wreck();

private:
    void _load_base_sprite();
    void _load_barrel_sprite();
    void _rebuild_segments(engine::Node2D& bar);
    void _place_frame(engine::Node2D& bar) const;
    void _place_shield_icon(engine::Node2D& bar);
    void _play_low_health_pulse();
    void _play_recoil();
    void _play_muzzle_flash();

    Turret& turret_;
    std::vector<engine::WeakRef<engine::Node2D>> health_bar_segments_;  ///< groups, left to right
    engine::WeakRef<engine::Sprite> shield_icon_;
    engine::WeakRef<engine::PolygonNode> muzzle_flash_;
    // The running animations; each is stopped before its effect starts again.
    std::shared_ptr<engine::Tween> recoil_tween_;
    std::shared_ptr<engine::Tween> muzzle_flash_tween_;
    std::shared_ptr<engine::Tween> damage_flash_tween_;
    std::shared_ptr<engine::Tween> low_health_pulse_tween_;
};

}  // namespace skyrend
