#pragma once
// TurretVisuals: the turret's look, kept apart from its rules. The turret calls it at fixed
// points — on entering the scene, on each reload, every frame, on each shot, on each hit and on
// destruction — and nothing here changes the game.
//
// For now the look is plain: the stage-0 base and barrel pictures, the damage flash, and
// everything hidden on destruction. Damage stages, the segmented health bar, the low-health
// pulse, the recoil and the muzzle flash grow inside these same calls.
#include <memory>

#include "engine/core/tween.h"
#include "engine/render/texture.h"

namespace engine {
class Node2D;
class Sprite;
}  // namespace engine

namespace skyrend {

class Turret;

class TurretVisuals {
public:
    /// Works on `turret`'s children; the turret owns this object and outlives it.
    explicit TurretVisuals(Turret& turret) : turret_(turret) {}

    /// Once, on entering the scene: builds the muzzle flash.
    void build_muzzle_flash();
    /// First step of each reload: base and barrel pictures for the current damage stage.
    void load_sprites();
    /// Inside each reload's health step: the health bar's geometry.
    void rebuild_health_bar();
    /// On each reload and hit: the health bar's colours for the health ratio.
    void refresh_health_bar_colors();
    /// On each hit: base and barrel pictures when the damage stage changed.
    void refresh_sprites();
    /// On each hit that leaves the turret alive.
    void play_damage_flash();
    /// On each shot: recoil, then the muzzle flash.
    void play_fire_feedback();
    /// Every frame the turret runs, dt in seconds.
    void update_low_health_warning(double dt);
    /// On destruction: hides the base, the barrel pivot and the health bar.
    void hide();

private:
    Turret& turret_;
    std::shared_ptr<engine::Tween> damage_flash_;  // the running flash, stopped before a new one
};

}  // namespace skyrend
