/*
 * Drives the campaign's static state with a game.ini and a save folder that the tests fill, then
 * checks both its answers and the campaign.cfg it leaves on disk. Most tests write game.ini first,
 * start or load a campaign, complete locations, and then call reset, which drops what is in memory
 * so that the next question has to read the file. Reset therefore plays the part of a restart, and
 * what holds after it was really saved. Changing game.ini before the reset shows how an existing
 * save meets new game data.
 */
#include "game/systems/campaign_state.h"

#include <gtest/gtest.h>

#include "engine/files/ini.h"
#include "engine/files/save_queue.h"
#include "tests/game/systems/store_fixture.h"

namespace {

using skyrend::CampaignState;

class CampaignStateTest : public skyrend_test::StoreTest {
protected:
    // Parses the saved campaign.cfg.
    engine::IniFile saved_file() const {
        auto parsed = engine::parse_ini(read_save("campaign.cfg"));
        // ASSERT needs a function that returns void, so a save that does not parse marks the test
        // failed here and the caller gets an empty file.
        EXPECT_TRUE(parsed) << parsed.error.message;
        return parsed ? *parsed.file : engine::IniFile{};
    }
    // The initial unlocked count is fixed at 2, so locations 1 and 2 start open in the tests that
    // use this text. The extra text follows the [campaign] keys, so it must open with its own
    // section header or its keys would land in [campaign].
    static std::string game_ini(int location_count, int version = 1, const std::string& extra = "") {
        return "[game]\ncampaign_data_version = " + std::to_string(version) +
               "\n[campaign]\nlocation_count = " + std::to_string(location_count) +
               "\ninitial_unlocked_count = 2\n" + extra;
    }
};

TEST_F(CampaignStateTest, AFirstStartMakesANewSave) {
    write_game_ini(game_ini(10));
    // This has to be asked first: the question about location 1 below loads the campaign, finds no
    // file and writes one, which the second has_save then sees.
    EXPECT_FALSE(CampaignState::has_save());
    EXPECT_TRUE(CampaignState::is_unlocked(1));
    EXPECT_TRUE(CampaignState::is_unlocked(2));
    EXPECT_FALSE(CampaignState::is_unlocked(3));
    EXPECT_FALSE(CampaignState::is_freed(1));
    EXPECT_TRUE(CampaignState::has_save());
    EXPECT_EQ(CampaignState::get_player_name(), "PLAYER");

    const engine::IniFile file = saved_file();
    EXPECT_EQ(*file.find("profile", "player_name"), engine::IniValue(std::string("PLAYER")));
    EXPECT_EQ(*file.find("profile", "campaign_data_version"), engine::IniValue(std::int64_t{1}));
    EXPECT_EQ(*file.find("unlocked", "location_2"), engine::IniValue(true));
    // A locked location is written as false rather than left out, so the file names the last
    // location, 10, in both lists.
    EXPECT_EQ(*file.find("unlocked", "location_10"), engine::IniValue(false));
    EXPECT_EQ(*file.find("freed", "location_10"), engine::IniValue(false));
    // ASSERT, because the indexing below would run past the end if there were fewer sections.
    ASSERT_EQ(file.sections().size(), 3u);
    EXPECT_EQ(file.sections()[0].name(), "profile");
    EXPECT_EQ(file.sections()[1].name(), "unlocked");
    EXPECT_EQ(file.sections()[2].name(), "freed");
    EXPECT_EQ(log.count_containing("campaign state"), 0u);  // a missing save is no fault
}

TEST_F(CampaignStateTest, PlayerNamesAreSanitised) {
    // One letter in two bytes of UTF-8. Thirty of them are 60 bytes; the limit of 24 characters
    // keeps 48 bytes, where a limit counted in bytes would keep only 12 letters.
    const std::string e_acute = "\xC3\xA9";
    std::string thirty_accents;
    for (int i = 0; i < 30; ++i) thirty_accents += e_acute;
    struct Case {
        std::string given;
        std::string kept;
    };
    // A name that is empty or all blanks becomes PLAYER, and blanks are trimmed at the ends only,
    // so the newline inside the last name stays. The 30 letters of the fourth case are cut after
    // X, the 24th.
    const Case cases[] = {
        {"", "PLAYER"},
        {" \t\n ", "PLAYER"},
        {"  Ada  ", "Ada"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcd", "ABCDEFGHIJKLMNOPQRSTUVWX"},
        {thirty_accents, thirty_accents.substr(0, 48)},  // 24 characters, not 24 bytes
        {"two\nlines", "two\nlines"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(CampaignState::sanitize_player_name(c.given), c.kept);
    }
}

TEST_F(CampaignStateTest, LocationIdsThatAreNoPlainKeysSurviveTheSaveFile) {
    // An id with "=" or a leading "[", ";" or "#" made every save of campaign.cfg fail, and the
    // progress was lost at the next start.
    write_game_ini(game_ini(4, 1,
                            "[location_1]\nid = \"fort=kessel\"\n[location_2]\nid = \"[gate]\"\n"
                            "[location_3]\nid = \";quay\"\n[location_4]\nid = \"#4 \\\"north\\\"\"\n"));
    CampaignState::new_game("Ada");
    CampaignState::complete_location(1);
    CampaignState::complete_location(3);
    // Without this the answers below would come from memory and prove nothing about the file.
    CampaignState::reset();
    EXPECT_TRUE(CampaignState::is_freed(1));
    EXPECT_FALSE(CampaignState::is_freed(2));
    EXPECT_TRUE(CampaignState::is_freed(3));
    EXPECT_FALSE(CampaignState::is_freed(4));
    EXPECT_EQ(CampaignState::get_player_name(), "Ada");
    EXPECT_EQ(*saved_file().find("freed", "fort=kessel"), engine::IniValue(true));
    // The C++ text puts a backslash before each quote in game.ini, and the ini parser takes it off
    // again, so the id is #4 "north" with plain quotes. The saved key must read back as exactly
    // that id.
    EXPECT_EQ(*saved_file().find("freed", "#4 \"north\""), engine::IniValue(false));
}

TEST_F(CampaignStateTest, AwkwardNamesSurviveTheSaveFile) {
    write_game_ini(game_ini(3));
    // Holds the characters a quoted ini string has to escape: the double quote, the backslash, the
    // newline and the tab.
    const std::string name = "O'Neil \"Ace\" \\ b\nc\td";
    CampaignState::new_game(name);
    CampaignState::reset();
    // Asked before anything loads, so this reads the name straight from the file; the next line
    // gets it through a full load. Both ways must undo the escapes alike.
    EXPECT_EQ(CampaignState::get_saved_player_name("unused"), name);
    EXPECT_EQ(CampaignState::get_player_name(), name);
}

TEST_F(CampaignStateTest, UnlockListsSkipBlanksEmptiesAndOutOfRangeNumbers) {
    write_game_ini(game_ini(10, 1, "[location_3]\nunlocks = \" 4 , 5 ,, 99, x, 0, -2,\"\n[location_4]\nunlocks = \"6,6\"\n"));
    // The list is split at commas and each piece trimmed. Of " 4 , 5 ,, 99, x, 0, -2," only 4 and
    // 5 remain: the empty pieces and x are no numbers, 99 is above the location count of 10, and 0
    // and -2 are below 1.
    EXPECT_EQ(CampaignState::get_location_unlocks(3), (std::vector<int>{4, 5}));
    EXPECT_EQ(CampaignState::get_location_unlocks(4), (std::vector<int>{6, 6}));  // duplicates kept
    EXPECT_TRUE(CampaignState::get_location_unlocks(5).empty());

    CampaignState::new_game("Ada");
    // Location 3 is still locked, since only 1 and 2 start open. Completing a location does not
    // ask whether it was unlocked.
    CampaignState::complete_location(3);
    EXPECT_TRUE(CampaignState::is_freed(3));
    EXPECT_FALSE(CampaignState::is_unlocked(3));  // freeing does not unlock the location itself
    EXPECT_TRUE(CampaignState::is_unlocked(4));
    EXPECT_TRUE(CampaignState::is_unlocked(5));
    EXPECT_FALSE(CampaignState::is_unlocked(6));
    EXPECT_EQ(CampaignState::consume_recently_unlocked_locations(), (std::vector<int>{4, 5}));
    // Consuming empties the list, so each unlock is reported once.
    EXPECT_TRUE(CampaignState::consume_recently_unlocked_locations().empty());

    CampaignState::complete_location(4);
    // The list of location 4 names 6 twice, but 6 becomes unlocked once and is reported once.
    EXPECT_EQ(CampaignState::consume_recently_unlocked_locations(), (std::vector<int>{6}));

    // Progress is in the file.
    CampaignState::reset();
    EXPECT_TRUE(CampaignState::is_unlocked(6));
    EXPECT_EQ(CampaignState::get_freed_count(), 2);
}

TEST_F(CampaignStateTest, CompletingAgainReportsTheFreedLocationOnly) {
    write_game_ini(game_ini(10, 1, "[location_1]\nunlocks = \"2\"\n"));
    // No new_game comes before this: completing a location works from the first-start state, in
    // which 1 and 2 are open.
    CampaignState::complete_location(1);
    EXPECT_TRUE(CampaignState::consume_recently_unlocked_locations().empty());  // 2 was unlocked from the start
    EXPECT_EQ(CampaignState::consume_recently_freed_location(), 1);
    // Locations count from 1, so 0 means that none is waiting to be reported.
    EXPECT_EQ(CampaignState::consume_recently_freed_location(), 0);
    // A repeated completion is reported again, while the freed count stays at 1.
    CampaignState::complete_location(1);
    EXPECT_EQ(CampaignState::consume_recently_freed_location(), 1);
    EXPECT_EQ(CampaignState::get_freed_count(), 1);
}

TEST_F(CampaignStateTest, ADataVersionChangeResetsScoresAndKeepsTheName) {
    write_game_ini(game_ini(10, 1));
    std::vector<int> recorded_versions;
    // The hook is called with the data version when a campaign starts: with 1 by new_game, and
    // with 2 when load_game finds the old save and starts afresh.
    CampaignState::on_new_game_data_version = [&](int version) { recorded_versions.push_back(version); };
    CampaignState::new_game("Ada");
    CampaignState::complete_location(1);
    // The later check that scores.cfg is gone means something only if it was there, so the test
    // stops here without it.
    ASSERT_TRUE(skyrend::ScoreStore::submit_location_score(1, 500));
    ASSERT_TRUE(save_exists("scores.cfg"));

    write_game_ini(game_ini(10, 2));
    // Both stores keep their data in memory, so both are reset for the new game.ini and the files
    // to count.
    CampaignState::reset();
    skyrend::ScoreStore::reset();
    // This must come before load_game, which replaces the saved version 1 with 2.
    EXPECT_EQ(CampaignState::get_saved_campaign_data_version(), 1);  // read without loading
    CampaignState::load_game();
    EXPECT_EQ(log.count_containing("Campaign data version changed from 1 to 2; starting a new campaign save."), 1u);
    EXPECT_FALSE(save_exists("scores.cfg"));
    EXPECT_EQ(skyrend::ScoreStore::get_location_high_score(1), 0);
    EXPECT_EQ(CampaignState::get_player_name(), "Ada");
    EXPECT_FALSE(CampaignState::is_freed(1));
    EXPECT_EQ(CampaignState::get_saved_campaign_data_version(), 2);
    EXPECT_EQ(recorded_versions, (std::vector<int>{1, 2}));
}

TEST_F(CampaignStateTest, ASaveWithoutAVersionIsTakenAsCurrent) {
    write_game_ini(game_ini(3, 4));
    write_save("campaign.cfg", "[profile]\nplayer_name=\"Ada\"\n[unlocked]\nlocation_3=true\n[freed]\nlocation_3=true\n");
    // The argument is what comes back when the file has no version, so the answer is 7 and not the
    // 4 in game.ini.
    EXPECT_EQ(CampaignState::get_saved_campaign_data_version(7), 7);
    CampaignState::load_game();
    EXPECT_EQ(log.count_containing("Campaign data version changed"), 0u);
    EXPECT_TRUE(CampaignState::is_freed(3));
    // Loading also completes the file. It gains version 4, location_1 as unlocked because the
    // first two start open, and false for the locations it did not name as freed.
    const engine::IniFile file = saved_file();
    EXPECT_EQ(*file.find("profile", "campaign_data_version"), engine::IniValue(std::int64_t{4}));
    EXPECT_EQ(*file.find("unlocked", "location_1"), engine::IniValue(true));
    EXPECT_EQ(*file.find("freed", "location_2"), engine::IniValue(false));
}

TEST_F(CampaignStateTest, RaisingAndLoweringTheLocationCount) {
    write_game_ini(game_ini(3));
    CampaignState::new_game("Ada");
    for (int n = 1; n <= 3; ++n) CampaignState::complete_location(n);
    EXPECT_TRUE(CampaignState::are_all_locations_freed());

    write_game_ini(game_ini(5));
    CampaignState::reset();
    // The three freed locations carry over, and the new 4 and 5 join as locked and not freed, so
    // the campaign is no longer complete.
    EXPECT_EQ(CampaignState::get_freed_count(), 3);
    EXPECT_FALSE(CampaignState::are_all_locations_freed());
    EXPECT_FALSE(CampaignState::is_unlocked(4));  // beyond the initial unlocked count
    EXPECT_TRUE(saved_file().has("freed", "location_5"));

    write_game_ini(game_ini(2));
    CampaignState::reset();
    EXPECT_TRUE(CampaignState::are_all_locations_freed());
    // Only locations 1 and 2 count now, so the freed location 3 still in the file does not make
    // this 3.
    EXPECT_EQ(CampaignState::get_freed_count(), 2);
    EXPECT_TRUE(saved_file().has("freed", "location_5"));  // old keys stay in the file
}

TEST_F(CampaignStateTest, IdsAreClampedAndNamesAreNot) {
    // Ids are trimmed, and a blank or absent id falls back to location_ and the number. Location 3
    // has no section at all, and location 1 has no popup name, so its popup uses the plain name.
    write_game_ini(game_ini(4, 1,
                            "[location_1]\nid = \"  north_gate \"\nname = \"North Gate\"\n"
                            "[location_2]\nid = \"   \"\n"
                            "[location_4]\nid = \"harbour\"\npopup_name = \"The Harbour\"\n"));
    EXPECT_EQ(CampaignState::get_location_id(1), "north_gate");
    EXPECT_EQ(CampaignState::get_location_id(0), "north_gate");
    EXPECT_EQ(CampaignState::get_location_id(2), "location_2");
    EXPECT_EQ(CampaignState::get_location_id(3), "location_3");
    // With four locations an id lookup treats 99 as 4 and 0 as 1, while a name lookup for 0
    // answers "Location 0".
    EXPECT_EQ(CampaignState::get_location_id(99), "harbour");
    EXPECT_EQ(CampaignState::get_location_name(1), "North Gate");
    EXPECT_EQ(CampaignState::get_location_name(0), "Location 0");
    EXPECT_EQ(CampaignState::get_location_popup_name(1), "North Gate");
    EXPECT_EQ(CampaignState::get_location_popup_name(4), "The Harbour");

    CampaignState::select_location(0);
    EXPECT_EQ(CampaignState::selected_location, 1);
    CampaignState::select_location(17);
    EXPECT_EQ(CampaignState::selected_location, 4);
}

TEST_F(CampaignStateTest, AHalfWrittenSaveStartsANewGameWithAWarning) {
    write_game_ini(game_ini(3));
    // The quoted name is never closed, so the whole file fails to parse and not even the name Ada
    // can be used.
    write_save("campaign.cfg", "[profile]\nplayer_name=\"Ada");
    EXPECT_EQ(CampaignState::get_saved_player_name("fallback"), "fallback");
    EXPECT_EQ(CampaignState::get_saved_campaign_data_version(9), 9);
    // This is the first question that loads. The single warning expected below belongs to it, as
    // the two lookups above return their defaults without one.
    EXPECT_EQ(CampaignState::get_player_name(), "PLAYER");
    EXPECT_EQ(log.count_containing("Could not load campaign state from save://campaign.cfg; starting a new game."), 1u);
    EXPECT_TRUE(saved_file().has("profile", "campaign_data_version"));  // overwritten with a good save
}

TEST_F(CampaignStateTest, SavedNameWithoutLoading) {
    write_game_ini(game_ini(3));
    EXPECT_EQ(CampaignState::get_saved_player_name("  Nobody  "), "  Nobody  ");  // no file: as given
    write_save("campaign.cfg", "[profile]\ncampaign_data_version=1\n");
    EXPECT_EQ(CampaignState::get_saved_player_name("  Nobody  "), "Nobody");  // no key: sanitised default
    write_save("campaign.cfg", "[profile]\nplayer_name=\"  Ada \"\n");
    EXPECT_EQ(CampaignState::get_saved_player_name(), "Ada");
    EXPECT_EQ(log.warning_count(), 0u);
}

TEST_F(CampaignStateTest, AFailedSaveWarnsAndPlayGoesOn) {
    write_game_ini(game_ini(3));
    // A plain file cannot hold a folder, so saving below it fails whatever rights the test runs
    // with.
    write(save_dir() / "blocker", "a file where the folder should be");
    engine::set_save_dir(save_dir() / "blocker" / "inner");
    CampaignState::new_game("Ada");
    engine::wait_for_saves();  // a failure is known once the disk has answered
    EXPECT_EQ(log.count_containing("Could not save campaign state to save://campaign.cfg."), 1u);
    CampaignState::complete_location(1);
    // Memory stays the source of the answers, so progress made after a failed save still counts.
    EXPECT_TRUE(CampaignState::is_freed(1));
    EXPECT_EQ(CampaignState::get_player_name(), "Ada");
}

}  // namespace

namespace {

// What a new player has been shown lives in the campaign save: asked for, shown, forgotten by a
// new game; and asking without any save creates none.
TEST_F(CampaignStateTest, SeenAndDuePagesFollowTheSaveAndANewGameForgetsThem) {
    EXPECT_FALSE(CampaignState::has_seen("how_to_play"));
    EXPECT_FALSE(CampaignState::is_due("how_to_play"));
    CampaignState::mark_seen("hint_bomb");
    EXPECT_FALSE(CampaignState::has_save()) << "no campaign is started by asking";

    CampaignState::new_game("Ada");
    EXPECT_FALSE(CampaignState::is_due("how_to_play")) << "a campaign asks for nothing by itself";
    CampaignState::mark_due("how_to_play");
    EXPECT_TRUE(CampaignState::is_due("how_to_play"));
    EXPECT_FALSE(CampaignState::has_seen("how_to_play"));
    // Seeing a page also ends its being due, as the check after the reset shows.
    CampaignState::mark_seen("how_to_play");
    CampaignState::mark_seen("hint_bomb");
    // The writes must be finished before the reset stands in for the next start.
    engine::wait_for_saves();

    CampaignState::reset();  // as at the next start
    EXPECT_FALSE(CampaignState::is_due("how_to_play"));
    EXPECT_TRUE(CampaignState::has_seen("how_to_play"));
    EXPECT_TRUE(CampaignState::has_seen("hint_bomb"));
    EXPECT_FALSE(CampaignState::has_seen("hint_landing"));

    CampaignState::new_game("Bo");
    EXPECT_FALSE(CampaignState::has_seen("hint_bomb")) << "a new game shows the hints again";
}

}  // namespace
