// Watching in the game: WATCH REPLAY on the result screen, WATCH BEST in the map's pop-up, and
// the controls while a replay plays (speed, pause, restart, exit from every kind of input).
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/files/save_queue.h"
#include "engine/ui/button.h"
#include "game/battle/battle_controller.h"
#include "game/battle/battle_hints.h"
#include "game/systems/how_to_play.h"
#include "game/replay/replay_controls.h"
#include "game/replay/replay_store.h"
#include "game/ui/map_menu.h"
#include "tests/game/replay/replay_battle_support.h"

namespace {

using skyrend::ReplayCommand;
using engine::InputEvent;
using engine::InputEventType;
using engine::Key;

// Builds a key press by default. `echo` marks the repeats a held key sends, which must not toggle
// a pause over and over.
InputEvent key(Key k, bool pressed = true, bool echo = false) {
    InputEvent e;
    e.type = InputEventType::key;
    e.key = k;
    e.pressed = pressed;
    e.echo = echo;
    return e;
}
// Serves clicks, touches and drags alike. The button defaults to 1, the left one, and has a
// meaning for clicks but not for touches.
InputEvent pointer(InputEventType type, engine::Vec2 at, bool pressed = true, int button = 1) {
    InputEvent e;
    e.type = type;
    e.position = at;
    e.pressed = pressed;
    e.button = button;
    return e;
}

struct CommandCase {
    const char* name;
    InputEvent event;
    ReplayCommand command;
};

class ReplayCommandFor : public ::testing::TestWithParam<CommandCase> {};

// The mapping needs no running game: an event goes in and a command comes out, so each case stands
// alone.
TEST_P(ReplayCommandFor, EveryInputKindReachesTheControls) {
    EXPECT_EQ(skyrend::replay_command_for(GetParam().event), GetParam().command);
}

// The pointer cases aim at a row of buttons near y = 690: pause at x = 400, 1x at 520, 2x at 600,
// 4x at 680, restart at 800 and exit at 900. If the buttons move, these points must move too. The
// drag is made over the exit button, to show that its kind and not its place makes it nothing.
INSTANTIATE_TEST_SUITE_P(
    Inputs, ReplayCommandFor,
    ::testing::Values(
        CommandCase{"spacePauses", key(Key::space), ReplayCommand::toggle_pause},
        CommandCase{"spaceReleasedIsNothing", key(Key::space, false), ReplayCommand::none},
        CommandCase{"spaceRepeatIsNothing", key(Key::space, true, true), ReplayCommand::none},
        CommandCase{"rightFaster", key(Key::right), ReplayCommand::faster},
        CommandCase{"leftSlower", key(Key::left), ReplayCommand::slower},
        CommandCase{"rRestarts", key(Key::r), ReplayCommand::restart},
        CommandCase{"escapeExits", key(Key::escape), ReplayCommand::exit},
        CommandCase{"padStartPauses", key(Key::pad_start), ReplayCommand::toggle_pause},
        CommandCase{"padAPauses", key(Key::pad_a), ReplayCommand::toggle_pause},
        CommandCase{"padBExits", key(Key::pad_b), ReplayCommand::exit},
        CommandCase{"padStickRightFaster", key(Key::pad_stick_right), ReplayCommand::faster},
        CommandCase{"dpadUpRestarts", key(Key::up), ReplayCommand::restart},
        CommandCase{"fireIsNothing", key(Key::pad_fire), ReplayCommand::none},
        CommandCase{"clickPause", pointer(InputEventType::pointer_button, {400, 690}), ReplayCommand::toggle_pause},
        CommandCase{"click2x", pointer(InputEventType::pointer_button, {600, 690}), ReplayCommand::speed_2},
        CommandCase{"clickRightButtonIsNothing", pointer(InputEventType::pointer_button, {600, 690}, true, 3),
                    ReplayCommand::none},
        CommandCase{"clickReleaseIsNothing", pointer(InputEventType::pointer_button, {600, 690}, false),
                    ReplayCommand::none},
        CommandCase{"tap4x", pointer(InputEventType::touch, {680, 680}), ReplayCommand::speed_4},
        CommandCase{"tap1x", pointer(InputEventType::touch, {520, 700}), ReplayCommand::speed_1},
        CommandCase{"tapRestart", pointer(InputEventType::touch, {800, 690}), ReplayCommand::restart},
        CommandCase{"tapExit", pointer(InputEventType::touch, {900, 690}), ReplayCommand::exit},
        CommandCase{"tapBattlefieldIsNothing", pointer(InputEventType::touch, {640, 300}), ReplayCommand::none},
        CommandCase{"dragIsNothing", pointer(InputEventType::touch_drag, {900, 690}), ReplayCommand::none}),
    [](const auto& info) { return std::string(info.param.name); });

// Records one won battle for the suite and gives each test a fresh app to watch it in. The
// recording is shared and must not be changed, while the app and the static replay session are
// cleared after each test.
class WatchInGame : public ::testing::Test {
protected:
    static void SetUpTestSuite() { won_ = skyrend_test::record_autopilot_battle(1, "expert", 31); }
    static void TearDownTestSuite() { won_.reset(); }
    void SetUp() override { ASSERT_TRUE(won_ && won_->end.outcome == skyrend::ReplayOutcome::won); }
    void TearDown() override {
        // The app goes first, so no scene is left using the session when it is reset.
        game.app.reset();
        skyrend::ReplaySession::reset();
    }
    // Runs n frames of the app, each of 1/60 s. While a replay plays these are not battle steps:
    // at 4x one frame holds four of them, and when paused none.
    void frames(int n) {
        for (int i = 0; i < n; ++i) game.app->run_frame(1.0 / 60.0);
    }
    // Looked up anew on each call, because restarting or leaving replaces the scene and an earlier
    // pointer would dangle. Null when the current scene is not a battle.
    skyrend::BattleController* battle() { return game.app->tree().current_scene_as<skyrend::BattleController>(); }

    static std::optional<skyrend::Replay> won_;
    skyrend_test::GameApp game;
};
std::optional<skyrend::Replay> WatchInGame::won_;

TEST_F(WatchInGame, TheControlsSetTheSpeedPauseAndExitToTheirScene) {
    std::optional<std::string> refused;
    // The replay is put in place during the start, before the battle scene is made, so that the
    // battle finds it when it begins.
    ASSERT_TRUE(skyrend_test::start_headless(game, [&] { refused = skyrend::ReplaySession::watch(*won_); }));
    ASSERT_FALSE(refused);
    skyrend::ReplayControls::set_exit_scene("MapMenu");
    game.app->tree().change_scene("Main");
    // The change of scene is asked for above and carried out while frames run, so the battle
    // cannot be looked up before this.
    frames(2);
    ASSERT_NE(battle(), nullptr);
    EXPECT_TRUE(battle()->watching_replay);
    auto* controls = battle()->get_node_as<skyrend::ReplayControls>("ReplayControls");
    ASSERT_NE(controls, nullptr);
    EXPECT_NE(battle()->get_node_as<engine::Node>("ReplayControls/ReplayTag"), nullptr);
    struct Step {
        ReplayCommand command;
        int steps_per_frame;
    };
    // The speed goes 1, 2, 4 and stays at 4. Pausing gives 0 steps, but slower still takes the
    // speed behind the pause from 4 to 2, which shows when the pause ends. At 1x, slower changes
    // nothing. The list ends at 4x so that the exit below has a speed to undo.
    const Step steps[] = {{ReplayCommand::faster, 2},       {ReplayCommand::faster, 4}, {ReplayCommand::faster, 4},
                          {ReplayCommand::toggle_pause, 0}, {ReplayCommand::slower, 0}, {ReplayCommand::toggle_pause, 2},
                          {ReplayCommand::speed_1, 1},      {ReplayCommand::slower, 1}, {ReplayCommand::speed_4, 4}};
    for (const auto& s : steps) {
        controls->run(s.command);
        EXPECT_EQ(game.app->steps_per_frame(), s.steps_per_frame) << static_cast<int>(s.command);
    }
    controls->run(ReplayCommand::exit);
    frames(1);
    EXPECT_EQ(game.app->steps_per_frame(), 1) << "leaving a replay plays at one step a frame again";
    EXPECT_NE(game.app->tree().current_scene_as<skyrend::MapMenu>(), nullptr);
    EXPECT_FALSE(skyrend::ReplaySession::watching());
}

TEST_F(WatchInGame, ThePlayersKeysGoToTheControlsNeverToTheBattle) {
    std::optional<std::string> refused;
    ASSERT_TRUE(skyrend_test::start_headless(game, [&] { refused = skyrend::ReplaySession::watch(*won_); }));
    game.app->tree().change_scene("Main");
    frames(1);
    ASSERT_NE(battle(), nullptr);
    auto* controls = battle()->get_node_as<skyrend::ReplayControls>("ReplayControls");
    ASSERT_NE(controls, nullptr);
    // Space from the window, as a player would press it: the replay pauses, and the battle
    // (which would fire on Space) never hears it.
    SDL_Event down{};
    // The event goes into SDL's own queue instead of the controls, so the whole way from the
    // window to the controls is tested, including the point where the battle is cut off from it.
    down.type = SDL_KEYDOWN;
    down.key.keysym.sym = SDLK_SPACE;
    down.key.state = SDL_PRESSED;
    // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a negative
    // number on an error.
    ASSERT_EQ(SDL_PushEvent(&down), 1);
    frames(1);
    EXPECT_TRUE(controls->paused());
    EXPECT_EQ(game.app->steps_per_frame(), 0);
    // The battle reads its keys from the tree's input state. Both the held and the just-pressed
    // form are checked, because either of them could fire a shell.
    EXPECT_FALSE(game.app->tree().input().is_pressed(engine::Key::space));
    EXPECT_FALSE(game.app->tree().input().is_just_pressed(engine::Key::space));
}

TEST_F(WatchInGame, ARestartPlaysTheSameBattleFromItsFirstFrame) {
    std::optional<std::string> refused;
    ASSERT_TRUE(skyrend_test::start_headless(game, [&] { refused = skyrend::ReplaySession::watch(*won_); }));
    game.app->tree().change_scene("Main");
    // Ten seconds of battle, enough for shells to be fired, so that the count of 0 after the
    // restart means something.
    frames(600);
    ASSERT_NE(battle(), nullptr);
    auto* controls = battle()->get_node_as<skyrend::ReplayControls>("ReplayControls");
    ASSERT_NE(controls, nullptr);
    EXPECT_GT(battle()->stats.shots_fired, 0);
    // The restart replaces the battle scene, and `controls` belongs to the old one: it must not be
    // used after the next frame.
    controls->run(ReplayCommand::restart);
    frames(1);
    ASSERT_NE(battle(), nullptr);
    EXPECT_TRUE(battle()->watching_replay);
    EXPECT_EQ(battle()->stats.shots_fired, 0);
    // Runs until the replay reports its end. The five frames beyond the recorded length allow for
    // the start and the end of the scene, and they stop the loop if the end never comes.
    for (int i = 0; i < static_cast<int>(won_->end.frames) + 5 && !skyrend::ReplaySession::verdict().ended; ++i)
        frames(1);
    EXPECT_TRUE(skyrend::ReplaySession::verdict().matched) << skyrend::ReplaySession::verdict().reason;
    EXPECT_EQ(skyrend::ReplaySession::verdict().score, won_->end.score);
}

TEST_F(WatchInGame, WatchingMarksNoHintSeenAndLeavesTheRulesForThePlayersOwnFirstBattle) {
    // A campaign just begun: its rules are due and no hint has been seen.
    std::optional<std::string> refused;
    // The new campaign is begun first and the rules marked due after it, so that the mark belongs
    // to the campaign the test looks at. The replay is set up last, before any battle exists.
    ASSERT_TRUE(skyrend_test::start_headless(game, [&] {
        skyrend::CampaignState::new_game("ACE");
        skyrend::CampaignState::mark_due(skyrend::HOW_TO_PLAY_SEEN_KEY);
        refused = skyrend::ReplaySession::watch(*won_);
    }));
    ASSERT_FALSE(refused);
    game.app->tree().change_scene("Main");
    frames(1);
    ASSERT_NE(battle(), nullptr);
    EXPECT_FALSE(battle()->help_before_battle) << "the rules would hold the replay still while its input ran on";
    EXPECT_GT(won_->end.frames, 0u);
    for (int i = 0; i < static_cast<int>(won_->end.frames) + 5 && !skyrend::ReplaySession::verdict().ended; ++i)
        frames(1);
    EXPECT_TRUE(skyrend::ReplaySession::verdict().matched) << skyrend::ReplaySession::verdict().reason;
    // Proves that the case came up: without a paratrooper in the battle, its hint would be unseen
    // for want of an occasion and the next check would pass for the wrong reason.
    EXPECT_GT(battle()->stats.enemy_spawn_counts["paratrooper"], 0) << "the battle had a hint to give";
    EXPECT_FALSE(skyrend::CampaignState::has_seen(skyrend::battle_hint_key(skyrend::BattleHint::paratrooper)));
    // Watching must not use up the rules: they are still due for the first battle the player
    // fights.
    EXPECT_TRUE(skyrend::CampaignState::is_due(skyrend::HOW_TO_PLAY_SEEN_KEY));
}

TEST_F(WatchInGame, TheMapOffersTheLocationsBestAndPlaysIt) {
    ASSERT_TRUE(skyrend_test::start_headless(game, [] {}, "MapMenu"));
    auto* map = game.app->tree().current_scene_as<skyrend::MapMenu>();
    ASSERT_NE(map, nullptr);
    // Called directly instead of by clicking the map, so the test does not depend on where the
    // location is drawn.
    map->_show_location_popup(1);
    ASSERT_NE(map->popup_watch_best_button, nullptr);
    EXPECT_FALSE(map->popup_watch_best_button->visible()) << "no best kept yet";

    skyrend::ReplayStore::keep(*won_);
    // The map reads the best from its file, so the save has to be finished before the pop-up is
    // opened.
    engine::wait_for_saves();
    // The button's state is worked out when the pop-up opens, so it has to be opened again to
    // notice the new best.
    map->_show_location_popup(1);
    EXPECT_TRUE(map->popup_watch_best_button->visible());
    EXPECT_FALSE(map->popup_watch_best_button->disabled());
    map->_show_location_popup(2);
    EXPECT_FALSE(map->popup_watch_best_button->visible()) << "location 2 has none";

    // The button plays the best of the location shown last. Location 2 was opened above and has
    // none, so the pop-up goes back to location 1 first.
    map->_show_location_popup(1);
    map->_on_watch_best_pressed();
    frames(1);
    ASSERT_NE(battle(), nullptr);
    EXPECT_TRUE(battle()->watching_replay);
    EXPECT_EQ(battle()->current_location, 1);
}

TEST_F(WatchInGame, ABestFromAnotherVersionSaysSoAndCannotBePressed) {
    ASSERT_TRUE(skyrend_test::start_headless(game, [] {}, "MapMenu"));
    // A copy, since the recording is shared by the suite. Just the version differs, so the battle
    // itself would still play.
    skyrend::Replay old = *won_;
    old.header.game_version = "0.0.1";
    skyrend::ReplayStore::keep(old);
    engine::wait_for_saves();
    auto* map = game.app->tree().current_scene_as<skyrend::MapMenu>();
    ASSERT_NE(map, nullptr);
    map->_show_location_popup(1);
    // The button stays in view, with its text as the explanation. Hiding it would look the same as
    // having no best at all.
    EXPECT_TRUE(map->popup_watch_best_button->visible());
    EXPECT_TRUE(map->popup_watch_best_button->disabled());
    EXPECT_EQ(map->popup_watch_best_button->text(), "OTHER VERSION");
}

TEST_F(WatchInGame, TheResultScreenOffersTheBattleJustFoughtAndPlaysItBack) {
    skyrend::ReplaySession::reset();
    skyrend::ReplaySession::set_recorded_hook([](const skyrend::Replay&) {});  // nothing written
    skyrend::ReplaySession::set_recording_enabled(true);
    // The same location, plan and seed as the suite's own recording, which is known to be a win.
    engine::Rng::set_global_seed(31);
    ASSERT_TRUE(skyrend_test::start_headless(game, [] { skyrend::CampaignState::selected_location = 1; }, "Main"));
    skyrend::Autopilot pilot(*skyrend::find_autopilot_plan("expert"), 31);
    // The source refers to the local pilot, which is gone before TearDown ends the app. It is
    // taken off again below, before the replay starts.
    game.app->set_input_source([&pilot](engine::SceneTree& tree, double dt) { pilot.drive(tree, dt); });
    auto* fought = battle();
    ASSERT_NE(fought, nullptr);
    auto* watch = fought->get_node_as<engine::Button>("Overlay/WatchReplayButton");
    ASSERT_NE(watch, nullptr);
    EXPECT_FALSE(watch->visible());
    // result_overlay_shown_at is negative until the result screen comes up, so this waits for the
    // screen itself and not just for the battle's end.
    for (int i = 0; i < skyrend_test::MAX_BATTLE_FRAMES && fought->result_overlay_shown_at < 0.0; ++i) frames(1);
    ASSERT_GE(fought->result_overlay_shown_at, 0.0);
    EXPECT_TRUE(watch->visible());
    // Copied now, because `fought` is destroyed when the replay's scene takes its place.
    const int shots = fought->stats.shots_fired;
    watch->pressed.emit();  // at once: the overlay's guard ignores it
    frames(1);
    ASSERT_NE(battle(), nullptr);
    EXPECT_FALSE(battle()->watching_replay) << "pressed within the guard: still the result screen";
    EXPECT_FALSE(skyrend::ReplaySession::watching());
    // About two thirds of a second, enough for the overlay's guard to run out. The button pressed
    // next is the same one, so time alone makes the difference.
    frames(40);
    // The autopilot must not drive the battle being watched: the shells fired from here on have to
    // come from the recorded inputs.
    game.app->set_input_source(nullptr);
    watch->pressed.emit();
    frames(1);
    ASSERT_NE(battle(), nullptr);
    EXPECT_TRUE(battle()->watching_replay);
    EXPECT_EQ(battle()->stats.shots_fired, 0) << "from its first frame";
    for (int i = 0; i < skyrend_test::MAX_BATTLE_FRAMES && !skyrend::ReplaySession::verdict().ended; ++i) frames(1);
    EXPECT_TRUE(skyrend::ReplaySession::verdict().matched) << skyrend::ReplaySession::verdict().reason;
    // The count matches the battle fought although nobody is at the controls, so the recorded
    // presses alone gave the same number of shells.
    EXPECT_EQ(battle()->stats.shots_fired, shots);
}

}  // namespace
