#pragma once
// The main menu scene `MainMenu`: the game's first screen.
#include <memory>

#include "engine/core/node.h"

namespace skyrend {

/// Builds a fresh main menu; it builds its controls when it enters the tree.
std::unique_ptr<engine::Node> make_main_menu_scene();
/// Registers `MainMenu` with the scene tree.
void register_main_menu_scene();

}  // namespace skyrend
