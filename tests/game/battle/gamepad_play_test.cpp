// The whole game in the headless runner with a gamepad (SDL's virtual joystick) plugged in
// after start: the stick aims at a speed that follows its deflection, A and the right trigger
// fire, Start pauses and B backs out, the d-pad and A walk the main menu, and the battle's
// vibration requests rumble the pad when there is no handheld vibration.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <memory>

#include "engine/ui/gui.h"
#include "game/player/turret.h"
#include "game/battle/battle_controller.h"
#include "game/ui/main_menu.h"
#include "tests/support/game_app.h"
#include "tests/support/virtual_gamepad.h"

namespace {

constexpr double DT = 1.0 / 60.0;

struct Rumbles {
    int calls = 0;
    Uint16 strongest = 0;
};

int record_rumble(void* userdata, Uint16 low, Uint16 high) {
    auto* r = static_cast<Rumbles*>(userdata);
    ++r->calls;
    r->strongest = std::max({r->strongest, low, high});
    return 0;
}

class GamepadPlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::AppOptions options;
        options.headless = true;
        options.seed = 3;
        ASSERT_TRUE(game_.start(options, "Main"));
        app_ = game_.app.get();
        // Headless runs open no gamepads of their own; the test brings the subsystem up and
        // plugs one in while the game runs.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        index_ = skyrend_test::attach_virtual_gamepad(record_rumble, &rumbles_);
        ASSERT_GE(index_, 0) << SDL_GetError();
        joystick_ = SDL_JoystickOpen(index_);
        ASSERT_NE(joystick_, nullptr);
        frames(2);
        ASSERT_EQ(app_->gamepads().count(), 1);
    }
    void TearDown() override {
        if (joystick_) SDL_JoystickClose(joystick_);
        if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) app_->run_frame(DT);
    }
    void button(SDL_GameControllerButton b, bool down) {
        SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0);
        frames(1);
    }
    void tap(SDL_GameControllerButton b) {
        button(b, true);
        button(b, false);
    }
    void stick_x(double fraction) {
        SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(fraction * 32767.0));
    }

    skyrend::BattleController& battle() { return *app_->tree().current_scene_as<skyrend::BattleController>(); }
    skyrend::Turret& turret() { return *dynamic_cast<skyrend::Turret*>(battle().turret); }
    void skip_countdown() {
        for (int i = 0; i < 1000 && battle().countdown_active; ++i) frames(1);
        ASSERT_FALSE(battle().countdown_active);
    }
    /// Radians the barrel turns in 10 frames with the stick held at `fraction`.
    double turn_with_stick(double fraction) {
        const double before = turret().barrel_angle();
        stick_x(fraction);
        frames(10);
        stick_x(0.0);
        frames(1);
        return turret().barrel_angle() - before;
    }

    skyrend_test::GameApp game_;
    engine::Application* app_ = nullptr;
    Rumbles rumbles_;
    int index_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

TEST_F(GamepadPlayTest, TheStickAimsAsFastAsItIsPushed) {
    skip_countdown();
    EXPECT_DOUBLE_EQ(turn_with_stick(0.2), 0.0) << "inside the dead zone the barrel stays";
    const double full = turn_with_stick(1.0);
    EXPECT_GT(full, 0.0);
    const double half = turn_with_stick(0.625);  // halfway between the dead zone and the end
    EXPECT_NEAR(half / full, 0.5, 0.06);
    EXPECT_LT(turn_with_stick(-1.0), 0.0);
    // Pushed all the way over, the stick is also the menus' arrow: in play it walks nothing.
    const engine::Gui* gui = engine::Gui::of(&app_->tree());
    EXPECT_FALSE(gui && gui->focus_visible()) << "no focus frame appears in the battle";
}

TEST_F(GamepadPlayTest, AAndTheTriggerFireStartPausesAndBBacksOut) {
    skip_countdown();
    const int shots = battle().stats.shots_fired;
    button(SDL_CONTROLLER_BUTTON_A, true);
    frames(5);
    button(SDL_CONTROLLER_BUTTON_A, false);
    EXPECT_GT(battle().stats.shots_fired, shots) << "A fires";
    frames(60);
    const int after_a = battle().stats.shots_fired;
    SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    frames(5);
    SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    frames(1);
    EXPECT_GT(battle().stats.shots_fired, after_a) << "the right trigger fires";

    tap(SDL_CONTROLLER_BUTTON_START);
    EXPECT_TRUE(battle().paused_by_menu);
    EXPECT_TRUE(battle().pause_continue_button->has_focus());
    tap(SDL_CONTROLLER_BUTTON_B);
    EXPECT_FALSE(battle().paused_by_menu) << "B backs out of the pause menu";

    // The game's vibration requests reach the pad (no handheld vibration here).
    battle().request_haptic("turret_damage");
    frames(1);
    EXPECT_GT(rumbles_.calls, 0);
    EXPECT_NEAR(rumbles_.strongest / 65535.0, 0.7, 0.01);
}

TEST_F(GamepadPlayTest, TheDpadAndAWalkTheMainMenu) {
    app_->tree().set_paused(false);  // the battle's countdown paused the world; leaving it unpauses
    app_->tree().change_scene("MainMenu");
    frames(3);
    auto* menu = app_->tree().current_scene_as<skyrend::MainMenu>();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->new_game_button->has_focus()) << "ready before the first press";
    tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);  // DAILY ("MAP" is disabled without a save)
    EXPECT_TRUE(menu->daily_button->has_focus());
    tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);  // OPTIONS
    tap(SDL_CONTROLLER_BUTTON_A);
    frames(1);
    EXPECT_TRUE(menu->options_menu->visible());
    tap(SDL_CONTROLLER_BUTTON_B);
    frames(1);
    EXPECT_TRUE(menu->menu->visible());
    EXPECT_TRUE(menu->options_button->has_focus());
}

// A player who reaches for the left stick walks the menu with it too: pushed down and held from
// NEW GAME (focused when the menu opens) it steps once, to DAILY; let back and pushed again,
// once more each time, to OPTIONS and CREDITS; pushed up, back to OPTIONS; then A.
TEST_F(GamepadPlayTest, TheLeftStickWalksTheMainMenuLikeTheDpad) {
    app_->tree().set_paused(false);
    app_->tree().change_scene("MainMenu");
    frames(3);
    auto* menu = app_->tree().current_scene_as<skyrend::MainMenu>();
    ASSERT_NE(menu, nullptr);
    for (const int push : {32767, 32767, 32767, -32767}) {
        SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTY, static_cast<Sint16>(push));
        frames(3);  // held: one step, not one a frame
        SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTY, 0);
        frames(1);
    }
    EXPECT_TRUE(menu->options_button->has_focus());
    tap(SDL_CONTROLLER_BUTTON_A);
    frames(1);
    EXPECT_TRUE(menu->options_menu->visible());
}

}  // namespace
