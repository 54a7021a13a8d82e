#pragma once
// Camera2D: the view onto the battlefield. The battlefield (everything not under a screen
// layer) is drawn through the first current camera found in tree order; screen layers ignore it.
// The camera's global position is the top-left corner of the view, and `offset` shifts the
// view on top of that (a shake moves it a few pixels and back).
//
//   auto& camera = battle.create_child<Camera2D>("Camera");
//   camera.set_offset({3, -2});        // the battlefield appears 3 px left and 2 px down
#include <string>

#include "engine/core/node2d.h"
#include "engine/math/transform2d.h"
#include "engine/math/vec2.h"

namespace engine {

class Camera2D : public Node2D {
public:
    explicit Camera2D(std::string name = "Camera2D") : Node2D(std::move(name)) {}

    /// Pixels the view is moved by, on top of the camera's position.
    Vec2 offset() const { return offset_; }
    void set_offset(Vec2 offset) { offset_ = offset; }
    /// Only a current camera takes the view.
    bool is_current() const { return current_; }
    void set_current(bool current) { current_ = current; }

    /// Battlefield to screen while this camera has the view.
    Transform2D view_transform() const;

private:
    Vec2 offset_;
    bool current_ = true;
};

}  // namespace engine
