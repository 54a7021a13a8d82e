#pragma once
// The little markup of rich text: plain text with tags in square brackets.
//
//   [url=https://example.org]a link[/url]   [url]https://example.org[/url]
//   [color=#ffaf4d]orange[/color]   [b]bold[/b]   [center]a centred paragraph[/center]
//   [right]...[/right]   [lb] and [rb] for literal brackets
//
// A tag that is not one of these, or a closing tag that closes nothing open, stays as text.
// "\n" ends a paragraph; so do [center] and [right] (and their closing tags) inside one.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/color.h"
#include "engine/ui/control.h"

namespace engine {

/// A run of text with one look.
struct RichRun {
    std::string text{};
    std::optional<Color> color{};  ///< unset: the control's text colour
    std::string url{};             ///< empty: not a link
    bool bold = false;
    bool operator==(const RichRun&) const = default;
};

/// A paragraph: its alignment (unset: the control's) and its runs.
struct RichParagraph {
    std::optional<HAlign> align{};
    std::vector<RichRun> runs{};
    bool operator==(const RichParagraph&) const = default;
};

/// Splits markup into paragraphs of runs.
std::vector<RichParagraph> parse_rich_text(std::string_view markup);

/// The text without tags, paragraphs joined by "\n".
std::string rich_plain_text(const std::vector<RichParagraph>& paragraphs);

}  // namespace engine
