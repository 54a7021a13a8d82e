#pragma once
// Horizontal sliders: a value between a minimum and a maximum that always lands on a step.
// Dragging, clicking on the track and the Left/Right keys (while focused) move it.
//
//   auto& music = row.create_child<Slider>("Music", 0.0, 100.0, 5.0);
//   music.set_value(options.music_volume_percent);    // snapped: 37 shows as 35
//   music.value_changed.connect(menu, [&](double v) { options.set_music_volume_percent(v); });
#include <optional>
#include <string>

#include "engine/ui/box_style.h"
#include "engine/ui/control.h"

namespace engine {

class Slider : public Control {
public:
    Slider(std::string name = "Slider", double min = 0.0, double max = 100.0, double step = 1.0);

    double value() const { return value_; }
    /// Snaps to the nearest step from the minimum, clamps to the range; `value_changed` fires
    /// when the value changes.
    void set_value(double value);
    /// As set_value, without the signal (to show a value read from elsewhere).
    void set_value_no_signal(double value);
    double min() const { return min_; }
    double max() const { return max_; }
    /// 0 for no snapping.
    double step() const { return step_; }
    /// Changes the range and step; the value is snapped again (without the signal).
    void set_range(double min, double max, double step);
    /// The value a raw number snaps to in this slider's range and step.
    double snapped(double value) const;
    /// Position of the value in the range, 0 to 1.
    double ratio() const;

    bool editable() const { return editable_; }
    void set_editable(bool on) { editable_ = on; }
    bool is_dragging() const { return dragging_; }

    /// The bar under the whole range, the part up to the grabber, and the grabber itself.
    void set_track_style(std::optional<BoxStyle> s) { track_style_ = std::move(s); }
    void set_fill_style(std::optional<BoxStyle> s) { fill_style_ = std::move(s); }
    void set_grabber_style(std::optional<BoxStyle> s) { grabber_style_ = std::move(s); }
    /// Grabber size in pixels (16 × 24 at start); the track is 8 pixels high unless styled.
    void set_grabber_size(Vec2 size) { grabber_size_ = size; }
    Vec2 grabber_size() const { return grabber_size_; }

    Signal<double> value_changed;

    Vec2 _get_minimum_size() const override;
    void _gui_input(InputEvent& event) override;
    void _draw(Canvas& canvas) override;

private:
    void _set_from_x(double local_x);

    double min_, max_, step_;
    double value_;
    bool editable_ = true;
    bool dragging_ = false;
    Vec2 grabber_size_{16.0, 24.0};
    std::optional<BoxStyle> track_style_;
    std::optional<BoxStyle> fill_style_;
    std::optional<BoxStyle> grabber_style_;
};

}  // namespace engine
