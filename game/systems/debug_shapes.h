#pragma once
// The developer's hitbox overlay: an outline of each combatant's hitbox drawn above everything,
// switched on by `[debug] debug` at start and flipped with F3 in battle.
//
//   void Aircraft::_process(double dt) {
//       DebugShapes::update_collision_shape(this, hitbox_);   // every frame and on each change
//       ...
//   }
//
// The outline is a closed polyline child of the owner named "DebugHitbox" that copies the
// hitbox shape's place relative to the owner; nothing is created while the overlay is off.
#include <string_view>
#include <vector>

#include "engine/core/node.h"
#include "engine/math/vec2.h"
#include "engine/physics/collision_shape.h"
#include "engine/physics/shapes.h"

namespace skyrend {

/// An object with a hitbox outline that brings it up to date when asked, not only from its own
/// frame (which the world pause freezes).
class HitboxOutlined {
public:
    virtual ~HitboxOutlined() = default;
    /// Calls `DebugShapes::update_collision_shape` with itself and its hitbox shape.
    virtual void _update_hitbox_overlay() = 0;
};

/// Process-wide overlay switch and outline upkeep. Static operations only; main thread only.
class DebugShapes {
public:
    DebugShapes() = delete;

    /// Name of the outline child the overlay adds to an owner.
    static constexpr std::string_view DEBUG_NODE_NAME = "DebugHitbox";
    /// Draw order of the outline: above everything else in the scene.
    static constexpr int DEBUG_Z_INDEX = 1000;
    /// Points on a circle's outline.
    static constexpr int CIRCLE_POINTS = 24;

    /// The toggle's choice once F3 was pressed; before that `[debug] debug`, read on the first call.
    static bool is_enabled();
    /// Flips the overlay for the rest of the process; returns the new state.
    static bool toggle_enabled();
    /// Brings the owner's outline up to date with `shape` (non-owning; either may be null: nothing).
    /// Colour `[debug] hitbox_color` and width `[debug] hitbox_width` (at least 1) are read anew each call.
    static void update_collision_shape(engine::Node* owner, const engine::CollisionShape* shape);

    /// Brings the outline of every `HitboxOutlined` object under `root` (itself included) up to
    /// date now: F3 pressed during the pause shows or hides them at once.
    static void refresh_outlines(engine::Node& root);

    /// Outline points of a shape in its own frame: 4 corners for a rectangle, 24 for a circle.
    static std::vector<engine::Vec2> outline_points(const engine::Shape& shape);

    /// Forgets the toggle and the cached start value, as at process start (tests).
    static void reset();
};

}  // namespace skyrend
