#include "game/scenes/menu_scenes_main.h"

#include "engine/core/scene_tree.h"
#include "game/ui/main_menu.h"

namespace skyrend {

std::unique_ptr<engine::Node> make_main_menu_scene() { return std::make_unique<MainMenu>(); }

void register_main_menu_scene() {
    engine::SceneTree::register_scene("MainMenu", [] { return make_main_menu_scene(); });
}

}  // namespace skyrend
