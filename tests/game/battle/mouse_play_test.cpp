// The mouse plays a battle: the whole game in the headless runner, with SDL's own mouse events
// queued between frames as a desktop (or a desktop browser) delivers them. The barrel turns
// toward the pointer at the turret's turning speed, the left button fires (a quick click fires
// one shell), the device that moved last aims, and with the touch buttons shown a real mouse
// presses them while the mouse events SDL makes up from touches are ignored.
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

class MousePlayTest : public skyrend_test::HeadlessBattleTest {
protected:
    engine::Vec2 pivot() { return turret().barrel_pivot()->global_position(); }

    void show_touch_controls() {
        skyrend::OptionsManager::instance()->set_touch_controls_enabled(true);
        battle().touch.set_visible(true);
        ASSERT_TRUE(battle().touch.is_visible());
    }

    /// A mouse event as SDL reports it; `which` is SDL_TOUCH_MOUSEID for one made up from a touch.
    static void push_motion(engine::Vec2 at, Uint32 which = 0) { skyrend_test::push(skyrend_test::mouse_motion_event(at, which)); }
    static void push_button(bool down, engine::Vec2 at, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
        skyrend_test::push(skyrend_test::mouse_button_event(at, down, which, button));
    }
    static void push_key(SDL_Keycode key, bool down) { skyrend_test::push_key(key, down); }
    static void push_finger(bool down, engine::Vec2 at) { skyrend_test::push(skyrend_test::finger_event(at, down)); }

    /// A point up and to one side of the barrel's pivot, at `degrees` from straight up.
    engine::Vec2 point_at(double degrees, double distance = 300.0) {
        const double a = engine::deg_to_rad(degrees);
        const engine::Vec2 p = pivot() + engine::Vec2{std::sin(a), -std::cos(a)} * distance;
        return {std::round(p.x), std::round(p.y)};  // SDL reports whole pixels
    }
};

TEST_F(MousePlayTest, TheBarrelTurnsTowardThePointerAtTheTurretsOwnSpeedAndStopsOnIt) {
    const double step = turret().rotation_speed * DT;
    const double start = turret().barrel_angle();
    struct Case {
        double degrees;
        const char* what;
    };
    for (const Case c : {Case{50.0, "to the right"}, Case{-35.0, "back past the middle to the left"}}) {
        SCOPED_TRACE(c.what);
        const engine::Vec2 target = point_at(c.degrees);
        const double want = turret().angle_toward(target);
        const double from = turret().barrel_angle();
        ASSERT_GT(std::abs(want - from), 3 * step) << "far enough to take several frames";
        push_motion(target);
        frames(1);
        EXPECT_NEAR(std::abs(turret().barrel_angle() - from), step, 1e-9) << "one frame's turn, no more";
        EXPECT_LT(std::abs(turret().barrel_angle() - want), std::abs(from - want)) << "toward the pointer";
        frames(static_cast<int>(std::ceil(std::abs(want - from) / step)) + 2);
        EXPECT_NEAR(turret().barrel_angle(), want, 1e-9) << "on the pointer, without overshoot";
        frames(10);
        EXPECT_NEAR(turret().barrel_angle(), want, 1e-9) << "and it stays while the pointer rests";
    }
    EXPECT_NE(turret().barrel_angle(), start);

    // A pointer beside or below the turret holds the barrel at its limit on that side.
    push_motion(pivot() + engine::Vec2{400.0, 30.0});
    frames(120);
    EXPECT_NEAR(turret().barrel_angle(), std::max(turret().min_rotation_angle, turret().max_rotation_angle), 1e-9);
}

TEST_F(MousePlayTest, AQuickClickFiresOneShellAndAHeldButtonFiresAtTheTurretsRate) {
    const engine::Vec2 up = point_at(0.0);
    int before = battle().stats.shots_fired;
    push_button(true, up);
    push_button(false, up);
    frames(1);
    EXPECT_EQ(battle().stats.shots_fired, before + 1) << "a click within one frame";
    frames(30);
    EXPECT_EQ(battle().stats.shots_fired, before + 1) << "the click is over";

    const int frames_per_shot = static_cast<int>(std::ceil(turret().fire_interval / DT - 1e-6));
    before = battle().stats.shots_fired;
    push_button(true, up);
    frames(60);
    push_button(false, up);
    frames(1);
    EXPECT_EQ(battle().stats.shots_fired - before, 1 + (60 - 1) / frames_per_shot);

    before = battle().stats.shots_fired;
    push_button(true, up, 0, SDL_BUTTON_RIGHT);
    push_button(false, up, 0, SDL_BUTTON_RIGHT);
    frames(30);
    EXPECT_EQ(battle().stats.shots_fired, before) << "only the left button fires";
}

TEST_F(MousePlayTest, WhicheverDeviceMovedLastAims) {
    const engine::Vec2 right = point_at(40.0);
    const double want = turret().angle_toward(right);
    push_motion(right);
    frames(90);
    ASSERT_NEAR(turret().barrel_angle(), want, 1e-9);

    // Left held: the keys aim now, past the pointer, and the barrel stays where they left it.
    push_key(SDLK_LEFT, true);
    frames(30);
    push_key(SDLK_LEFT, false);
    frames(1);
    const double left_by_keys = turret().barrel_angle();
    EXPECT_LT(left_by_keys, want - 0.5);
    frames(30);
    EXPECT_DOUBLE_EQ(turret().barrel_angle(), left_by_keys) << "the resting pointer does not take it back";

    // The mouse moves again: it aims again.
    push_motion(right + engine::Vec2{1.0, 0.0});
    frames(120);
    EXPECT_NEAR(turret().barrel_angle(), turret().angle_toward(right + engine::Vec2{1.0, 0.0}), 1e-9);
}

TEST_F(MousePlayTest, MouseEventsMadeUpFromTouchesNeitherAimNorFire) {
    const double angle = turret().barrel_angle();
    const int before = battle().stats.shots_fired;
    const engine::Vec2 right = point_at(60.0);
    push_motion(right, SDL_TOUCH_MOUSEID);
    push_button(true, right, SDL_TOUCH_MOUSEID);
    frames(20);
    push_button(false, right, SDL_TOUCH_MOUSEID);
    frames(1);
    EXPECT_DOUBLE_EQ(turret().barrel_angle(), angle);
    EXPECT_EQ(battle().stats.shots_fired, before);
}

TEST_F(MousePlayTest, WithTheTouchButtonsShownARealMousePressesThemAndATouchCountsOnce) {
    ASSERT_NO_FATAL_FAILURE(show_touch_controls());
    const double one_frame = turret().rotation_speed * DT;

    // A click on FIRE fires one shell; the pointer over the battlefield aims nothing.
    int before = battle().stats.shots_fired;
    push_motion(FIRE);
    push_button(true, FIRE);
    push_button(false, FIRE);
    frames(1);
    EXPECT_EQ(battle().stats.shots_fired, before + 1);
    frames(30);
    EXPECT_EQ(battle().stats.shots_fired, before + 1);

    // Held on ◀, the barrel turns left at the keys' speed; let go, it stops.
    double angle = turret().barrel_angle();
    push_motion(LEFT);
    push_button(true, LEFT);
    frames(10);
    EXPECT_NEAR(turret().barrel_angle(), angle - 10 * one_frame, 1e-9);
    push_button(false, LEFT);
    frames(5);
    EXPECT_NEAR(turret().barrel_angle(), angle - 10 * one_frame, 1e-9);
    EXPECT_EQ(battle().touch.touch_left_count, 0);

    // A touch on FIRE arrives as a finger and as SDL's made-up mouse click: one shell.
    before = battle().stats.shots_fired;
    push_finger(true, FIRE);
    push_motion(FIRE, SDL_TOUCH_MOUSEID);
    push_button(true, FIRE, SDL_TOUCH_MOUSEID);
    push_finger(false, FIRE);
    push_button(false, FIRE, SDL_TOUCH_MOUSEID);
    frames(1);
    EXPECT_EQ(battle().stats.shots_fired, before + 1);
    frames(30);
    EXPECT_EQ(battle().stats.shots_fired, before + 1);

    // The pointer moved over the sky aims nothing while the buttons show.
    angle = turret().barrel_angle();
    push_motion(point_at(60.0));
    frames(30);
    EXPECT_DOUBLE_EQ(turret().barrel_angle(), angle);
}

}  // namespace
