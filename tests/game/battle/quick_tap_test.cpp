// A press that begins and ends within one frame's input still counts for that frame: the whole
// game in the headless runner, with SDL events queued between two frames as a slow phone or a
// fast finger delivers them.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine/app/application.h"
#include "engine/core/scene_tree.h"
#include "game/player/turret.h"
#include "game/battle/battle_controller.h"
#include "game/systems/options_manager.h"
#include "tests/support/headless_battle.h"
#include "tests/support/sdl_events.h"

namespace {


// Centres of the touch buttons in the 1280 × 720 picture.
constexpr engine::Vec2 FIRE{232, 612};
constexpr engine::Vec2 LEFT{968, 612};

class QuickTapTest : public skyrend_test::HeadlessBattleTest {
protected:

    void show_touch_controls() {
        skyrend::OptionsManager::instance()->set_touch_controls_enabled(true);
        battle().touch.set_visible(true);
        ASSERT_TRUE(battle().touch.is_visible());
    }

    static void push_key(SDL_Keycode key, bool down) { skyrend_test::push_key(key, down); }
    static void push_finger(bool down, engine::Vec2 at) { skyrend_test::push(skyrend_test::finger_event(at, down)); }
};

TEST_F(QuickTapTest, AKeyPressedAndReleasedInOneFrameFiresOneShell) {
    const int before = battle().stats.shots_fired;
    push_key(SDLK_SPACE, true);
    push_key(SDLK_SPACE, false);
    frames(1);
    EXPECT_EQ(battle().stats.shots_fired, before + 1);
    frames(30);
    EXPECT_EQ(battle().stats.shots_fired, before + 1) << "the tap is over: nothing more is fired";
}

TEST_F(QuickTapTest, ATouchOnFireThatBeginsAndEndsInOneFrameFiresOneShell) {
    show_touch_controls();
    const int before = battle().stats.shots_fired;
    push_finger(true, FIRE);
    push_finger(false, FIRE);
    frames(1);
    EXPECT_EQ(battle().stats.shots_fired, before + 1);
    frames(30);
    EXPECT_EQ(battle().stats.shots_fired, before + 1) << "the tap is over: nothing more is fired";
}

TEST_F(QuickTapTest, QuickTapsTurnTheBarrelForTheirFrame) {
    // A key and a touch on ◀, each down and up within one frame, turn the barrel left by one
    // frame's turn, as a press held through that frame does.
    const double one_frame = turret().rotation_speed * DT;
    double angle = turret().barrel_angle();
    push_key(SDLK_LEFT, true);
    push_key(SDLK_LEFT, false);
    frames(1);
    EXPECT_NEAR(turret().barrel_angle(), angle - one_frame, 1e-9) << "key";

    show_touch_controls();
    angle = turret().barrel_angle();
    push_finger(true, LEFT);
    push_finger(false, LEFT);
    frames(1);
    EXPECT_NEAR(turret().barrel_angle(), angle - one_frame, 1e-9) << "touch";
    frames(5);
    EXPECT_NEAR(turret().barrel_angle(), angle - one_frame, 1e-9) << "and no further once the frame is over";
}

TEST_F(QuickTapTest, AHeldPressFiresAtTheTurretsRate) {
    // Held for one second of frames, Space fires once at once and then every `fire_interval`
    // rounded up to whole frames; held on the touch FIRE button, the same.
    const int frames_per_shot = static_cast<int>(std::ceil(turret().fire_interval / DT - 1e-6));
    const int expected = 1 + (60 - 1) / frames_per_shot;

    int before = battle().stats.shots_fired;
    push_key(SDLK_SPACE, true);
    frames(60);
    push_key(SDLK_SPACE, false);
    frames(1);
    EXPECT_EQ(battle().stats.shots_fired - before, expected) << "key";

    frames(30);
    show_touch_controls();
    before = battle().stats.shots_fired;
    push_finger(true, FIRE);
    frames(60);
    push_finger(false, FIRE);
    frames(1);
    EXPECT_EQ(battle().stats.shots_fired - before, expected) << "touch";
}

}  // namespace
