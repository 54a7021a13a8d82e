// The daily challenge's battle in the real game, headless: it is today's battle (UTC) by the
// injectable clock, it counts for the day it started even when it ends after midnight, it
// leaves the campaign alone, and its replay carries the day so it plays back under its rules.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

#include <nlohmann/json.hpp>

#include "engine/files/save_queue.h"
#include "engine/ui/label.h"
#include "game/battle/battle_controller.h"
#include "game/daily/daily_challenge.h"
#include "game/daily/daily_store.h"
#include "game/systems/campaign_state.h"
#include "game/systems/game_config.h"
#include "game/systems/score_store.h"
#include "tests/game/replay/replay_battle_support.h"

namespace {

using skyrend::DailyChallenge;
using skyrend::DailyDate;

// Drives one daily battle from start to result on a clock held in a local variable, then checks
// the same battle in several places: the labels, the stores, the queue file, the recorded replay
// and a playback of it. The clock, the replay session and the stores are reached through static
// calls, so the tests set them before use and clear the clock, hook and pack folder they set at
// the end. A second test needs no game: it alters one field of a matching replay header at a time
// and expects a refusal.
constexpr std::int64_t JAN_4_2027 = 1'799'020'800;  // 00:00:00 UTC
// Ten seconds, not minutes: 1'799'020'800 + 86'400 - 10 = 1'799'107'190, which is 23:59:50 UTC on
// 4 January.
constexpr std::int64_t TEN_TO_MIDNIGHT = JAN_4_2027 + 86'400 - 10;

skyrend::BattleController* battle_of(skyrend_test::GameApp& game) {
    return game.app->tree().current_scene_as<skyrend::BattleController>();
}

TEST(DailyBattle, CountsForTheDayItStartedLeavesTheCampaignAloneAndReplaysUnderItsRules) {
    std::int64_t now = TEN_TO_MIDNIGHT;
    // The clock returns `now` by reference, so time stands still until the test assigns it;
    // running frames does not move it. It is set before the game starts because the battle takes
    // its date at the start.
    skyrend::DailyClock::set([&now] { return now; });
    skyrend::ReplaySession::reset();
    std::optional<skyrend::Replay> recorded;
    skyrend::ReplaySession::set_recorded_hook([&recorded](const skyrend::Replay& r) {
        if (!recorded) recorded = r;  // the first battle's; the restarted one is left below
    });
    skyrend::ReplaySession::set_recording_enabled(true);

    skyrend_test::GameApp game;
    ASSERT_TRUE(skyrend_test::start_headless(game, [] { skyrend::CampaignState::selected_location = 1; },
                                             DailyChallenge::SCENE_NAME));
    const DailyDate started_on = DailyDate::at(TEN_TO_MIDNIGHT);
    ASSERT_NE(DailyChallenge::current(), nullptr);
    // A copy, because `current()` describes another day after the restart below, while the later
    // checks still need this day's seed and location.
    const skyrend::DailyBattle day = *DailyChallenge::current();
    EXPECT_EQ(day.date, started_on);
    EXPECT_EQ(skyrend::CampaignState::selected_location, day.location);
    ASSERT_FALSE(day.modifiers.empty());
    // Each overridden key is looked up through the game's configuration. The fallback "?" makes a
    // key that is missing there fail the comparison.
    for (const auto& section : day.overrides.sections())
        for (const auto& [key, value] : section.entries())
            EXPECT_EQ(skyrend::GameConfig::value(section.name(), key, engine::IniValue(std::string("?"))), value)
                << "[" << section.name() << "] " << key << " is the modifier's in the battle";
    skyrend::BattleController* battle = battle_of(game);
    ASSERT_NE(battle, nullptr);
    EXPECT_FALSE(battle->counts_for_campaign);
    game.app->run_frame(1.0 / 60.0);
    ASSERT_NE(battle->high_score_label, nullptr);
    EXPECT_EQ(battle->high_score_label->text(), "BEST TODAY: 0") << "the day's record, not the campaign's";
    EXPECT_EQ(battle->total_score_label->text(), "STREAK: 0");

    // Shared ownership keeps the pilot alive inside the input source, which is called with the
    // tree on later frames.
    auto pilot = std::make_shared<skyrend::Autopilot>(*skyrend::find_autopilot_plan("novice"), 7);
    game.app->set_input_source([pilot](engine::SceneTree& tree, double dt) { pilot->drive(tree, dt); });
    // 600 frames of 1/60 s are ten seconds of play, yet the daily clock still reads 23:59:50; the
    // assignment after the loop takes it to 00:00:30 on 5 January.
    for (int i = 0; i < 600; ++i) game.app->run_frame(1.0 / 60.0);
    now = JAN_4_2027 + 86'400 + 30;  // midnight passes mid-battle
    // The frame limit ends the loop if the battle never finishes, and the assertion after it then
    // fails instead of the test hanging.
    for (int i = 0; i < skyrend_test::MAX_BATTLE_FRAMES && !battle->game_over; ++i) game.app->run_frame(1.0 / 60.0);
    ASSERT_TRUE(battle->game_over);
    for (int i = 0; i < 400; ++i) game.app->run_frame(1.0 / 60.0);  // the banner, then the result
    const int score = battle->stats.location_score;

    auto* result = battle->get_node_as<engine::Label>("Overlay/DailyResultLabel");
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->is_visible_in_tree());
    EXPECT_NE(result->text().find("DAILY " + started_on.text()), std::string::npos) << result->text();
    EXPECT_NE(result->text().find("STREAK 1 DAY"), std::string::npos) << result->text();
    EXPECT_EQ(result->text().find("RANK"), std::string::npos) << "offline: no rank, no placeholder";

    // Saves are queued, so they must have landed before the queue file is read straight from the
    // folder below.
    engine::wait_for_saves();
    skyrend::DailyStore::reset();
    EXPECT_EQ(skyrend::DailyStore::best_for(started_on), score);
    EXPECT_FALSE(skyrend::DailyStore::best_for(started_on.next())) << "the new day has not been played";
    // Asked for 5 January, which has no battle yet, the streak still counts the one of 4 January.
    EXPECT_EQ(skyrend::DailyStore::streak(started_on.next()), 1);
    skyrend::ScoreStore::reset();
    EXPECT_EQ(skyrend::ScoreStore::get_location_high_score(day.location), 0) << "no campaign score";
    EXPECT_FALSE(skyrend::CampaignState::is_freed(day.location)) << "nothing freed";

    std::ifstream queue_file(game.save.path() / "pending_scores.json");
    // With exceptions off, a missing or broken file gives a discarded value, which is not an
    // array, so the next assertion reports it.
    const auto queue = nlohmann::json::parse(queue_file, nullptr, false);
    ASSERT_TRUE(queue.is_array());
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].value("daily_date", ""), started_on.text());
    EXPECT_EQ(queue[0].value("score", -1), score);
    EXPECT_EQ(queue[0].value("level_number", 0), day.location);
    EXPECT_FALSE(queue[0].value("replay", "").empty()) << "the service can play it back";

    // RESTART after midnight starts the new day's battle.
    game.app->tree().reload_current_scene();
    game.app->run_frame(1.0 / 60.0);
    ASSERT_NE(DailyChallenge::current(), nullptr);
    EXPECT_EQ(DailyChallenge::current()->date, started_on.next());
    // Back to the menu: game.ini's own values and the campaign's location again.
    game.app->tree().change_scene("MainMenu");
    game.app->run_frame(1.0 / 60.0);
    EXPECT_FALSE(skyrend::GameConfig::has_override_layer(skyrend::DAILY_OVERRIDE_LAYER));
    // Location 1 is what the start-up callback selected before the daily battle put its own in
    // place.
    EXPECT_EQ(skyrend::CampaignState::selected_location, 1);
    game.app.reset();

    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->header.daily_date, started_on.text());
    EXPECT_EQ(recorded->header.seed, day.seed);
    EXPECT_EQ(recorded->end.score, score);
    EXPECT_FALSE(DailyChallenge::why_not_that_day(recorded->header));
    const auto round_trip = skyrend::decode_replay(skyrend::encode_replay(*recorded));
    ASSERT_TRUE(std::holds_alternative<skyrend::Replay>(round_trip));
    EXPECT_EQ(std::get<skyrend::Replay>(round_trip).header.daily_date, started_on.text());

    // Watched in a fresh game, on another day: the day's rules come from the replay itself.
    now = JAN_4_2027 + 40 * 86'400;
    // The hook and the clock both refer to locals of this test, so each is replaced with an empty
    // function before those locals go.
    skyrend::ReplaySession::set_recorded_hook({});
    const auto watched = skyrend_test::watch_replay(*recorded);
    // The message is evaluated only when the assertion fails, so `refused` is dereferenced only
    // when it holds a reason.
    ASSERT_FALSE(watched.refused) << *watched.refused;
    EXPECT_TRUE(watched.verdict.matched) << watched.verdict.reason;
    EXPECT_EQ(watched.verdict.score, score);
    skyrend::DailyClock::set({});
}

TEST(DailyBattle, AReplayThatIsNotItsDaysBattleIsRefused) {
    engine::set_pack_dir(SKYREND_SOURCE_PACK_DIR);
    skyrend::GameConfig::reset();
    const skyrend::DailyBattle day = skyrend::daily_battle_for(DailyDate::at(JAN_4_2027));
    skyrend::ReplayHeader header;
    header.daily_date = day.date.text();
    header.seed = day.seed;
    header.location = day.location;
    EXPECT_FALSE(DailyChallenge::why_not_that_day(header));
    skyrend::ReplayHeader other_seed = header;
    // Flipping the lowest bit gives a different seed whatever the day's seed is.
    other_seed.seed ^= 1;
    skyrend::ReplayHeader other_location = header;
    // Always another location, and within 1 to 10: 3 becomes 4, and 10 wraps to 1.
    other_location.location = day.location % 10 + 1;
    skyrend::ReplayHeader no_date = header;
    // The date has the right form but names a day that does not exist; seed and location still
    // match, so the date alone must cause the refusal.
    no_date.daily_date = "2027-02-30";
    for (const auto* h : {&other_seed, &other_location, &no_date}) EXPECT_TRUE(DailyChallenge::why_not_that_day(*h));
    skyrend::ReplayHeader campaign;  // not a daily battle at all: nothing to say
    EXPECT_FALSE(DailyChallenge::why_not_that_day(campaign));
    skyrend::GameConfig::reset();
    engine::set_pack_dir({});
}

}  // namespace
