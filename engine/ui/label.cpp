/*
 * Breaks a label's text into lines, measures them and draws them aligned in its rectangle. Minimum
 * size, line queries and drawing share one cached layout, rebuilt on demand when text, font, size
 * or wrap width differ from those it was built with. A wrapped label's height depends on its
 * width, so a changed line count asks the UI for another layout pass.
 */
#include "engine/ui/label.h"

#include <algorithm>
#include <cmath>

#include "engine/render/canvas.h"
#include "engine/ui/gui.h"
#include "engine/ui/text_layout.h"

namespace engine {

Label::Label(std::string name, std::string text) : Control(std::move(name)), text_(std::move(text)) {
    // Gui::control_at skips the label, so the pointer reaches whatever lies beneath it.
    set_pointer_filter(PointerFilter::ignore);
}

void Label::set_text(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    ++text_rev_;
}

void Label::set_style(LabelStyle style) {
    style_ = std::move(style);
    ++text_rev_;
}

void Label::set_font_size(int size) {
    style_.size = size;
    ++text_rev_;
}

// Colour affects no measurement, and _draw resolves the style afresh, so the cached layout stays
// valid.
void Label::set_font_color(Color color) { style_.color = color; }

void Label::set_align(HAlign h, VAlign v) {
    h_align_ = h;
    v_align_ = v;
}

double Label::_wrap_width() const {
    if (!autowrap_) return 0.0;
    return std::max(size().x, custom_minimum_size().x);
}

const Label::Layout& Label::_layout() const {
    const TextStyle st = text_style();
    const FontRef face = font_or_default(st.font);
    const double wrap = _wrap_width();
    Layout& l = layout_;
    // Comparing the resolved font and size also catches theme changes, which leave text_rev_
    // untouched.
    if (l.text_rev == text_rev_ && l.font == face.get() && l.size == st.size && l.wrap_width == wrap)
        return l;
    l.text_rev = text_rev_;
    l.font = face.get();
    l.size = st.size;
    l.wrap_width = wrap;
    const auto measure = [&](std::string_view run) { return face ? face->measure(run, st.size).x : 0.0; };
    // Taken before break_lines overwrites the old lines.
    const std::size_t old_lines = l.lines.size();
    break_lines(text_, wrap, measure, l.lines);
    if (autowrap_ && l.lines.size() != old_lines) request_layout_pass();
    l.widths.clear();
    l.widest = 0.0;
    for (const auto& line : l.lines) {
        l.widths.push_back(measure(line));
        l.widest = std::max(l.widest, l.widths.back());
    }
    l.line_height = face ? face->line_height(st.size) : 0.0;
    return l;
}

const std::vector<std::string>& Label::lines() const { return _layout().lines; }
double Label::line_height() const { return _layout().line_height; }

Vec2 Label::_get_minimum_size() const {
    const Layout& l = _layout();
    // Empty text still reserves one line's height.
    const double height = l.line_height * static_cast<double>(std::max<std::size_t>(1, l.lines.size()));
    const double width = (autowrap_ || clip_text_) ? 0.0 : l.widest;
    return {width, height};
}

// An inner size larger than the outer gives a negative offset: 140 centred in 100 starts at -20.
Vec2 align_in(Vec2 outer, Vec2 inner, HAlign h, VAlign v) {
    Vec2 p;
    if (h == HAlign::center) p.x = (outer.x - inner.x) * 0.5;
    else if (h == HAlign::right) p.x = outer.x - inner.x;
    if (v == VAlign::center) p.y = (outer.y - inner.y) * 0.5;
    else if (v == VAlign::bottom) p.y = outer.y - inner.y;
    return p;
}

void Label::_draw(Canvas& canvas) {
    if (text_.empty()) return;
    const Layout& l = _layout();
    const TextStyle st = text_style();
    const Vec2 block{l.widest, l.line_height * static_cast<double>(l.lines.size())};
    // The block is placed vertically as a whole; each line is then aligned horizontally by its own
    // width.
    const double top = align_in(size(), block, h_align_, v_align_).y;
    if (clip_text_) canvas.push_clip(Rect2({}, size()));
    for (std::size_t i = 0; i < l.lines.size(); ++i) {
        if (l.lines[i].empty()) continue;
        const double x = align_in(size(), {l.widths[i], 0.0}, h_align_, VAlign::top).x;
        const double y = top + l.line_height * static_cast<double>(i);
        canvas.draw_text(l.lines[i], {std::round(x), std::round(y)}, st);
    }
    if (clip_text_) canvas.pop_clip();
}

}  // namespace engine
