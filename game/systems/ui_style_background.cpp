/*
 * Turns a screen into its background control in three steps: the screen selects a pair of [ui]
 * keys, the keys give a path, and the path gives a texture. Each step passes on "nothing" as an
 * empty path or a null texture, and _add_background answers that with a plain colour fill, so the
 * caller gets a control either way. Only a non-empty path that fails to load can cause a warning.
 */
#include "game/systems/ui_style_background.h"

#include "engine/core/log.h"
#include "engine/files/paths.h"
#include "engine/ui/panel.h"
#include "engine/ui/picture.h"
#include "game/systems/game_config.h"

namespace skyrend {

namespace {

struct BackgroundKeys {
    const char* file_key;
    const char* directory_key;
    const char* warning;  // null: silent
};

// The battle yields three nulls, so file_key has to be tested before it is used as a settings key.
BackgroundKeys keys_for(UiScreen screen) {
    switch (screen) {
    case UiScreen::main_menu:
        return {"main_menu_background_image", "main_menu_background_directory", "Could not load main menu background: "};
    case UiScreen::map:
        return {"map_menu_background_image", "map_menu_background_directory", "Could not load map menu background: "};
    // A picture of its own is still looked up in the main menu's directory, and a failed load is
    // reported. The fallback pair carries a null warning and stays silent.
    case UiScreen::campaign_complete:
        // A pack without a picture of its own for it shows the main menu's there.
        if (GameConfig::has_value("ui", "campaign_complete_background_image"))
            return {"campaign_complete_background_image", "main_menu_background_directory",
                    "Could not load campaign complete background: "};
        return {"main_menu_background_image", "main_menu_background_directory", nullptr};
    case UiScreen::battle:
        break;
    }
    return {nullptr, nullptr, nullptr};
}

}  // namespace

std::string _get_configured_background_path(UiScreen screen) {
    const BackgroundKeys keys = keys_for(screen);
    if (!keys.file_key) return {};
    const std::string file = GameConfig::text_value("ui", keys.file_key, "");
    if (file.empty()) return {};
    // Full pack and save paths skip the directory setting; other names are joined to it.
    if (engine::is_pack_path(file) || engine::is_save_path(file)) return file;
    return engine::join_resource_path(GameConfig::text_value("ui", keys.directory_key, ""), file);
}

engine::TextureRef _load_configured_background_texture(UiScreen screen) {
    const std::string path = _get_configured_background_path(screen);
    if (path.empty()) return nullptr;
    engine::TextureRef picture = engine::load_texture(path);
    if (!picture) {
        // The keys are fetched again because the path alone no longer tells which screen's warning
        // applies.
        if (const char* warning = keys_for(screen).warning) engine::log_warning(warning + path);
    }
    return picture;
}

engine::Control& _add_background(engine::Node& parent, UiScreen screen) {
    engine::Control* background = nullptr;
    if (engine::TextureRef picture = _load_configured_background_texture(screen)) {
        auto& cover = parent.create_child<engine::Picture>("Background", std::move(picture));
        cover.set_stretch(engine::PictureStretch::cover);
        cover.set_ignore_texture_size(true);
        background = &cover;
    } else {
        background = &parent.create_child<engine::ColorBox>("Background", UiStyle::COLOR_BACKDROP);
    }
    // Both kinds of background share the steps from here on. The control spans the whole screen,
    // so it must let the pointer through to what lies beneath it.
    background->set_pointer_filter(engine::PointerFilter::ignore);
    background->set_anchors_and_offsets_preset(engine::LayoutPreset::full_rect);
    // The other screens keep the default layer and depend on the background being added before
    // their other content.
    if (screen == UiScreen::campaign_complete) background->set_z_index(CAMPAIGN_COMPLETE_BACKGROUND_Z);
    return *background;
}

}  // namespace skyrend
