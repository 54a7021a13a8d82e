#pragma once
// Themes: the defaults a subtree of controls draws text with. A control without its own font,
// size or colour takes them from the nearest theme among itself and its ancestors.
//
//   auto theme = std::make_shared<Theme>(Theme{.font = ui_font, .font_size = 20});
//   menu_root.set_theme(theme);   // every label, button and field below uses them
#include <memory>
#include <optional>

#include "engine/math/color.h"
#include "engine/render/font.h"

namespace engine {

/// Text size used when neither a control nor any theme above it names one, pixels.
inline constexpr int DEFAULT_FONT_SIZE = 16;

struct Theme {
    FontRef font{};                   ///< null: leave the font to the engine's default
    int font_size = 0;                ///< pixels; 0: not set here
    std::optional<Color> font_color{};  ///< default text colour; unset: white
};

/// Shared, read-only theme; a subtree keeps it alive.
using ThemeRef = std::shared_ptr<const Theme>;

}  // namespace engine
