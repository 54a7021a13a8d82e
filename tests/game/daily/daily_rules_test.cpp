// The daily challenge's calendar, the day's battle picked from [daily], and the player's record
// of days in save://daily.cfg.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include "engine/files/ini.h"
#include "engine/files/paths.h"
#include "game/daily/daily_date.h"
#include "game/daily/daily_rules.h"
#include "game/daily/daily_store.h"
#include "game/systems/game_config.h"
#include "game/systems/text_lists.h"
#include "tests/game/systems/store_fixture.h"

namespace {

using skyrend::DailyDate;
using skyrend::DailyStore;
using skyrend::GameConfig;
using skyrend_test::StoreTest;

// Dereferences the parse result without a check, so pass only literals that parse_daily_date
// accepts.
DailyDate day(const char* text) { return *skyrend::parse_daily_date(text); }

TEST(DailyDate, UnixTimesFallOnTheirUtcDay) {
    const struct {
        std::int64_t unix_seconds;
        const char* date;
    } cases[] = {
        {0, "1970-01-01"},
        {86'399, "1970-01-01"},
        {86'400, "1970-01-02"},
        {951'782'400, "2000-02-29"},          // a leap day of a year divisible by 400
        {1'799'020'799, "2027-01-03"},        // the last second before midnight
        {1'799'020'800, "2027-01-04"},        // midnight, UTC
        {4'107'542'400, "2100-03-01"},        // 2100 has no 29 February
        {253'402'300'799, "9999-12-31"},
    };
    // Each case goes both ways, from seconds to text and from text back to the same date.
    for (const auto& c : cases) {
        const DailyDate d = DailyDate::at(c.unix_seconds);
        EXPECT_EQ(d.text(), c.date) << c.unix_seconds;
        EXPECT_EQ(skyrend::parse_daily_date(c.date), d) << c.date;
        // A day is the half-open span from its start up to the start of the next: 86'399 lies in 0
        // to 86'400 and stays on 1 January, while 86'400 opens the 2nd. The last case also needs
        // next() to work past the four-digit years.
        EXPECT_LE(d.start_unix_seconds(), c.unix_seconds);
        EXPECT_GT(d.next().start_unix_seconds(), c.unix_seconds);
    }
}

TEST(DailyDate, OnlyRealDatesParse) {
    // Covers a wrong length, wrong separators, months 0 and 13, days the month lacks, a date
    // before 1970 and a trailing space. "+027-01-04" and "2027-01-0x" have the right length and
    // dashes, so they fail only if every digit position is checked; a lenient number reader would
    // take the sign.
    for (const char* bad : {"", "2027-1-04", "2027/01/04", "2027-02-29", "2027-13-01", "2027-00-10", "2027-04-31",
                            "1969-12-31", "2027-01-04 ", "+027-01-04", "2027-01-0x"})
        EXPECT_FALSE(skyrend::parse_daily_date(bad)) << bad;
    EXPECT_TRUE(skyrend::parse_daily_date("2028-02-29"));
}

TEST(DailyDate, TheClockCanBeSetAndGivenBack) {
    skyrend::DailyClock::set([] { return std::int64_t{1'799'020'799}; });
    EXPECT_EQ(skyrend::DailyClock::today().text(), "2027-01-03");
    // The clock's source is static, so a fixed time left in place would leak into later tests of
    // the same process. An empty function removes it.
    skyrend::DailyClock::set({});
    EXPECT_GT(skyrend::DailyClock::now(), 1'700'000'000);  // the platform's clock again
}

// A small table of its own: three modifiers of which two set the same key.
constexpr const char* DAILY_INI = R"(
[campaign]
location_count = 4
[location_2]
aircraft_weights = "helicopter:1"
[location_3]
aircraft_weights = "helicopter:1"
[difficulty]
turret_max_health = 100.0
[gameplay]
location_duration_seconds = 120.0
[daily]
locations = "2, 3"
modifiers = "only_bombers, only_drones, glass, long"
modifiers_per_day = 3
seed_salt = "test"
[daily_only_bombers]
label = "Only bombers"
location.aircraft_weights = "bomber:1"
[daily_only_drones]
label = "Only drones"
location.aircraft_weights = "drone:1"
[daily_glass]
label = "One hit"
difficulty.turret_max_health = 1.0
[daily_long]
label = "Longer"
gameplay.location_duration_seconds = 180.0
)";

class DailyRulesTest : public StoreTest {};

TEST_F(DailyRulesTest, OneDateGivesOneBattleAndModifiersNeverShareAKey) {
    write_game_ini(DAILY_INI);
    std::set<std::uint64_t> seeds;
    std::set<int> locations;
    std::set<std::string> sets;
    // The end date is excluded, so the loop covers 31 days of January and 28 of February.
    for (DailyDate d = day("2027-01-01"); d < day("2027-03-01"); d = d.next()) {
        const skyrend::DailyBattle battle = skyrend::daily_battle_for(d);
        const skyrend::DailyBattle again = skyrend::daily_battle_for(d);
        EXPECT_EQ(battle.seed, again.seed);
        EXPECT_EQ(battle.location, again.location);
        EXPECT_EQ(battle.modifiers_text(), again.modifiers_text());
        // only_bombers and only_drones both set location.aircraft_weights, so at most one of them
        // fits. Three picks out of four therefore have to be glass, long and one of that pair.
        ASSERT_EQ(battle.modifiers.size(), 3u) << "three of the four fit together: " << battle.modifiers_text();
        const std::string weights =
            engine::ini_to_text(*battle.overrides.find("location_" + std::to_string(battle.location), "aircraft_weights"));
        EXPECT_TRUE(weights == "bomber:1" || weights == "drone:1") << "'location.' names the day's location";
        // Comparing two "not found" results with NE is an exclusive or: it fails when both labels
        // are there and also when neither is.
        EXPECT_NE(battle.modifiers_text().find("Only bombers") == std::string::npos,
                  battle.modifiers_text().find("Only drones") == std::string::npos)
            << "never both: they set the same key";
        EXPECT_TRUE(battle.location == 2 || battle.location == 3);
        seeds.insert(battle.seed);
        locations.insert(battle.location);
        sets.insert(battle.modifiers_text());
    }
    EXPECT_EQ(seeds.size(), 59u) << "every day its own seed";
    EXPECT_EQ(locations.size(), 2u);
    // Glass and long are in every day's set, so by membership there are just two different sets.
    // Four different texts also need the order of the labels to vary.
    EXPECT_GE(sets.size(), 4u) << "the modifiers change from day to day";
}

TEST_F(DailyRulesTest, TheLayerChangesTheBattlesKeysAndClearingItRestoresGameIni) {
    write_game_ini(DAILY_INI);
    const skyrend::DailyBattle battle = skyrend::daily_battle_for(day("2027-01-04"));
    GameConfig::set_override_layer(skyrend::DAILY_OVERRIDE_LAYER, battle.overrides);
    // The two aircraft modifiers can fill only one of the three places, so glass is in on any
    // date. The float checks below depend on that.
    ASSERT_TRUE(battle.overrides.has("difficulty", "turret_max_health")) << "three of four: always picked";
    // The fallback 5.0 differs from both the layer's 1.0 and the file's 100.0, so a key that was
    // not found can't pass for either.
    EXPECT_EQ(GameConfig::float_value("difficulty", "turret_max_health", 5.0), 1.0);
    EXPECT_EQ(GameConfig::int_value("campaign", "location_count", 0), 4) << "keys no modifier sets read as before";
    // game.ini saved again while the battle runs: the battle reloads it, and the layer stays.
    write(game_ini_path(), std::string(DAILY_INI) + "; saved again\n");
    // Both writes may fall within one tick of the file system's clock. Moving the time five
    // seconds on makes the second save clearly newer.
    std::filesystem::last_write_time(game_ini_path(),
                                     std::filesystem::last_write_time(game_ini_path()) + std::chrono::seconds(5));
    ASSERT_TRUE(GameConfig::reload_if_changed());
    EXPECT_EQ(GameConfig::float_value("difficulty", "turret_max_health", 5.0), 1.0);
    GameConfig::clear_override_layer(skyrend::DAILY_OVERRIDE_LAYER);
    EXPECT_EQ(GameConfig::float_value("difficulty", "turret_max_health", 5.0), 100.0);
    EXPECT_EQ(GameConfig::text_value("location_2", "aircraft_weights", ""), "helicopter:1");
}

TEST_F(DailyRulesTest, AModifierWithoutItsSectionOrWithABadKeyIsLeftOutWithAWarning) {
    // The replaced text must match DAILY_INI letter for letter: if find() misses, replace() throws
    // std::out_of_range. Change both together.
    write_game_ini([] {
        std::string ini = DAILY_INI;
        const std::string from = "modifiers = \"only_bombers, only_drones, glass, long\"";
        ini.replace(ini.find(from), from.size(), "modifiers = \"missing, broken\"");
        return ini + "[daily_broken]\nlabel = \"Broken\"\nno_dot_here = 1\n";
    }());
    const skyrend::DailyBattle battle = skyrend::daily_battle_for(day("2027-01-04"));
    // modifiers_per_day is still 3, but a short list just gives a shorter day. "missing" has no
    // section and drops out; "broken" has one, so it is picked even though its only key sets
    // nothing.
    ASSERT_EQ(battle.modifiers.size(), 1u);
    EXPECT_EQ(battle.modifiers[0].label, "Broken");
    EXPECT_TRUE(battle.overrides.sections().empty()) << "a key that names no SECTION.KEY sets nothing";
    EXPECT_EQ(log.count_containing("[daily_missing]"), 1) << "the missing section is named";
    EXPECT_EQ(log.count_containing("no_dot_here"), 1);
}

// The shipped table: at least five modifiers, each a few keys game.ini really has (a typo in a
// key would make a modifier do nothing).
TEST(ShippedDailyTable, EveryModifierSetsKeysGameIniHas) {
    // There is no fixture here, so the test chooses the pack folder itself and puts it back at the
    // end. The reset has to follow the folder change, or values read earlier could still answer.
    engine::set_pack_dir(SKYREND_SOURCE_PACK_DIR);
    GameConfig::reset();
    const auto names = skyrend::split_list(GameConfig::text_value("daily", "modifiers", ""), ',');
    EXPECT_GE(names.size(), 5u);
    for (const std::string& name : names) {
        const engine::IniSection* section = GameConfig::file_section("daily_" + name);
        ASSERT_NE(section, nullptr) << name;
        int keys = 0;
        for (const auto& [key, value] : section->entries()) {
            if (key == "label") continue;
            ++keys;
            // Splits at the first dot: "difficulty.turret_max_health" gives section "difficulty"
            // and key "turret_max_health". Without a dot, npos + 1 wraps to 0 and both halves are
            // the whole key, so the lookup asks for a section and key of the same name.
            const std::string target = key.substr(0, key.find('.'));
            const std::string inner = key.substr(key.find('.') + 1);
            // "location" stands for whichever location the day picks and is no section of its own,
            // so location_1 is checked in its place.
            const std::string checked = target == "location" ? "location_1" : target;
            EXPECT_TRUE(GameConfig::has_value(checked, inner)) << name << ": " << key;
        }
        EXPECT_GE(keys, 1) << name;
        EXPECT_FALSE(engine::ini_to_text(*section->find("label")).empty()) << name;
    }
    GameConfig::reset();
    engine::set_pack_dir({});
}

class DailyStoreTest : public StoreTest {};

TEST_F(DailyStoreTest, TheBestOfEachDayAndTheStreakSurviveARestart) {
    EXPECT_FALSE(DailyStore::best_for(day("2027-01-04")));
    EXPECT_EQ(DailyStore::streak(day("2027-01-04")), 0);
    EXPECT_TRUE(DailyStore::record(day("2027-01-02"), 500));
    EXPECT_TRUE(DailyStore::record(day("2027-01-03"), 300));
    // The return value says whether this result became the day's best: 300 stands against 200,
    // then gives way to 800.
    EXPECT_FALSE(DailyStore::record(day("2027-01-03"), 200)) << "a worse attempt is not the best";
    EXPECT_TRUE(DailyStore::record(day("2027-01-03"), 800));
    // A first result of 0 still counts as a best, so a day played for nothing differs from a day
    // not played and keeps the streak going.
    EXPECT_TRUE(DailyStore::record(day("2027-01-04"), 0));

    DailyStore::reset();
    (void)read_save("daily.cfg");  // waits for the save thread
    // Reset again once the file is written, so the checks below are answered from daily.cfg, as
    // after a restart.
    DailyStore::reset();
    EXPECT_EQ(DailyStore::best_for(day("2027-01-03")), 800);
    EXPECT_EQ(DailyStore::best_for(day("2027-01-04")), 0);
    EXPECT_EQ(DailyStore::streak(day("2027-01-04")), 3);
    // Asked on the 5th, the run of the 2nd, 3rd and 4th still counts, since it reaches yesterday.
    // Asked on the 6th, yesterday is the empty 5th and the run is over.
    EXPECT_EQ(DailyStore::streak(day("2027-01-05")), 3) << "today may still be played";
    EXPECT_EQ(DailyStore::streak(day("2027-01-06")), 0) << "a day missed ends it";
    EXPECT_TRUE(DailyStore::record(day("2027-01-06"), 10));
    EXPECT_EQ(DailyStore::streak(day("2027-01-06")), 1);
}

TEST_F(DailyStoreTest, ADamagedRecordIsKeptAsideWhenTheNextResultReplacesIt) {
    // The section header lacks its closing bracket, so the 900 below it must not be read as a
    // score.
    write_save("daily.cfg", "[best\n2027-01-03=900\n");
    EXPECT_FALSE(DailyStore::best_for(day("2027-01-03")));
    EXPECT_TRUE(DailyStore::record(day("2027-01-04"), 120));
    // The save runs on another thread; listing the folder before it ends could miss the file set
    // aside.
    engine::wait_for_saves();
    int kept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(save_dir()))
        if (entry.path().filename().string().rfind("daily.cfg.damaged-", 0) == 0) ++kept;
    EXPECT_EQ(kept, 1);
    DailyStore::reset();
    EXPECT_EQ(DailyStore::best_for(day("2027-01-04")), 120);
}

TEST_F(DailyStoreTest, OnlyTheLastDaysAreKept) {
    DailyDate d = day("2027-01-01");
    // Scores equal the day's index, from 0 to KEPT_DAYS + 9, and d ends one day past the last
    // recorded one, hence d.previous() below.
    for (int i = 0; i < DailyStore::KEPT_DAYS + 10; ++i, d = d.next()) (void)DailyStore::record(d, i);
    DailyStore::reset();
    (void)read_save("daily.cfg");
    DailyStore::reset();
    EXPECT_FALSE(DailyStore::best_for(day("2027-01-01")));
    EXPECT_EQ(DailyStore::best_for(d.previous()), DailyStore::KEPT_DAYS + 9);
    // The streak is ten longer than the number of days kept, so it can't be counted from the
    // stored scores alone.
    EXPECT_EQ(DailyStore::streak(d.previous()), DailyStore::KEPT_DAYS + 10) << "the streak outlives the kept days";
}

}  // namespace
