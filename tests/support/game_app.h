#pragma once
// The whole game as the executable runs it, for tests that need the real application: the
// source pack, a temporary save folder, every store reset.
//
//   skyrend_test::GameApp game(options_with_headless_or_not);
//   ASSERT_TRUE(game.start("MainMenu"));
//   game.app->run_frame(1.0 / 60.0);
#include <memory>
#include <string>

#include "engine/app/application.h"
#include "engine/core/scene_tree.h"
#include "engine/files/paths.h"
#include "engine/render/font.h"
#include "game/daily/daily_challenge.h"
#include "game/daily/daily_store.h"
#include "game/game_setup.h"
#include "game/systems/campaign_state.h"
#include "game/systems/control_bindings.h"
#include "game/systems/game_config.h"
#include "game/systems/score_store.h"
#include "tests/engine/files/temp_dir.h"

namespace skyrend_test {

/// Forgets what every store of the game has read, so the next look-up reads the current folders.
inline void reset_game_stores() {
    skyrend::GameConfig::reset();
    skyrend::CampaignState::reset();
    skyrend::ScoreStore::reset();
    skyrend::DailyStore::reset();
    skyrend::DailyChallenge::reset();
    skyrend::ControlBindings::reset();
}

class GameApp {
public:
    /// The folders are set at once, so a test can save a campaign before starting.
    GameApp() {
        engine::set_pack_dir(SKYREND_SOURCE_PACK_DIR);
        engine::set_save_dir(save.path());
        reset_game_stores();
    }
    ~GameApp() {
        app.reset();
        reset_game_stores();
        skyrend::DailyClock::set({});  // a test's clock lasts as long as its game
        // What start() registered for the whole process goes too: the next test of the same
        // program (the Windows suites run in one) starts as a fresh program would.
        engine::SceneTree::unregister_all_scenes();
        engine::set_default_font_path({});
        engine::set_pack_dir({});
        engine::set_save_dir({});
    }
    GameApp(const GameApp&) = delete;
    GameApp& operator=(const GameApp&) = delete;

    /// Starts the game with `options` (pack and save folder filled in) on `scene`.
    bool start(engine::AppOptions options, const std::string& scene) {
        reset_game_stores();
        options.pack_dir = SKYREND_SOURCE_PACK_DIR;
        options.save_dir = save.path().string();
        skyrend::register_game_scenes();
        app = std::make_unique<engine::Application>(options);
        return app->start(scene, skyrend::install_game_services);
    }

    TempDir save;
    std::unique_ptr<engine::Application> app;
};

}  // namespace skyrend_test
