/*
 * Shows tall content through a shorter clipped area by moving the children up by the scroll
 * offset. The wheel and dragging change the offset through set_scroll(), which limits it but moves
 * nothing; _layout_children() must follow to place the children.
 */
#include "engine/ui/scroll_area.h"

#include <algorithm>
#include <cmath>

#include "engine/render/canvas.h"

namespace engine {

namespace {
constexpr double DRAG_THRESHOLD = 4.0;  // pixels a press moves before it scrolls
constexpr double BAR_WIDTH = 4.0;
}  // namespace

ScrollArea::ScrollArea(std::string name) : Container(std::move(name)) {
    set_clip_contents(true);
    set_pointer_filter(PointerFilter::stop);
}

double ScrollArea::_content_height() const {
    // Children share the same rectangle rather than stacking, so the tallest one sets the height.
    double h = 0.0;
    for_each_layout_child([&](Control& c) { h = std::max(h, c.combined_minimum_size().y); });
    return h;
}

double ScrollArea::max_scroll() const { return std::max(0.0, _content_height() - size().y); }

void ScrollArea::set_scroll(double px) { scroll_ = std::clamp(px, 0.0, max_scroll()); }

Vec2 ScrollArea::_get_minimum_size() const {
    // Never taller than asked (that is what scrolling is for); as wide as the content needs.
    double w = 0.0;
    for_each_layout_child([&](Control& c) { w = std::max(w, c.combined_minimum_size().x); });
    return {w, 0.0};
}

void ScrollArea::_layout_children() {
    // The content or the area may have changed size since the offset was set, so it is limited
    // again.
    scroll_ = std::clamp(scroll_, 0.0, max_scroll());
    for_each_layout_child([&](Control& c) {
        const Vec2 min = c.combined_minimum_size();
        const double h = std::max(min.y, size().y);
        // Children are placed on whole pixels while scroll_ keeps its fraction, so small steps
        // still add up.
        fit_child_in_rect(c, {0.0, -std::round(scroll_), size().x, h});
    });
}

void ScrollArea::_gui_input(InputEvent& e) {
    switch (e.type) {
        case InputEventType::pointer_wheel:
            // With nothing to scroll, the wheel event is left unhandled.
            if (max_scroll() > 0.0 && e.wheel.y != 0.0) {
                set_scroll(scroll_ - e.wheel.y * wheel_step_);
                _layout_children();
                e.set_handled();
            }
            break;
        case InputEventType::pointer_button:
            if (e.button != 1) break;
            pressing_ = e.pressed;
            if (e.pressed) {
                press_y_ = e.position.y;
                press_scroll_ = scroll_;
            } else {
                dragging_ = false;
            }
            break;
        case InputEventType::pointer_motion:
            if (!pressing_) break;
            if (!dragging_ && std::abs(e.position.y - press_y_) >= DRAG_THRESHOLD && max_scroll() > 0.0)
                dragging_ = true;
            if (dragging_) {
                // Measured from the press, not from the last motion: pressing at y 200 with scroll
                // 50 and moving to 170 gives 80, and returning to 200 gives 50 again.
                set_scroll(press_scroll_ - (e.position.y - press_y_));
                _layout_children();
                e.set_handled();
            }
            break;
        default:
            break;
    }
}

void ScrollArea::_draw(Canvas& canvas) {
    const double content = _content_height();
    if (content <= size().y || size().y <= 0.0) return;
    // The bar takes the visible share of the height, at least 12 pixels: an area of 300 over
    // content of 900 gives 100. At scroll 300 of 600 it sits at (300 - 100) * 0.5 = 100.
    const double bar_h = std::max(12.0, size().y * size().y / content);
    const double y = (size().y - bar_h) * (scroll_ / std::max(1.0, content - size().y));
    canvas.draw_rect({size().x - BAR_WIDTH, std::round(y), BAR_WIDTH, std::round(bar_h)}, bar_color_);
}

}  // namespace engine
