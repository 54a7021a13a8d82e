#pragma once
// Buttons: a text (and optional picture) on a box style that changes with the state. `pressed`
// fires when a press and its release both land on the button, or when the focused button gets
// Enter or the gamepad's A (never Space: that is the battle's fire key, and a shot must not
// press the button that appears under it). `pointer_entered` (from Control) is where a hover sound attaches.
//
//   auto& ok = row.create_child<Button>("Ok", "OK");
//   ok.set_style(ButtonState::normal, gold_box);
//   ok.set_style(ButtonState::hover, white_box);
//   ok.set_text_color(ButtonState::hover, Color::white());
//   ok.pressed.connect(menu, [&] { menu.start(); });
//   ok.pointer_entered.connect(menu, "hover_sfx", [] { play_hover(); });  // once per tag
//
// CheckBox is a button that toggles, showing one of two pictures.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/render/texture.h"
#include "engine/ui/box_style.h"
#include "engine/ui/control.h"

namespace engine {

/// The looks of a button. `focus` is drawn over the others while the button has the focus.
enum class ButtonState : std::uint8_t { normal, hover, pressed, disabled, focus };

class Button : public Control {
public:
    explicit Button(std::string name = "Button", std::string text = "");

    const std::string& text() const { return text_; }
    void set_text(std::string text) { text_ = std::move(text); }

    /// The box style of a state; hover, pressed and disabled fall back to normal when unset.
    void set_style(ButtonState state, std::optional<BoxStyle> style);
    /// The style set for a state, or null.
    const BoxStyle* style(ButtonState state) const;
    /// The text colour of a state; unset states fall back to normal, then to the theme.
    void set_text_color(ButtonState state, std::optional<Color> color);
    /// The text colour set for a state itself (no fall-back), or unset.
    std::optional<Color> text_color(ButtonState state) const { return text_colors_[static_cast<std::size_t>(state)]; }
    /// Font, size, outline and shadow of the text (its colour comes from the state).
    const LabelStyle& text_style() const { return text_style_; }
    void set_text_style(LabelStyle style) { text_style_ = std::move(style); }
    void set_font(FontRef font) { text_style_.font = std::move(font); }
    void set_font_size(int size) { text_style_.size = size; }
    HAlign text_align() const { return text_align_; }
    void set_text_align(HAlign a) { text_align_ = a; }
    /// A picture left of the text (centred when there is no text); null for none.
    void set_icon(TextureRef icon) { icon_ = std::move(icon); }

    /// A disabled button shows its disabled look and ignores presses.
    bool disabled() const { return disabled_; }
    void set_disabled(bool disabled);

    /// Toggle buttons flip `checked` on each press and report it through `toggled`.
    bool toggle_mode() const { return toggle_mode_; }
    void set_toggle_mode(bool on) { toggle_mode_ = on; }
    bool checked() const { return checked_; }
    /// Sets the toggle state; `toggled` fires when it changes and `notify` is true.
    void set_checked(bool checked, bool notify = true);

    /// True while a press that began on the button is held.
    bool is_pressing() const { return pressing_; }
    /// The look shown now (never `focus`: that one is drawn on top).
    ButtonState draw_state() const;

    Signal<> pressed;       ///< activated by pointer, touch or key
    Signal<bool> toggled;   ///< toggle state changed (toggle buttons only)

    Vec2 _get_minimum_size() const override;
    void _gui_input(InputEvent& event) override;
    void _draw(Canvas& canvas) override;

protected:
    /// The picture drawn now (CheckBox picks by state).
    virtual TextureRef _current_icon() const { return icon_; }
    void _activate();

private:
    std::string text_;
    std::array<std::optional<BoxStyle>, 5> styles_;
    std::array<std::optional<Color>, 5> text_colors_;
    LabelStyle text_style_;
    HAlign text_align_ = HAlign::center;
    TextureRef icon_;
    bool disabled_ = false;
    bool toggle_mode_ = false;
    bool checked_ = false;
    bool pressing_ = false;
    bool pressing_inside_ = false;
};

/// A toggle button showing a checked or an unchecked picture, with optional text after it.
class CheckBox : public Button {
public:
    explicit CheckBox(std::string name = "CheckBox", std::string text = "");
    void set_checked_icon(TextureRef icon) { checked_icon_ = std::move(icon); }
    void set_unchecked_icon(TextureRef icon) { unchecked_icon_ = std::move(icon); }

protected:
    TextureRef _current_icon() const override { return checked() ? checked_icon_ : unchecked_icon_; }

private:
    TextureRef checked_icon_;
    TextureRef unchecked_icon_;
};

}  // namespace engine
