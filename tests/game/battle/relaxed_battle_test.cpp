// Battles fought at RELAXED in the real game, headless: the [relaxed] keys of game.ini are in
// force for the battle and gone after it, its best is kept apart from the normal ones, nothing
// goes to the online queue, and its replay carries the difficulty and plays back exactly.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/files/file_io.h"
#include "engine/files/save_queue.h"
#include "engine/ui/label.h"
#include "game/autopilot/autopilot.h"
#include "game/autopilot/autopilot_skills.h"
#include "game/battle/battle_controller.h"
#include "game/player/turret.h"
#include "game/replay/replay_session.h"
#include "game/systems/campaign_state.h"
#include "game/systems/game_config.h"
#include "game/systems/options_manager.h"
#include "game/systems/relaxed_scores.h"
#include "game/systems/score_store.h"
#include "tests/game/replay/replay_battle_support.h"
#include "tests/support/short_battle_pack.h"

namespace {

using skyrend::Difficulty;

/// An eight-second battle at location 10 (drones and bombers from the start), fought by the
/// expert autopilot at `difficulty`, with its replay caught.
struct FoughtBattle {
    skyrend_test::TempDir pack;
    skyrend_test::GameApp game;
    std::optional<skyrend::Replay> replay;
    skyrend::BattleController* battle = nullptr;
    double bomb_damage_in_battle = 0.0;  ///< as the battle read it, its last frame

    bool fight(Difficulty difficulty) {
        if (!skyrend_test::make_short_battle_pack(SKYREND_SOURCE_PACK_DIR, pack.path(), 8.0)) return false;
        skyrend::ReplaySession::reset();
        skyrend::ReplaySession::set_recorded_hook([this](const skyrend::Replay& r) { replay = r; });
        skyrend::ReplaySession::set_recording_enabled(true);
        engine::Rng::set_global_seed(11);
        const bool started = skyrend_test::start_headless(
            game,
            [difficulty] {
                skyrend::CampaignState::selected_location = 10;
                skyrend::OptionsManager::instance()->difficulty = difficulty;
            },
            "Main", pack.path().string());
        if (!started) return false;
        auto pilot = std::make_shared<skyrend::Autopilot>(*skyrend::find_autopilot_plan("expert"), 11);
        game.app->set_input_source([pilot](engine::SceneTree& tree, double dt) { pilot->drive(tree, dt); });
        battle = game.app->tree().current_scene_as<skyrend::BattleController>();
        if (battle == nullptr) return false;
        for (int i = 0; i < skyrend_test::MAX_BATTLE_FRAMES && !battle->game_over; ++i) {
            game.app->run_frame(1.0 / 60.0);
            bomb_damage_in_battle = skyrend::GameConfig::float_value("difficulty", "bomber_bomb_damage", 0.0);
        }
        for (int i = 0; i < 5; ++i) game.app->run_frame(1.0 / 60.0);
        engine::wait_for_saves();
        return battle->game_over;
    }

    ~FoughtBattle() {
        game.app.reset();
        skyrend::ReplaySession::reset();
    }
};

double shipped_override(const char* key) {
    // What [relaxed] sets, read from the shipped file itself.
    auto loaded = engine::load_ini_file(std::string(SKYREND_SOURCE_PACK_DIR) + "/game.ini");
    if (!loaded) return -1.0;
    const engine::IniValue* v = loaded.file->find("relaxed", std::string("difficulty.") + key);
    return v ? engine::ini_to_real(*v, -1.0) : -1.0;
}

TEST(RelaxedBattle, IsFoughtWithTheRelaxedKeysAndTheyEndWithIt) {
    FoughtBattle fought;
    ASSERT_TRUE(fought.fight(Difficulty::relaxed));
    EXPECT_EQ(fought.battle->difficulty, Difficulty::relaxed);
    const double relaxed_bomb = shipped_override("bomber_bomb_damage");
    ASSERT_GT(relaxed_bomb, 0.0) << "the shipped game.ini has a [relaxed] bomb damage";
    EXPECT_EQ(fought.bomb_damage_in_battle, relaxed_bomb);
    // Back on the map the file's own values answer again.
    fought.game.app->tree().change_scene("MapMenu");
    for (int i = 0; i < 3; ++i) fought.game.app->run_frame(1.0 / 60.0);
    EXPECT_FALSE(skyrend::GameConfig::has_override_layer(skyrend::DIFFICULTY_OVERRIDE_LAYER));
    EXPECT_NE(skyrend::GameConfig::float_value("difficulty", "bomber_bomb_damage", 0.0), relaxed_bomb);
}

struct KeptApartCase {
    const char* name;
    Difficulty difficulty;
    bool normal_best;   ///< scores.cfg holds the best
    bool relaxed_best;  ///< relaxed_scores.cfg holds it
    bool queued;        ///< a record waits for the online board
    const char* hud_best;
};

class ScoresKeptApart : public ::testing::TestWithParam<KeptApartCase> {};

TEST_P(ScoresKeptApart, AWinLandsInItsOwnBestsAndOnlyNormalGoesOnline) {
    const KeptApartCase& c = GetParam();
    FoughtBattle fought;
    ASSERT_TRUE(fought.fight(c.difficulty));
    ASSERT_TRUE(fought.battle->victory) << "the expert holds eight seconds";
    const std::int64_t score = fought.battle->stats.location_score;
    ASSERT_GT(score, 0);
    EXPECT_EQ(skyrend::ScoreStore::get_location_high_score(10), c.normal_best ? score : 0);
    EXPECT_EQ(skyrend::RelaxedScores::get_location_high_score(10), c.relaxed_best ? score : 0);
    EXPECT_EQ(engine::file_exists("save://scores.cfg"), c.normal_best);
    EXPECT_EQ(engine::file_exists("save://relaxed_scores.cfg"), c.relaxed_best);
    EXPECT_EQ(engine::file_exists("save://pending_scores.json"), c.queued);
    // Both free the location: the campaign is one campaign.
    EXPECT_TRUE(skyrend::CampaignState::is_freed(10));
    ASSERT_NE(fought.battle->high_score_label, nullptr);
    EXPECT_EQ(fought.battle->high_score_label->text().rfind(c.hud_best, 0), 0u) << fought.battle->high_score_label->text();
}

INSTANTIATE_TEST_SUITE_P(
    Difficulties, ScoresKeptApart,
    ::testing::Values(KeptApartCase{"normal", Difficulty::normal, true, false, true, "BEST: "},
                      KeptApartCase{"relaxed", Difficulty::relaxed, false, true, false, "RELAXED BEST: "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RelaxedReplay, RecordsItsDifficultyAndPlaysBackExactlyWhateverTheOptionSays) {
    skyrend::Replay replay;
    std::string pack_dir;
    skyrend_test::TempDir keep_pack;
    {
        FoughtBattle fought;
        ASSERT_TRUE(fought.fight(Difficulty::relaxed));
        ASSERT_TRUE(fought.replay.has_value());
        replay = *fought.replay;
        ASSERT_TRUE(skyrend_test::make_short_battle_pack(SKYREND_SOURCE_PACK_DIR, keep_pack.path(), 8.0));
    }
    EXPECT_EQ(replay.header.difficulty, Difficulty::relaxed);
    // Through the file and back.
    auto decoded = skyrend::decode_replay(skyrend::encode_replay(replay));
    ASSERT_TRUE(std::holds_alternative<skyrend::Replay>(decoded));
    EXPECT_EQ(std::get<skyrend::Replay>(decoded).header.difficulty, Difficulty::relaxed);

    auto watch = [&](const skyrend::Replay& r) {
        skyrend_test::GameApp game;
        skyrend::ReplaySession::reset();
        std::optional<std::string> refused;
        EXPECT_TRUE(skyrend_test::start_headless(
            game,
            [&] {
                skyrend::OptionsManager::instance()->difficulty = Difficulty::normal;  // the player's own
                refused = skyrend::ReplaySession::watch(r);
            },
            "MainMenu", keep_pack.path().string()));
        EXPECT_FALSE(refused) << *refused;
        game.app->tree().change_scene("Main");
        for (int i = 0; i < skyrend_test::MAX_BATTLE_FRAMES + 10 && !skyrend::ReplaySession::verdict().ended; ++i)
            game.app->run_frame(1.0 / 60.0);
        const skyrend::ReplayVerdict v = skyrend::ReplaySession::verdict();
        game.app.reset();
        skyrend::ReplaySession::reset();
        return v;
    };
    const auto played = watch(std::get<skyrend::Replay>(decoded));
    EXPECT_TRUE(played.matched) << played.reason;
    EXPECT_EQ(played.score, replay.end.score);

    // The same input at NORMAL is another battle: the difficulty is what made it.
    skyrend::Replay as_normal = replay;
    as_normal.header.difficulty = Difficulty::normal;
    EXPECT_FALSE(watch(as_normal).matched);
}

}  // namespace
