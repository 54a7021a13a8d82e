/*
 * Checks how the score store records and reloads scores, working through its static calls and
 * through the text of scores.cfg on disk. Tests submit scores as the current campaign's player,
 * then read them back from memory, from the file itself, or from a store that was reset and has to
 * load again. That reset between submitting and reading is what separates a value that was saved
 * from one that was merely cached. Other cases plant older or broken files by hand to pin down the
 * fallbacks, and one exercises the JSON addition used for sums without any fixture.
 */
#include "game/systems/score_store.h"

#include <gtest/gtest.h>

#include <regex>

#include "engine/files/ini.h"
#include "tests/game/systems/store_fixture.h"

namespace {

using skyrend::CampaignState;
using skyrend::ScoreStore;
using nlohmann::json;

class ScoreStoreTest : public skyrend_test::StoreTest {
protected:
    // The base set-up must run first: it resets the stores, which would otherwise wipe the
    // configuration and the campaign prepared here.
    void SetUp() override {
        StoreTest::SetUp();
        use_location_count(3);
        CampaignState::new_game("Ada");
    }
    // Can be called again in mid-test: it makes the game configuration reload but leaves the score
    // store alone, so recorded scores survive a change of count. Location 2 gets an id of its own,
    // which lets tests tell ids from the default location_N names.
    void use_location_count(int count) {
        write_game_ini("[campaign]\nlocation_count = " + std::to_string(count) +
                       "\n[location_2]\nid = \"east_gate\"\n");
    }
    // Text that does not parse fails the test with the parser's message and yields an empty file.
    engine::IniFile saved_scores() const {
        auto parsed = engine::parse_ini(read_save("scores.cfg"));
        EXPECT_TRUE(parsed) << parsed.error.message;
        return parsed ? *parsed.file : engine::IniFile{};
    }
};

TEST_F(ScoreStoreTest, RecordsOnlyScoresThatBeatTheRecord) {
    // A missing record counts as 0 and a score must be strictly higher, so 0 records nothing and
    // writes no file.
    EXPECT_FALSE(ScoreStore::submit_location_score(1, 0));  // a first victory scoring 0
    EXPECT_FALSE(save_exists("scores.cfg"));
    EXPECT_EQ(ScoreStore::get_location_high_score_player_name(1), "");

    EXPECT_TRUE(ScoreStore::submit_location_score(1, 1));
    EXPECT_EQ(ScoreStore::get_location_high_score(1), 1);
    EXPECT_EQ(ScoreStore::get_location_high_score_player_name(1), "Ada");
    const std::string first_date = ScoreStore::get_location_high_score_date(1);
    EXPECT_TRUE(std::regex_match(first_date, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << first_date;

    // A tie keeps the first player and date.
    CampaignState::new_game("Bob");
    EXPECT_FALSE(ScoreStore::submit_location_score(1, 1));
    EXPECT_EQ(ScoreStore::get_location_high_score_player_name(1), "Ada");
    EXPECT_EQ(ScoreStore::get_location_high_score_date(1), first_date);

    EXPECT_TRUE(ScoreStore::submit_location_score(1, 2));
    EXPECT_EQ(ScoreStore::get_location_high_score_player_name(1), "Bob");

    // And it is all in the file, under the location's id.
    ScoreStore::reset();
    // After the reset the 2 has to come from scores.cfg, so this fails if the record lived in
    // memory alone.
    EXPECT_EQ(ScoreStore::get_location_high_score(1), 2);
    EXPECT_TRUE(ScoreStore::submit_location_score(2, 40));
    EXPECT_EQ(*saved_scores().find("locations", "east_gate"), engine::IniValue(std::int64_t{40}));
}

TEST_F(ScoreStoreTest, StatisticsAreKeptAsJsonAndScalarByScalar) {
    // One value of each kind the store must cope with: integer, fraction, boolean, text, nested
    // dictionary and a key of the test's own invention.
    const json stats = {
        {"troopers_landed_left", 3},
        {"accuracy_percent", 87.9},
        {"perfect", true},
        {"level_id", "north_gate"},
        {"score_breakdown", {{"helicopter", {{"count", 2}, {"points", 20}}}}},
        {"custom_counter", 11},
    };
    ASSERT_TRUE(ScoreStore::submit_location_score(1, 120, stats));
    const engine::IniFile file = saved_scores();
    using engine::IniValue;
    EXPECT_EQ(*file.find("location_stat_troopers_landed_left", "location_1"), IniValue(std::int64_t{3}));
    // Fractions are cut, not rounded: 87.9 is stored as 87.
    EXPECT_EQ(*file.find("location_stat_accuracy_percent", "location_1"), IniValue(std::int64_t{87}));
    EXPECT_EQ(*file.find("location_stat_perfect", "location_1"), IniValue(std::int64_t{1}));
    EXPECT_EQ(*file.find("location_stat_custom_counter", "location_1"), IniValue(std::int64_t{11}));
    // Text and dictionaries have no integer form, so they get no section of their own and survive
    // through the JSON alone.
    EXPECT_EQ(file.find("location_stat_level_id", "location_1"), nullptr);
    EXPECT_EQ(file.find("location_stat_score_breakdown", "location_1"), nullptr);
    for (const std::string_view name : ScoreStore::LOCATION_STAT_SCALAR_KEYS) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(file.has("location_stat_" + std::string(name), "location_1"));
    }
    // The submitted stats have no hull_bonus, yet a 0 is written for it.
    EXPECT_EQ(*file.find("location_stat_hull_bonus", "location_1"), IniValue(std::int64_t{0}));

    ScoreStore::reset();
    // The reloaded stats keep 87.9, true and the nested dictionary, which shows they come from the
    // JSON and not from the lossy integer sections.
    EXPECT_EQ(ScoreStore::get_location_best_stats(1), stats);
}

TEST_F(ScoreStoreTest, AJsonThatDoesNotParseFallsBackToTheStatSections) {
    // The JSON breaks off after its first entry, while the file around it is well formed. Its 9
    // must not leak into the result; the section's 6 counts.
    write_save("scores.cfg",
               "[locations]\nlocation_1=300\n"
               "[location_stats_json]\nlocation_1=\"{\\\"shots_hit\\\": 9,\"\n"
               "[location_stat_shots_hit]\nlocation_1=6\n"
               "[location_stat_shots_fired]\nlocation_1=10\n"
               "[location_stat_aircraft_destroyed]\nlocation_1=4\n"
               "[location_stat_troopers_total]\nlocation_1=5\n");
    // shots_missed has no section and is derived as 10 fired - 6 hit = 4. Statistics without a
    // section come back as 0 or as an empty dictionary.
    const json expected = {
        {"shots_hit", 6},          {"shots_fired", 10},       {"shots_missed", 4},
        {"aircraft_destroyed", 4}, {"aircraft_total", 0},     {"troopers_destroyed", 0},
        {"troopers_total", 5},     {"score_breakdown", json::object()}, {"enemy_spawn_counts", json::object()},
    };
    EXPECT_EQ(ScoreStore::get_location_best_stats(1), expected);
    EXPECT_EQ(log.count_containing("scores"), 0u);

    // A location without any record yields zeros.
    const json empty = ScoreStore::get_location_best_stats(3);
    EXPECT_EQ(empty["shots_fired"], 0);
    EXPECT_EQ(empty["score_breakdown"], json::object());
}

TEST_F(ScoreStoreTest, CampaignBestStatsAreSummedLeafByLeaf) {
    ASSERT_TRUE(ScoreStore::submit_location_score(
        1, 100,
        {{"shots_hit", 5}, {"shots_fired", 8}, {"troopers_landed", 1},
         {"score_breakdown", {{"helicopter", {{"count", 2}, {"points", 20}}}}},
         {"enemy_spawn_counts", {{"helicopter", 3}}}}));
    ASSERT_TRUE(ScoreStore::submit_location_score(
        2, 200,
        {{"shots_hit", 2.0}, {"shots_fired", 4}, {"paratroopers_spawned", 6},
         {"score_breakdown", {{"helicopter", {{"count", 1}, {"points", 10}}}, {"bomber", {{"count", 1}, {"points", 25}}}}},
         {"enemy_spawn_counts", {{"helicopter", 1}, {"bomber", 2}}}}));
    // Location 3 holds only an older record.
    ScoreStore::reset();
    // The store was reset beforehand, so its next lookup loads the file with this section added.
    // Location 3 has no score and no JSON here, just 10 shots fired.
    write_save("scores.cfg", read_save("scores.cfg") + "\n[location_stat_shots_fired]\nlocation_3=10\n");

    const json best = ScoreStore::get_campaign_best_stats();
    EXPECT_EQ(best["shots_hit"], 7);
    // 8 + 4 from the JSON records and 10 from the older one.
    EXPECT_EQ(best["shots_fired"], 22);
    EXPECT_EQ(best["shots_missed"], 10);  // only the older record carries it
    EXPECT_EQ(best["troopers_landed"], 1);
    EXPECT_EQ(best["paratroopers_spawned"], 6);
    EXPECT_EQ(best["score_breakdown"], json::parse(R"({"helicopter": {"count": 3, "points": 30},
                                                       "bomber": {"count": 1, "points": 25}})"));
    EXPECT_EQ(best["enemy_spawn_counts"], json::parse(R"({"helicopter": 4, "bomber": 2})"));
}

TEST(ScoreStoreLeaves, AddingReplacesWhatIsNoDictionary) {
    json target = {{"a", 1}, {"b", 7}, {"c", {{"x", 1}}}};
    // Numbers add up as integers (1 and 2.9 give 3), true counts as 1, and text counts as 0. The 7
    // under "b" is dropped because a dictionary cannot be added to a number.
    ScoreStore::add_leaf_by_leaf(target, {{"a", 2.9}, {"b", {{"y", 1}}}, {"c", {{"x", true}, {"z", "text"}}}});
    EXPECT_EQ(target, json::parse(R"({"a": 3, "b": {"y": 1}, "c": {"x": 2, "z": 0}})"));
    ScoreStore::add_leaf_by_leaf(target, 5);  // no dictionary: nothing
    EXPECT_EQ(target["a"], 3);
}

TEST_F(ScoreStoreTest, TheTotalBestRisesOnlyAboveItself) {
    ASSERT_TRUE(ScoreStore::submit_location_score(1, 100));
    ASSERT_TRUE(ScoreStore::submit_location_score(3, 50));
    EXPECT_EQ(ScoreStore::get_total_score(), 150);
    EXPECT_EQ(ScoreStore::get_total_best_score(), 150);
    EXPECT_EQ(ScoreStore::get_total_best_player_name(), "Ada");
    // The submission for location 3 raised the total to 150, so both records carry its date.
    EXPECT_EQ(ScoreStore::get_total_best_date(), ScoreStore::get_location_high_score_date(3));

    // Dropping location 3 lowers the total but not the best.
    use_location_count(2);
    EXPECT_EQ(ScoreStore::get_total_score(), 100);
    EXPECT_EQ(ScoreStore::get_total_best_score(), 150);

    CampaignState::new_game("Bob");
    // The call returns true because location 2 has a new record, even though the total, 100 + 30
    // without the dropped location 3, stays below 150.
    ASSERT_TRUE(ScoreStore::submit_location_score(2, 30));  // total 130: no new best
    EXPECT_EQ(ScoreStore::get_total_best_score(), 150);
    EXPECT_EQ(ScoreStore::get_total_best_player_name(), "Ada");
    // The 60 replaces the 30 instead of adding to it: 100 + 60 = 160.
    ASSERT_TRUE(ScoreStore::submit_location_score(2, 60));  // total 160
    EXPECT_EQ(ScoreStore::get_total_best_score(), 160);
    EXPECT_EQ(ScoreStore::get_total_best_player_name(), "Bob");
}

TEST_F(ScoreStoreTest, ResetDeletesTheFileAndDoesNotReadItBack) {
    ASSERT_TRUE(ScoreStore::submit_location_score(1, 100));
    ASSERT_TRUE(save_exists("scores.cfg"));
    const std::string old_file = read_save("scores.cfg");
    // Unlike reset(), which lets the next lookup load the file again, this deletes the file and
    // leaves the store loaded but empty.
    ScoreStore::reset_scores();
    EXPECT_FALSE(save_exists("scores.cfg"));
    write_save("scores.cfg", old_file);  // even if it came back, the store does not look again
    EXPECT_EQ(ScoreStore::get_location_high_score(1), 0);
    EXPECT_EQ(ScoreStore::get_total_best_score(), 0);
    EXPECT_EQ(log.count_containing("scores"), 0u);
}

TEST_F(ScoreStoreTest, AnUnreadableFileWarnsAndTheStoreGoesOn) {
    // The last line lacks a value, which makes the whole file unreadable: even the intact 100 for
    // location 1 is not taken over.
    write_save("scores.cfg", "[locations]\nlocation_1=100\nlocation_2=");
    EXPECT_EQ(ScoreStore::get_location_high_score(1), 0);
    EXPECT_EQ(log.count_containing("Could not load scores from save://scores.cfg."), 1u);
    EXPECT_TRUE(ScoreStore::submit_location_score(1, 10));
    ScoreStore::reset();
    // The 10 read back after a reset shows that the new save replaced the broken file with one
    // that loads.
    EXPECT_EQ(ScoreStore::get_location_high_score(1), 10);
}

}  // namespace
