/*
 * Makes the campaign map and the campaign complete screen as bare objects and registers both by
 * name, so that instantiating either scene constructs a new screen.
 */
#include "game/scenes/menu_scenes_map.h"

#include "engine/core/scene_tree.h"
#include "game/ui/campaign_complete_menu.h"
#include "game/ui/map_menu.h"

namespace skyrend {

std::unique_ptr<engine::Node> make_map_menu_scene() { return std::make_unique<MapMenu>(); }

std::unique_ptr<engine::Node> make_campaign_complete_menu_scene() { return std::make_unique<CampaignCompleteMenu>(); }

void register_map_menu_scenes() {
    engine::SceneTree::register_scene("MapMenu", [] { return make_map_menu_scene(); });
    engine::SceneTree::register_scene("CampaignCompleteMenu", [] { return make_campaign_complete_menu_scene(); });
}

}  // namespace skyrend
