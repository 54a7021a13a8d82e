#pragma once
// Text pictures: UTF-8 runs rendered with SDL_ttf, with an optional outline, kept in a bounded
// cache keyed by font, size, outline width, colours and text. Opacity is not part of the key:
// drawing applies it, so fading text renders once.
//
//   TextStyle hud{.font = ui_font, .size = 20, .color = *Color::from_hex("#ffe56a"),
//                 .outline_size = 4, .outline_color = *Color::from_hex("#3f3e56")};
//   canvas.draw_text("SCORE 120", {24, 16}, hud);
//   Vec2 box = measure_text("SCORE 120", hud);
#include <cstddef>
#include <string_view>

#include "engine/math/color.h"
#include "engine/math/vec2.h"
#include "engine/render/font.h"
#include "engine/render/texture.h"

namespace engine {

/// How a run of text looks. The outline takes the text colour's opacity.
struct TextStyle {
    FontRef font = nullptr;                 ///< null: the default font
    int size = 16;                          ///< pixels
    Color color = Color::white();
    int outline_size = 0;                   ///< pixels around each glyph; 0 for none
    Color outline_color = Color::black();
    Color shadow_color = Color::transparent();  ///< alpha 0: no shadow
    Vec2 shadow_offset{1.0, 1.0};           ///< pixels, from the text to its shadow
};

/// A rendered run: its picture and where the picture's top-left corner lies relative to the
/// text's top-left corner (negative by the outline width).
struct RenderedText {
    TextureRef texture;  ///< null for empty text or when nothing could be rendered
    Vec2 offset;
};

/// The cached picture of `text` (colours taken opaque); renders it on a cache miss.
[[nodiscard]] RenderedText render_text(std::string_view text, const FontFace& font, int size,
                                       Color color, int outline_size, Color outline_color);

/// Width and height of the text in pixels in that style (outline and shadow not included);
/// zero without any font.
Vec2 measure_text(std::string_view text, const TextStyle& style);

/// Caps the number of cached text pictures (at least 1; 512 at start); drops the oldest.
void set_text_cache_capacity(std::size_t capacity);
/// The number of text pictures cached now.
std::size_t text_cache_size();
/// Forgets every cached text picture.
void clear_text_cache();

}  // namespace engine
