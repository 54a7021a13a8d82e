#include "game/game_setup.h"

#include "engine/core/scene_tree.h"
#include "engine/net/http_request.h"
#include "engine/render/font.h"
#include "engine/ui/gui.h"
#include "game/attract/attract_demo.h"
#include "game/replay/replay_session.h"
#include "game/scenes/battle_scene.h"
#include "game/scenes/combatant_scenes_enemies.h"
#include "game/scenes/combatant_scenes_player.h"
#include "game/scenes/effect_scenes.h"
#include "game/scenes/menu_scenes_map.h"
#include "game/scenes/menu_scenes_main.h"
#include "game/systems/game_config.h"
#include "game/systems/leaderboard_client.h"
#include "game/systems/options_manager.h"
#include "game/systems/ui_style_focus.h"

namespace skyrend {

void register_game_scenes() {
    register_effect_scenes();
    register_player_combatant_scenes();
    register_enemy_scenes();
    register_battle_scene();
    register_map_menu_scenes();
    register_main_menu_scene();
}

namespace {
// The font any text falls back to when it names none or its own does not load.
constexpr const char* DEFAULT_FONT = "pack://assets/fonts/jersey_10.ttf";
}  // namespace

void install_game_services(engine::SceneTree& tree) {
    engine::set_default_font_path(DEFAULT_FONT);
    LeaderboardClient::connect_campaign_state();  // a new game tells the leaderboard its data version
    LeaderboardClient::preload_pending_scores();  // a large queue is read while the first screen runs
    install_focus_look(engine::Gui::install(tree));
    install_options_manager(tree);
    ReplaySession::install(tree);  // battles are recorded once recording is turned on
    AttractDemo::install(tree);    // the main menu's demo battle, played by the autopilot
    // A game with a service address asks it something from the main menu on: the HTTP library
    // loads now, beside the first screen's start, instead of in the middle of that screen.
    if (engine::network_allowed() && !LeaderboardClient::api_base_url().empty()) engine::preload_http_library();
}

}  // namespace skyrend
