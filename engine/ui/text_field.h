#pragma once
// Single-line text fields: typed text, a caret, a placeholder while empty and a length limit
// in characters. Enter reports the text through `text_submitted`.
//
//   auto& name = dialog.create_child<TextField>("PlayerName");
//   name.set_placeholder("PLAYER");
//   name.set_max_length(24);                  // the 25th character is refused
//   name.text_submitted.connect(menu, [&](const std::string& t) { menu.start_new_game(t); });
//   name.grab_focus();
#include <cstddef>
#include <optional>
#include <string>

#include "engine/ui/box_style.h"
#include "engine/ui/control.h"

namespace engine {

class TextField : public Control {
public:
    explicit TextField(std::string name = "TextField");

    const std::string& text() const { return text_; }
    /// Replaces the text (cut to the length limit) and puts the caret at its end; no signal.
    void set_text(std::string text);
    /// Inserts at the caret as typing does: control characters are dropped and what passes the
    /// length limit is refused. `text_changed` fires when something was inserted.
    void insert_text(std::string_view text);

    const std::string& placeholder() const { return placeholder_; }
    void set_placeholder(std::string text) { placeholder_ = std::move(text); }
    void set_placeholder_color(std::optional<Color> c) { placeholder_color_ = c; }

    /// Most characters the text may hold; 0 for no limit.
    std::size_t max_length() const { return max_length_; }
    void set_max_length(std::size_t chars);

    /// How far a text too long for the field is scrolled to the left, px: always the width of a
    /// whole number of characters (0 while it fits).
    double text_scroll() const { return scroll_; }
    /// Caret position in characters from the start.
    std::size_t caret() const { return caret_; }
    void set_caret(std::size_t chars);

    bool editable() const { return editable_; }
    void set_editable(bool on) { editable_ = on; }

    /// Font, size, colour, outline and shadow of the text.
    const LabelStyle& text_style() const { return text_style_; }
    void set_text_style(LabelStyle style) { text_style_ = std::move(style); }
    HAlign text_align() const { return text_align_; }
    void set_text_align(HAlign a) { text_align_ = a; }
    /// The look without and with the focus (the focused look falls back to the normal one).
    void set_style(std::optional<BoxStyle> normal) { style_ = std::move(normal); }
    void set_focus_style(std::optional<BoxStyle> focused) { focus_style_ = std::move(focused); }

    Signal<const std::string&> text_changed;    ///< after every edit
    Signal<const std::string&> text_submitted;  ///< Enter pressed

    Vec2 _get_minimum_size() const override;
    void _gui_input(InputEvent& event) override;
    void _draw(Canvas& canvas) override;
    bool _wants_text_input() const override { return true; }
    void _focus_entered() override;

private:
    void _edited();
    void _erase(std::size_t from_char, std::size_t to_char);
    /// The caret position closest to a local x.
    std::size_t _caret_at(double local_x) const;
    /// Where the text starts (left edge) in local pixels, scrolled so the caret shows.
    double _text_x() const;
    Rect2 _content_rect() const;

    std::string text_;
    std::string placeholder_;
    std::optional<Color> placeholder_color_;
    std::size_t max_length_ = 0;
    std::size_t caret_ = 0;
    bool editable_ = true;
    LabelStyle text_style_;
    HAlign text_align_ = HAlign::left;
    std::optional<BoxStyle> style_;
    std::optional<BoxStyle> focus_style_;
    mutable double scroll_ = 0.0;
    double blink_from_ = 0.0;  ///< tree time the caret last restarted its blink
};

}  // namespace engine
