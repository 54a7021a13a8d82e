#include "engine/render/texture_rect.h"

#include <algorithm>

#include "engine/render/canvas.h"

namespace engine {

FittedRects TextureRect::fitted_rects() const {
    Rect2 dest, source;
    if (!texture_ || size_.x <= 0.0 || size_.y <= 0.0) return {};
    const Vec2 tex = texture_->size();
    source = {{}, tex};
    switch (stretch_) {
        case TextureStretch::scale:
            dest = {{}, size_};
            break;
        case TextureStretch::keep:
            dest = {{}, tex};
            break;
        case TextureStretch::keep_aspect_centered: {
            const double s = std::min(size_.x / tex.x, size_.y / tex.y);
            const Vec2 drawn = tex * s;
            dest = {(size_ - drawn) * 0.5, drawn};
            break;
        }
        case TextureStretch::keep_aspect_covered: {
            // Centred and overflowing on the longer axis; drawing clips the overflow. (Cutting
            // the source instead would need fractional texture rectangles, which the software
            // renderer rounds to whole pixels.)
            const double s = std::max(size_.x / tex.x, size_.y / tex.y);
            const Vec2 drawn = tex * s;
            dest = {(size_ - drawn) * 0.5, drawn};
            break;
        }
    }
    return {dest, source};
}

void TextureRect::_draw(Canvas& canvas) {
    const auto [dest, source] = fitted_rects();
    if (dest.size.x <= 0.0 || dest.size.y <= 0.0) return;
    const bool overflows = stretch_ == TextureStretch::keep_aspect_covered;
    if (overflows) canvas.push_clip({{}, size_});
    canvas.draw_texture_rect(texture_, dest, source);
    if (overflows) canvas.pop_clip();
}

}  // namespace engine
