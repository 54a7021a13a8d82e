#pragma once
// Labels: text in a rectangle, aligned, optionally wrapped at word boundaries and clipped.
//
//   auto& title = column.create_child<Label>("Title", "OPTIONS");
//   title.set_style({.size = 32, .color = gold});
//   title.set_align(HAlign::center, VAlign::center);
//   title.set_custom_minimum_size({280, 34});
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ui/control.h"

namespace engine {

class Label : public Control {
public:
    explicit Label(std::string name = "Label", std::string text = "");

    const std::string& text() const { return text_; }
    void set_text(std::string text);

    const LabelStyle& style() const { return style_; }
    void set_style(LabelStyle style);
    /// Shorthands for the style's size (pixels) and colour.
    void set_font_size(int size);
    void set_font_color(Color color);

    HAlign h_align() const { return h_align_; }
    VAlign v_align() const { return v_align_; }
    void set_align(HAlign h, VAlign v = VAlign::top);
    void set_h_align(HAlign h) { h_align_ = h; }
    void set_v_align(VAlign v) { v_align_ = v; }
    /// Breaks lines at spaces to fit the width; the minimum height then follows the lines.
    bool autowrap() const { return autowrap_; }
    void set_autowrap(bool on) { autowrap_ = on; }
    /// Cuts off text beyond the rectangle; the minimum width is then 0.
    bool clip_text() const { return clip_text_; }
    void set_clip_text(bool on) { clip_text_ = on; }

    /// The text style drawn with (the theme filled in).
    TextStyle text_style() const { return resolve_text_style(style_); }
    /// The lines as laid out for the present width (for layout checks).
    const std::vector<std::string>& lines() const;
    /// Pixels from one line's top to the next.
    double line_height() const;

    Vec2 _get_minimum_size() const override;
    /// Breaks the lines again for the width just given (asks for another pass if they change).
    void _layout_children() override { _layout(); }
    void _draw(Canvas& canvas) override;

private:
    struct Layout {
        std::uint64_t text_rev = ~0ull;
        const void* font = nullptr;
        int size = 0;
        double wrap_width = -1.0;
        std::vector<std::string> lines;
        std::vector<double> widths;
        double line_height = 0.0;
        double widest = 0.0;
    };
    const Layout& _layout() const;
    double _wrap_width() const;

    std::string text_;
    std::uint64_t text_rev_ = 0;
    LabelStyle style_;
    HAlign h_align_ = HAlign::left;
    VAlign v_align_ = VAlign::top;
    bool autowrap_ = false;
    bool clip_text_ = false;
    mutable Layout layout_;
};

/// Where a block of `inner` size sits in `outer` size by the alignments, pixels.
Vec2 align_in(Vec2 outer, Vec2 inner, HAlign h, VAlign v);

}  // namespace engine
