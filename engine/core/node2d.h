#pragma once
// Node2D: a node with a place on the canvas — transform, visibility, draw order and tint.
// Drawing itself belongs to the render module, which calls `_draw` with its Canvas.
#include "engine/math/steady_math.h"
#include <string>

#include "engine/core/node.h"
#include "engine/math/color.h"
#include "engine/math/transform2d.h"
#include "engine/math/vec2.h"

namespace engine {

class Canvas;
class CanvasLayer;

class Node2D : public Node {
public:
    explicit Node2D(std::string name = "Node2D") : Node(std::move(name)) { _add_kind_bits(NODE_KIND_NODE2D); }

    Vec2 position() const { return position_; }
    void set_position(Vec2 p) { position_ = p; }
    /// Radians, clockwise on screen (y grows downward).
    double rotation() const { return rotation_; }
    void set_rotation(double radians) { rotation_ = radians; }
    /// A negative component mirrors.
    Vec2 scale() const { return scale_; }
    void set_scale(Vec2 s) { scale_ = s; }

    /// Position, rotation and scale relative to the parent.
    Transform2D transform() const {
        // The rotation's cosine and sine are kept until it changes: this is asked for every
        // moving thing several times a frame.
        if (rotation_ != turned_for_) {
            cosine_ = engine::steady::cos(rotation_);
            sine_ = engine::steady::sin(rotation_);
            turned_for_ = rotation_;
        }
        return Transform2D::make_turned(position_, cosine_, sine_, scale_);
    }
    /// Relative to the canvas this node draws on (the battlefield or its screen layer).
    Transform2D global_transform() const;
    Vec2 global_position() const { return global_transform().origin; }
    void set_global_position(Vec2 p);

    bool visible() const { return visible_; }
    void set_visible(bool v) { visible_ = v; }
    void show() { visible_ = true; }
    void hide() { visible_ = false; }
    /// Visible itself and in every Node2D above it (up to its screen layer).
    bool is_visible_in_tree() const;

    /// Draw order within a layer: higher draws later (on top).
    int z_index() const { return z_index_; }
    void set_z_index(int z) { z_index_ = z; }
    /// When true (the default) z_index adds to the parent's.
    bool z_as_relative() const { return z_as_relative_; }
    void set_z_as_relative(bool relative) { z_as_relative_ = relative; }
    int effective_z_index() const;

    /// Tint of this node and everything below it.
    Color modulate() const { return modulate_; }
    void set_modulate(Color c) { modulate_ = c; }
    /// Tint of this node alone.
    Color self_modulate() const { return self_modulate_; }
    void set_self_modulate(Color c) { self_modulate_ = c; }
    /// The colour this node draws with: every inherited modulate times self_modulate.
    Color effective_modulate() const;

    /// The screen layer this node draws on, or null for the battlefield.
    CanvasLayer* canvas_layer() const;

    /// Draws this node alone, in its own frame (the canvas carries the global transform).
    virtual void _draw(Canvas& /*canvas*/) {}

private:
    Vec2 position_;
    double rotation_ = 0.0;
    Vec2 scale_{1.0, 1.0};
    mutable double turned_for_ = 0.0;  ///< the rotation cosine_ and sine_ belong to
    mutable double cosine_ = 1.0;
    mutable double sine_ = 0.0;
    bool visible_ = true;
    int z_index_ = 0;
    bool z_as_relative_ = true;
    Color modulate_ = Color::white();
    Color self_modulate_ = Color::white();
};

/// A screen layer: its Node2D children draw above the battlefield in `layer` order and
/// ignore the battlefield's transform (the camera shake).
class CanvasLayer : public Node {
public:
    explicit CanvasLayer(std::string name = "CanvasLayer", int layer = 1)
        : Node(std::move(name)), layer_(layer) {
        _add_kind_bits(NODE_KIND_CANVAS_LAYER);
    }

    int layer() const { return layer_; }
    void set_layer(int layer) { layer_ = layer; }
    bool visible() const { return visible_; }
    void set_visible(bool v) { visible_ = v; }
    void show() { visible_ = true; }
    void hide() { visible_ = false; }
    Vec2 offset() const { return offset_; }
    void set_offset(Vec2 o) { offset_ = o; }

private:
    int layer_;
    bool visible_ = true;
    Vec2 offset_;
};

}  // namespace engine
