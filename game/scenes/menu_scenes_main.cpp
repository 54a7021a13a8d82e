#include "game/scenes/menu_scenes_main.h"

#include "engine/core/scene_tree.h"
#include "game/attract/menu_idle_timer.h"
#include "game/ui/main_menu.h"

namespace skyrend {

std::unique_ptr<engine::Node> make_main_menu_scene() {
    auto menu = std::make_unique<MainMenu>();
    menu->create_child<MenuIdleTimer>();  // left alone, the menu plays its attract demo
    return menu;
}

void register_main_menu_scene() {
    engine::SceneTree::register_scene("MainMenu", [] { return make_main_menu_scene(); });
}

}  // namespace skyrend
