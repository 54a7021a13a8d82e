// Battles held still for a while by what covers them (a new game's HOW TO PLAY before the first
// fight, the pause menu, the window going away, a first-time hint), fought through SDL's own
// events with the autopilot at the turret, recorded, then played back as --replay plays one: the
// same checksums, outcome and score.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/files/file_io.h"
#include "engine/files/save_queue.h"
#include "engine/ui/control.h"
#include "engine/ui/label.h"
#include "game/battle/battle_controller.h"
#include "game/battle/battle_hints.h"
#include "game/replay/replay_controls.h"
#include "game/systems/campaign_state.h"
#include "game/systems/how_to_play.h"
#include "game/systems/options_manager.h"
#include "tests/game/replay/replay_battle_support.h"
#include "tests/support/sdl_events.h"
#include "tests/support/short_battle_pack.h"

namespace {

using skyrend::BattleController;
using skyrend::CampaignState;
using skyrend::Replay;
using skyrend::ReplayOutcome;
constexpr double DT = 1.0 / 60.0;
constexpr double BATTLE_SECONDS = 24.0;

using skyrend_test::push_key;
using skyrend_test::tap_key;
/// A click in the middle of the battle's button at `path` (it must show).
void click_button(const char* path) {
    auto* battle = engine::SceneTree::instance()->current_scene_as<BattleController>();
    ASSERT_NE(battle, nullptr);
    const auto* b = battle->get_node_as<engine::Control>(path);
    ASSERT_NE(b, nullptr) << path;
    ASSERT_TRUE(b->is_visible_in_tree()) << path;
    skyrend_test::click_at(b->global_rect().position + b->global_rect().size * 0.5);
}
void push_focus_lost() { skyrend_test::push(skyrend_test::focus_lost_event()); }

/// What the player does at a frame of the battle (counted from its first).
struct Cue {
    int frame;
    std::function<void()> act;
};

/// How the campaign stands when the battle opens.
enum class Campaign { none, new_game, hints_due };

void prepare_campaign(Campaign campaign) {
    if (campaign == Campaign::none) return;
    CampaignState::new_game("ACE");
    if (campaign == Campaign::new_game) CampaignState::mark_due(skyrend::HOW_TO_PLAY_SEEN_KEY);
    engine::wait_for_saves();
}

/// What a recording saw besides its replay.
struct Fought {
    std::optional<Replay> replay;
    int help_frames = 0;  ///< frames the rules held the battle
    int pause_frames = 0; ///< frames the pause menu held it
    int hint_frames = 0;  ///< frames a first-time hint was on screen
    int paused_help_frames = 0;  ///< frames the pause menu's HOW TO PLAY or CONTROLS showed
};

class OverlayReplay : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(skyrend_test::make_short_battle_pack(SKYREND_SOURCE_PACK_DIR, pack.path(), BATTLE_SECONDS)); }
    void TearDown() override { skyrend::ReplaySession::reset(); }

    /// A battle at `location` with the autopilot of `skill` at the turret, `cues` pushed as SDL
    /// events and the SCREEN SHAKE option at `shake`.
    Fought fight(Campaign campaign, std::vector<Cue> cues, std::uint64_t seed = 7, int location = 1,
                 const char* skill = "expert", int shake = 100) {
        Fought fought;
        skyrend::ReplaySession::reset();
        skyrend::ReplaySession::set_recorded_hook([&fought](const Replay& r) { fought.replay = r; });
        skyrend::ReplaySession::set_recording_enabled(true);
        skyrend_test::GameApp game;
        engine::Rng::set_global_seed(seed);
        const bool started = skyrend_test::start_headless(
            game,
            [campaign, location, shake] {
                prepare_campaign(campaign);
                CampaignState::selected_location = location;
                skyrend::OptionsManager::instance()->set_screen_shake_percent(shake);
            },
            "Main", pack.path().string());
        EXPECT_TRUE(started);
        if (!started) return fought;
        auto pilot = std::make_shared<skyrend::Autopilot>(*skyrend::find_autopilot_plan(skill), seed);
        game.app->set_input_source([pilot](engine::SceneTree& tree, double dt) { pilot->drive(tree, dt); });
        for (int frame = 1; frame <= skyrend_test::MAX_BATTLE_FRAMES && !fought.replay; ++frame) {
            for (const Cue& c : cues)
                if (c.frame == frame) c.act();
            game.app->run_frame(DT);
            const auto* battle = game.app->tree().current_scene_as<BattleController>();
            if (!battle) continue;
            if (battle->help_before_battle) ++fought.help_frames;
            if (battle->paused_by_menu) ++fought.pause_frames;
            if (battle->paused_by_menu && battle->help && battle->help->is_open()) ++fought.paused_help_frames;
            if (battle->hints.hint_label && battle->hints.hint_label->is_visible_in_tree()) ++fought.hint_frames;
        }
        game.app.reset();
        skyrend::ReplaySession::reset();
        return fought;
    }

    /// What playing a replay back saw.
    struct PlayedBack {
        skyrend_test::Watched watched;
        int help_frames = 0;  ///< frames the rules held the played-back battle
        bool rules_due = false;         ///< the watcher's campaign, after: its rules still to come
        bool paratrooper_hint_seen = false;  ///< and its paratrooper hint marked seen
        bool options_saved = false;     ///< the watcher's options were written
        int saved_shake = -1;           ///< the shake they keep (-1: none written)
        bool left_by_exit = false;      ///< the controls' EXIT left the battle
    };

    /// `replay` watched in a fresh game as `--replay` watches it: its save folder holds the
    /// watcher's campaign as `watcher` says (empty for none, as the service's checks have it).
    PlayedBack play_back(const Replay& replay, Campaign watcher = Campaign::none) {
        PlayedBack p;
        skyrend::ReplaySession::reset();
        skyrend_test::GameApp game;
        const bool started = skyrend_test::start_headless(
            game,
            [&] {
                prepare_campaign(watcher);
                p.watched.refused = skyrend::ReplaySession::watch(replay);
            },
            "MainMenu", pack.path().string());
        if (!started) p.watched.refused = "the game did not start";
        if (p.watched.refused) return p;
        game.app->tree().change_scene("Main");
        for (int i = 0; i < skyrend_test::MAX_BATTLE_FRAMES + 10 && !skyrend::ReplaySession::verdict().ended; ++i) {
            // Counted from the battle's first frame, as the recording counts them.
            const bool built = game.app->tree().current_scene_as<BattleController>() != nullptr;
            game.app->run_frame(DT);
            const auto* battle = game.app->tree().current_scene_as<BattleController>();
            if (built && battle && battle->help_before_battle) ++p.help_frames;
        }
        p.watched.verdict = skyrend::ReplaySession::verdict();
        // Escape from the window: the controls' EXIT, which gives back what the replay borrowed.
        skyrend::ReplayControls::set_exit_scene("MapMenu");
        tap_key(SDLK_ESCAPE);
        game.app->run_frame(DT);
        p.left_by_exit = game.app->tree().current_scene_as<BattleController>() == nullptr;
        engine::wait_for_saves();
        CampaignState::reset();  // read back from the disk
        p.rules_due = CampaignState::is_due(skyrend::HOW_TO_PLAY_SEEN_KEY);
        p.paratrooper_hint_seen = CampaignState::has_seen(skyrend::battle_hint_key(skyrend::BattleHint::paratrooper));
        p.options_saved = engine::file_exists("save://options.cfg");
        if (p.options_saved) {
            const auto text = engine::read_text_file("save://options.cfg");
            const auto at = text ? text->find("screen_shake_percent") : std::string::npos;
            if (at != std::string::npos) p.saved_shake = std::atoi(text->c_str() + text->find('=', at) + 1);
        }
        game.app.reset();
        skyrend::ReplaySession::reset();
        return p;
    }

    /// Played back, `fought` is the battle recorded: every checksum, the outcome, the score and
    /// the frames, the rules holding it as long.
    PlayedBack expect_played_as_recorded(const Fought& fought, Campaign watcher = Campaign::none) {
        PlayedBack p;
        EXPECT_TRUE(fought.replay.has_value()) << "no battle was recorded";
        if (!fought.replay) return p;
        const Replay& r = *fought.replay;
        EXPECT_NE(r.end.outcome, ReplayOutcome::left) << "the battle was fought to its end";
        p = play_back(r, watcher);
        const auto& watched = p.watched;
        EXPECT_FALSE(watched.refused) << *watched.refused;
        if (watched.refused) return p;
        EXPECT_TRUE(watched.verdict.ended);
        EXPECT_TRUE(watched.verdict.matched) << watched.verdict.reason;
        EXPECT_EQ(watched.verdict.first_drift_frame, 0u);
        EXPECT_EQ(watched.verdict.outcome, r.end.outcome);
        EXPECT_EQ(watched.verdict.score, r.end.score);
        EXPECT_EQ(watched.verdict.frames_played, r.end.frames);
        EXPECT_EQ(r.header.opened_with_rules, fought.help_frames > 0);
        EXPECT_EQ(p.help_frames, fought.help_frames) << "the rules hold the replay as they held the battle";
        EXPECT_TRUE(p.left_by_exit);
        return p;
    }

    skyrend_test::TempDir pack;
};

TEST_F(OverlayReplay, ANewGamesFirstBattleReadAndDismissedPlaysBackAsFought) {
    // The rules are read for four seconds, then Space (held a moment) sends them away.
    const auto fought = fight(Campaign::new_game, {{240, [] { push_key(SDLK_SPACE, true); }},
                                                    {250, [] { push_key(SDLK_SPACE, false); }}});
    EXPECT_GE(fought.help_frames, 230) << "the rules held the battle";
    expect_played_as_recorded(fought);
}

TEST_F(OverlayReplay, WatchingAFirstBattleLeavesTheWatchersOwnRulesAndHintsToCome) {
    const auto fought = fight(Campaign::new_game, {{90, [] { push_key(SDLK_RETURN, true); }},
                                                    {91, [] { push_key(SDLK_RETURN, false); }}});
    ASSERT_GT(fought.hint_frames, 0) << "the battle had a hint to give";
    // The watcher's own campaign has just begun too.
    const auto watched = expect_played_as_recorded(fought, Campaign::new_game);
    EXPECT_TRUE(watched.rules_due);
    EXPECT_FALSE(watched.paratrooper_hint_seen);
}

TEST_F(OverlayReplay, ABattlePausedForAWhileMidwayPlaysBackAsFought) {
    // Escape opens the pause menu for five seconds and closes it; later the window loses the
    // focus (the battle pauses itself) and Escape resumes after three.
    const auto fought = fight(Campaign::none, {{600, [] { tap_key(SDLK_ESCAPE); }},
                                                {900, [] { tap_key(SDLK_ESCAPE); }},
                                                {1100, [] { push_focus_lost(); }},
                                                {1280, [] { tap_key(SDLK_ESCAPE); }}});
    EXPECT_GE(fought.pause_frames, 450) << "the pause menu held the battle";
    expect_played_as_recorded(fought);
}

TEST_F(OverlayReplay, TheRulesTheWindowGoingAwayOverThemAndHowToPlayFromThePauseMenuPlayBackAsFought) {
    // The window loses the focus while the rules show (nothing pauses over them), a click sends
    // them away; mid-battle the pause menu's HOW TO PLAY is clicked, read, dismissed, and Escape
    // resumes.
    const auto fought = fight(Campaign::new_game, {{100, [] { push_focus_lost(); }},
                                                    {200, [] { skyrend_test::push(skyrend_test::mouse_button_event({640, 360}, true)); }},
                                                    {201, [] { skyrend_test::push(skyrend_test::mouse_button_event({640, 360}, false)); }},
                                                    {700, [] { tap_key(SDLK_ESCAPE); }},
                                                    {760, [] { click_button("PauseOverlay/HowToPlayButton"); }},
                                                    {900, [] { tap_key(SDLK_SPACE); }},
                                                    {960, [] { tap_key(SDLK_ESCAPE); }}});
    EXPECT_GE(fought.help_frames, 195);
    EXPECT_GE(fought.pause_frames, 255);
    EXPECT_GE(fought.paused_help_frames, 135) << "HOW TO PLAY showed over the pause menu";
    expect_played_as_recorded(fought);
}

TEST_F(OverlayReplay, ABattleFoughtWithTheShakeOffPlaysBackInAGameWithItFull) {
    // The shake moves the battlefield and draws from the battle's generator: the replay keeps the
    // player's setting and plays with it, leaving the watcher's own (full, the service's) alone.
    ASSERT_TRUE(skyrend_test::make_short_battle_pack(SKYREND_SOURCE_PACK_DIR, pack.path(), 90.0));  // bombs fall
    const auto calm = fight(Campaign::none, {}, 1, 8, "novice", 0);
    const auto shaken = fight(Campaign::none, {}, 1, 8, "novice", 100);
    ASSERT_TRUE(calm.replay && shaken.replay);
    ASSERT_FALSE(calm.replay->checks.empty());
    EXPECT_NE(calm.replay->checks.back().checksum, shaken.replay->checks.back().checksum)
        << "the same hand with the shake full fights another battle";
    EXPECT_EQ(calm.replay->header.screen_shake_percent, 0);
    const auto watched = expect_played_as_recorded(calm);
    EXPECT_FALSE(watched.options_saved) << "the watcher's options stay as they were";
}

TEST_F(OverlayReplay, TheShakeChangedInThePauseMenusOptionsPlaysBackAndTheWatchersOwnIsGivenBack) {
    // Mid-battle: pause, OPTIONS, SCREEN SHAKE (full to half), BACK, and Escape resumes.
    ASSERT_TRUE(skyrend_test::make_short_battle_pack(SKYREND_SOURCE_PACK_DIR, pack.path(), 90.0));
    const auto fought = fight(Campaign::none, {{400, [] { tap_key(SDLK_ESCAPE); }},
                                                {440, [] { click_button("PauseOverlay/OptionsButton"); }},
                                                {480, [] { click_button("PauseOptionsOverlay/ShakeButton"); }},
                                                {520, [] { click_button("PauseOptionsOverlay/BackButton"); }},
                                                {560, [] { tap_key(SDLK_ESCAPE); }}},
                              1, 8, "novice", 100);
    EXPECT_GE(fought.pause_frames, 155);
    const auto watched = expect_played_as_recorded(fought);
    EXPECT_EQ(watched.saved_shake, 100) << "the replay's change is not the watcher's";
}

TEST_F(OverlayReplay, AFirstTimeHintShownDuringTheBattlePlaysBackAsFought) {
    const auto fought = fight(Campaign::hints_due, {});
    EXPECT_GT(fought.hint_frames, 0) << "a hint showed";
    expect_played_as_recorded(fought);
}

}  // namespace
