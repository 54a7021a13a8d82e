#include "engine/render/sprite.h"

#include <algorithm>

#include "engine/render/canvas.h"

namespace engine {

Rect2 sprite_rect(Vec2 size, bool centered, Vec2 offset) {
    const Vec2 corner = centered ? offset - size * 0.5 : offset;
    return {corner, size};
}

// A sheet has at most one column or row per pixel of the largest picture, so any count read from
// a file keeps the frame count (columns × rows) within an int.
void Sprite::set_hframes(int columns) {
    hframes_ = std::clamp(columns, 1, MAX_IMAGE_SIDE);
    set_frame(frame_);
}

void Sprite::set_vframes(int rows) {
    vframes_ = std::clamp(rows, 1, MAX_IMAGE_SIDE);
    set_frame(frame_);
}

void Sprite::set_frame(int frame) {
    frame_ = std::clamp(frame, 0, frame_count() - 1);
}

Vec2 Sprite::frame_size() const {
    if (!texture_) return {};
    const Vec2 whole = region_ ? region_->size : texture_->size();
    return {whole.x / hframes_, whole.y / vframes_};
}

Rect2 Sprite::_source_rect() const {
    const Vec2 origin = region_ ? region_->position : Vec2{};
    const Vec2 size = frame_size();
    const int column = frame_ % hframes_;
    const int row = frame_ / hframes_;
    return {origin + Vec2{size.x * column, size.y * row}, size};
}

Rect2 Sprite::get_rect() const {
    return sprite_rect(frame_size(), centered_, offset_);
}

void Sprite::_draw(Canvas& canvas) {
    if (!texture_) return;
    const Vec2 size = frame_size();
    if (size.x <= 0.0 || size.y <= 0.0) return;
    canvas.draw_texture_rect(texture_, get_rect(), _source_rect(), Color::white(), flip_h_, flip_v_);
}

}  // namespace engine
