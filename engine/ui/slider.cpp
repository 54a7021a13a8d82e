/*
 * Lets the user pick a number by moving a grabber along a horizontal track. Pointer positions
 * become values in _set_from_x() and the arrow keys add or subtract a step; both end in
 * set_value(), which snaps, stores and signals. Drawing runs the other way, from the stored value
 * through ratio() to the grabber's place. Both directions use the same travel, the width less one
 * grabber, so changing it in one place only would part the grabber from the pointer.
 */
#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "engine/render/canvas.h"

namespace engine {

namespace {
constexpr double TRACK_HEIGHT = 8.0;

BoxStyle default_track() {
    BoxStyle s;
    s.bg_color = Color::from_bytes(30, 24, 52, 235);
    s.border_width = BoxSides::all(2);
    s.border_color = Color::from_bytes(73, 71, 92);
    return s;
}
BoxStyle default_fill() {
    BoxStyle s;
    s.bg_color = Color::from_bytes(255, 229, 106, 200);
    return s;
}
BoxStyle default_grabber() {
    BoxStyle s;
    s.bg_color = Color::from_bytes(255, 229, 106);
    s.border_width = BoxSides::all(2);
    s.border_color = Color::from_bytes(20, 22, 32);
    return s;
}
}  // namespace

Slider::Slider(std::string name, double min, double max, double step)
    : Control(std::move(name)), min_(min), max_(std::max(min, max)), step_(std::max(0.0, step)), value_(min) {
    set_focus_mode(FocusMode::all);
}

double Slider::snapped(double v) const {
    if (std::isnan(v)) v = min_;
    // Steps count from the minimum, not from zero: with minimum 5 and step 10, 12 becomes 5 +
    // round(0.7) * 10 = 15.
    if (step_ > 0.0) v = min_ + std::round((v - min_) / step_) * step_;
    // A step that does not divide the range leaves the maximum reachable only by its last step.
    if (v > max_ && step_ > 0.0) v = min_ + std::floor((max_ - min_) / step_ + 1e-9) * step_;
    // With range 0 to 100 and step 40, 100 rounds to 120 and comes back to floor(2.5) * 40 = 80.
    // The 1e-9 is for quotients such as 0.3 / 0.1, which lands just under 3 and would lose the
    // last step; the clamp trims the tiny overshoot.
    return std::clamp(v, min_, max_);
}

void Slider::set_value(double v) {
    const double s = snapped(v);
    // Compared after snapping, so a drag that stays within one step emits nothing.
    if (s == value_) return;
    value_ = s;
    value_changed.emit(value_);
}

void Slider::set_value_no_signal(double v) { value_ = snapped(v); }

void Slider::set_range(double min, double max, double step) {
    min_ = min;
    max_ = std::max(min, max);
    step_ = std::max(0.0, step);
    // Comes last because snapped() reads the new range and step.
    value_ = snapped(value_);
}

double Slider::ratio() const { return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.0; }

void Slider::_set_from_x(double x) {
    const double travel = size().x - grabber_size_.x;
    // Puts the grabber's centre at the pointer: at 216 px wide with a 16 px grabber, x = 58 gives
    // 50 / 200 = 0.25.
    const double t = travel > 0.0 ? std::clamp((x - grabber_size_.x * 0.5) / travel, 0.0, 1.0) : 0.0;
    set_value(min_ + t * (max_ - min_));
}

void Slider::_gui_input(InputEvent& e) {
    if (!editable_) return;
    if (e.type == InputEventType::pointer_button && e.button == 1) {
        e.set_handled();
        dragging_ = e.pressed;
        if (e.pressed) _set_from_x(e.position.x);
    } else if (e.type == InputEventType::pointer_motion && dragging_) {
        e.set_handled();
        _set_from_x(e.position.x);
    } else if (e.type == InputEventType::key && e.pressed &&
               (menu_arrow(e.key) == Key::left || menu_arrow(e.key) == Key::right)) {
        e.set_handled();
        // A step of 0 would leave the keys without effect, so they move 5 in a range of 100.
        const double by = step_ > 0.0 ? step_ : (max_ - min_) / 20.0;
        set_value(value_ + (menu_arrow(e.key) == Key::right ? by : -by));
    }
}

Vec2 Slider::_get_minimum_size() const {
    const double track_h = track_style_ ? std::max(TRACK_HEIGHT, track_style_->minimum_size().y) : TRACK_HEIGHT;
    return {grabber_size_.x, std::max(grabber_size_.y, track_h)};
}

void Slider::_draw(Canvas& canvas) {
    const double track_h = track_style_ ? std::max(TRACK_HEIGHT, track_style_->minimum_size().y) : TRACK_HEIGHT;
    const double mid = size().y * 0.5;
    const Rect2 track{0.0, std::round(mid - track_h * 0.5), size().x, track_h};
    (track_style_ ? *track_style_ : default_track()).draw(canvas, track);
    const double travel = std::max(0.0, size().x - grabber_size_.x);
    const double grab_x = std::round(travel * ratio());
    // Ends at the grabber's centre, so the grabber, drawn last, covers the edge.
    const Rect2 fill{track.position, {grab_x + grabber_size_.x * 0.5, track_h}};
    (fill_style_ ? *fill_style_ : default_fill()).draw(canvas, fill);
    const Rect2 grab{grab_x, std::round(mid - grabber_size_.y * 0.5), grabber_size_.x, grabber_size_.y};
    (grabber_style_ ? *grabber_style_ : default_grabber()).draw(canvas, grab);
}

}  // namespace engine
