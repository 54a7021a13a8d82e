/*
 * Works out where a texture lands and which part of it shows for the chosen stretch, then draws
 * that.
 */
#include "engine/ui/picture.h"

#include <algorithm>

#include "engine/render/canvas.h"

namespace engine {

Picture::Picture(std::string name, TextureRef texture) : Control(std::move(name)), texture_(std::move(texture)) {
    set_pointer_filter(PointerFilter::ignore);
}

Vec2 Picture::_get_minimum_size() const {
    return texture_ && !ignore_texture_size_ ? texture_->size() : Vec2{};
}

std::optional<Picture::Placement> Picture::placement() const {
    if (!texture_ || size().x <= 0.0 || size().y <= 0.0) return std::nullopt;
    const Vec2 tex = texture_->size();
    // The fit and cover cases divide by the texture's size, so an empty texture must end here.
    if (tex.x <= 0.0 || tex.y <= 0.0) return std::nullopt;
    const Rect2 whole_src({}, tex);
    switch (stretch_) {
        case PictureStretch::scale:
            return Placement{Rect2({}, size()), whole_src};
        case PictureStretch::keep:
            return Placement{Rect2({}, tex), whole_src};
        case PictureStretch::keep_centered:
            return Placement{Rect2((size() - tex) * 0.5, tex), whole_src};
        case PictureStretch::fit: {
            // The smaller ratio makes both sides fit: 200 x 100 in a 100 x 100 control gives 0.5,
            // a 100 x 50 picture placed at y 25.
            const double k = std::min(size().x / tex.x, size().y / tex.y);
            const Vec2 s = tex * k;
            return Placement{Rect2((size() - s) * 0.5, s), whole_src};
        }
        case PictureStretch::cover: {
            // The larger ratio leaves no gap: the same sizes give 1, so 100 x 100 texture pixels
            // are shown, starting at x 50.
            const double k = std::max(size().x / tex.x, size().y / tex.y);
            const Vec2 shown = size() / k;  // the part of the texture that fills the rectangle
            return Placement{Rect2({}, size()), Rect2((tex - shown) * 0.5, shown)};
        }
    }
    return std::nullopt;
}

void Picture::_draw(Canvas& canvas) {
    if (const auto p = placement()) canvas.draw_texture_rect(texture_, p->dest, p->source, Color::white(), flip_h_, flip_v_);
}

}  // namespace engine
