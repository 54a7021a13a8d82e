/*
 * Edits and draws one line of UTF-8 text with a blinking caret. Text events go through
 * insert_text() and the erasing keys through _erase(); both finish in _edited(), which restarts
 * the blink and signals, while set_text() and set_max_length() change the text silently. The caret
 * and the length limit count characters, so utf8_offset() converts to bytes before the string is
 * touched. _text_x() decides where the text starts and updates the scroll as it does so; drawing
 * and click placement both rely on it and so agree.
 */
#include "engine/ui/text_field.h"

#include <optional>

#include <algorithm>
#include <cmath>

#include "engine/core/scene_tree.h"
#include "engine/render/canvas.h"
#include "engine/ui/label.h"
#include "engine/ui/utf8.h"

namespace engine {

namespace {
constexpr double CARET_WIDTH = 2.0;
constexpr double BLINK_PERIOD = 1.2;  // seconds: shown for the first half
constexpr double CARET_GAP = 2.0;     // px between the caret and a placeholder after it

// These keys insert nothing themselves, since characters come in through text events; _gui_input()
// only marks them handled.
bool is_text_key(Key k) {
    switch (k) {
        case Key::a: case Key::d: case Key::w: case Key::s: case Key::r: case Key::space:
            return true;  // Up, Down and Tab are left to focus navigation
        default:
            return false;
    }
}
}  // namespace

TextField::TextField(std::string name) : Control(std::move(name)) {
    set_focus_mode(FocusMode::all);
}

void TextField::set_text(std::string text) {
    // Control characters go first, so they don't use up the length limit.
    text = utf8_strip_controls(text);
    if (max_length_ > 0) text = std::string(utf8_prefix(text, max_length_));
    text_ = std::move(text);
    caret_ = utf8_length(text_);
}

void TextField::set_max_length(std::size_t chars) {
    max_length_ = chars;
    if (max_length_ > 0 && utf8_length(text_) > max_length_) {
        text_ = std::string(utf8_prefix(text_, max_length_));
        // Only the tail was cut, so a caret inside the remaining text keeps its place.
        caret_ = std::min(caret_, max_length_);
    }
}

void TextField::set_caret(std::size_t chars) { caret_ = std::min(chars, utf8_length(text_)); }

void TextField::insert_text(std::string_view typed) {
    std::string add = utf8_strip_controls(typed);
    if (max_length_ > 0) {
        const std::size_t have = utf8_length(text_);
        // Checked before subtracting because the counts are unsigned. With a limit of 5 and 3
        // characters present, typing "xyz" inserts "xy".
        const std::size_t room = have < max_length_ ? max_length_ - have : 0;
        add = std::string(utf8_prefix(add, room));
    }
    if (add.empty()) return;
    // insert() wants a byte offset: after one two-byte character, caret 1 is byte 2.
    text_.insert(utf8_offset(text_, caret_), add);
    caret_ += utf8_length(add);
    _edited();
}

void TextField::_erase(std::size_t from_char, std::size_t to_char) {
    const std::size_t a = utf8_offset(text_, from_char), b = utf8_offset(text_, to_char);
    if (b <= a) return;
    text_.erase(a, b - a);
    // Serves both callers: Backspace passes caret_ - 1 and so moves the caret back, Delete passes
    // caret_ and leaves it in place.
    caret_ = from_char;
    _edited();
}

void TextField::_edited() {
    // Restarting the blink keeps the caret visible right after an edit. Outside a tree there is no
    // clock, and the old time stays.
    if (const SceneTree* t = tree()) blink_from_ = t->time();
    text_changed.emit(text_);
}

void TextField::_focus_entered() {
    if (const SceneTree* t = tree()) blink_from_ = t->time();
}

void TextField::_gui_input(InputEvent& e) {
    if (e.type == InputEventType::pointer_button && e.button == 1) {
        e.set_handled();
        if (e.pressed) set_caret(_caret_at(e.position.x));
        return;
    }
    // Handled even when the field is not editable; the text is then dropped.
    if (e.type == InputEventType::text) {
        e.set_handled();
        if (editable_) insert_text(e.text);
        return;
    }
    if (e.type != InputEventType::key) return;
    const std::size_t length = utf8_length(text_);
    bool used = true;
    if (e.pressed) {
        if (const SceneTree* t = tree()) blink_from_ = t->time();
        switch (e.key) {
            case Key::backspace:
                if (editable_ && caret_ > 0) _erase(caret_ - 1, caret_);
                break;
            case Key::del:
                if (editable_ && caret_ < length) _erase(caret_, caret_ + 1);
                break;
            case Key::left: if (caret_ > 0) --caret_; break;
            case Key::right: if (caret_ < length) ++caret_; break;
            case Key::home: caret_ = 0; break;
            case Key::end: caret_ = length; break;
            case Key::enter:
                // Key repeats are skipped, so holding Enter submits once.
                if (!e.echo) text_submitted.emit(text_);
                break;
            default: used = is_text_key(e.key); break;
        }
    } else {
        // Releases are claimed for the same keys as presses, so both halves of a keystroke are
        // treated alike.
        used = is_text_key(e.key) || e.key == Key::backspace || e.key == Key::del || e.key == Key::left ||
               e.key == Key::right || e.key == Key::home || e.key == Key::end || e.key == Key::enter;
    }
    if (used) e.set_handled();
}

Rect2 TextField::_content_rect() const {
    // The same choice of style as in _draw(), so the text sits inside the box that is drawn.
    const BoxStyle* box = has_focus() && focus_style_ ? &*focus_style_ : (style_ ? &*style_ : nullptr);
    const Rect2 whole({}, size());
    return box ? box->content_rect(whole) : whole;
}

double TextField::_text_x() const {
    const TextStyle ts = resolve_text_style(text_style_);
    const Rect2 inner = _content_rect();
    const double width = measure_text(text_, ts).x;
    // Keeps a caret's width free, so a caret after the last character still fits.
    const double room = std::max(0.0, inner.size.x - CARET_WIDTH);
    if (width <= room) {
        scroll_ = 0.0;
        return inner.position.x + align_in({room, 0.0}, {width, 0.0}, text_align_, VAlign::top).x;
    }
    // Too long to show whole: scroll just enough to keep the caret inside, then on to the next
    // character boundary, so the left edge never shows half a glyph.
    const double caret_x = measure_text(utf8_prefix(text_, caret_), ts).x;
    // Starting from the previous scroll keeps the text still while the caret moves within view.
    // With room 100, scroll 0 and the caret at 250, this gives 150.
    scroll_ = std::clamp(scroll_, caret_x - room, caret_x);
    // After deletions this pulls the text back towards its start when the scroll has passed width
    // - room. The width exceeds the room here, so the upper bound is positive, as clamp needs.
    scroll_ = std::clamp(scroll_, 0.0, width - room);
    const std::size_t length = utf8_length(text_);
    for (std::size_t i = 0; i <= length; ++i) {
        const double boundary = measure_text(utf8_prefix(text_, i), ts).x;
        // The tolerance accepts a boundary that rounding left a hair below the scroll, instead of
        // skipping a whole character.
        if (boundary + 1e-9 < scroll_) continue;
        scroll_ = boundary;  // at most the caret's own boundary, so the caret stays inside
        break;
    }
    return inner.position.x - scroll_;
}

std::size_t TextField::_caret_at(double local_x) const {
    const TextStyle ts = resolve_text_style(text_style_);
    const double start = _text_x();
    const std::size_t length = utf8_length(text_);
    std::size_t best = 0;
    double best_d = std::abs(local_x - start);
    for (std::size_t i = 1; i <= length; ++i) {
        const double x = start + measure_text(utf8_prefix(text_, i), ts).x;
        const double d = std::abs(local_x - x);
        // Strictly less, so a click exactly midway picks the earlier position. With 10 px
        // characters starting at 0, x = 14 is 4 from position 1 and 6 from position 2, so 1 wins.
        if (d < best_d) {
            best = i;
            best_d = d;
        }
    }
    return best;
}

Vec2 TextField::_get_minimum_size() const {
    const TextStyle ts = resolve_text_style(text_style_);
    const FontRef face = font_or_default(ts.font);
    const double line = face ? face->line_height(ts.size) : 0.0;
    const Vec2 margins = style_ ? style_->minimum_size() : Vec2{};
    // The text plays no part in the width, so typing never changes the minimum size; long text
    // scrolls instead.
    return {margins.x + CARET_WIDTH, margins.y + line};
}

void TextField::_draw(Canvas& canvas) {
    const bool focused = has_focus();
    const Rect2 whole({}, size());
    if (focused && focus_style_) focus_style_->draw(canvas, whole);
    else if (style_) style_->draw(canvas, whole);

    const Rect2 inner = _content_rect();
    TextStyle ts = resolve_text_style(text_style_);
    const FontRef face = font_or_default(ts.font);
    const double line = face ? face->line_height(ts.size) : 0.0;
    const double y = std::round(inner.position.y + (inner.size.y - line) * 0.5);
    // Cuts off scrolled text at the content edges; it must be matched by the pop_clip() at the
    // end.
    canvas.push_clip(inner);
    // With only the placeholder showing, the caret stands just before it, never across it.
    std::optional<double> caret_x;
    if (text_.empty()) {
        if (!placeholder_.empty()) {
            TextStyle ps = ts;
            if (placeholder_color_) ps.color = *placeholder_color_;
            else ps.color = ts.color.with_alpha(ts.color.a * 0.6);
            const double w = measure_text(placeholder_, ps).x;
            const double room = std::max(0.0, inner.size.x - CARET_WIDTH - CARET_GAP);
            const double x = inner.position.x + CARET_WIDTH + CARET_GAP +
                             align_in({room, 0.0}, {w, 0.0}, text_align_, VAlign::top).x;
            canvas.draw_text(placeholder_, {std::round(x), y}, ps);
            // Undoes the offset added to x. Left aligned in a box starting at 4, the placeholder
            // is drawn at 8 and the caret at 4.
            caret_x = std::round(x) - CARET_GAP - CARET_WIDTH;
        }
    } else {
        canvas.draw_text(text_, {std::round(_text_x()), y}, ts);
    }
    const SceneTree* t = tree();
    const double since = t ? t->time() - blink_from_ : 0.0;
    // Visible for the first 0.6 s of each 1.2 s: 1.5 s after a restart the remainder is 0.3, so it
    // shows. Without a tree the elapsed time is 0 and the caret stays on.
    if (focused && editable_ && std::fmod(std::max(0.0, since), BLINK_PERIOD) < BLINK_PERIOD * 0.5) {
        const double x = caret_x.value_or(std::round(_text_x() + measure_text(utf8_prefix(text_, caret_), ts).x));
        canvas.draw_rect({x, y, CARET_WIDTH, line}, ts.color);
    }
    canvas.pop_clip();
}

}  // namespace engine
