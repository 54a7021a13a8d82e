#pragma once
// ColorRect: a filled rectangle with its top-left corner at the node's origin (segments and
// frames of the health bar, screen fades, panel backings).
//
//   auto& fill = segment.create_child<ColorRect>("Fill");
//   fill.set_size({1, 6});
//   fill.set_color(*Color::from_hex("#99e550"));
#include <string>

#include "engine/core/node2d.h"
#include "engine/math/color.h"
#include "engine/math/rect.h"
#include "engine/math/vec2.h"

namespace engine {

class ColorRect : public Node2D {
public:
    explicit ColorRect(std::string name = "ColorRect") : Node2D(std::move(name)) {}

    /// Width and height in pixels of the node's frame.
    Vec2 size() const { return size_; }
    void set_size(Vec2 size) { size_ = size; }
    Color color() const { return color_; }
    void set_color(Color color) { color_ = color; }
    /// The rectangle in the node's own frame.
    Rect2 get_rect() const { return {{}, size_}; }

    void _draw(Canvas& canvas) override;

private:
    Vec2 size_;
    Color color_ = Color::white();
};

}  // namespace engine
