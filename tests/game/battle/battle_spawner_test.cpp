// The battle's spawner on a real battle scene: the location's difficulty, the weighted table of
// aircraft types, the weighted pick and the height band.
#include "game/battle/battle_spawner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/ui/gui.h"
#include "game/enemies/aircraft.h"
#include "game/scenes/battle_scene.h"
#include "game/scenes/combatant_scenes_enemies.h"
#include "game/battle/battle_controller.h"
#include "tests/game/systems/store_fixture.h"

namespace {

using skyrend::BattleController;
using skyrend::BattleSpawner;

// Unlike a played battle, these tests run no steps: they call the spawner's methods directly, so
// aircraft stay where they were created and nothing spawns on a clock between two calls. The
// spawner belongs to the battle in the tree, so a reference to it lasts only until the next
// start_battle.
class BattleSpawnerTest : public skyrend_test::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        skyrend::register_battle_scene();
        skyrend::register_enemy_scenes();
    }

    /// A battle of location 1 with `ini` as game.ini (the spawner has read it on entering).
    BattleSpawner& start_battle(const std::string& ini) {
        write_game_ini(ini);
        tree_ = std::make_unique<engine::SceneTree>();
        engine::Gui::install(*tree_);
        tree_->set_current_scene(engine::SceneTree::instantiate("Main"), "Main");
        // A fixed seed makes the random picks that follow repeat from run to run. It is set after
        // the scene is entered, so it doesn't cover draws made while entering.
        battle().rng.seed(7);
        return battle().spawning;
    }
    BattleController& battle() { return *tree_->current_scene_as<BattleController>(); }

    /// The aircraft most recently added to the aircraft container.
    skyrend::Aircraft* last_aircraft() {
        // New aircraft are appended, so the last child is the newest. The result is null for an
        // empty container or a last child of another type, which is why callers assert it first.
        const auto& children = battle().aircraft_container->children();
        return children.empty() ? nullptr : dynamic_cast<skyrend::Aircraft*>(children.back().get());
    }

    std::unique_ptr<engine::SceneTree> tree_;
};

// --- difficulty ----------------------------------------------------------------------------

struct DifficultyCase {
    // The multiplier is kept as text because it is pasted into the ini as it stands.
    const char* multiplier;
    double spawn_interval;  ///< s
    double drop_interval;   ///< s
    double speed;           ///< px/s of a helicopter with the default base speed
};

class BattleSpawnerDifficultyTest : public BattleSpawnerTest, public ::testing::WithParamInterface<DifficultyCase> {};

// Zero or a negative multiplier plays at 1 everywhere: the intervals and the aircraft's speed
// (a floor on the intervals alone left aircraft crawling at 1 px/s and the battle never ended).
TEST_P(BattleSpawnerDifficultyTest, IntervalsAndSpeedFollowTheMultiplierWithOneFloor) {
    const DifficultyCase& c = GetParam();
    BattleSpawner& spawner = start_battle(std::string("[location_1]\ndifficulty_multiplier = ") + c.multiplier + "\n");
    // Both intervals are divided by the multiplier, while the speed is multiplied by it.
    EXPECT_DOUBLE_EQ(spawner.spawn_interval, c.spawn_interval) << c.multiplier;
    EXPECT_DOUBLE_EQ(spawner.paratrooper_drop_interval, c.drop_interval) << c.multiplier;
    // The speed is read from a spawned aircraft, which shows that the multiplier reaches the
    // aircraft and not just the spawner's own intervals.
    spawner._spawn_aircraft();
    skyrend::Aircraft* aircraft = last_aircraft();
    ASSERT_NE(aircraft, nullptr);
    EXPECT_DOUBLE_EQ(aircraft->speed(), c.speed) << c.multiplier;
}

// At 1.5 the values are 3.0 / 1.5 = 2.0 s, 1.5 / 1.5 = 1.0 s and 100 * 1.5 = 150 px/s. At 4.0 the
// quotients 0.75 and 0.375 are raised to the minimums 0.8 and 0.45, but the speed has no such
// limit here and reaches 400. The 0.01 case shows that a small positive multiplier is used as
// given; only zero and below turn into 1.
INSTANTIATE_TEST_SUITE_P(Cases, BattleSpawnerDifficultyTest,
                         ::testing::Values(DifficultyCase{"1.0", 3.0, 1.5, 100.0},
                                           DifficultyCase{"1.5", 2.0, 1.0, 150.0},
                                           DifficultyCase{"2.0", 1.5, 0.75, 200.0},
                                           DifficultyCase{"4.0", 0.8, 0.45, 400.0},  // both at their limits
                                           DifficultyCase{"0.0", 3.0, 1.5, 100.0},
                                           DifficultyCase{"-2.0", 3.0, 1.5, 100.0},
                                           DifficultyCase{"0.01", 300.0, 150.0, 1.0}));

// The aircraft is spawned at multiplier 2 and so flies at 200 px/s. After the reload the same
// aircraft, not a new one, has to be back at 100.
TEST_F(BattleSpawnerTest, AReloadHandsFlyingAircraftTheFlooredMultiplier) {
    BattleSpawner& spawner = start_battle("[location_1]\ndifficulty_multiplier = 2.0\n");
    spawner._spawn_aircraft();
    skyrend::Aircraft* aircraft = last_aircraft();
    ASSERT_NE(aircraft, nullptr);
    write(game_ini_path(), "[location_1]\ndifficulty_multiplier = -1.0\n");
    // The held configuration is dropped after the file is rewritten and before the refresh, so
    // that the refresh works from the new text.
    skyrend::GameConfig::reset();
    battle()._refresh_runtime_balance();
    EXPECT_DOUBLE_EQ(aircraft->difficulty_multiplier(), 1.0);
    EXPECT_DOUBLE_EQ(aircraft->speed(), 100.0);
}

// --- the type table ------------------------------------------------------------------------

struct WeightsCase {
    const char* what;
    const char* ini;  ///< appended to game.ini
    // Sections and weights run in parallel: the weight at an index belongs to the section at the
    // same index.
    std::vector<std::string> sections;
    std::vector<double> weights;
};

class BattleSpawnerWeightsTest : public BattleSpawnerTest, public ::testing::WithParamInterface<WeightsCase> {};

TEST_P(BattleSpawnerWeightsTest, ParsesTheLocationsWeights) {
    const WeightsCase& c = GetParam();
    BattleSpawner& spawner = start_battle(c.ini);
    // Whole vectors are compared, so order, duplicates and the number of entries all count.
    EXPECT_EQ(spawner.aircraft_type_sections, c.sections) << c.what;
    EXPECT_EQ(spawner.aircraft_type_weights, c.weights) << c.what;
}

// The list is cut at commas, empty items are dropped, blanks around names and numbers are ignored,
// and each name gets the prefix "aircraft_". After the first colon the rest is read as a number as
// far as it goes: "drone:2:5" leaves "2:5", which gives 2, while "bomber:x:2" leaves "x:2", which
// gives 0. The types list comes into play only when no weighted item is usable, and the helicopter
// only when that list gives nothing either.
INSTANTIATE_TEST_SUITE_P(
    Cases, BattleSpawnerWeightsTest,
    ::testing::Values(
        WeightsCase{"nothing set: helicopters", "", {"aircraft_helicopter"}, {1.0}},
        WeightsCase{"weights, blanks and empty items",
                    "[location_1]\naircraft_weights = \" helicopter : 3 ,, bomber:1.5,\"\n",
                    {"aircraft_helicopter", "aircraft_bomber"},
                    {3.0, 1.5}},
        WeightsCase{"no colon is weight 1, a negative weight is 0",
                    "[location_1]\naircraft_weights = \"drone,bomber:-2\"\n",
                    {"aircraft_drone", "aircraft_bomber"},
                    {1.0, 0.0}},
        WeightsCase{"a colon with no number counts as 0",
                    "[location_1]\naircraft_weights = \"helicopter: ,bomber:2\"\n",
                    {"aircraft_helicopter", "aircraft_bomber"},
                    {0.0, 2.0}},
        WeightsCase{"only the first colon splits; a text that is no number is 0",
                    "[location_1]\naircraft_weights = \"bomber:x:2,drone:2:5\"\n",
                    {"aircraft_bomber", "aircraft_drone"},
                    {0.0, 2.0}},
        WeightsCase{"an item with no name is skipped", "[location_1]\naircraft_weights = \":4, :2,drone\"\n",
                    {"aircraft_drone"}, {1.0}},
        WeightsCase{"the same type twice is two entries", "[location_1]\naircraft_weights = \"drone:1,drone:2\"\n",
                    {"aircraft_drone", "aircraft_drone"}, {1.0, 2.0}},
        WeightsCase{"nothing usable: the types list at weight 1",
                    "[location_1]\naircraft_weights = \" , ,\"\n[aircraft_types]\ntypes = \"bomber, drone\"\n",
                    {"aircraft_bomber", "aircraft_drone"},
                    {1.0, 1.0}},
        WeightsCase{"nothing usable anywhere: helicopters",
                    "[location_1]\naircraft_weights = \"\"\n[aircraft_types]\ntypes = \",\"\n",
                    {"aircraft_helicopter"},
                    {1.0}}));

// --- the weighted pick ---------------------------------------------------------------------

TEST_F(BattleSpawnerTest, PickFollowsTheWeights) {
    BattleSpawner& spawner = start_battle("[location_1]\naircraft_weights = \"helicopter:3,bomber:1,drone:0\"\n");
    std::map<std::string, int> drawn;
    // The weights add up to 4, so helicopters should take 3/4 and bombers 1/4 of the draws. With
    // 8000 draws the standard deviation of a share is about 0.005, so the margin of 0.03 is some
    // six times that.
    constexpr int DRAWS = 8000;
    for (int i = 0; i < DRAWS; ++i) ++drawn[spawner._pick_aircraft_type_section()];
    EXPECT_NEAR(drawn["aircraft_helicopter"] / static_cast<double>(DRAWS), 0.75, 0.03);
    EXPECT_NEAR(drawn["aircraft_bomber"] / static_cast<double>(DRAWS), 0.25, 0.03);
    // count() is used because operator[] would insert the missing key.
    EXPECT_EQ(drawn.count("aircraft_drone"), 0u) << "a weight of 0 is never drawn behind another entry";
}

TEST_F(BattleSpawnerTest, AllWeightsZeroTakesTheFirstEntry) {
    // The negative weight is read as 0, so the total is 0 and there is nothing to draw by; the
    // pick then settles on the first entry each time.
    BattleSpawner& spawner = start_battle("[location_1]\naircraft_weights = \"bomber:0,drone:-1\"\n");
    for (int i = 0; i < 50; ++i) EXPECT_EQ(spawner._pick_aircraft_type_section(), "aircraft_bomber");
}

TEST_F(BattleSpawnerTest, SpawnCountsTheTypeAndEntersFromEitherSide) {
    BattleSpawner& spawner = start_battle("[location_1]\naircraft_weights = \"drone\"\n");
    int from_left = 0;
    for (int i = 0; i < 40; ++i) {
        spawner._spawn_aircraft();
        skyrend::Aircraft* aircraft = last_aircraft();
        ASSERT_NE(aircraft, nullptr);
        EXPECT_EQ(aircraft->config_section(), "aircraft_drone");
        // An aircraft heading right, with a positive x direction, came in from the left.
        from_left += aircraft->direction().x > 0.0 ? 1 : 0;
    }
    // Even odds would give about 20 of 40 with a standard deviation near 3.2, so these bounds
    // catch a side that is hardly ever used without demanding an exact split.
    EXPECT_GT(from_left, 5);
    EXPECT_LT(from_left, 35);
}

// --- pacing: a sky that is seldom empty, and no line of aircraft at one height --------------

// The type "ghost" has no sprite: its band is the helicopter's, 100-200 px here.
constexpr const char* GHOST_BAND = "[location_1]\naircraft_weights = \"ghost\"\n[aircraft_helicopter]\n"
                                   "min_spawn_y = 100.0\nmax_spawn_y = 200.0\n";

TEST_F(BattleSpawnerTest, ANewAircraftJoinsNoFullLineAndWaitsWhenEveryHeightIsFull) {
    BattleSpawner& spawner = start_battle(std::string(GHOST_BAND) +
                                          "[aircraft_spawner]\nline_band_px = 40.0\nline_max_aircraft = 3\n");
    // This is a reference to the live list, so its size grows with each spawn that succeeds.
    const auto& aircraft = battle().aircraft_container->children();
    int refused = 0;
    for (int i = 0; i < 60; ++i) {
        const std::size_t before = aircraft.size();
        const int counted = battle().stats.aircraft_spawned;
        // A false result means that no height was free. The attempt must leave no trace in the
        // container or the statistics, and the next cooldown is the shorter of the normal interval
        // and the retry time, so a waiting aircraft isn't held back for a full interval.
        if (!spawner._spawn_aircraft()) {
            ++refused;
            EXPECT_EQ(aircraft.size(), before) << "a waiting aircraft is not created";
            EXPECT_EQ(battle().stats.aircraft_spawned, counted) << "nor counted";
            EXPECT_DOUBLE_EQ(spawner.next_spawn_cooldown(false),
                             std::min(spawner.current_spawn_interval(), BattleSpawner::LINE_RETRY_SECONDS));
            continue;
        }
        // No 40 px of heights holds more than three aircraft.
        std::vector<double> heights;
        for (const auto& a : aircraft) heights.push_back(dynamic_cast<const skyrend::Aircraft&>(*a).position().y);
        std::sort(heights.begin(), heights.end());
        // A window slides over the sorted heights: for each upper end, low moves up until the span
        // is 40 px or less. With heights 100, 120, 140 and 141 the last one drops the 100, since
        // 41 is over 40, and leaves a count of three.
        for (std::size_t low = 0, high = 0; high < heights.size(); ++high) {
            while (heights[high] - heights[low] > 40.0) ++low;
            EXPECT_LE(high - low + 1, 3u) << "a line of four up to " << heights[high];
        }
    }
    // Three windows of 40 px cover the whole band from 100 to 200, so at most nine aircraft fit
    // and most of the 60 attempts have to be refused.
    EXPECT_GT(refused, 0) << "a 100 px band holds only a few lines of three";
    EXPECT_GE(aircraft.size(), 3u);

    // Without the limit every aircraft is created.
    BattleSpawner& free = start_battle(GHOST_BAND);
    // Starting this battle replaced the first tree, so the earlier spawner and aircraft references
    // must not be used from here on.
    for (int i = 0; i < 60; ++i) EXPECT_TRUE(free._spawn_aircraft());
}

TEST_F(BattleSpawnerTest, IntoAnEmptySkyTheNextAircraftComesSoonFromJustOutOfSight) {
    BattleSpawner& spawner = start_battle(std::string(GHOST_BAND) +
                                          "[aircraft_spawner]\nsparse_sky_aircraft = 1\nsparse_sky_spawn_delay = 0.3\n"
                                          "left_spawn_x = -80.0\nright_spawn_x = 1360.0\n");
    // The method returns the smaller of the given cooldown and 0.3 s while fewer aircraft fly than
    // sparse_sky_aircraft, which is 1 here.
    EXPECT_DOUBLE_EQ(spawner._shorten_cooldown_for_sparse_sky(5.0), 0.3) << "no aircraft: the next comes soon";
    EXPECT_DOUBLE_EQ(spawner._shorten_cooldown_for_sparse_sky(0.1), 0.1) << "never later than it was due";
    ASSERT_TRUE(spawner._spawn_aircraft());
    // The side is random, so the position is checked as a distance from x = 640: 642 px means
    // either -2 or 1282.
    skyrend::Aircraft* first = last_aircraft();
    ASSERT_NE(first, nullptr);
    // The ghost has no sprite: just out of sight is 2 px beyond the edge, not the configured 80.
    EXPECT_DOUBLE_EQ(std::abs(first->position().x - 640.0), 642.0);
    EXPECT_DOUBLE_EQ(spawner._shorten_cooldown_for_sparse_sky(5.0), 5.0) << "one aircraft flies: the clock as it is";

    ASSERT_TRUE(spawner._spawn_aircraft());
    // No step has moved the aircraft since it was created, so its x can be compared exactly with
    // the two configured edges.
    const double x = last_aircraft()->position().x;
    EXPECT_TRUE(x == -80.0 || x == 1360.0) << "into a sky with an aircraft, from the configured edge: " << x;

    // A shot-down wreck still falling is no aircraft in the sky.
    for (const auto& a : battle().aircraft_container->children()) dynamic_cast<skyrend::Aircraft&>(*a).hit_by_bullet();
    // With both aircraft shot down, the sky counts as empty again and 5.0 is cut to 0.3 as at the
    // start.
    EXPECT_DOUBLE_EQ(spawner._shorten_cooldown_for_sparse_sky(5.0), 0.3);
}

// --- the height band -----------------------------------------------------------------------

struct BandCase {
    const char* what;
    const char* ini;
    double lo;  ///< lowest origin y allowed
    double hi;  ///< highest origin y allowed
};

// The heights are drawn straight from the picker without creating aircraft, so 400 draws can't
// fill up any line and each one sees the same empty sky.
class BattleSpawnerBandTest : public BattleSpawnerTest, public ::testing::WithParamInterface<BandCase> {};

// The type "ghost" has no sprite (frame height 0), so its sprite offset alone shifts the band.
TEST_P(BattleSpawnerBandTest, OriginKeepsTheSpriteInsideTheBand) {
    const BandCase& c = GetParam();
    BattleSpawner& spawner = start_battle(c.ini);
    // Each case lists a single type in its weights, so the first section is the one under test.
    const std::string section = spawner.aircraft_type_sections.front();
    // Both start values lie far outside any band, so the first draw replaces them.
    double seen_lo = 1e9;
    double seen_hi = -1e9;
    for (int i = 0; i < 400; ++i) {
        // The picker returns an optional, and value() throws when it holds no height, so a refused
        // pick fails the test.
        const double y = spawner._pick_aircraft_spawn_y(section).value();
        EXPECT_GE(y, c.lo - 1e-9) << c.what;
        EXPECT_LE(y, c.hi + 1e-9) << c.what;
        seen_lo = std::min(seen_lo, y);
        seen_hi = std::max(seen_hi, y);
    }
    // The whole band is used (or the one height, when it is fixed).
    EXPECT_NEAR(seen_lo, c.lo, (c.hi - c.lo) * 0.05 + 1e-9) << c.what;
    // The margin is 5 % of the band, which is 5 px for a band of 100. The chance that 400 even
    // draws all miss such an end strip is about one in a billion. For a fixed height the margin
    // shrinks to the rounding allowance.
    EXPECT_NEAR(seen_hi, c.hi, (c.hi - c.lo) * 0.05 + 1e-9) << c.what;
}

// The offset is subtracted because the band holds for the sprite while the pick is the origin: 100
// - 10 = 90 and 200 - 10 = 190. In the last case the band is the single height 100, and 100 - (-4)
// = 104.
INSTANTIATE_TEST_SUITE_P(
    Cases, BattleSpawnerBandTest,
    ::testing::Values(
        BandCase{"the helicopter band for a type without one, shifted by the offset",
                 "[location_1]\naircraft_weights = \"ghost\"\n[aircraft_helicopter]\nmin_spawn_y = 100.0\n"
                 "max_spawn_y = 200.0\n[aircraft_ghost]\nsprite_offset_y = 10.0\n",
                 90.0, 190.0},
        BandCase{"the type's own band, swapped when reversed",
                 "[location_1]\naircraft_weights = \"ghost\"\n[aircraft_ghost]\nmin_spawn_y = 300.0\nmax_spawn_y = 250.0\n",
                 250.0, 300.0},
        BandCase{"a band narrower than the sprite gives its middle less the offset",
                 "[location_1]\naircraft_weights = \"ghost\"\n[aircraft_ghost]\nmin_spawn_y = 100.0\nmax_spawn_y = 100.0\n"
                 "sprite_offset_y = -4.0\n",
                 104.0, 104.0}));

}  // namespace
