/*
 * Checks how GameConfig reads game.ini: typed lookups with a caller's default, range-bounded
 * lookups, reloading by modification time, and the warnings these leave in the log. The tests
 * write a small game.ini through the store fixture, set its time by hand where a reload matters,
 * read values back and count the lines caught in `log`. GameConfig keeps its table and the keys it
 * has warned about between calls, so the order of write, set_mtime, reload and read is part of
 * what is tested. Text from write_game_ini() reaches the next read, while a plain write() waits
 * for reload_if_changed() or reset().
 */
#include "game/systems/game_config.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <chrono>

#include "tests/game/systems/store_fixture.h"

namespace {

using skyrend::GameConfig;
using engine::IniValue;

// Adds control over the file's timestamp to the store fixture, so a test can make two saves look
// seconds apart without waiting for the real clock.
class GameConfigTest : public skyrend_test::StoreTest {
protected:
    // Sets game.ini's modification time to `seconds` past the epoch plus `millis`.
    void set_mtime(std::int64_t seconds, int millis = 0) {
        // The sum has millisecond precision, so (1700000000, 100) and (1700000000, 900) give
        // different file times within one whole second. from_sys() then converts to the clock that
        // last_write_time() takes.
        const auto when = std::chrono::sys_seconds(std::chrono::seconds(seconds)) + std::chrono::milliseconds(millis);
        std::filesystem::last_write_time(game_ini_path(), std::chrono::file_clock::from_sys(when));
    }
};

TEST_F(GameConfigTest, LooksUpTypedValuesWithTheCallersDefaults) {
    write_game_ini(
        "[turret]\n"
        "rotation_speed_degrees = 180.0\n"
        "max_health = 5\n"
        "[ui]\n"
        "gold = \"#ffcc00\"\n"
        "title = \"Skyrend\"\n"
        "[haptics]\n"
        "enabled = false\n");
    EXPECT_EQ(GameConfig::value("turret", "max_health", std::int64_t{3}), IniValue(std::int64_t{5}));
    EXPECT_EQ(GameConfig::value("ui", "title", std::string("x")), IniValue(std::string("Skyrend")));
    EXPECT_EQ(GameConfig::float_value("turret", "rotation_speed_degrees", 1.0), 180.0);
    EXPECT_EQ(GameConfig::float_value("turret", "max_health", 1.0), 5.0);  // an integer as the equal real
    // Reals, integers and text convert into each other without a warning: 180.0 reads as 180, and
    // the integer 5 reads as "5".
    EXPECT_EQ(GameConfig::int_value("turret", "rotation_speed_degrees", 1), 180);
    EXPECT_EQ(GameConfig::text_value("turret", "max_health", ""), "5");
    EXPECT_FALSE(GameConfig::bool_value("haptics", "enabled", true));
    EXPECT_EQ(GameConfig::color_value("ui", "gold", "#000000", engine::Color::white()), engine::Color::from_bytes(255, 204, 0));
    // A text that is no colour gives the last argument, white, and not the "#000000" default;
    // nothing is logged for it.
    EXPECT_EQ(GameConfig::color_value("ui", "title", "#000000", engine::Color::white()), engine::Color::white());
    EXPECT_EQ(log.warning_count(), 0u);
}

TEST_F(GameConfigTest, FirstReloadLoadsAndReturnsTrue) {
    write_game_ini("[turret]\nmax_health = 5\n");
    EXPECT_TRUE(GameConfig::reload_if_changed());
    // The file still has the time seen by the load just made, so a second call has nothing to do.
    EXPECT_FALSE(GameConfig::reload_if_changed());
    EXPECT_EQ(GameConfig::int_value("turret", "max_health", 1), 5);
}

TEST_F(GameConfigTest, ChangesAreSeenInWholeSeconds) {
    write_game_ini("[turret]\nmax_health = 5\n");
    set_mtime(1700000000, 100);
    EXPECT_TRUE(GameConfig::reload_if_changed());

    // A second edit within the same second is not noticed ...
    write(game_ini_path(), "[turret]\nmax_health = 7\n");
    // 100 ms and 900 ms both fall in second 1700000000, so the times compare equal and the 7 on
    // disk stays unread.
    set_mtime(1700000000, 900);
    EXPECT_FALSE(GameConfig::reload_if_changed());
    EXPECT_EQ(GameConfig::int_value("turret", "max_health", 1), 5);

    // ... until the time changes, in either direction.
    set_mtime(1699999000);
    // The new time is older than the loaded one and still counts: the test is for a different
    // time, not a later one, so putting back an older copy of the file is noticed.
    EXPECT_TRUE(GameConfig::reload_if_changed());
    EXPECT_EQ(GameConfig::int_value("turret", "max_health", 1), 7);
}

TEST_F(GameConfigTest, AMissingKeyWarnsOncePerLoad) {
    write_game_ini("[turret]\nmax_health = 5\n");
    set_mtime(1700000000);
    // Nine reads of three missing keys leave three warnings, one per key, whichever typed lookup
    // asked.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(GameConfig::float_value("turret", "rotation_speed_degrees", 180.0), 180.0);
        EXPECT_EQ(GameConfig::value("bullet", "sprite", std::string("pack://assets/x.png")),
                  IniValue(std::string("pack://assets/x.png")));
        EXPECT_TRUE(GameConfig::bool_value("haptics", "enabled", true));
    }
    EXPECT_EQ(log.warning_count(), 3u);
    EXPECT_EQ(log.count_containing("Missing game.ini value [turret] rotation_speed_degrees; using default 180.0."), 1u);
    EXPECT_EQ(log.count_containing("Missing game.ini value [bullet] sprite; using default pack://assets/x.png."), 1u);
    EXPECT_EQ(log.count_containing("Missing game.ini value [haptics] enabled; using default true."), 1u);

    set_mtime(1700000005);  // reloaded and still missing: one more warning each
    ASSERT_TRUE(GameConfig::reload_if_changed());
    GameConfig::float_value("turret", "rotation_speed_degrees", 180.0);
    GameConfig::float_value("turret", "rotation_speed_degrees", 180.0);
    // Two in total: one from the first load and one from this load, although the key was read
    // twice after the reload.
    EXPECT_EQ(log.count_containing("[turret] rotation_speed_degrees"), 2u);
}

TEST_F(GameConfigTest, HasValueNeverWarns) {
    write_game_ini("[turret]\nmax_health = 5\n");
    EXPECT_TRUE(GameConfig::has_value("turret", "max_health"));
    EXPECT_FALSE(GameConfig::has_value("aircraft_bomber", "speed"));
    EXPECT_FALSE(GameConfig::has_value("aircraft_bomber", "speed"));
    EXPECT_EQ(log.warning_count(), 0u);
    // The has_value() calls above must not have used up this key's one warning, so the first real
    // read still logs it.
    GameConfig::int_value("aircraft_bomber", "speed", 200);
    EXPECT_EQ(log.count_containing("Missing game.ini value [aircraft_bomber] speed; using default 200."), 1u);
}

TEST_F(GameConfigTest, AnUnreadableFileGivesDefaultsUntilItIsFixed) {
    // No file at all: one warning per load attempt, and the callers' defaults.
    EXPECT_EQ(GameConfig::int_value("turret", "max_health", 4), 4);
    EXPECT_EQ(log.count_containing("Could not load pack://game.ini; using script defaults."), 1u);

    write_game_ini("[turret]\nmax_health = 5\n");
    set_mtime(1700000000);
    EXPECT_EQ(GameConfig::int_value("turret", "max_health", 4), 5);

    // A reload of a file saved with a typo warns and keeps the values already loaded (emptying
    // the table turned the running battle into a black field) ...
    write(game_ini_path(), "[turret]\nmax_health = 6\nnot a line\n");
    set_mtime(1700000001);
    log.clear();
    // True says that a changed file was looked at, not that it parsed: the table still holds the 5
    // of the last good load.
    EXPECT_TRUE(GameConfig::reload_if_changed());
    EXPECT_EQ(log.count_containing("Could not load pack://game.ini; using script defaults."), 1u);
    EXPECT_EQ(GameConfig::int_value("turret", "max_health", 4), 5);
    EXPECT_FALSE(GameConfig::reload_if_changed());  // and tries again only at the next change

    write(game_ini_path(), "[turret]\nmax_health = 6\n");
    set_mtime(1700000002);
    EXPECT_TRUE(GameConfig::reload_if_changed());
    EXPECT_EQ(GameConfig::int_value("turret", "max_health", 4), 6);

    // ... while a file that is gone leaves the defaults, as does a broken file at the first load.
    std::filesystem::remove(game_ini_path());
    // A vanished file counts as a change too. Unlike a file with a typo it empties the table, so
    // the caller's 4 comes back.
    EXPECT_TRUE(GameConfig::reload_if_changed());
    EXPECT_EQ(GameConfig::int_value("turret", "max_health", 4), 4);
    // Forgets the loaded values, so the broken file written next meets the first-load rule and has
    // nothing older to fall back on.
    GameConfig::reset();
    write(game_ini_path(), "[turret]\nmax_health = 6\nnot a line\n");
    EXPECT_EQ(GameConfig::int_value("turret", "max_health", 4), 4);
}


// A bounded real: the stored value inside its range, the default (and one warning per key and
// load, however often it is read) for anything outside or not finite.
struct BoundedCase {
    // Goes into the file as it stands after "hz = ", so a case with its own quotes is stored as a
    // text and not as a number.
    const char* stored;
    double expected;
    bool refused;
};

class GameConfigBounded : public GameConfigTest, public ::testing::WithParamInterface<BoundedCase> {};

TEST_P(GameConfigBounded, KeepsTheRangeOrFallsBackWithOneWarning) {
    const BoundedCase c = GetParam();
    write_game_ini(std::string("[sound]\nhz = ") + c.stored + "\n");
    for (int read = 0; read < 3; ++read)
        EXPECT_EQ(GameConfig::bounded_float_value("sound", "hz", 48.0, 0.0, 20000.0), c.expected) << c.stored;
    std::size_t refusals = 0;
    for (const engine::LogLine& line : log.lines())
        if (line.level == engine::LogLevel::warning && line.text.find("Ignored game.ini value [sound] hz = ") == 0 &&
            line.text.find("using default 48.0.") != std::string::npos)
            ++refusals;
    EXPECT_EQ(refusals, c.refused ? 1u : 0u) << c.stored;
    // Equal totals show that a refusal logs no second message with another wording.
    EXPECT_EQ(log.warning_count(), refusals) << c.stored;
}

// Both ends of 0 to 20000 are kept, while 20000.5 is refused. A quoted number is converted and
// then meets the same range: "250" gives 250.0, "1e308" gives the default 48.0.
INSTANTIATE_TEST_SUITE_P(
    Values, GameConfigBounded,
    ::testing::Values(BoundedCase{"440.0", 440.0, false}, BoundedCase{"0", 0.0, false},
                      BoundedCase{"20000", 20000.0, false}, BoundedCase{"\"250\"", 250.0, false},
                      BoundedCase{"1.0e308", 48.0, true}, BoundedCase{"-1.0e308", 48.0, true},
                      BoundedCase{"-1", 48.0, true}, BoundedCase{"2000000000", 48.0, true},
                      BoundedCase{"9223372036854775807", 48.0, true}, BoundedCase{"\"1e308\"", 48.0, true},
                      BoundedCase{"20000.5", 48.0, true}),
    [](const ::testing::TestParamInfo<BoundedCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(GameConfigTest, ARefusedValueWarnsAgainAfterAReload) {
    write_game_ini("[sound]\nhz = 1.0e308\n");
    set_mtime(1700000000);
    EXPECT_EQ(GameConfig::bounded_float_value("sound", "hz", 48.0, 0.0, 20000.0), 48.0);
    EXPECT_EQ(GameConfig::bounded_float_value("sound", "hz", 48.0, 0.0, 20000.0), 48.0);
    EXPECT_EQ(log.warning_count(), 1u);
    // The text is unchanged; the new time alone causes the reload, which also forgets the keys
    // already warned about.
    set_mtime(1700000005);
    ASSERT_TRUE(GameConfig::reload_if_changed());
    EXPECT_EQ(GameConfig::bounded_float_value("sound", "hz", 48.0, 0.0, 20000.0), 48.0);
    EXPECT_EQ(log.warning_count(), 2u);
}


// A bounded integer: refused (default, one warning) outside its range, including values past the
// 64-bit range that an integer read alone would turn into the default without a word.
TEST_F(GameConfigTest, ABoundedIntegerKeepsItsRangeOrFallsBackWithAWarning) {
    struct Case {
        const char* stored;
        std::int64_t expected;
        bool refused;
    };
    // 12.9 is cut to 12 and kept. 1.0e19 lies past the largest 64-bit integer, about 9.22e18, so
    // converting it first would lose the very value that has to be refused.
    const Case cases[] = {{"250", 250, false},         {"0", 0, false},
                          {"1000000", 1000000, false}, {"12.9", 12, false},
                          {"-1", 10, true},            {"2000000000", 10, true},
                          {"9223372036854775807", 10, true}, {"1.0e308", 10, true},
                          {"-1.0e308", 10, true},      {"1.0e19", 10, true}};
    for (const Case& c : cases) {
        log.clear();
        write_game_ini(std::string("[scoring]\nhelicopter_destroyed = ") + c.stored + "\n");
        EXPECT_EQ(GameConfig::bounded_int_value("scoring", "helicopter_destroyed", 10, 0, 1000000), c.expected)
            << c.stored;
        EXPECT_EQ(log.count_containing("Ignored game.ini value [scoring] helicopter_destroyed"), c.refused ? 1u : 0u)
            << c.stored;
    }
}

}  // namespace
