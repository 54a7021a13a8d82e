// When an autopilot run quits after its battle: at once headless, and in a window only once the
// result table has been on screen long enough for a watcher to read it (the banner comes first).
#include <gtest/gtest.h>

#include "engine/app/application.h"
#include "engine/core/scene_tree.h"
#include "game/autopilot/battle_report.h"
#include "game/battle/battle_controller.h"
#include "game/player/turret.h"
#include "tests/support/game_app.h"

namespace {

constexpr double DT = 1.0 / 60.0;

TEST(AutoplayExit, AWatchedRunQuitsOnlyAfterTheResultTableHasBeenSeen) {
    skyrend_test::GameApp game;
    engine::AppOptions options;
    options.headless = true;
    options.seed = 2;
    ASSERT_TRUE(game.start(options, "Main"));
    engine::SceneTree& tree = game.app->tree();
    auto& battle = *tree.current_scene_as<skyrend::BattleController>();
    for (int i = 0; i < 1000 && battle.countdown_active; ++i) game.app->run_frame(DT);
    ASSERT_FALSE(battle.countdown_active);
    dynamic_cast<skyrend::Turret&>(*battle.turret).take_damage(1e6);

    skyrend::BattleMonitor monitor;
    double table_at = -1.0;      // seconds after the end the table came
    double headless_at = -1.0;   // ... a headless run would have quit
    double watched_at = -1.0;    // ... a watched one does
    for (int frame = 0; frame < 60 * 40 && watched_at < 0.0; ++frame) {
        monitor.observe(tree, DT);
        game.app->run_frame(DT);
        if (!monitor.finished()) continue;
        const double since_end = monitor.seconds_since_end();
        const double shown = skyrend::BattleMonitor::result_shown_seconds(tree);
        if (table_at < 0.0 && shown >= 0.0) table_at = since_end;
        if (headless_at < 0.0 && skyrend::autoplay_may_quit(true, since_end, shown)) headless_at = since_end;
        if (skyrend::autoplay_may_quit(false, since_end, shown)) {
            watched_at = since_end;
            EXPECT_GE(shown, skyrend::WATCHED_RESULT_SECONDS) << "the table was on screen long enough";
        }
    }
    ASSERT_TRUE(monitor.finished());
    ASSERT_GT(table_at, 0.5) << "the defeat banner comes before the table";
    EXPECT_LT(headless_at, table_at) << "headless, nobody waits for the table";
    EXPECT_NEAR(watched_at, table_at + skyrend::WATCHED_RESULT_SECONDS, 2 * DT);
}

TEST(AutoplayExit, AWatchedRunWithoutATableStillEnds) {
    EXPECT_FALSE(skyrend::autoplay_may_quit(false, 10.0, -1.0));
    EXPECT_TRUE(skyrend::autoplay_may_quit(false, skyrend::WATCHED_END_LIMIT_SECONDS, -1.0));
}

}  // namespace
