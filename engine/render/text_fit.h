#pragma once
// Fitting a run of text into a width: the text as it is when it fits, else cut at a character
// boundary with "..." after it, so a narrow column never shows half a glyph.
//
//   cell.set_text(ellipsize_to_width("Kovengrad Works", cell_style, 150.0));   // "Kovengrad W..."
#include <string>
#include <string_view>

#include "engine/render/text.h"

namespace engine {

/// The mark that ends a shortened text.
inline constexpr std::string_view ELLIPSIS = "...";

/// The longest beginning of `text` of at most `max_bytes` bytes that ends on a character
/// boundary: how a text from outside (a service's answer) is bounded to what a screen can show
/// before it is measured.
std::string_view cut_to_bytes(std::string_view text, std::size_t max_bytes);

/// `text` if it measures at most `max_width` px in `style`; otherwise its longest beginning
/// (whole UTF-8 characters, trailing blanks dropped) that still fits with `ELLIPSIS` after it;
/// just `ELLIPSIS` when no character does. Without a font (nothing measures) the text as it is.
/// Takes a few measures of beginnings about as long as what fits (doubling, then halving), so a
/// text of megabytes costs little more than a short one.
std::string ellipsize_to_width(std::string_view text, const TextStyle& style, double max_width);

}  // namespace engine
