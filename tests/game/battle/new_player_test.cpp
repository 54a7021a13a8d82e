// A new player's first minutes in the whole game (headless, SDL's own events): HOW TO PLAY before
// a new game's first battle, for the device in use, dismissed by any fresh key, click or tap and
// shown once per save; the pause menu's HOW TO PLAY and CONTROLS; the first-time hints.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/app/application.h"
#include "engine/core/scene_tree.h"
#include "engine/files/save_queue.h"
#include "engine/ui/button.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/slider.h"
#include "game/battle/battle_controller.h"
#include "game/systems/campaign_state.h"
#include "game/systems/how_to_play.h"
#include "game/systems/options_manager.h"
#include "tests/support/game_app.h"
#include "tests/support/sdl_events.h"

namespace {

using skyrend::CampaignState;
using skyrend::HelpPage;
// One frame of game time, so frame counts below turn into seconds: 240 frames are 4 s, 30 are half
// a second.
constexpr double DT = 1.0 / 60.0;

// There is no SetUp(): each test calls start() itself, because the save must be in the right state
// before the application comes up. Input helpers only queue SDL events, and nothing reacts to them
// until frames() runs.
class NewPlayerTest : public ::testing::Test {
protected:
    /// Starts the battle; with `new_game`, as a game just begun from the menu's name dialog.
    void start(bool new_game) {
        CampaignState::new_game("Ada");
        // This mark alone separates the two kinds of start: with it the battle opens HOW TO PLAY
        // first, without it the countdown begins at once.
        if (new_game) CampaignState::mark_due(skyrend::HOW_TO_PLAY_SEEN_KEY);
        // The queued save is finished before the application starts, so start-up cannot run
        // alongside an unfinished write.
        engine::wait_for_saves();
        engine::AppOptions options;
        options.headless = true;
        options.seed = 3;
        // A failed ASSERT returns only from this helper, not from the test, so callers wrap
        // start() in ASSERT_NO_FATAL_FAILURE. The same goes for skip_countdown().
        ASSERT_TRUE(game_.start(options, "Main"));
        app_ = game_.app.get();
        frames(2);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) app_->run_frame(DT);
    }
    // Looks the scene up on each call instead of keeping a reference, so it still finds the right
    // object after reload_current_scene(). The current scene must be a battle.
    skyrend::BattleController& battle() { return *app_->tree().current_scene_as<skyrend::BattleController>(); }
    skyrend::HelpOverlay& help() { return *battle().help; }
    void skip_countdown() {
        // The limit of 1000 frames, about 16.7 s of game time, makes a countdown that never ends
        // fail the assertion below instead of hanging the test.
        for (int i = 0; i < 1000 && battle().countdown_active; ++i) frames(1);
        ASSERT_FALSE(battle().countdown_active);
    }

    static void push_key(SDL_Keycode key, bool down) { skyrend_test::push_key(key, down); }
    // Any type other than motion or button down is sent as a button release.
    static void push_mouse(Uint32 type, engine::Vec2 at) {
        skyrend_test::push(type == SDL_MOUSEMOTION ? skyrend_test::mouse_motion_event(at)
                                                   : skyrend_test::mouse_button_event(at, type == SDL_MOUSEBUTTONDOWN));
    }
    static void push_finger(bool down) { skyrend_test::push(skyrend_test::finger_event({640, 360}, down, 3)); }

    skyrend_test::GameApp game_;
    // Borrowed from game_.app, which owns the application. After game_.app.reset() it must not be
    // used until start() sets it again.
    engine::Application* app_ = nullptr;
};

TEST_F(NewPlayerTest, ANewGamesFirstBattleWaitsForTheRulesAndTellsThemOnce) {
    ASSERT_NO_FATAL_FAILURE(start(true));
    // Four seconds without input: the page must stay open by itself, and no battle time may pass
    // behind it.
    frames(240);
    ASSERT_TRUE(help().is_open());
    EXPECT_EQ(help().title_label->text(), "HOW TO PLAY");
    const std::string body = help().body_label->text();
    // No other device has been used yet, so the page is expected to name the keyboard's fire key.
    // Each phrase is checked separately, so a failure names the one that is absent.
    for (const char* told : {"SPACE - FIRE", "LANDS SHOOTS AT YOUR GUN", "NOTHING STOPS HIM", "BOMBS", "ACCURACY"})
        EXPECT_NE(body.find(told), std::string::npos) << told;
    EXPECT_FALSE(battle().countdown_active) << "the countdown waits";
    EXPECT_DOUBLE_EQ(battle().location_time_remaining, battle().location_duration_seconds);
    EXPECT_TRUE(app_->tree().paused());

    // Only the press is queued, which shows that the page closes on key down. Space is also the
    // fire key, so the shot count below proves that the closing press is not passed on to the
    // turret.
    push_key(SDLK_SPACE, true);
    frames(1);
    EXPECT_FALSE(help().is_open()) << "any key";
    EXPECT_TRUE(battle().countdown_active) << "and the battle begins";
    EXPECT_EQ(battle().stats.shots_fired, 0) << "the key that closed it fired nothing";
    // Queued without running a frame: the release is still waiting when the scene is reloaded and
    // is handled by the frames after that.
    push_key(SDLK_SPACE, false);
    EXPECT_TRUE(CampaignState::has_seen(skyrend::HOW_TO_PLAY_SEEN_KEY));
    EXPECT_FALSE(CampaignState::is_due(skyrend::HOW_TO_PLAY_SEEN_KEY));

    // The battle is built again on the same save. Its due mark is now cleared, so the countdown
    // starts without the page; battle() and help() refer to the new scene from here on.
    app_->tree().reload_current_scene();
    frames(2);
    EXPECT_FALSE(help().is_open()) << "once per save";
    EXPECT_TRUE(battle().countdown_active);
}

TEST_F(NewPlayerTest, ABattleOfACampaignNotJustBegunStartsAtOnce) {
    ASSERT_NO_FATAL_FAILURE(start(false));
    EXPECT_FALSE(help().is_open());
    EXPECT_TRUE(battle().countdown_active);
}

TEST_F(NewPlayerTest, AClickOrATapDismissesItToo) {
    for (const char* how : {"click", "tap"}) {
        SCOPED_TRACE(how);
        // Dismissing the page uses up the mark, so each way of closing it needs a new save and a
        // newly started application.
        ASSERT_NO_FATAL_FAILURE(start(true));
        ASSERT_TRUE(help().is_open());
        if (std::string(how) == "click") {
            // Press and release are both queued before the single frame below, so a click or tap
            // that fits inside one frame must be enough.
            push_mouse(SDL_MOUSEBUTTONDOWN, {640, 360});
            push_mouse(SDL_MOUSEBUTTONUP, {640, 360});
        } else {
            push_finger(true);
            push_finger(false);
        }
        frames(1);
        EXPECT_FALSE(help().is_open());
        EXPECT_TRUE(battle().countdown_active);
        // The old application is destroyed before the next pass starts another one.
        game_.app.reset();
    }
}

TEST_F(NewPlayerTest, ThePauseMenuOpensHowToPlayAndControlsForTheDeviceInUse) {
    ASSERT_NO_FATAL_FAILURE(start(false));
    ASSERT_NO_FATAL_FAILURE(skip_countdown());
    // The Escape press that follows comes from the keyboard, yet the page must keep the mouse's
    // wording: "LEFT BUTTON - FIRE" is expected here, where the first test expects "SPACE - FIRE".
    push_mouse(SDL_MOUSEMOTION, {500, 300});  // the player has been aiming with the mouse
    push_key(SDLK_ESCAPE, true);               // and pauses with Escape, as every desktop player does
    push_key(SDLK_ESCAPE, false);
    frames(1);
    ASSERT_TRUE(battle().paused_by_menu);
    ASSERT_TRUE(battle().pause_how_to_play_button->is_visible_in_tree());
    ASSERT_TRUE(battle().pause_controls_button->is_visible_in_tree());

    struct Case {
        engine::Button* button;
        const char* title;
        const char* says;
    };
    const Case cases[] = {
        {battle().pause_how_to_play_button, "HOW TO PLAY", "LEFT BUTTON - FIRE"},
        {battle().pause_controls_button, "CONTROLS", "MOUSE:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Emitting the signal runs the button's handler without any input event, so focus is set
        // by hand first. Otherwise the last check, that focus returns to this button, would have
        // nothing to return to.
        c.button->grab_focus();
        c.button->pressed.emit();
        const bool controls = c.button == battle().pause_controls_button;
        // HOW TO PLAY is a page; CONTROLS a screen of its own, where keys are rebound.
        const auto is_open = [&] { return controls ? battle().controls->is_open() : help().is_open(); };
        ASSERT_TRUE(is_open());
        const engine::Label* title = controls ? battle().controls->title_label : help().title_label;
        const engine::Label* body = controls ? battle().controls->other_devices_label : help().body_label;
        EXPECT_EQ(title->text(), c.title);
        EXPECT_NE(body->text().find(c.says), std::string::npos) << body->text();
        push_key(SDLK_ESCAPE, true);
        push_key(SDLK_ESCAPE, false);
        frames(2);
        EXPECT_FALSE(is_open());
        EXPECT_TRUE(battle().paused_by_menu) << "Escape closed the page, not the pause menu";
        EXPECT_EQ(engine::Gui::of(&app_->tree())->focused(), c.button) << "back on the button that opened it";
    }
}

TEST_F(NewPlayerTest, EachFirstTimeHintShowsOncePerSaveAndNoneWhenSwitchedOff) {
    ASSERT_NO_FATAL_FAILURE(start(false));
    ASSERT_NO_FATAL_FAILURE(skip_countdown());
    // The pointer can be kept for the whole test because the scene is never reloaded; the later
    // new_game() calls change the save under a running battle.
    engine::Label* label = battle().hints.hint_label;
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->visible());
    struct Case {
        skyrend::BattleHint hint;
        const char* says;
    };
    const Case cases[] = {
        {skyrend::BattleHint::paratrooper, "PARATROOPERS"},
        {skyrend::BattleHint::landing, "LANDED"},
        {skyrend::BattleHint::bomb, "BOMB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        battle().hints.notice(c.hint);
        EXPECT_TRUE(label->visible());
        EXPECT_NE(label->text().find(c.says), std::string::npos) << label->text();
        // The hint counts as seen as soon as it appears, not when it goes away.
        EXPECT_TRUE(CampaignState::has_seen(skyrend::battle_hint_key(c.hint)));
        // The cast drops any fraction of a frame, so two more frames make sure the display time
        // has fully passed.
        frames(static_cast<int>(skyrend::BattleHints::SHOW_SECONDS / DT) + 2);
        EXPECT_FALSE(label->visible()) << "it goes after a while";
        battle().hints.notice(c.hint);
        EXPECT_FALSE(label->visible()) << "never twice in one save";
    }

    // A paratrooper reported by the battle itself shows its hint in a fresh save.
    CampaignState::new_game("Bo");
    // This goes through the battle's own spawn report instead of calling notice() directly. The
    // loop above used up the paratrooper hint only for the previous save.
    battle().register_enemy_spawn("paratrooper");
    EXPECT_TRUE(label->visible());
    frames(static_cast<int>(skyrend::BattleHints::SHOW_SECONDS / DT) + 2);

    skyrend::OptionsManager::instance()->set_hints_enabled(false);
    // A new save has seen no hints, so only the switch can keep the next one hidden.
    CampaignState::new_game("Cy");
    frames(static_cast<int>(skyrend::BattleHints::SHOW_SECONDS / DT) + 2);  // whatever showed goes
    battle().register_enemy_spawn("bomber_bomb");
    EXPECT_FALSE(label->visible()) << "hints switched off";
    EXPECT_FALSE(CampaignState::has_seen("hint_bomb")) << "and kept for when they are on again";
}

}  // namespace

namespace {

using skyrend::OptionsManager;

// Screen shake off, half and full: how far a shake of strength 10 moves the battlefield.
TEST_F(NewPlayerTest, ScreenShakeFollowsItsSetting) {
    ASSERT_NO_FATAL_FAILURE(start(false));
    ASSERT_NO_FATAL_FAILURE(skip_countdown());
    struct Case {
        int percent;
        double at_least;
        double at_most;
    };
    // The upper limits are the diagonal of a shake that moves each axis by at most its strength:
    // 10 gives about 14.14, and half of it about 7.07. The lower limits prove that a shake happens
    // at all, and at 0 percent both are zero, so the battlefield may not move.
    for (const Case c : {Case{100, 5.0, 10.0 * std::sqrt(2.0)}, Case{50, 0.5, 5.0 * std::sqrt(2.0)}, Case{0, 0.0, 0.0}}) {
        SCOPED_TRACE(c.percent);
        OptionsManager::instance()->set_screen_shake_percent(c.percent);
        const engine::Vec2 rest = battle().position();
        battle().play_camera_shake(0.3, 10.0);
        double furthest = 0.0;
        // Thirty frames are 0.5 s, longer than the 0.3 s shake, so the loop sees the whole
        // movement and ends after it. The offset changes from frame to frame, so the largest one
        // is kept.
        for (int i = 0; i < 30; ++i) {
            frames(1);
            furthest = std::max(furthest, (battle().position() - rest).length());
        }
        EXPECT_GE(furthest, c.at_least);
        EXPECT_LE(furthest, c.at_most + 1e-9);
        EXPECT_EQ(battle().position(), rest) << "back at rest";
    }
}

TEST_F(NewPlayerTest, ReducedFlashingKeepsTheDamageVignetteGentle) {
    ASSERT_NO_FATAL_FAILURE(start(false));
    ASSERT_NO_FATAL_FAILURE(skip_countdown());
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced" : "full");
        OptionsManager::instance()->set_reduced_flashing(reduced);
        battle().flash_damage_vignette(1.0);
        // The strength is read one frame after the flash, so the full case asks for more than 0.8
        // and not for exactly 1.0.
        frames(1);
        if (reduced) EXPECT_LE(battle().feedback.vignette_strength, skyrend::REDUCED_FLASHING_VIGNETTE_CAP);
        else EXPECT_GT(battle().feedback.vignette_strength, 0.8);
        // Without this wait the full flash of the first pass could still be showing when the
        // reduced pass measures its own.
        frames(120);  // the flash fades
    }
}

TEST_F(NewPlayerTest, TheNewSettingsAreSavedAndReadBack) {
    ASSERT_NO_FATAL_FAILURE(start(false));
    OptionsManager& o = *OptionsManager::instance();
    struct Case {
        int shake_asked;
        int shake_kept;
        bool reduced;
        bool hints;
    };
    // Requests outside the range are clamped, 130 to 100 and -4 to 0, and one between the steps
    // settles on a step, 60 becoming 50.
    for (const Case c : {Case{50, 50, true, false}, Case{0, 0, false, true}, Case{130, 100, true, true},
                         Case{-4, 0, false, false}, Case{60, 50, false, true}}) {
        SCOPED_TRACE(c.shake_asked);
        o.set_screen_shake_percent(c.shake_asked);
        o.set_reduced_flashing(c.reduced);
        o.set_hints_enabled(c.hints);
        // The file must be completely written before load_options() reads it back.
        engine::wait_for_saves();
        // The fields are assigned directly, past the setters. 77 is a value no case keeps and both
        // switches are inverted, so the checks pass only if load_options() really replaces all
        // three.
        o.screen_shake_percent = 77;  // forgotten in memory, as at the next start
        o.reduced_flashing = !c.reduced;
        o.hints_enabled = !c.hints;
        o.load_options();
        EXPECT_EQ(o.screen_shake_percent, c.shake_kept);
        EXPECT_EQ(o.reduced_flashing, c.reduced);
        EXPECT_EQ(o.hints_enabled, c.hints);
    }
    EXPECT_STREQ(OptionsManager::screen_shake_name(50), "HALF");
    EXPECT_STREQ(OptionsManager::screen_shake_name(0), "OFF");
    EXPECT_STREQ(OptionsManager::screen_shake_name(100), "FULL");
}

}  // namespace

namespace {

using skyrend::OptionsManager;

// The pause menu's OPTIONS change the same settings as the main menu's, at once.
TEST_F(NewPlayerTest, ThePauseMenusOptionsChangeTheSettingsAndBackReturnsToIt) {
    ASSERT_NO_FATAL_FAILURE(start(false));
    ASSERT_NO_FATAL_FAILURE(skip_countdown());
    OptionsManager& o = *OptionsManager::instance();
    // Known starting values make the later steps predictable: 80 goes down to 75, and the shake
    // button goes from 100 to 50 and then to 0.
    o.set_music_volume_percent(80.0);
    o.set_screen_shake_percent(100);
    o.set_reduced_flashing(false);
    push_key(SDLK_ESCAPE, true);
    push_key(SDLK_ESCAPE, false);
    frames(1);
    ASSERT_TRUE(battle().paused_by_menu);
    ASSERT_TRUE(battle().pause_options_button->is_visible_in_tree());
    // The button is opened with focus and Return, as a keyboard player would do it, instead of by
    // emitting its signal.
    battle().pause_options_button->grab_focus();
    push_key(SDLK_RETURN, true);
    push_key(SDLK_RETURN, false);
    frames(1);
    ASSERT_TRUE(battle().pause_options_open);
    EXPECT_TRUE(battle().pause_options_overlay->visible());
    engine::Gui& gui = *engine::Gui::of(&app_->tree());
    // Focus has to move to the slider on opening, or the Left key below would not reach it.
    EXPECT_EQ(gui.focused(), static_cast<engine::Control*>(battle().pause_music_slider));
    EXPECT_EQ(battle().pause_music_label->text(), "MUSIC 80%");

    push_key(SDLK_LEFT, true);  // the slider takes Left: one step down
    push_key(SDLK_LEFT, false);
    frames(1);
    EXPECT_DOUBLE_EQ(o.music_volume_percent, 75.0);
    EXPECT_EQ(battle().pause_music_label->text(), "MUSIC 75%");

    struct Case {
        engine::Button* button;
        const char* text_after;
    };
    // The order matters: the two shake rows press the same button, and the second starts from the
    // HALF that the first leaves.
    const Case cases[] = {
        {battle().pause_shake_button, "SCREEN SHAKE: HALF"},
        {battle().pause_shake_button, "SCREEN SHAKE: OFF"},
        {battle().pause_flashing_button, "REDUCED FLASHING: ON"},
        {battle().pause_hints_button, "HINTS: OFF"},
    };
    for (const Case& c : cases) {
        // No frame runs between the press and the check, so the handler itself must update the
        // caption.
        c.button->pressed.emit();
        EXPECT_EQ(c.button->text(), c.text_after);
    }
    // The captions alone could change without any effect, so the stored settings are checked as
    // well.
    EXPECT_EQ(o.screen_shake_percent, 0);
    EXPECT_TRUE(o.reduced_flashing);
    EXPECT_FALSE(o.hints_enabled);

    push_key(SDLK_ESCAPE, true);
    push_key(SDLK_ESCAPE, false);
    frames(1);
    EXPECT_FALSE(battle().pause_options_open);
    EXPECT_FALSE(battle().pause_options_overlay->visible());
    EXPECT_TRUE(battle().paused_by_menu) << "Escape left the options, not the pause menu";
    EXPECT_EQ(gui.focused(), battle().pause_options_button);
}

}  // namespace

namespace {

// Found by the browser test: a trooper's hit flashed the vignette just before the pause, and the
// flash went on fading under the pause menu, so the paused picture was not still.
TEST_F(NewPlayerTest, ADamageFlashWaitsUnderThePauseMenu) {
    ASSERT_NO_FATAL_FAILURE(start(false));
    ASSERT_NO_FATAL_FAILURE(skip_countdown());
    battle().flash_damage_vignette(0.7);
    // The flash gets a frame before Escape is queued, so it is already under way when the pause
    // begins.
    frames(1);
    push_key(SDLK_ESCAPE, true);
    push_key(SDLK_ESCAPE, false);
    frames(1);
    ASSERT_TRUE(battle().paused_by_menu);
    // Measured after the frame that handles Escape, so any fading up to the pause is already
    // included. It must be above zero, or the comparison below would also hold for a flash that
    // had ended.
    const double held = battle().feedback.vignette_strength;
    EXPECT_GT(held, 0.0);
    // Half a second under the menu must leave the strength exactly the same, with no tolerance for
    // a slow fade.
    frames(30);
    EXPECT_DOUBLE_EQ(battle().feedback.vignette_strength, held);
}

}  // namespace
