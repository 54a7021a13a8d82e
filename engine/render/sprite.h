#pragma once
// Sprite: a picture, or one frame of a sprite sheet, drawn at the node's transform.
//
//   auto& sprite = aircraft.create_child<Sprite>("Sprite");
//   sprite.set_texture(load_texture("pack://assets/sprites/helicopter-sheet.png"));
//   sprite.set_hframes(4);                 // frames numbered row by row from the top left
//   sprite.set_frame(2);
//   sprite.set_offset({0, -6});            // centred by default, then shifted
#include <optional>
#include <string>

#include "engine/core/node2d.h"
#include "engine/math/rect.h"
#include "engine/render/texture.h"

namespace engine {

class Sprite : public Node2D {
public:
    explicit Sprite(std::string name = "Sprite") : Node2D(std::move(name)) {}

    /// The picture drawn; null draws nothing.
    const TextureRef& texture() const { return texture_; }
    void set_texture(TextureRef texture) { texture_ = std::move(texture); }

    /// Sheet columns and rows, at least 1 each; the frame is kept within the new count.
    int hframes() const { return hframes_; }
    void set_hframes(int columns);
    int vframes() const { return vframes_; }
    void set_vframes(int rows);
    /// The frame shown, 0 to hframes × vframes − 1 (clamped).
    int frame() const { return frame_; }
    void set_frame(int frame);
    /// Number of frames in the sheet.
    int frame_count() const { return hframes_ * vframes_; }

    /// Centred on the node's origin (true) or with its top-left corner there.
    bool centered() const { return centered_; }
    void set_centered(bool centered) { centered_ = centered; }
    /// Pixels the picture is shifted by in the node's own frame.
    Vec2 offset() const { return offset_; }
    void set_offset(Vec2 offset) { offset_ = offset; }
    /// Mirror the picture in place (the offset is not mirrored).
    bool flip_h() const { return flip_h_; }
    void set_flip_h(bool flip) { flip_h_ = flip; }
    bool flip_v() const { return flip_v_; }
    void set_flip_v(bool flip) { flip_v_ = flip; }

    /// Draws only this part of the picture (in texture pixels), cut into the sheet's frames.
    const std::optional<Rect2>& region() const { return region_; }
    void set_region(std::optional<Rect2> region) { region_ = region; }

    /// The size of one frame in pixels, unscaled; (0, 0) without a picture.
    Vec2 frame_size() const;
    /// The rectangle the frame covers in the node's own frame.
    Rect2 get_rect() const;

    void _draw(Canvas& canvas) override;

private:
    Rect2 _source_rect() const;

    TextureRef texture_;
    int hframes_ = 1;
    int vframes_ = 1;
    int frame_ = 0;
    bool centered_ = true;
    Vec2 offset_;
    bool flip_h_ = false;
    bool flip_v_ = false;
    std::optional<Rect2> region_;
};

/// The rectangle of a frame of `size`, centred on the origin or with its corner there, shifted.
Rect2 sprite_rect(Vec2 size, bool centered, Vec2 offset);

}  // namespace engine
