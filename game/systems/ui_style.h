#pragma once
// The look every screen shares: translucent dark-violet panels with a thin gold border, gold
// pixel-font text with a dark outline, square buttons that change colour with their state.
//
//   auto& panel = screen.create_child<engine::Panel>("MainPanel", UiStyle::panel_stylebox());
//   screen.set_theme(UiStyle::_make_ui_theme(UiScreen::main_menu));
//   title.set_style(UiStyle::_make_medium_label_settings());
//
// The screens' shared operations live beside this file: buttons and the hover sound in
// ui_style_buttons.h, backgrounds in ui_style_background.h, the title, flag, barrel, version
// label and panel fitting in ui_style_decor.h. Where screens differ, the operation takes the
// screen it works for.
//
// Contents: screens · palette and panel constants · box styles · text styles · font and theme
#include <string>

#include "engine/math/color.h"
#include "engine/render/font.h"
#include "engine/ui/box_style.h"
#include "engine/ui/label_style.h"
#include "engine/ui/theme.h"

namespace engine {
class Slider;
}  // namespace engine

namespace skyrend {

/// The screens that use the kit, where they differ in how (warnings, layers, looks).
enum class UiScreen { main_menu, map, battle, campaign_complete };

namespace palette_detail {
constexpr engine::Color rgb(unsigned hex, double alpha = 1.0) {
    return engine::Color::from_bytes(static_cast<int>((hex >> 16) & 0xff), static_cast<int>((hex >> 8) & 0xff),
                                     static_cast<int>(hex & 0xff))
        .with_alpha(alpha);
}
}  // namespace palette_detail

/// The shared look: constants and the style makers. No instances.
class UiStyle {
public:
    UiStyle() = delete;

    // --- panel constants ------------------------------------------------------------------
    /// Panel fill: #1e1834 at alpha 0.82.
    static constexpr engine::Color PANEL_BG = palette_detail::rgb(0x1e1834, 0.82);
    /// Panel border: #ffe56a at alpha 0.85.
    static constexpr engine::Color PANEL_BORDER = palette_detail::rgb(0xffe56a, 0.85);
    /// Panel border width on each side, pixels.
    static constexpr int PANEL_BORDER_WIDTH = 3;
    /// Space between a fitted panel's edge and its content, pixels.
    static constexpr double PANEL_PADDING = 26.0;

    // --- palette --------------------------------------------------------------------------
    static constexpr engine::Color COLOR_GOLD = palette_detail::rgb(0xffe56a);             ///< text, borders
    static constexpr engine::Color COLOR_ORANGE = palette_detail::rgb(0xffaf4d);           ///< pressed text and border
    static constexpr engine::Color COLOR_MUTED = palette_detail::rgb(0x808196);            ///< disabled and placeholder text
    static constexpr engine::Color COLOR_INK = palette_detail::rgb(0x141620);              ///< outlines, shadows, dims
    static constexpr engine::Color COLOR_PANEL_SOLID = palette_detail::rgb(0x1e1834, 0.92);  ///< normal button fill
    static constexpr engine::Color COLOR_PANEL_HOVER = palette_detail::rgb(0x323350, 0.96);  ///< hover fill
    static constexpr engine::Color COLOR_FREED = palette_detail::rgb(0x8cffa9);            ///< freed locations
    static constexpr engine::Color COLOR_PRESSED = palette_detail::rgb(0x78273f, 0.96);    ///< pressed fill
    static constexpr engine::Color COLOR_DISABLED = palette_detail::rgb(0x1e1834, 0.55);   ///< disabled fill
    static constexpr engine::Color COLOR_DISABLED_BORDER = palette_detail::rgb(0x49475c);  ///< disabled border
    static constexpr engine::Color COLOR_BACKDROP = palette_detail::rgb(0x3f3e56);         ///< screen without a picture
    static constexpr engine::Color COLOR_WHITE = palette_detail::rgb(0xffffff);            ///< hover text and border

    // --- box styles -----------------------------------------------------------------------
    /// A new panel style: PANEL_BG fill, PANEL_BORDER of PANEL_BORDER_WIDTH on all sides, square
    /// corners, no content margins.
    static engine::BoxStyle panel_stylebox();
    /// A button style: the given fill and border, a 4-pixel border, square corners, content
    /// margins of 14 left and right and 8 top and bottom.
    static engine::BoxStyle _make_button_style(engine::Color fill_color, engine::Color border_color);
    /// A volume slider's look: a dark track framed in gold, gold up to the grabber, a gold grabber.
    static void style_volume_slider(engine::Slider& slider);

    // --- text styles ----------------------------------------------------------------------
    /// Title letters: UI font at 96, gold, outline 8 in ink. The font is loaded for `screen`.
    static engine::LabelStyle _make_title_label_settings(UiScreen screen = UiScreen::main_menu);
    /// The map's header: UI font at 48, gold, outline 8 in ink.
    static engine::LabelStyle _make_map_title_label_settings();
    /// Map panel titles and pop-up titles: UI font at 32, gold, outline 5 in ink.
    static engine::LabelStyle _make_medium_label_settings();
    /// Table cells and small texts: UI font at `font_size`, gold, outline 3 in ink.
    static engine::LabelStyle _make_small_label_settings(int font_size = 16);

    // --- font and theme -------------------------------------------------------------------
    /// `[ui] font_file` resolved with `[ui] font_directory` (pack:// and save:// names as they
    /// are; an empty directory leaves the name alone; one trailing "/" dropped); may be empty.
    static std::string _get_ui_font_path();
    /// Loads the UI font afresh; null when it does not load (an empty path included), after
    /// "Could not load UI font: %s" on every screen but the campaign complete screen.
    static engine::FontRef _load_ui_font(UiScreen screen = UiScreen::main_menu);
    /// The UI font for labels that fall back to the default font in silence (the floating
    /// score): null without loading when `font_file` is empty, null when it does not load.
    static engine::FontRef _load_ui_font_quietly();
    /// A theme with the UI font and `[ui] font_size` (default 20); for a menu screen's root.
    static engine::ThemeRef _make_ui_theme(UiScreen screen = UiScreen::main_menu);

    /// Size of a styled button's text, pixels.
    static constexpr int BUTTON_FONT_SIZE = 32;
};

}  // namespace skyrend
