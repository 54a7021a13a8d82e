#pragma once
// A spent shell casing: thrown from the turret's breech, it falls, bounces on the ground line,
// comes to rest on its side, lies there a while, fades out and is gone.
//
//   std::unique_ptr<engine::Node> node = engine::SceneTree::instantiate(ShellCasing::SCENE_NAME);
//   auto* casing = dynamic_cast<ShellCasing*>(node.get());
//   battle_root.add_child_node(std::move(node));
//   if (casing) casing->setup(breech, {-140, -320}, 9.0, 618.0, casing_texture, 1.0);
//
// Frozen by the world pause like its parent.
#include "engine/math/vec2.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"

namespace skyrend {

class ShellCasing : public engine::Sprite {
public:
    /// The name its scene is registered under.
    static constexpr const char* SCENE_NAME = "scenes/effects/ShellCasing";
    /// Falling speed above which a casing bounces rather than settles, pixels per second.
    static constexpr double BOUNCE_MIN_SPEED = 70.0;

    ShellCasing();

    /// Throws it: place, velocity (pixels per second), spin (radians per second), the ground
    /// line's y, picture and uniform scale. Its starting angle is drawn from the shared generator.
    void setup(engine::Vec2 spawn_position, engine::Vec2 initial_velocity, double spin_speed, double landing_y,
               engine::TextureRef casing_texture, double casing_scale);

    engine::Vec2 velocity() const { return velocity_; }
    double spin() const { return spin_; }
    /// True once it has settled on the ground.
    bool resting() const { return resting_; }

    /// Reads gravity, rest and fade times, bounce damping and ground friction from `[turret]`.
    void _ready() override;
    /// Falls, spins and bounces until it settles.
    void _process(double dt) override;

private:
    void _settle();
    /// Lies at rest, then fades out and frees itself.
    void _fade(double dt);

    engine::Vec2 velocity_;
    double spin_ = 0.0;
    double landing_y_ = 618.0;
    double gravity_ = 1400.0;
    double rest_seconds_ = 2.5;
    double fade_seconds_ = 0.6;
    double bounce_damping_ = 0.4;
    double ground_friction_ = 0.65;
    bool resting_ = false;
    bool fading_ = false;
    double rest_clock_ = 0.0;  ///< seconds into the rest, then into the fade
};

}  // namespace skyrend
