#pragma once
// The campaign scenes outside the battle: the map `MapMenu` and the reward for the last freed
// location, `CampaignCompleteMenu`.
#include <memory>

#include "engine/core/node.h"

namespace skyrend {

/// Builds a fresh campaign map; it builds its controls when it enters the tree.
std::unique_ptr<engine::Node> make_map_menu_scene();
/// Builds a fresh campaign complete screen; it builds its controls when it enters the tree.
std::unique_ptr<engine::Node> make_campaign_complete_menu_scene();
/// Registers `MapMenu` and `CampaignCompleteMenu` with the scene tree.
void register_map_menu_scenes();

}  // namespace skyrend
