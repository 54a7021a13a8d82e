#pragma once
// An explosion: one of the configured sprite sheets played once at a point, then gone.
//
//   std::unique_ptr<engine::Node> node = engine::SceneTree::instantiate(Explosion::SCENE_NAME);
//   auto* boom = dynamic_cast<Explosion*>(node.get());
//   battle_root.add_child_node(std::move(node));   // entering the scene loads the sheet ...
//   if (boom) boom->setup(wreck_position, 1.4);    // ... then setup places it
//
// It is a Node2D with a Sprite child named `Sprite` (see make_explosion). It follows the world
// pause like its parent; give it ProcessMode::always to play on through a pause.
#include <string>

#include "engine/core/node2d.h"
#include "engine/core/random.h"
#include "engine/core/weak_ref.h"
#include "engine/math/vec2.h"
#include "engine/render/sprite.h"

namespace skyrend {

class Explosion : public engine::Node2D {
public:
    /// The name its scene is registered under.
    static constexpr const char* SCENE_NAME = "scenes/effects/Explosion";

    Explosion();

    /// Places it at `spawn_position` (battlefield pixels) with a uniform scale.
    void setup(engine::Vec2 spawn_position, double effect_scale = 1.0);

    /// The `Sprite` child, or null when it is missing.
    engine::Sprite* sprite() const { return sprite_.get(); }
    /// The last frame of the sheet (columns × rows − 1).
    int last_frame() const { return last_frame_; }
    /// Frames per second of the animation.
    double animation_fps() const { return animation_fps_; }

    /// Picks and loads a sheet and cuts it into frames (a sheet that does not load removes it).
    void _ready() override;
    /// Steps the frames; removes it after the last one.
    void _process(double dt) override;

private:
    std::string _pick_sheet_path();

    engine::Rng rng_;
    engine::WeakRef<engine::Sprite> sprite_;
    double animation_fps_ = 12.0;
    double frame_timer_ = 0.0;
    int first_frame_ = 0;
    int last_frame_ = 0;
};

}  // namespace skyrend
