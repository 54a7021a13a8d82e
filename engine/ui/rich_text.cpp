/*
 * Turns parsed markup into positioned pieces of text, then draws them and finds links by them.
 * Setting the text or the style raises a revision number, and _layout() rebuilds its cached pieces
 * when that number, the font, the size or the wrapping width differs from the last build. Drawing,
 * link lookup and the content measurements all go through _layout(), so they agree on where the
 * text is. Pieces refer to their paragraph and run by index, so they are valid only for the
 * paragraphs they were built from.
 */
#include "engine/ui/rich_text.h"

#include <algorithm>
#include <cmath>

#include "engine/render/canvas.h"
#include "engine/ui/gui.h"

namespace engine {

namespace {
constexpr double BOLD_EXTRA = 1.0;  // bold is drawn twice, one pixel apart
}

RichText::RichText(std::string name, std::string markup) : Control(std::move(name)) {
    set_text(std::move(markup));
}

void RichText::set_text(std::string markup) {
    markup_ = std::move(markup);
    paragraphs_ = parse_rich_text(markup_);
    // The cached pieces hold indices into the old paragraphs, so the revision must change together
    // with them.
    ++rev_;
}

void RichText::set_style(LabelStyle style) {
    style_ = std::move(style);
    ++rev_;
}

const RichText::Layout& RichText::_layout() const {
    const TextStyle ts = resolve_text_style(style_);
    const FontRef face = font_or_default(ts.font);
    // A width of 0 means no limit: lines neither wrap nor shift for alignment. The custom minimum
    // width stands in while the control is still narrower than that.
    const double width = autowrap_ ? std::max(size().x, custom_minimum_size().x) : 0.0;
    Layout& l = layout_;
    if (l.rev == rev_ && l.font == face.get() && l.size == ts.size && l.width == width) return l;
    l.rev = rev_;
    l.font = face.get();
    l.size = ts.size;
    l.width = width;
    l.pieces.clear();
    const std::size_t old_lines = l.lines;
    l.lines = 0;
    const double line_h = face ? face->line_height(ts.size) : 0.0;
    const auto measure = [&](std::string_view s, bool bold) {
        if (!face || s.empty()) return 0.0;
        // The second strike of bold widens the whole piece by one pixel, not each glyph.
        return face->measure(s, ts.size).x + (bold ? BOLD_EXTRA : 0.0);
    };

    double y = 0.0;
    for (std::size_t pi = 0; pi < paragraphs_.size(); ++pi) {
        const RichParagraph& para = paragraphs_[pi];
        const HAlign align = para.align.value_or(h_align_);
        std::size_t line_start = l.pieces.size();
        double x = 0.0;
        bool line_has_word = false;

        // Closes the current line and starts the next. Pieces are placed from x 0 and moved only
        // here, because the shift needs the finished width: 150 used of 200 moves a centred line
        // by 25.
        const auto end_line = [&]() {
            // Shift the finished line by its alignment.
            const double used = x;
            double shift = 0.0;
            if (width > 0.0 && align == HAlign::center) shift = std::round((width - used) * 0.5);
            else if (width > 0.0 && align == HAlign::right) shift = width - used;
            for (std::size_t k = line_start; k < l.pieces.size(); ++k) l.pieces[k].box.position.x += shift;
            y += line_h;
            ++l.lines;
            line_start = l.pieces.size();
            x = 0.0;
            line_has_word = false;
        };

        // Words are runs of non-spaces, possibly across runs; spaces sit between them.
        struct Seg {
            std::size_t run;
            std::string_view text;
            bool space;
        };
        // A word may span several segments: "on" followed by a bold "ward" gives two segments with
        // no space between, which are measured and wrapped as one word. The views point into the
        // runs' text, so the paragraphs must not change during the loop.
        std::vector<Seg> segs;
        for (std::size_t ri = 0; ri < para.runs.size(); ++ri) {
            std::string_view t = para.runs[ri].text;
            while (!t.empty()) {
                const bool space = t.front() == ' ';
                std::size_t n = 0;
                while (n < t.size() && (t[n] == ' ') == space) ++n;
                segs.push_back({ri, t.substr(0, n), space});
                t.remove_prefix(n);
            }
        }
        std::size_t i = 0;
        while (i < segs.size()) {
            // Each turn takes the spaces before a word together with the word, since whether those
            // spaces are kept depends on whether the word still fits.
            std::size_t spaces_end = i;
            double space_w = 0.0;
            while (spaces_end < segs.size() && segs[spaces_end].space) {
                space_w += measure(segs[spaces_end].text, false);
                ++spaces_end;
            }
            std::size_t word_end = spaces_end;
            double word_w = 0.0;
            while (word_end < segs.size() && !segs[word_end].space) {
                word_w += measure(segs[word_end].text, para.runs[segs[word_end].run].bold);
                ++word_end;
            }
            // With width 100, x 70, a space of 5 and a word of 30, the sum 105 wraps and the space
            // is dropped. A line without a word never wraps, so a word wider than the control
            // stays on a line of its own and overflows.
            const bool wrap = width > 0.0 && line_has_word && x + space_w + word_w > width;
            if (wrap) {
                end_line();
            } else {
                for (std::size_t k = i; k < spaces_end; ++k) {
                    const double w = measure(segs[k].text, false);
                    l.pieces.push_back({std::string(segs[k].text), {x, y, w, line_h}, pi, segs[k].run});
                    x += w;
                }
            }
            for (std::size_t k = spaces_end; k < word_end; ++k) {
                const double w = measure(segs[k].text, para.runs[segs[k].run].bold);
                l.pieces.push_back({std::string(segs[k].text), {x, y, w, line_h}, pi, segs[k].run});
                x += w;
                line_has_word = true;
            }
            i = word_end;
        }
        // This also runs for a paragraph without text, which therefore takes up one blank line.
        end_line();
    }
    l.height = y;
    // The minimum height depends on the line count, so a changed count needs another pass. Asking
    // again at the same width, font, size and revision returns from the cache above, which ends
    // the cycle.
    if (fit_content_ && l.lines != old_lines) request_layout_pass();
    return l;
}

double RichText::content_height() const { return _layout().height; }
std::size_t RichText::line_count() const { return _layout().lines; }

std::string RichText::link_at(Vec2 local) const {
    for (const Piece& p : _layout().pieces) {
        const RichRun& run = _run(p);
        // Spaces inside a link are pieces with its address too, so the gaps between its words on a
        // line can be clicked.
        if (!run.url.empty() && p.box.has_point(local)) return run.url;
    }
    return {};
}

Vec2 RichText::_get_minimum_size() const {
    if (!fit_content_) return {};
    return {0.0, content_height()};
}

void RichText::_gui_input(InputEvent& e) {
    // Button 1 is marked handled wherever it lands, on a link or not.
    if (e.type != InputEventType::pointer_button || e.button != 1) return;
    e.set_handled();
    if (e.pressed) {
        pressed_link_ = link_at(e.position);
        return;
    }
    const std::string released = link_at(e.position);
    // Addresses are compared, not pieces, so pressing on one line of a wrapped link and releasing
    // on another counts as a click.
    const bool same = !pressed_link_.empty() && released == pressed_link_;
    pressed_link_.clear();
    // The signal passes a local copy, so a handler may replace the text without changing the
    // address it was given.
    if (same) link_clicked.emit(released);
}

void RichText::_draw(Canvas& canvas) {
    const Layout& l = _layout();
    const TextStyle base = resolve_text_style(style_);
    const FontRef face = font_or_default(base.font);
    const double underline_y = face ? face->ascent(base.size) + 1.0 : 0.0;
    // One sixteenth of the text size, at least a pixel: size 16 gives 1 and size 40 gives 3.
    const double underline_h = std::max(1.0, std::round(base.size / 16.0));
    for (const Piece& p : l.pieces) {
        const RichRun& run = _run(p);
        TextStyle ts = base;
        if (run.color) ts.color = *run.color;
        const Vec2 at{std::round(p.box.position.x), std::round(p.box.position.y)};
        // A piece holds at least one character and is either all spaces or has none, so the first
        // character decides. Spaces skip the text but still get the underline below, which keeps a
        // link's line unbroken.
        if (p.text.front() != ' ') {
            canvas.draw_text(p.text, at, ts);
            if (run.bold) canvas.draw_text(p.text, at + Vec2{BOLD_EXTRA, 0.0}, ts);
        }
        if (!run.url.empty() && link_underline_ && face)
            canvas.draw_rect({at.x, at.y + underline_y, p.box.size.x, underline_h}, ts.color);
    }
}

}  // namespace engine
