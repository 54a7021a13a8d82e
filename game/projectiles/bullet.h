#pragma once
// Bullet: the shell the turret fires. It flies straight at a constant speed with a looping frame
// animation and ends by touching a target (an aircraft, a falling paratrooper, a shootable enemy
// projectile), by running out of lifetime or by leaving the screen — reporting exactly once
// whether the shot hit or missed.
//
//   auto node = engine::SceneTree::instantiate("scenes/projectiles/Bullet");
//   auto* shell = dynamic_cast<Bullet*>(node.get());
//   shell->set_process_mode(engine::ProcessMode::pausable);
//   add_to_current_scene(turret, std::move(node));   // enters the scene: reads `[bullet]`
//   shell->setup(muzzle_position, {std::sin(angle), -std::cos(angle)});
//
// Children: the hitbox (its first CollisionShape) and `Sprite` (frames of the shared projectile
// sheet; the bullet image points along +x).
#include "engine/math/vec2.h"
#include "engine/physics/collision_area.h"
#include "game/systems/debug_shapes.h"

namespace engine {
class CollisionShape;
class Sprite;
}  // namespace engine

namespace skyrend {

class Bullet : public engine::CollisionArea, public HitboxOutlined {
public:
    Bullet();

    // --- state, read by tests and tools ---------------------------------------------------
    double speed = 920.0;                ///< pixels per second
    double lifetime = 1.4;               ///< seconds left; counts down
    engine::Vec2 direction{0.0, -1.0};   ///< unit flight direction
    bool has_hit = false;                ///< touched a target
    int animation_first_frame = 0;
    int animation_last_frame = 3;
    double animation_fps = 16.0;
    double animation_frame_timer = 0.0;  ///< seconds gathered toward the next frame

    /// Places the bullet at `spawn_position` (battlefield pixels) flying along `shot_direction`
    /// (normalised here), turned to face it. Call it after adding the bullet to the scene.
    void setup(engine::Vec2 spawn_position, engine::Vec2 shot_direction);

    /// True once the bullet has made its one report (hit or miss).
    bool reported() const { return reported_; }

    void _ready() override;
    void _process(double dt) override;

    /// Its outline in the hitbox overlay.
    void _update_hitbox_overlay() override;

private:
    void _on_area_entered(engine::CollisionArea& other);

    engine::Sprite* sprite_ = nullptr;          // child `Sprite`, or null
    engine::CollisionShape* hitbox_ = nullptr;  // the first shape child, or null
    bool reported_ = false;
};

}  // namespace skyrend
