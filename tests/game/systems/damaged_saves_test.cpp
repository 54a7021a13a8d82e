// Every save file that fails to load is kept beside itself before the game's next save of it.
#include <gtest/gtest.h>

#include <functional>

#include "engine/files/save_queue.h"
#include "game/systems/campaign_state.h"
#include "game/systems/leaderboard_client.h"
#include "game/systems/score_store.h"
#include "tests/game/systems/store_fixture.h"

namespace {

using skyrend::CampaignState;
using skyrend::LeaderboardClient;
using skyrend::ScoreStore;

// Each case puts a bad file in the save folder, lets a store read and replace it, then compares
// the copy kept beside it with the original text.
class DamagedSavesTest : public skyrend_test::StoreTest {
protected:
    // Returns bare file names, as read_save takes them, in whatever order the folder lists them.
    // Queued saves are finished first, or a copy could be missed.
    std::vector<std::string> kept_copies(const std::string& name) const {
        engine::wait_for_saves();
        std::vector<std::string> kept;
        for (const auto& entry : std::filesystem::directory_iterator(save_dir())) {
            const std::string file = entry.path().filename().string();
            if (file.starts_with(name + ".damaged-")) kept.push_back(file);
        }
        return kept;
    }
};

struct DamagedCase {
    const char* file;
    const char* damaged_text;
    // Has to make the store both read the file and save it again, since the copy is due just
    // before the replacement.
    std::function<void()> load_and_save;
};

TEST_F(DamagedSavesTest, EachSaveFileThatFailedToLoadIsKeptBeforeItIsReplaced) {
    // Each text breaks off or is malformed in its own way. The scores mix two kinds of line end,
    // so a copy that had been parsed and written out again would not match.
    const std::vector<DamagedCase> cases = {
        {"scores.cfg", "[locations]\nlocation_1 = 1700\n[total_best]\nscore = 1700\r\nbroken\n",
         [] { ScoreStore::submit_location_score(1, 10); }},
        {"campaign.cfg", "[profile]\nplayer_name = \"Ada\nno closing quote\n", [] { CampaignState::load_game(); }},
        {"client_id.cfg", "[client\nid = \"1700000000-42\"\n", [] { (void)LeaderboardClient::get_client_id(); }},
        {"pending_scores.json", "[{\"submission_id\": \"a-1\", \"score\": 1700}, {\"submission_id\": ",
         [] {
             // Built inside the call, after the damaged file has been written, so this client
             // starts from that file.
             LeaderboardClient client;
             client.queue_location_score(1, 10, 10);
         }},
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.file);
        write_game_ini("[campaign]\nlocation_count = 3\n");
        // Drops what the stores remember from the case before, so that the next call reads from
        // disk.
        reset_stores();
        write_save(c.file, c.damaged_text);
        c.load_and_save();
        const auto kept = kept_copies(c.file);
        // One copy exactly, however many saves the call made. The check is fatal because front()
        // needs an element.
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(read_save(kept.front()), c.damaged_text);
        EXPECT_NE(read_save(c.file), c.damaged_text) << "replaced by the new save";
        // The message names both full paths and must appear once.
        EXPECT_EQ(log.count_containing("Kept the damaged file " + (save_dir() / c.file).string() + " as " +
                                       (save_dir() / kept.front()).string() + "."),
                  1u);
    }
}

TEST_F(DamagedSavesTest, AGoodFileIsNeverCopiedAndAMissingOneNeedsNoCopy) {
    write_game_ini("[campaign]\nlocation_count = 3\n");
    CampaignState::load_game();  // no file: a new game
    ScoreStore::submit_location_score(1, 10);
    // Forgets the scores in memory but leaves the file. Without this the second submit would not
    // read the file back, and the good file would go untested.
    ScoreStore::reset();
    ScoreStore::submit_location_score(1, 20);  // a good file, read back and replaced
    EXPECT_TRUE(kept_copies("campaign.cfg").empty());
    EXPECT_TRUE(kept_copies("scores.cfg").empty());
    EXPECT_EQ(log.count_containing("Kept the damaged file"), 0u);
}

// A value the reader drops (a number out of range) is lost for good once the file is written
// again: such a file is kept aside just as a damaged one is.
TEST_F(DamagedSavesTest, EachSaveFileThatLostAValueIsKeptBeforeItIsReplaced) {
    // These files are well formed, but hold numbers that do not fit: the long whole numbers exceed
    // 64 bits, and 1e999 is beyond the largest double, about 1.8e308. The good values beside them
    // must not keep the file from being copied.
    const std::vector<DamagedCase> cases = {
        {"scores.cfg", "[locations]\nlocation_1 = 12345678901234567890123\nlocation_2 = 900\n",
         [] { ScoreStore::submit_location_score(3, 10); }},
        {"campaign.cfg", "[profile]\nplayer_name = \"Ada\"\n[freed]\nlocation_1 = true\n[unlocked]\nlocation_9 = 1e999\n",
         [] { CampaignState::complete_location(2); }},
        {"client_id.cfg", "[client]\nid = \"1700000000-42\"\ncampaign_data_version = 99999999999999999999999\n",
         [] { LeaderboardClient::set_client_campaign_data_version(2); }},
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.file);
        write_game_ini("[campaign]\nlocation_count = 3\n");
        reset_stores();
        write_save(c.file, c.damaged_text);
        c.load_and_save();
        // At least one, since a file read more than once may be reported again.
        EXPECT_GE(log.count_containing("Ignored a value in save://" + std::string(c.file)), 1u);
        const auto kept = kept_copies(c.file);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(read_save(kept.front()), c.damaged_text);
        EXPECT_NE(read_save(c.file), c.damaged_text) << "replaced by the new save";
    }
    // The pack's own game.ini is only read: nothing is kept of it.
    write_game_ini("[campaign]\nlocation_count = 1e999\n");
    (void)CampaignState::get_location_count();
    // A copy still in the queue would not show in the listing below.
    engine::wait_for_saves();
    // This looks through the pack's folder, where game.ini lies, and not through the save folder.
    for (const auto& entry : std::filesystem::directory_iterator(pack_.path()))
        EXPECT_EQ(entry.path().filename().string().find(".damaged-"), std::string::npos);
}

}  // namespace
