/*
 * Builds the shared look as style values that callers apply themselves; the volume slider is the
 * exception and is styled in place. Box styles come from fixed constants, while text styles and
 * the theme first fetch the UI font, whose path is worked out from the [ui] settings on each call.
 * Nothing is kept between calls here, so a changed setting takes effect with the next style made.
 * A font that does not load leaves a null font in the style, and the style is still returned.
 */
#include "game/systems/ui_style.h"

#include "engine/ui/slider.h"

#include <memory>

#include "engine/core/log.h"
#include "engine/files/paths.h"
#include "game/systems/game_config.h"
#include "game/systems/menu_layout.h"

namespace skyrend {

engine::BoxStyle UiStyle::panel_stylebox() {
    return engine::BoxStyle{
        .bg_color = PANEL_BG,
        .border_width = engine::BoxSides::all(PANEL_BORDER_WIDTH),
        .border_color = PANEL_BORDER,
        .corner_radius = engine::BoxCorners::all(0.0),
        .shadow_size = 0.0,
        .content_margin = engine::BoxSides::all(0.0),
    };
}

// Track and grabber start as button styles, which bring a 4-pixel border and text margins; both
// are overwritten, with 2 pixels and no margins. The fill is gold at 0.55 alpha with no border
// set, so it stays distinct from the solid gold grabber.
void UiStyle::style_volume_slider(engine::Slider& slider) {
    engine::BoxStyle track = _make_button_style(COLOR_PANEL_SOLID, COLOR_GOLD);
    track.border_width = engine::BoxSides::all(2.0);
    track.content_margin = {};
    slider.set_track_style(track);
    engine::BoxStyle fill{.bg_color = COLOR_GOLD.with_alpha(0.55)};
    slider.set_fill_style(fill);
    engine::BoxStyle grabber = _make_button_style(COLOR_GOLD, COLOR_INK);
    grabber.border_width = engine::BoxSides::all(2.0);
    grabber.content_margin = {};
    slider.set_grabber_style(grabber);
    slider.set_grabber_size(MenuLayout::metrics().slider_grabber);
}

engine::BoxStyle UiStyle::_make_button_style(engine::Color fill_color, engine::Color border_color) {
    return engine::BoxStyle{
        .bg_color = fill_color,
        .border_width = engine::BoxSides::all(4.0),
        .border_color = border_color,
        .corner_radius = engine::BoxCorners::all(0.0),
        .shadow_size = 0.0,
        .content_margin = {.left = 14.0, .top = 8.0, .right = 14.0, .bottom = 8.0},
    };
}

namespace {

// The one place where gold text with an ink outline is put together; the label makers below differ
// only in font screen, size and outline.
engine::LabelStyle gold_outlined(engine::FontRef font, int size, int outline) {
    return engine::LabelStyle{
        .font = std::move(font),
        .size = size,
        .color = UiStyle::COLOR_GOLD,
        .outline_size = outline,
        .outline_color = UiStyle::COLOR_INK,
    };
}

}  // namespace

engine::LabelStyle UiStyle::_make_title_label_settings(UiScreen screen) {
    // The size is passed as it stands. The map title and medium labels do the same, while small
    // labels and the theme send theirs through MenuLayout::text_size.
    return gold_outlined(_load_ui_font(screen), 96, 8);
}

engine::LabelStyle UiStyle::_make_map_title_label_settings() {
    return gold_outlined(_load_ui_font(UiScreen::map), 48, 8);
}

engine::LabelStyle UiStyle::_make_medium_label_settings() {
    return gold_outlined(_load_ui_font(UiScreen::map), 32, 5);
}

engine::LabelStyle UiStyle::_make_small_label_settings(int font_size) {
    return gold_outlined(_load_ui_font(UiScreen::map), MenuLayout::text_size(font_size), 3);
}

std::string UiStyle::_get_ui_font_path() {
    const std::string file = GameConfig::text_value("ui", "font_file", "");
    // Must come before the join: without a file name the directory alone would be taken for a font
    // path.
    if (file.empty()) return {};
    if (engine::is_pack_path(file) || engine::is_save_path(file)) return file;
    return engine::join_resource_path(GameConfig::text_value("ui", "font_directory", ""), file);
}

engine::FontRef UiStyle::_load_ui_font(UiScreen screen) {
    const std::string path = _get_ui_font_path();
    engine::FontRef font = path.empty() ? nullptr : engine::FontFace::load(path);
    // An empty path warns too, with nothing after the colon, because only the null font and the
    // screen are tested.
    if (!font && screen != UiScreen::campaign_complete) engine::log_warning("Could not load UI font: " + path);
    return font;
}

// Same lookup as _load_ui_font but with no warning on any screen, so a missing font goes
// unreported here.
engine::FontRef UiStyle::_load_ui_font_quietly() {
    const std::string path = _get_ui_font_path();
    return path.empty() ? nullptr : engine::FontFace::load(path);
}

engine::ThemeRef UiStyle::_make_ui_theme(UiScreen screen) {
    return std::make_shared<const engine::Theme>(engine::Theme{
        .font = _load_ui_font(screen),
        .font_size = MenuLayout::text_size(static_cast<int>(GameConfig::int_value("ui", "font_size", 20))),
    });
}

}  // namespace skyrend
