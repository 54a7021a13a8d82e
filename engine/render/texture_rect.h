#pragma once
// TextureRect: a picture fitted into a rectangle whose top-left corner is the node's origin;
// by default the whole 1280 × 720 screen, covered (backgrounds, the damage vignette).
//
//   auto& background = scene.create_child<TextureRect>("Background");
//   background.set_texture(load_texture(path));      // scaled to cover, centred, overflow cut
//   background.set_stretch(TextureStretch::scale);    // or stretched to fill exactly
#include <string>

#include "engine/core/node2d.h"
#include "engine/math/rect.h"
#include "engine/math/vec2.h"
#include "engine/render/texture.h"

namespace engine {

/// How a TextureRect fits its picture into its rectangle.
enum class TextureStretch {
    scale,             ///< stretched to fill the rectangle exactly
    keep_aspect_covered,  ///< scaled uniformly to cover it, centred, the overflow clipped
    keep_aspect_centered, ///< scaled uniformly to fit inside it, centred
    keep,              ///< natural size at the top-left corner
};

/// Where a picture lands (dest, in the node's frame) and which part of it (source, texture pixels).
struct FittedRects {
    Rect2 dest;
    Rect2 source;
};

class TextureRect : public Node2D {
public:
    explicit TextureRect(std::string name = "TextureRect") : Node2D(std::move(name)) {}

    const TextureRef& texture() const { return texture_; }
    void set_texture(TextureRef texture) { texture_ = std::move(texture); }
    /// The rectangle's size in pixels of the node's frame (1280 × 720 at start).
    Vec2 size() const { return size_; }
    void set_size(Vec2 size) { size_ = size; }
    TextureStretch stretch() const { return stretch_; }
    void set_stretch(TextureStretch stretch) { stretch_ = stretch; }

    /// The picture's placement for the current stretch; both rectangles empty without a picture.
    FittedRects fitted_rects() const;

    void _draw(Canvas& canvas) override;

private:
    TextureRef texture_;
    Vec2 size_{1280.0, 720.0};
    TextureStretch stretch_ = TextureStretch::keep_aspect_covered;
};

}  // namespace engine
