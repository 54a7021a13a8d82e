#pragma once
// The text style of a label, button or field: what it sets itself, with the rest left to the
// theme (see Control::resolve_text_style).
#include <optional>

#include "engine/math/color.h"
#include "engine/math/vec2.h"
#include "engine/render/font.h"

namespace engine {

struct LabelStyle {
    FontRef font{};                        ///< null: the theme's font, else the engine's default
    int size = 0;                          ///< pixels; 0: the theme's size
    std::optional<Color> color{};          ///< unset: the theme's colour, else white
    int outline_size = 0;                  ///< pixels around each glyph; 0 for none
    Color outline_color = Color::black();
    Color shadow_color = Color::transparent();  ///< alpha 0: no shadow
    Vec2 shadow_offset{1.0, 1.0};          ///< pixels from the text to its shadow
};

}  // namespace engine
