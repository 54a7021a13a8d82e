// The main menu's attract demo in the whole game, headless, through SDL's event queue: the idle
// timer (input resets it, other columns and pages hold it), the demo battle (the autopilot at the
// controls, a DEMO tag, nothing stored), every kind of press taking the player back to the menu
// without pressing anything there, and a demo that ends by itself.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>

#include "engine/files/save_queue.h"
#include "engine/ui/button.h"
#include "game/attract/attract_demo.h"
#include "game/attract/menu_idle_timer.h"
#include "game/battle/battle_controller.h"
#include "game/replay/replay_session.h"
#include "game/systems/campaign_state.h"
#include "game/systems/how_to_play.h"
#include "game/systems/options_manager.h"
#include "game/ui/main_menu.h"
#include "tests/engine/files/temp_dir.h"
#include "tests/support/game_app.h"
#include "tests/support/sdl_events.h"
#include "tests/support/short_battle_pack.h"
#include "tests/support/virtual_gamepad.h"

namespace {

// Steps a real application one fixed 1/60 s frame at a time, so the waits are game time and a
// limit is a count of frames. Tests boot the game with start(), push SDL events or leave it idle,
// then look at whichever scene is current: menu(), battle() and demo() answer null when another
// one is showing. Campaign, options, replay and demo state is reached through statics outside the
// application, so start() resets stores before booting and TearDown() resets the replay session.
// The parametrised suites run one body per kind of input or open screen.
constexpr double DT = 1.0 / 60.0;
constexpr int SECOND = 60;  // frames
// The waits below are computed from this copy, not read from the pack, so the two have to change
// together.
constexpr double IDLE_SECONDS = 30.0;  // the shipped [attract] demo_idle_seconds

/// Every file under `folder` with its bytes.
std::map<std::string, std::string> snapshot(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        // Relative paths with forward slashes are the keys, so two snapshots compare with ==. An
        // added, removed or altered file makes them differ; an empty folder goes unseen.
        files[std::filesystem::relative(entry.path(), folder).generic_string()] =
            std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    return files;
}

using skyrend_test::focus_lost_event;
using skyrend_test::key_event;
using skyrend_test::mouse_button_event;
using skyrend_test::mouse_motion_event;
using skyrend_test::push;
SDL_Event finger_event(engine::Vec2 at, bool down) { return skyrend_test::finger_event(at, down, 3); }

// Holds one game per test. pad_button is public because the EndCase lambdas live outside the class
// and get only a reference to it; the test bodies are subclasses and reach the protected part.
class AttractDemoTest : public ::testing::Test {
public:
    /// The virtual gamepad's button `b` goes down or up (plug_in_gamepad first).
    void pad_button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0); }

protected:
    // The joystick is closed before its device is detached, and the replay session is reset after
    // the application is gone, so whatever the closing game does to it is cleared too. Tests
    // without a gamepad skip the first two steps; 0 is a valid device index, hence >= 0.
    void TearDown() override {
        if (joystick_) SDL_JoystickClose(joystick_);
        if (pad_ >= 0) SDL_JoystickDetachVirtual(pad_);
        game_.app.reset();
        skyrend::ReplaySession::reset();
    }

    /// The game on its main menu, recording battles as the executable does.
    void start(const std::string& pack_dir = SKYREND_SOURCE_PACK_DIR) {
        engine::AppOptions options;
        options.headless = true;
        options.no_draw = true;
        options.seed = 11;
        options.pack_dir = pack_dir;
        options.save_dir = game_.save.path().string();
        // Comes before the application is built, so the menu does not open on the state an earlier
        // test left in the stores.
        skyrend_test::reset_game_stores();
        skyrend::register_game_scenes();
        game_.app = std::make_unique<engine::Application>(options);
        ASSERT_TRUE(game_.app->start("MainMenu", [](engine::SceneTree& tree) {
            skyrend::install_game_services(tree);
            // Recording is on from the start so that a demo has something to switch off: the tests
            // expect it off during a demo and on again afterwards.
            skyrend::ReplaySession::set_recording_enabled(true);
        }));
        ASSERT_NE(menu(), nullptr);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) game_.app->run_frame(DT);
    }
    /// Frames until `done` or `limit`; whether `done` came.
    bool frames_until(const std::function<bool()>& done, int limit) {
        // `done` is asked before each frame and once more after the last, so a condition that
        // already holds costs no frame and one met by the very last frame still counts.
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            frames(1);
        }
        return done();
    }
    // Looked up afresh at each call, because a scene change replaces the object; a pointer kept
    // from before the change must not be used after it.
    skyrend::MainMenu* menu() { return game_.app->tree().current_scene_as<skyrend::MainMenu>(); }
    skyrend::BattleController* battle() { return game_.app->tree().current_scene_as<skyrend::BattleController>(); }
    skyrend::BattleController* demo() {
        skyrend::BattleController* b = battle();
        // A battle that is not a demo gives null as well, so demo() != nullptr means both the
        // right scene and the right mode.
        return b && b->demo_battle ? b : nullptr;
    }
    /// Left alone until the demo opens (at most the delay and a second).
    void wait_for_demo() {
        // The limit is 31 * 60 = 1860 frames, counted from this call and not from the last input.
        // The ASSERT macros return from the function they stand in, so these helpers return void.
        ASSERT_TRUE(frames_until([this] { return demo() != nullptr; }, static_cast<int>(IDLE_SECONDS + 1) * SECOND));
    }
    /// The main buttons alone, as the menu opens.
    void expect_menu_untouched() {
        skyrend::MainMenu* m = menu();
        ASSERT_NE(m, nullptr) << "the scene is " << game_.app->tree().current_scene_name();
        EXPECT_TRUE(m->menu->visible());
        for (engine::Column* other :
             {m->options_menu, m->credits_menu, m->player_name_menu, m->new_game_confirm_menu})
            EXPECT_FALSE(other->visible()) << other->name();
        // A help page that does not exist counts as closed.
        EXPECT_FALSE(m->help != nullptr && m->help->is_open());
    }
    void plug_in_gamepad() {
        // The controller subsystem has to be up before the virtual device is attached. The opened
        // handle is what pad_button writes to, and the two frames let the game take in the new
        // device before a button moves.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        pad_ = skyrend_test::attach_virtual_gamepad();
        ASSERT_GE(pad_, 0) << SDL_GetError();
        joystick_ = SDL_JoystickOpen(pad_);
        ASSERT_NE(joystick_, nullptr);
        frames(2);
    }

    skyrend_test::GameApp game_;
    // SDL's device index, with -1 for no gamepad attached.
    int pad_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// the idle timer
// ---------------------------------------------------------------------------------------------

TEST_F(AttractDemoTest, TheMenuLeftAloneStartsADemoPlayedByTheAutopilot) {
    start();
    // 30 * 60 - 120 = 1680 frames, that is 28 s: close enough to the delay to catch a demo that
    // comes early, with two seconds to spare for rounding.
    frames(static_cast<int>(IDLE_SECONDS * SECOND) - 2 * SECOND);
    ASSERT_NE(menu(), nullptr) << "not before the delay";
    wait_for_demo();
    skyrend::BattleController* b = demo();
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b->get_node_as<engine::Node>("DemoTag/Tag"), nullptr);
    EXPECT_GE(b->current_location, 1);
    EXPECT_LE(b->current_location, skyrend::CampaignState::get_location_count());
    EXPECT_EQ(b->current_location, skyrend::AttractDemo::last_location());
    EXPECT_FALSE(skyrend::ReplaySession::recording_enabled()) << "a demo is not recorded";
    EXPECT_EQ(skyrend::ReplaySession::recording(), nullptr);
    // Past the countdown, the autopilot plays.
    ASSERT_TRUE(frames_until([b] { return b->stats.shots_fired > 0; }, 20 * SECOND));
}

// The event comes from a function, not as a ready value, because the parameter list is built
// before the test body has started the game. The name becomes part of the test's name, so it has
// to be a plain identifier.
struct NudgeCase {
    const char* name;
    std::function<SDL_Event()> event;
};

class IdleTimerNudges : public AttractDemoTest, public ::testing::WithParamInterface<NudgeCase> {};

// The input arrives after 1200 frames and another 1680 follow it. A timer that ignored the input
// would reach 1800 frames and open the demo within that second stretch.
TEST_P(IdleTimerNudges, AnyInputOnTheMenuStartsTheWaitAgain) {
    start();
    frames(20 * SECOND);
    push(GetParam().event());
    frames(1);
    ASSERT_NE(menu(), nullptr);
    frames(static_cast<int>(IDLE_SECONDS * SECOND) - 2 * SECOND);
    EXPECT_NE(menu(), nullptr) << "30 s after the start, but only 28 s after the input";
    wait_for_demo();
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, IdleTimerNudges,
    ::testing::Values(NudgeCase{"key", [] { return key_event(SDLK_x, true); }},
                      NudgeCase{"mouseMoved", [] { return mouse_motion_event({40, 40}); }},
                      NudgeCase{"clickOnNothing", [] { return mouse_button_event({40, 40}, true); }},
                      NudgeCase{"touch", [] { return finger_event({40, 40}, true); }}),
    [](const auto& info) { return std::string(info.param.name); });

struct OpenCase {
    const char* name;
    std::function<void(skyrend::MainMenu&)> open;
};

class IdleTimerHolds : public AttractDemoTest, public ::testing::WithParamInterface<OpenCase> {};

// Opens one screen, stays 40 s, ten more than the delay, and then returns to the main buttons to
// show that none of the held time was counted.
TEST_P(IdleTimerHolds, NotWhileAColumnPageOrDialogIsOpen) {
    start();
    GetParam().open(*menu());
    frames(static_cast<int>(IDLE_SECONDS + 10) * SECOND);
    ASSERT_NE(menu(), nullptr) << "no demo over " << GetParam().name;
    EXPECT_FALSE(menu()->_main_buttons_at_rest());
    // Back on the main buttons the whole wait starts there.
    menu()->_show_main_buttons();
    // The case does not say how to close what it opened, so each way of closing is used in every
    // case, also when that screen never opened.
    menu()->_hide_version_notice_overlay();
    if (menu()->help) menu()->help->close();
    // Had the 40 s been kept, the demo would open during these 28 s and the next check would find
    // no menu.
    frames(static_cast<int>(IDLE_SECONDS * SECOND) - 2 * SECOND);
    ASSERT_NE(menu(), nullptr);
    wait_for_demo();
}

INSTANTIATE_TEST_SUITE_P(
    Screens, IdleTimerHolds,
    ::testing::Values(OpenCase{"options", [](skyrend::MainMenu& m) { m._on_options_pressed(); }},
                      OpenCase{"credits", [](skyrend::MainMenu& m) { m._on_credits_pressed(); }},
                      OpenCase{"nameEntry", [](skyrend::MainMenu& m) { m._show_player_name_dialog(); }},
                      OpenCase{"newGameQuestion", [](skyrend::MainMenu& m) { m._show_column(*m.new_game_confirm_menu); }},
                      OpenCase{"howToPlay", [](skyrend::MainMenu& m) { m._open_help(skyrend::HelpPage::how_to_play); }},
                      OpenCase{"updateNotice",
                               [](skyrend::MainMenu& m) {
                                   m._show_version_notice_overlay("UPDATE", "A newer build is out.", "");
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// a demo keeps nothing
// ---------------------------------------------------------------------------------------------

TEST_F(AttractDemoTest, ADemoPlayedToItsEndLeavesTheSaveFolderAsItWas) {
    // A short battle, so the demo plays to its result and back.
    skyrend_test::TempDir pack;
    // Six seconds of battle instead of a full one keep the run to the result short.
    ASSERT_TRUE(skyrend_test::make_short_battle_pack(SKYREND_SOURCE_PACK_DIR, pack.path(), 6.0));
    start(pack.path().string());
    // A campaign just begun: its rules are due before the first battle, no hint is seen yet.
    skyrend::CampaignState::new_game("ACE");
    // Gives the demo something to spoil: a hint still due, an option set by the player and a
    // chosen location, each compared or checked again at the end.
    skyrend::CampaignState::mark_due(skyrend::HOW_TO_PLAY_SEEN_KEY);
    skyrend::OptionsManager::instance()->set_music_volume_percent(65.0);
    skyrend::CampaignState::selected_location = 1;
    // Saves may still be on their way to disk. A snapshot taken too early would miss them, and
    // their later arrival would look like the demo's doing.
    engine::wait_for_saves();
    const auto before = snapshot(game_.save.path());
    // Two empty folders would compare equal and prove nothing.
    ASSERT_FALSE(before.empty());

    wait_for_demo();
    skyrend::BattleController* b = demo();
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->help_before_battle) << "the rules wait for the player's own first battle";
    ASSERT_TRUE(frames_until([this] { return battle() == nullptr || battle()->game_over; }, 120 * SECOND));
    ASSERT_TRUE(frames_until([this] { return menu() != nullptr; }, 40 * SECOND)) << "back to the menu by itself";
    // The same wait as before the first snapshot, this time so that a write queued by the demo
    // cannot land unnoticed after the comparison.
    engine::wait_for_saves();
    EXPECT_EQ(snapshot(game_.save.path()), before) << "no score, replay, queued record, freed location or hint";
    EXPECT_TRUE(skyrend::ReplaySession::recording_enabled()) << "the player's battles are recorded again";
    EXPECT_EQ(skyrend::CampaignState::selected_location, 1);
    EXPECT_TRUE(skyrend::CampaignState::is_due(skyrend::HOW_TO_PLAY_SEEN_KEY));
}

TEST_F(AttractDemoTest, ADemoThatEndsShowsItsResultThenTheMenuWhoseTimerRunsAgain) {
    skyrend_test::TempDir pack;
    ASSERT_TRUE(skyrend_test::make_short_battle_pack(SKYREND_SOURCE_PACK_DIR, pack.path(), 6.0));
    start(pack.path().string());
    wait_for_demo();
    const int first_location = skyrend::AttractDemo::last_location();
    // The time stays negative until the result table is up, so >= 0.0 is the sign that it is
    // showing.
    ASSERT_TRUE(frames_until([this] { return demo() && demo()->result_overlay_shown_at >= 0.0; }, 120 * SECOND));
    // Taken in the frame where the table was first seen; the stay measured below may be off by 0.1
    // s, about six frames.
    const double shown_at = game_.app->tree().time();
    frames(1);
    for (const engine::Button* b : {demo()->continue_button, demo()->restart_button, demo()->exit_button})
        EXPECT_FALSE(b->is_visible_in_tree()) << b->name() << ": a demo's result offers nothing to press";
    ASSERT_TRUE(frames_until([this] { return menu() != nullptr; }, 40 * SECOND));
    EXPECT_NEAR(game_.app->tree().time() - shown_at, skyrend::AttractDemo::result_seconds(), 0.1)
        << "the result table stays a while";
    expect_menu_untouched();
    auto* timer = menu()->get_node_as<skyrend::MenuIdleTimer>("MenuIdleTimer");
    ASSERT_NE(timer, nullptr);
    frames(SECOND);
    EXPECT_NEAR(timer->idle_seconds(), 1.0, 0.05) << "the wait starts again with the menu";
    wait_for_demo();
    const int count = skyrend::CampaignState::get_location_count();
    // Location numbers start at 1 and wrap: with three locations, 1 % 3 + 1 = 2 and 3 % 3 + 1 = 1.
    EXPECT_EQ(skyrend::AttractDemo::last_location(), first_location % count + 1) << "the locations take turns";
}

// ---------------------------------------------------------------------------------------------
// any press returns to the menu, and presses nothing there
// ---------------------------------------------------------------------------------------------

struct EndCase {
    // The name also steers the test: a name starting with "pad" plugs in the gamepad, and
    // "focusLost" leaves out the last part. Renaming a case can change what it checks.
    const char* name;
    /// Pushes the press (and, after a frame, its release) at `button`, the menu's focused button.
    std::function<void(AttractDemoTest&, engine::Vec2 button, bool down)> press;
};

class DemoEndsOnInput : public AttractDemoTest, public ::testing::WithParamInterface<EndCase> {};

// Ends a running demo with one press aimed at the spot where the menu's first button will appear,
// then shows that neither the press nor its release reached that button.
TEST_P(DemoEndsOnInput, TheMenuComesBackAtOnceAndNothingOnItIsPressed) {
    start();
    // A campaign to go back to: Enter or A on the menu would open the map.
    skyrend::CampaignState::new_game("ACE");
    // The first menu was built before the campaign existed; opening it again gives one that knows
    // of the campaign.
    game_.app->tree().change_scene("MainMenu");
    frames(1);
    if (std::string(GetParam().name).rfind("pad", 0) == 0) plug_in_gamepad();
    ASSERT_NE(menu(), nullptr);
    // Read now, because the demo replaces this menu and its buttons. Click and touch use the
    // centre later, where a press leaking through would hit the button.
    const engine::Rect2 focused = menu()->_first_main_button()->global_rect();
    const engine::Vec2 centre = focused.position + focused.size * 0.5;
    wait_for_demo();
    skyrend::BattleController* b = demo();
    ASSERT_NE(b, nullptr);
    frames(6 * SECOND);  // into the play, the autopilot's keys held
    ASSERT_EQ(demo(), b);

    GetParam().press(*this, centre, true);
    frames(1);
    ASSERT_NE(menu(), nullptr) << "the first frame after the press shows the menu";
    EXPECT_FALSE(skyrend::AttractDemo::running());
    for (engine::Key k : {engine::Key::space, engine::Key::left, engine::Key::right})
        EXPECT_FALSE(game_.app->tree().input().is_pressed(k)) << "the autopilot's keys stayed with the battle";
    // The release comes five frames after the menu opened and 30 more follow, so the timer should
    // read 35 / 60 = 0.583 s. Half a frame of tolerance is tight enough that a release restarting
    // the wait, at about 0.5 s, fails the check.
    frames(5);
    GetParam().press(*this, centre, false);
    frames(30);
    expect_menu_untouched();
    // The menu heard nothing since it opened, the release included: its wait has run all along.
    EXPECT_NEAR(menu()->get_node_as<skyrend::MenuIdleTimer>("MenuIdleTimer")->idle_seconds(), 35 * DT, DT / 2);

    // The same press once the demo is gone is the menu's again.
    GetParam().press(*this, centre, true);
    frames(1);
    GetParam().press(*this, centre, false);
    frames(2);
    if (std::string(GetParam().name) == "focusLost") return;  // no press: nothing to see
    // The input worked if it led to another scene or to another column in place of the main
    // buttons. The null test comes first because the menu may be gone.
    const bool something_pressed = menu() == nullptr || !menu()->menu->visible();
    EXPECT_TRUE(something_pressed) << "this input works on the menu once the demo is over";
}

void press_key(SDL_Keycode key, bool down) { push(key_event(key, down)); }

INSTANTIATE_TEST_SUITE_P(
    Inputs, DemoEndsOnInput,
    ::testing::Values(
        EndCase{"enter", [](AttractDemoTest&, engine::Vec2, bool down) { press_key(SDLK_RETURN, down); }},
        EndCase{"click", [](AttractDemoTest&, engine::Vec2 at, bool down) { push(mouse_button_event(at, down)); }},
        EndCase{"touch", [](AttractDemoTest&, engine::Vec2 at, bool down) { push(finger_event(at, down)); }},
        EndCase{"padA",
                [](AttractDemoTest& t, engine::Vec2, bool down) {
                    t.pad_button(SDL_CONTROLLER_BUTTON_A, down);
                }},
        EndCase{"focusLost",
                [](AttractDemoTest&, engine::Vec2, bool down) {
                    // Losing the focus has no release to pair with it, so the call with down =
                    // false pushes nothing.
                    if (down) push(focus_lost_event());
                }}),
    [](const auto& info) { return std::string(info.param.name); });

// Sends input that is not a press: it must neither end the demo nor reach the battle's own input
// state.
TEST_F(AttractDemoTest, TheDemoBattleHearsOnlyTheAutopilot) {
    start();
    wait_for_demo();
    skyrend::BattleController* b = demo();
    ASSERT_NE(b, nullptr);
    // Moving the mouse aims nothing and ends nothing; releasing a key never pressed ends nothing.
    push(mouse_motion_event({100, 100}));
    push(key_event(SDLK_LEFT, false));
    frames(2);
    EXPECT_EQ(demo(), b);
    // The pushed position is x = 100, so any other value shows that the real mouse did not move
    // the pointer the battle sees.
    EXPECT_NE(game_.app->tree().input().pointer_position().x, 100.0);
}

}  // namespace
