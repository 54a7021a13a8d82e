#pragma once
// The menu screens' configured background: a picture that covers the whole screen (scaled
// uniformly, centred, the overflow cropped), or a COLOR_BACKDROP fill when there is none.
//
//   UiStyle::_add_background(menu_root, UiScreen::main_menu);   // the first thing a screen adds
//
//   screen             file key                          directory key                         warning
//   main menu          [ui] main_menu_background_image   [ui] main_menu_background_directory   "Could not load main menu background: %s"
//   map                [ui] map_menu_background_image    [ui] map_menu_background_directory    "Could not load map menu background: %s"
//   campaign complete  the main menu pair, on draw layer -10, silent
#include <string>

#include "engine/core/node.h"
#include "engine/render/texture.h"
#include "engine/ui/control.h"
#include "game/systems/ui_style.h"

namespace skyrend {

/// Draw layer of the campaign complete screen's background.
inline constexpr int CAMPAIGN_COMPLETE_BACKGROUND_Z = -10;

/// The screen's background path by the path rule; empty when its file key is empty. The battle
/// has its own location background and gets an empty path here.
std::string _get_configured_background_path(UiScreen screen);

/// The screen's background picture; null for an empty path, and null after the screen's
/// warning when it does not load.
engine::TextureRef _load_configured_background_texture(UiScreen screen);

/// Adds a full-screen control named `Background` that lets the pointer through: the picture
/// covering the screen, or the backdrop colour without one. Returns it; owned by `parent`.
engine::Control& _add_background(engine::Node& parent, UiScreen screen);

}  // namespace skyrend
