#pragma once
// Pictures as controls: a texture drawn into the rectangle, stretched, kept at its size, fitted
// with its aspect kept, or covering the rectangle with the overflow cropped.
//
//   auto& bg = screen.create_child<Picture>("Background", load_texture(path));
//   bg.set_stretch(PictureStretch::cover);
//   bg.set_anchors_and_offsets_preset(LayoutPreset::full_rect);
#include <cstdint>
#include <optional>
#include <string>

#include "engine/render/texture.h"
#include "engine/ui/control.h"

namespace engine {

enum class PictureStretch : std::uint8_t {
    scale,         ///< stretched over the whole rectangle
    keep,          ///< its own size at the top-left
    keep_centered, ///< its own size, centred
    fit,           ///< as large as fits with its aspect kept, centred
    cover,         ///< as small as covers the rectangle with its aspect kept, centred and cropped
};

class Picture : public Control {
public:
    explicit Picture(std::string name = "Picture", TextureRef texture = nullptr);

    const TextureRef& texture() const { return texture_; }
    void set_texture(TextureRef t) { texture_ = std::move(t); }
    PictureStretch stretch() const { return stretch_; }
    void set_stretch(PictureStretch s) { stretch_ = s; }
    /// When true the picture's size does not count toward the minimum size (off at start).
    void set_ignore_texture_size(bool on) { ignore_texture_size_ = on; }
    void set_flip(bool h, bool v) { flip_h_ = h; flip_v_ = v; }

    /// Where the picture lands (local pixels) and which part of it is shown (texture pixels).
    struct Placement {
        Rect2 dest;
        Rect2 source;
    };
    /// The placement for the present size; nothing to draw without a texture or area.
    [[nodiscard]] std::optional<Placement> placement() const;

    Vec2 _get_minimum_size() const override;
    void _draw(Canvas& canvas) override;

private:
    TextureRef texture_;
    PictureStretch stretch_ = PictureStretch::scale;
    bool ignore_texture_size_ = false;
    bool flip_h_ = false;
    bool flip_v_ = false;
};

}  // namespace engine
