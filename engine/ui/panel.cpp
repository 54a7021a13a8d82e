/*
 * Draws box-styled and plain-coloured backgrounds, and lets a PanelBox reserve and lay out the
 * room its children need inside the style's margins.
 */
#include "engine/ui/panel.h"

#include <algorithm>

#include "engine/render/canvas.h"

namespace engine {

Panel::Panel(std::string name, std::optional<BoxStyle> style)
    : Control(std::move(name)), style_(std::move(style)) {}

Vec2 Panel::_get_minimum_size() const { return style_ ? style_->minimum_size() : Vec2{}; }

void Panel::_draw(Canvas& canvas) {
    if (style_) style_->draw(canvas, Rect2({}, size()));
}

PanelBox::PanelBox(std::string name, std::optional<BoxStyle> style)
    : Container(std::move(name)), style_(std::move(style)) {
    set_pointer_filter(PointerFilter::stop);
}

Vec2 PanelBox::_get_minimum_size() const {
    Vec2 m;
    for_each_layout_child([&](Control& c) {
        const Vec2 cm = c.combined_minimum_size();
        // Width and height are maximised separately because the children share one rectangle:
        // children of 100 x 20 and 60 x 50 need 100 x 50, before the style's own minimum is added.
        m = {std::max(m.x, cm.x), std::max(m.y, cm.y)};
    });
    return style_ ? m + style_->minimum_size() : m;
}

void PanelBox::_layout_children() {
    const Rect2 whole({}, size());
    // Without a style there are no margins, so the children get the whole area.
    const Rect2 inner = style_ ? style_->content_rect(whole) : whole;
    for_each_layout_child([&](Control& c) { fit_child_in_rect(c, inner); });
}

void PanelBox::_draw(Canvas& canvas) {
    if (style_) style_->draw(canvas, Rect2({}, size()));
}

ColorBox::ColorBox(std::string name, Color color) : Control(std::move(name)), color_(color) {}

void ColorBox::_draw(Canvas& canvas) {
    if (size().x > 0.0 && size().y > 0.0) canvas.draw_rect(Rect2({}, size()), color_);
}

}  // namespace engine
