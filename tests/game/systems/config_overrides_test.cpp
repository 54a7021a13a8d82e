/*
 * Checks how a ScopedConfigOverrides lays sections of game.ini over the values GameConfig answers
 * with. An object names a layer and a list of sections, and the layer answers first until the
 * object is destroyed; keys it does not hold still come from the file. GameConfig is shared, so
 * the lifetime of these objects decides what every lookup returns. The tests cover the order of
 * sections, sets that overlap in time, and a reload while a set is in force.
 */
#include "game/systems/config_overrides.h"

#include <gtest/gtest.h>

#include <optional>

#include "game/systems/game_config.h"
#include "tests/game/systems/store_fixture.h"

namespace {

using skyrend::GameConfig;
using skyrend::ScopedConfigOverrides;

// An override key names its target as section.key, so turret.max_health answers for max_health in
// [turret]. The key no_section_here has no dot and is ignored with a warning.
constexpr const char* GAME_INI =
    "[turret]\n"
    "max_health = 5\n"
    "rotation_speed_degrees = 90.0\n"
    "[location_10]\n"
    "spawn_interval = 2.0\n"
    "[relaxed]\n"
    "turret.max_health = 10\n"
    "location_10.spawn_interval = 3.5\n"
    "turret.new_key = true\n"
    "no_section_here = 1\n"
    "[gentler]\n"
    "turret.max_health = 12\n";

class ConfigOverridesTest : public skyrend_test::StoreTest {};

TEST_F(ConfigOverridesTest, AnOverrideSectionAnswersForItsKeysWhileItLives) {
    write_game_ini(GAME_INI);
    // The last argument is the fallback; 1 differs from the 5, 10 and 12 in the file, so a missed
    // lookup would show.
    EXPECT_EQ(GameConfig::int_value("turret", "max_health", 1), 5);
    {
        ScopedConfigOverrides relaxed("difficulty", {"relaxed"});
        EXPECT_TRUE(GameConfig::has_override_layer("difficulty"));
        EXPECT_EQ(GameConfig::int_value("turret", "max_health", 1), 10);
        EXPECT_EQ(GameConfig::float_value("location_10", "spawn_interval", 1.0), 3.5);
        EXPECT_EQ(GameConfig::float_value("turret", "rotation_speed_degrees", 1.0), 90.0);  // not overridden
        // A key only the override holds is there, without a warning.
        EXPECT_TRUE(GameConfig::has_value("turret", "new_key"));
        EXPECT_TRUE(GameConfig::bool_value("turret", "new_key", false));
        EXPECT_EQ(GameConfig::bounded_int_value("turret", "max_health", 1, 1, 100), 10);
        EXPECT_EQ(log.count_containing("Ignored game.ini override [relaxed] no_section_here"), 1u);
        EXPECT_EQ(log.count_containing("Missing game.ini value"), 0u);
    }
    EXPECT_FALSE(GameConfig::has_override_layer("difficulty"));
    EXPECT_EQ(GameConfig::int_value("turret", "max_health", 1), 5);
    EXPECT_FALSE(GameConfig::has_value("turret", "new_key"));
}

TEST_F(ConfigOverridesTest, LaterSectionsWinAndAnUnknownSectionChangesNothing) {
    write_game_ini(GAME_INI);
    ScopedConfigOverrides both("difficulty", {"relaxed", "gentler", "no_such_section"});
    EXPECT_EQ(GameConfig::int_value("turret", "max_health", 1), 12);
    EXPECT_EQ(GameConfig::float_value("location_10", "spawn_interval", 1.0), 3.5);
    ScopedConfigOverrides none("other", {"no_such_section"});
    EXPECT_FALSE(GameConfig::has_override_layer("other")) << "an empty set lays nothing";
}

TEST_F(ConfigOverridesTest, AnOlderSetEndingLeavesTheNewerOneInForce) {
    // A restarted battle builds its set before the old battle's goes.
    write_game_ini(GAME_INI);
    // The optional lets the older set end first, which plain locals, destroyed in reverse order,
    // could not do.
    std::optional<ScopedConfigOverrides> old_battle(std::in_place, "difficulty", std::vector<std::string>{"relaxed"});
    ScopedConfigOverrides new_battle("difficulty", {"gentler"});
    old_battle.reset();
    EXPECT_EQ(GameConfig::int_value("turret", "max_health", 1), 12);
}

TEST_F(ConfigOverridesTest, TheBattleKeepsItsRulesThroughAReloadOfTheFile) {
    write_game_ini(GAME_INI);
    ScopedConfigOverrides relaxed("difficulty", {"relaxed"});
    write(game_ini_path(), "[turret]\nmax_health = 7\n[relaxed]\nturret.max_health = 8\n");
    // The two writes may get the same time stamp, so the time is moved on to make the change
    // visible.
    std::filesystem::last_write_time(game_ini_path(), std::filesystem::last_write_time(game_ini_path()) +
                                                          std::chrono::seconds(5));
    ASSERT_TRUE(GameConfig::reload_if_changed());
    EXPECT_EQ(GameConfig::int_value("turret", "max_health", 1), 10);  // the rules it started with
    // The new file has no rotation speed and the layer never held one, so the fallback of 1.0
    // comes back.
    EXPECT_EQ(GameConfig::float_value("turret", "rotation_speed_degrees", 1.0), 1.0);  // the file's own did change
}

}  // namespace
