// The battle's pace over its time: the difficulty ramp (`[difficulty] ramp_*`) and the
// "CLEAR THE SKY" line of the clear-out after 00:00.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/ui/gui.h"
#include "game/enemies/aircraft.h"
#include "game/game_setup.h"
#include "game/battle/battle_clear_sky.h"
#include "game/battle/battle_controller.h"
#include "tests/game/systems/store_fixture.h"

namespace {

using skyrend::BattleController;
// Spawns are seen only between steps of this length, so a measured gap can be off by one step, and
// the gap checks allow that much.
constexpr double DT = 1.0 / 60.0;

// Stands in for an aircraft still in the sky.
struct LingeringAircraft : engine::Node2D, skyrend::AircraftControl {
    LingeringAircraft() : engine::Node2D("Aircraft") {}
    // Neither override does anything, so this node stays in the container until the test frees it.
    void stop_dropping() override {}
    void apply_runtime_balance(double, double) override {}
};

// A spawn as the battle made it: when (seconds of play) and how fast the aircraft flew.
struct SpawnSeen {
    // This is the sum of the steps run since the countdown ended, so it marks the end of the step
    // in which the spawn was seen.
    double at = 0.0;
    double speed = 0.0;
};

// Each test hands its own game.ini text to start_battle, which returns once the countdown is over,
// so the first step a test runs is the first of play. Tests then step the tree by hand or set the
// battle's clock directly.
class BattlePacingTest : public skyrend_test::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        engine::SceneTree::register_scene("MapMenu", [] { return std::make_unique<engine::Node>("MapMenu"); });
        skyrend::register_game_scenes();
    }

    // The ini has to be written before Main is instantiated, because the battle takes its settings
    // from it. A second call replaces the tree, so references and node pointers from the earlier
    // battle are dead afterwards.
    void start_battle(const std::string& ini) {
        write_game_ini(ini);
        tree_ = std::make_unique<engine::SceneTree>();
        engine::Gui::install(*tree_);
        tree_->set_current_scene(engine::SceneTree::instantiate("Main"), "Main");
        while (battle().countdown_active) tree_->step(DT);
    }
    BattleController& battle() { return *tree_->current_scene_as<BattleController>(); }

    // Plays until the timer is out, noting every spawn.
    std::vector<SpawnSeen> play_to_time_up() {
        // Play ends when 00:00 leaves enemies to clear or when the battle is over, whichever flag
        // comes first. A step adds at most one entry, taken from the last child of the container.
        std::vector<SpawnSeen> seen;
        int counted = 0;
        double played = 0.0;
        while (!battle().victory_pending_clear && !battle().game_over) {
            tree_->step(DT);
            played += DT;
            // The spawn counter is compared, not the container's size, which also changes when
            // aircraft leave.
            if (battle().stats.aircraft_spawned == counted) continue;
            counted = battle().stats.aircraft_spawned;
            const auto& flying = battle().aircraft_container->children();
            const auto* newest = flying.empty() ? nullptr : dynamic_cast<skyrend::Aircraft*>(flying.back().get());
            // A newest child that is no Aircraft is noted with speed 0, which the speed checks
            // then reject.
            seen.push_back({played, newest != nullptr ? newest->speed() : 0.0});
        }
        return seen;
    }

    std::unique_ptr<engine::SceneTree> tree_;
};

// 40 s at one spawn every 2 s leaves room for about 20 spawns, each flying at 100 px/s times the
// multiplier of 1.
constexpr const char* PACE_INI =
    "[gameplay]\nlocation_duration_seconds = 40.0\n"
    "[aircraft_spawner]\nspawn_interval = 2.0\n"
    "[aircraft_helicopter]\naircraft_speed = 100.0\n"
    "[location_1]\ndifficulty_multiplier = 1.0\n";

TEST_F(BattlePacingTest, WithoutRampKeysThePaceStaysWhatItWasForTheWholeBattle) {
    start_battle(PACE_INI);
    const auto spawns = play_to_time_up();
    ASSERT_GE(spawns.size(), 19u);
    for (std::size_t i = 1; i < spawns.size(); ++i) {
        // The loop starts at the second spawn because a gap needs a predecessor.
        EXPECT_NEAR(spawns[i].at - spawns[i - 1].at, 2.0, DT + 1e-9) << "spawn " << i;
        EXPECT_DOUBLE_EQ(spawns[i].speed, 100.0) << "spawn " << i;
    }
    // The clock's interval itself, at the start, half-way and at 00:00, is the location's.
    for (double left : {40.0, 20.0, 0.0}) {
        // Interval and speed scale follow from the remaining time alone, so setting the clock is
        // enough and no step is needed.
        battle().location_time_remaining = left;
        EXPECT_EQ(battle().spawning.current_spawn_interval(), battle().spawning.spawn_interval);
        EXPECT_EQ(battle().spawning.current_speed_scale(), 1.0);
    }
}

// A start fraction of 0.5 puts the ramp's start at 20 s of the 40. The end values are 2.0 * 0.5 =
// 1.0 s and 1.5 times the speed, and the floor of 0.8 s lies below that interval, so it plays no
// part.
TEST_F(BattlePacingTest, TheRampTightensSpawnsAndSpeedsFromItsStartToTheEnd) {
    start_battle(std::string(PACE_INI) +
                 "[difficulty]\nramp_start_fraction = 0.5\nramp_spawn_interval_end_scale = 0.5\n"
                 "ramp_speed_end_scale = 1.5\nmin_spawn_interval = 0.8\n");
    const auto spawns = play_to_time_up();
    ASSERT_GE(spawns.size(), 20u);
    double last_gap = 0.0, last_speed = 0.0;
    for (std::size_t i = 1; i < spawns.size(); ++i) {
        const double gap = spawns[i].at - spawns[i - 1].at;
        // A gap that straddles the start of the ramp falls into neither branch, since only part of
        // it was timed under the ramp.
        if (spawns[i].at < 20.0) {
            EXPECT_NEAR(gap, 2.0, DT + 1e-9) << "before the ramp, spawn " << i;
            EXPECT_DOUBLE_EQ(spawns[i].speed, 100.0) << "before the ramp, spawn " << i;
        } else if (spawns[i - 1].at > 20.0 + DT) {
            EXPECT_LT(gap, 2.0) << "spawn " << i;
            EXPECT_GT(spawns[i].speed, 100.0) << "spawn " << i;
        }
        last_gap = gap;
        last_speed = spawns[i].speed;
    }
    // Near 00:00 the interval is close to half and the speed close to 1.5 times.
    EXPECT_LT(last_gap, 1.25);
    EXPECT_GT(last_speed, 140.0);
    // The last spawn comes a little before 00:00, so the exact end values are read with the clock
    // set to zero.
    battle().location_time_remaining = 0.0;
    EXPECT_DOUBLE_EQ(battle().spawning.current_spawn_interval(), 1.0);
    EXPECT_DOUBLE_EQ(battle().spawning.current_speed_scale(), 1.5);
}

// Unfloored, the end interval would be 2.0 * -3.0 = -6 s; the minimum lifts it to 0.8 s.
TEST_F(BattlePacingTest, ARampBelowTheFloorStopsAtTheMinimumInterval) {
    start_battle(std::string(PACE_INI) + "[difficulty]\nramp_spawn_interval_end_scale = -3.0\nmin_spawn_interval = 0.8\n");
    battle().location_time_remaining = 0.0;
    EXPECT_DOUBLE_EQ(battle().spawning.current_spawn_interval(), 0.8);
}

TEST_F(BattlePacingTest, ClearTheSkyShowsAtTimeUpWhileEnemiesRemainAndGoesWhenTheFieldIsClear) {
    start_battle("[gameplay]\nlocation_duration_seconds = 1.0\n[aircraft_spawner]\nspawn_interval = 60.0\n");
    auto* line = battle().get_node_as<skyrend::ClearSkyLine>("Hud/ClearSkyLabel");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), "CLEAR THE SKY");
    // The first aircraft of the battle flies on; another one lingers over the field.
    auto& straggler = battle().aircraft_container->create_child<LingeringAircraft>();
    // 30 steps are 0.5 s, half of this battle's 1 s.
    for (int i = 0; i < 30; ++i) tree_->step(DT);
    EXPECT_FALSE(battle().victory_pending_clear);
    EXPECT_FALSE(line->visible()) << "not before 00:00";
    while (!battle().victory_pending_clear) tree_->step(DT);
    tree_->step(DT);
    EXPECT_TRUE(line->visible());

    for (const auto& child : battle().aircraft_container->children()) child->queue_free();
    (void)straggler;
    // Two steps give the queued aircraft time to go and the battle time to find the field empty.
    tree_->step(DT);
    tree_->step(DT);
    EXPECT_TRUE(battle().game_over) << "the cleared field wins";
    EXPECT_FALSE(line->visible());
}

TEST_F(BattlePacingTest, ClearTheSkyNeverShowsWhenTheFieldIsClearAtTimeUpOrTheTextIsEmpty) {
    start_battle("[gameplay]\nlocation_duration_seconds = 0.5\n[aircraft_spawner]\nspawn_interval = 60.0\n");
    for (const auto& child : battle().aircraft_container->children()) child->queue_free();
    auto* line = battle().get_node_as<skyrend::ClearSkyLine>("Hud/ClearSkyLabel");
    ASSERT_NE(line, nullptr);
    while (!battle().game_over) {
        tree_->step(DT);
        EXPECT_FALSE(line->visible());
    }

    start_battle("[gameplay]\nlocation_duration_seconds = 0.5\n[ui]\nclear_sky_text = \"\"\n");
    // In this second battle the label node itself is absent, so the check is for null and not for
    // a hidden line.
    EXPECT_EQ(battle().get_node("Hud/ClearSkyLabel"), nullptr);
}

}  // namespace
