#pragma once
// A landing dust puff: one row of sheet frames played once where a paratrooper touched down.
//
//   std::unique_ptr<engine::Node> node = engine::SceneTree::instantiate(LandingDust::SCENE_NAME);
//   auto* dust = dynamic_cast<LandingDust*>(node.get());
//   battle_root.add_child_node(std::move(node));
//   if (dust) dust->setup(feet_position, 0.8);
//
// Frozen by the world pause like its parent.
#include "engine/math/vec2.h"
#include "engine/render/sprite.h"

namespace skyrend {

class LandingDust : public engine::Sprite {
public:
    /// The name its scene is registered under.
    static constexpr const char* SCENE_NAME = "scenes/effects/LandingDust";

    LandingDust();

    /// Places it at `spawn_position` (battlefield pixels) with a uniform scale.
    void setup(engine::Vec2 spawn_position, double effect_scale);

    /// The last frame of the row (columns − 1).
    int last_frame() const { return last_frame_; }
    /// Frames per second of the animation.
    double animation_fps() const { return animation_fps_; }

    /// Loads the sheet and cuts it into its columns (a sheet that does not load removes it).
    void _ready() override;
    /// Steps the frames; removes it after the last one.
    void _process(double dt) override;

private:
    double animation_fps_ = 16.0;
    double frame_timer_ = 0.0;
    int last_frame_ = 0;
};

}  // namespace skyrend
