// The difficulty option and the RELAXED bests: kept in their own section and file, read back,
// never mixed with the normal records, and saves from before them load as NORMAL with no bests.
#include "game/systems/difficulty.h"

#include <gtest/gtest.h>

#include "engine/audio/audio_server.h"
#include "engine/core/scene_tree.h"
#include "engine/files/ini.h"
#include "game/systems/options_manager.h"
#include "game/systems/relaxed_scores.h"
#include "game/systems/score_store.h"
#include "tests/game/systems/store_fixture.h"

namespace {

using skyrend::Difficulty;
using skyrend::OptionsManager;
using skyrend::RelaxedScores;
using skyrend::ScoreStore;

// The ids matter as well as the count: score files name a location by its id, so an entry called
// fields belongs to location 1.
constexpr const char* GAME_INI =
    "[campaign]\nlocation_count = 3\n"
    "[location_1]\nid = \"fields\"\n[location_2]\nid = \"crossing\"\n[location_3]\nid = \"forest\"\n";

// Holds an audio server and a scene tree for the options manager to live in, and can end one
// manager and start another within a test, as a restart of the game would.
class DifficultyTest : public skyrend_test::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        write_game_ini(GAME_INI);
    }
    OptionsManager& start_options() { return skyrend::install_options_manager(tree); }
    // The manager is only marked by queue_free; the step of the tree then removes it. After that,
    // start_options builds a new one that reads the file. With no manager installed, the step
    // alone runs.
    void restart_options() {
        if (OptionsManager* o = OptionsManager::instance()) o->queue_free();
        tree.step(0.01);
    }

    // Declared before the tree and so destroyed after it: nodes that go down with the tree still
    // have the audio server.
    engine::AudioServer audio{{.use_device = false}};
    engine::SceneTree tree;
};

TEST_F(DifficultyTest, TheOptionIsSavedInASectionOfItsOwnAndReadBack) {
    OptionsManager& options = start_options();
    EXPECT_EQ(options.difficulty, Difficulty::normal);
    options.set_difficulty(Difficulty::relaxed);
    const auto saved = engine::parse_ini(read_save("options.cfg"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved.file->find("difficulty", "setting"), engine::IniValue(std::string("relaxed")));
    restart_options();
    EXPECT_EQ(start_options().difficulty, Difficulty::relaxed);
}

TEST_F(DifficultyTest, ADifficultyForThisRunOnlyIsNeverSaved) {
    OptionsManager& options = start_options();
    // Sets the field directly, past set_difficulty. The manager must therefore keep the difficulty
    // being played apart from the saved choice: the file still says normal while the field stays
    // relaxed.
    options.difficulty = Difficulty::relaxed;  // as --difficulty relaxed does
    options.set_hints_enabled(false);          // another option saves the file
    const auto saved = engine::parse_ini(read_save("options.cfg"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved.file->find("difficulty", "setting"), engine::IniValue(std::string("normal")));
    EXPECT_EQ(options.difficulty, Difficulty::relaxed);
}

TEST_F(DifficultyTest, AnOlderOptionsFileOrAnUnknownNamePlaysNormal) {
    // Three ways to have no usable setting: no section at all, an unknown name, and a number where
    // a text belongs.
    for (const char* file : {"[audio]\nsfx_volume_percent = 40.0\n",  // before difficulties
                             "[difficulty]\nsetting = \"nightmare\"\n",  // a newer game's
                             "[difficulty]\nsetting = 3\n"}) {
        SCOPED_TRACE(file);
        write_save("options.cfg", file);
        // Ends the manager of the case before, whose value would otherwise hide what the new file
        // says.
        restart_options();
        EXPECT_EQ(start_options().difficulty, Difficulty::normal);
    }
}

TEST_F(DifficultyTest, NamesReadBackAndOnlyNormalIsRanked) {
    for (Difficulty d : {Difficulty::normal, Difficulty::relaxed})
        EXPECT_EQ(skyrend::parse_difficulty(skyrend::difficulty_name(d)), d);
    // Names are matched with their case, so capitals are not accepted.
    EXPECT_FALSE(skyrend::parse_difficulty("RELAXED"));
    EXPECT_TRUE(skyrend::difficulty_is_ranked(Difficulty::normal));
    EXPECT_FALSE(skyrend::difficulty_is_ranked(Difficulty::relaxed));
    // Normal plays the values as they stand and names no override section; relaxed names one.
    EXPECT_TRUE(skyrend::difficulty_override_sections(Difficulty::normal).empty());
    EXPECT_EQ(skyrend::difficulty_override_sections(Difficulty::relaxed), std::vector<std::string>{"relaxed"});
}

TEST_F(DifficultyTest, RelaxedBestsNeverTouchTheNormalRecords) {
    ASSERT_TRUE(ScoreStore::submit_location_score(1, 900));
    // The whole text is kept, so that any change to the normal file shows, not just a changed
    // score.
    const std::string normal_file = read_save("scores.cfg");

    EXPECT_TRUE(RelaxedScores::submit_location_score(1, 1500));
    EXPECT_TRUE(RelaxedScores::submit_location_score(2, 700));
    EXPECT_FALSE(RelaxedScores::submit_location_score(2, 700));  // a tie keeps the first
    EXPECT_EQ(ScoreStore::get_location_high_score(1), 900);
    EXPECT_EQ(ScoreStore::get_location_high_score(2), 0);
    EXPECT_EQ(ScoreStore::get_total_score(), 900);
    EXPECT_EQ(ScoreStore::get_total_best_score(), 900);
    EXPECT_EQ(read_save("scores.cfg"), normal_file);
    // The sum of the two relaxed bests, 1500 and 700; the tie added nothing.
    EXPECT_EQ(RelaxedScores::get_total_score(), 2200);

    // A later process reads each from its own file.
    reset_stores();
    EXPECT_EQ(RelaxedScores::get_location_high_score(1), 1500);
    EXPECT_EQ(RelaxedScores::get_location_high_score(2), 700);
    EXPECT_EQ(ScoreStore::get_location_high_score(1), 900);
    // A normal best does not reach the RELAXED file either.
    const std::string relaxed_file = read_save("relaxed_scores.cfg");
    // Location 3 has no relaxed best yet, so a leak would show there as 400 instead of 0.
    ASSERT_TRUE(ScoreStore::submit_location_score(3, 400));
    EXPECT_EQ(read_save("relaxed_scores.cfg"), relaxed_file);
    EXPECT_EQ(RelaxedScores::get_location_high_score(3), 0);
}

TEST_F(DifficultyTest, ASaveFromBeforeRelaxedLoadsWithNoRelaxedBests) {
    // Scores stored under the id fields must come back as location 1's.
    write_save("scores.cfg", "[locations]\nfields = 1200\n[location_players]\nfields = \"Ada\"\n");
    EXPECT_EQ(ScoreStore::get_location_high_score(1), 1200);
    EXPECT_EQ(RelaxedScores::get_location_high_score(1), 0);
    EXPECT_EQ(RelaxedScores::get_total_score(), 0);
    // A relaxed file that does not exist is normal for such a save and must not be warned about.
    EXPECT_EQ(log.warning_count(), 0u);
    // Asking for scores must not create the file; it takes a new best to do that.
    EXPECT_FALSE(save_exists("relaxed_scores.cfg"));
}

TEST_F(DifficultyTest, ADamagedRelaxedFileWarnsAndIsKeptAsideWhenReplaced) {
    // The section's closing bracket is missing, so the file cannot be parsed.
    write_save("relaxed_scores.cfg", "[locations\nfields = 1\n");
    EXPECT_EQ(RelaxedScores::get_location_high_score(1), 0);
    EXPECT_EQ(log.count_containing("Could not load relaxed scores"), 1u);
    // With the damaged file unreadable the best counts as 0, so 10 beats it and causes the save
    // that has to set the old file aside.
    EXPECT_TRUE(RelaxedScores::submit_location_score(1, 10));
    // The copy and the new file come from the save queue, so both must be done before the folder
    // is listed.
    engine::wait_for_saves();
    bool kept_aside = false;
    for (const auto& entry : std::filesystem::directory_iterator(save_dir()))
        kept_aside |= entry.path().filename().string().starts_with("relaxed_scores.cfg.damaged-");
    EXPECT_TRUE(kept_aside);
}

TEST_F(DifficultyTest, ANewCampaignForgetsTheRelaxedBestsToo) {
    ASSERT_TRUE(RelaxedScores::submit_location_score(1, 300));
    ASSERT_TRUE(save_exists("relaxed_scores.cfg"));
    // Called on the normal store, yet it has to clear the relaxed bests in memory and remove their
    // file as well. If the file stayed, the next start would bring them back.
    ScoreStore::reset_scores();
    EXPECT_EQ(RelaxedScores::get_location_high_score(1), 0);
    EXPECT_FALSE(save_exists("relaxed_scores.cfg"));
}

}  // namespace
