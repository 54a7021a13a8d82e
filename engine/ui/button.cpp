/*
 * Turns pointer and key events into activations and paints the button from its state. Input sets
 * the press flags, draw_state() combines them with the disabled, checked and hover state into one
 * look, and that look picks the box and text colour in _draw. A completed click and a confirm key
 * both end in _activate, which emits the signals. Measuring and drawing each add up text, icon and
 * ICON_GAP, so a change to one has to be made in the other.
 */
#include "engine/ui/button.h"

#include <algorithm>
#include <cmath>

#include "engine/render/canvas.h"
#include "engine/ui/label.h"

namespace engine {

namespace {
constexpr double ICON_GAP = 4.0;  // pixels between the picture and the text
std::size_t index(ButtonState s) { return static_cast<std::size_t>(s); }
}  // namespace

Button::Button(std::string name, std::string text) : Control(std::move(name)), text_(std::move(text)) {
    set_focus_mode(FocusMode::all);
}

void Button::set_style(ButtonState state, std::optional<BoxStyle> style) { styles_[index(state)] = std::move(style); }

const BoxStyle* Button::style(ButtonState state) const {
    const auto& s = styles_[index(state)];
    return s ? &*s : nullptr;
}

void Button::set_text_color(ButtonState state, std::optional<Color> color) { text_colors_[index(state)] = color; }

// Disabling in mid-press forgets the press, so its release does nothing even if the button is
// enabled again before it arrives.
void Button::set_disabled(bool disabled) {
    disabled_ = disabled;
    if (disabled) pressing_ = pressing_inside_ = false;
}

// The new state is stored before `toggled` fires, so a handler calling checked() reads the new
// value.
void Button::set_checked(bool checked, bool notify) {
    if (checked == checked_) return;
    checked_ = checked;
    if (notify) toggled.emit(checked_);
}

// The order ranks the looks: a checked toggle button keeps the pressed look under the pointer, and
// a press dragged off the button loses it until the pointer returns.
ButtonState Button::draw_state() const {
    if (disabled_) return ButtonState::disabled;
    if ((pressing_ && pressing_inside_) || (toggle_mode_ && checked_)) return ButtonState::pressed;
    if (is_hovered()) return ButtonState::hover;
    return ButtonState::normal;
}

void Button::_activate() {
    if (disabled_) return;
    // Flipping first makes `toggled` fire before `pressed`, whose handlers then see the new
    // checked().
    if (toggle_mode_) set_checked(!checked_);
    pressed.emit();
}

void Button::_gui_input(InputEvent& e) {
    if (e.type == InputEventType::pointer_button && e.button == 1) {
        // Marked handled even when disabled, whereas a disabled button leaves a confirm key
        // unhandled.
        e.set_handled();
        if (disabled_) return;
        if (e.pressed) {
            pressing_ = pressing_inside_ = true;
        } else if (pressing_) {
            const bool inside = _has_point(e.position);
            // Cleared before _activate, so handlers run with is_pressing() already false.
            pressing_ = pressing_inside_ = false;
            if (inside) _activate();
        }
    } else if (e.type == InputEventType::pointer_motion && pressing_) {
        pressing_inside_ = _has_point(e.position);
    } else if (e.type == InputEventType::key && e.pressed && !e.echo && is_confirm_key(e.key)) {
        if (disabled_) return;
        e.set_handled();
        _activate();
    }
}

Vec2 Button::_get_minimum_size() const {
    const TextStyle ts = resolve_text_style(text_style_);
    Vec2 content = text_.empty() ? Vec2{} : measure_text(text_, ts);
    if (!text_.empty()) {
        const FontRef face = font_or_default(ts.font);
        if (face) content.y = std::max(content.y, face->line_height(ts.size));
    }
    if (const TextureRef icon = _current_icon()) {
        content.x += icon->size().x + (text_.empty() ? 0.0 : ICON_GAP);
        content.y = std::max(content.y, icon->size().y);
    }
    // Only the normal style's margins count, so a hover style with other margins does not change
    // the minimum. A 60 x 16 text with a 20 x 20 icon gives 84 x 20 before margins.
    const BoxStyle* normal = style(ButtonState::normal);
    return normal ? content + normal->minimum_size() : content;
}

void Button::_draw(Canvas& canvas) {
    const ButtonState state = draw_state();
    const Rect2 whole({}, size());
    const BoxStyle* box = style(state);
    if (!box) box = style(ButtonState::normal);
    if (box) box->draw(canvas, whole);
    if (has_focus()) {
        if (const BoxStyle* focus = style(ButtonState::focus)) focus->draw(canvas, whole);
    }

    const Rect2 inner = box ? box->content_rect(whole) : whole;
    TextStyle ts = resolve_text_style(text_style_);
    const auto& own = text_colors_[index(state)];
    const auto& normal_color = text_colors_[index(ButtonState::normal)];
    if (own) ts.color = *own;
    else if (normal_color) ts.color = *normal_color;

    const TextureRef icon = _current_icon();
    const Vec2 text_size = text_.empty() ? Vec2{} : measure_text(text_, ts);
    const double icon_w = icon ? icon->size().x + (text_.empty() ? 0.0 : ICON_GAP) : 0.0;
    if (icon && text_.empty()) {
        const Vec2 at = inner.position + align_in(inner.size, icon->size(), HAlign::center, VAlign::center);
        canvas.draw_texture(icon, {std::round(at.x), std::round(at.y)});
        return;
    }
    if (icon) {
        const double y = inner.position.y + (inner.size.y - icon->size().y) * 0.5;
        canvas.draw_texture(icon, {std::round(inner.position.x), std::round(y)});
    }
    if (text_.empty()) return;
    const Rect2 text_box{{inner.position.x + icon_w, inner.position.y}, {inner.size.x - icon_w, inner.size.y}};
    const Vec2 at = text_box.position + align_in(text_box.size, text_size, text_align_, VAlign::center);
    canvas.draw_text(text_, {std::round(at.x), std::round(at.y)}, ts);
}

// Left alignment puts the text right after the picture instead of centring it in the remaining
// width.
CheckBox::CheckBox(std::string name, std::string text) : Button(std::move(name), std::move(text)) {
    set_toggle_mode(true);
    set_text_align(HAlign::left);
}

}  // namespace engine
