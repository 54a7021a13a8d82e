#pragma once
// A floating score: a signed amount ("+10", "-5") that rises from where points were won or lost
// and fades out over its lifetime, then is gone.
//
//   std::unique_ptr<engine::Node> node = engine::SceneTree::instantiate(FloatingScore::SCENE_NAME);
//   auto* score = dynamic_cast<FloatingScore*>(node.get());
//   battle_root.add_child_node(std::move(node));
//   if (score) score->setup(10, wreck_position + engine::Vec2{0, -24});
//
// It is a Node2D with a Label child named `Label` (see make_floating_score); without the label it
// still rises and goes, showing nothing. Frozen by the world pause like its parent.
#include "engine/core/node2d.h"
#include "engine/core/weak_ref.h"
#include "engine/math/vec2.h"
#include "engine/ui/label.h"

namespace skyrend {

class FloatingScore : public engine::Node2D {
public:
    /// The name its scene is registered under.
    static constexpr const char* SCENE_NAME = "scenes/effects/FloatingScore";
    /// Width of the label's box, centred on the score's position, pixels.
    static constexpr double LABEL_BOX_WIDTH = 160.0;

    FloatingScore();

    /// Places it, shows `amount` with its sign in the positive (≥ 0) or negative colour, and
    /// reads its lifetime and rise speed.
    void setup(int amount, engine::Vec2 spawn_position);

    /// The `Label` child, or null when it is missing.
    engine::Label* label() const { return label_.get(); }
    /// Seconds until it is gone.
    double lifetime() const { return lifetime_; }
    /// Seconds since setup.
    double age() const { return age_; }

    /// Reads its draw order.
    void _ready() override;
    /// Rises and fades; removes itself once its lifetime is over.
    void _process(double dt) override;

private:
    engine::WeakRef<engine::Label> label_;
    double lifetime_ = 0.85;
    double age_ = 0.0;
    double rise_speed_ = 46.0;
};

}  // namespace skyrend
