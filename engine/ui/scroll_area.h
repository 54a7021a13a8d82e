#pragma once
// Scroll areas: a window onto content taller than itself. The content child takes the area's
// width and at least its height; the wheel and dragging (mouse or finger) scroll it
// vertically, and what lies outside the area is clipped.
//
//   auto& area = panel.create_child<ScrollArea>("Rows");
//   area.set_rect({12, 154, 306, 376});
//   auto& rows = area.create_child<Column>("List");
//   rows.set_separation(8);
#include <string>

#include "engine/ui/containers.h"

namespace engine {

class ScrollArea : public Container {
public:
    explicit ScrollArea(std::string name = "ScrollArea");

    /// Pixels the content is scrolled up by, 0 to max_scroll().
    double scroll() const { return scroll_; }
    void set_scroll(double px);
    /// How far the content can scroll: its height less the area's, at least 0.
    double max_scroll() const;
    /// Pixels one wheel notch scrolls (40 at start).
    void set_wheel_step(double px) { wheel_step_ = px; }
    /// Colour of the thin bar shown while the content is taller than the area.
    void set_bar_color(Color c) { bar_color_ = c; }
    bool is_dragging() const { return dragging_; }

    Vec2 _get_minimum_size() const override;
    void _layout_children() override;
    void _gui_input(InputEvent& event) override;
    void _draw(Canvas& canvas) override;

private:
    double _content_height() const;

    double scroll_ = 0.0;
    double wheel_step_ = 40.0;
    Color bar_color_{1.0, 0.9, 0.42, 0.6};
    bool pressing_ = false;
    bool dragging_ = false;
    double press_y_ = 0.0;
    double press_scroll_ = 0.0;
};

}  // namespace engine
