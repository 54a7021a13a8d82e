#pragma once
// Rich text: wrapped paragraphs in the little markup of rich_text_markup.h, with links that
// report their address when clicked.
//
//   auto& credits = column.create_child<RichText>("Credits",
//       "[center]Font by [url=https://example.org/font]Someone[/url][/center]");
//   credits.set_fit_content(true);     // as high as its lines, never scrolling
//   credits.link_clicked.connect(menu, [](const std::string& url) { open_url(url); });
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ui/control.h"
#include "engine/ui/rich_text_markup.h"

namespace engine {

class RichText : public Control {
public:
    explicit RichText(std::string name = "RichText", std::string markup = "");

    const std::string& text() const { return markup_; }
    /// Replaces the markup.
    void set_text(std::string markup);
    const std::vector<RichParagraph>& paragraphs() const { return paragraphs_; }
    /// The text without tags.
    std::string plain_text() const { return rich_plain_text(paragraphs_); }

    /// Font, size, default colour, outline and shadow.
    const LabelStyle& style() const { return style_; }
    void set_style(LabelStyle style);
    /// Alignment of paragraphs without [center] or [right].
    void set_h_align(HAlign a) { h_align_ = a; }
    /// Break lines to fit the width (on at start).
    void set_autowrap(bool on) { autowrap_ = on; }
    /// The minimum height follows the content, so the text grows instead of overflowing.
    bool fit_content() const { return fit_content_; }
    void set_fit_content(bool on) { fit_content_ = on; }
    /// Underline links (on at start).
    void set_link_underline(bool on) { link_underline_ = on; }

    /// Height of all lines at the present width, pixels.
    double content_height() const;
    /// Number of laid-out lines at the present width.
    std::size_t line_count() const;
    /// The address of the link at a local point, or empty.
    std::string link_at(Vec2 local) const;

    /// A link was clicked (pressed and released on it); the address as written.
    Signal<const std::string&> link_clicked;

    Vec2 _get_minimum_size() const override;
    /// Breaks the lines again for the width just given (asks for another pass if they change).
    void _layout_children() override { _layout(); }
    void _gui_input(InputEvent& event) override;
    void _draw(Canvas& canvas) override;

private:
    struct Piece {
        std::string text;
        Rect2 box;  ///< local pixels
        std::size_t paragraph;
        std::size_t run;
    };
    struct Layout {
        std::uint64_t rev = ~0ull;
        const void* font = nullptr;
        int size = 0;
        double width = -1.0;
        std::vector<Piece> pieces;
        double height = 0.0;
        std::size_t lines = 0;
    };
    const Layout& _layout() const;
    const RichRun& _run(const Piece& p) const { return paragraphs_[p.paragraph].runs[p.run]; }

    std::string markup_;
    std::vector<RichParagraph> paragraphs_;
    std::uint64_t rev_ = 0;
    LabelStyle style_;
    HAlign h_align_ = HAlign::left;
    bool autowrap_ = true;
    bool fit_content_ = false;
    bool link_underline_ = true;
    std::string pressed_link_;
    mutable Layout layout_;
};

}  // namespace engine
