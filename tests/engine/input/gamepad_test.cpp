// Gamepads through SDL's virtual joystick: buttons and the d-pad become keys, the stick's dead
// zone is taken off and rescaled, the trigger fires with a little hysteresis, and a controller
// plugged in late or pulled out mid-press is handled.
#include "engine/input/gamepad.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/virtual_gamepad.h"

namespace engine {
namespace {

using skyrend_test::attach_virtual_gamepad;

class GamepadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        pads.start("");
    }
    void TearDown() override {
        if (joystick) SDL_JoystickClose(joystick);
        if (index >= 0) SDL_JoystickDetachVirtual(index);
        pump();
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    void plug_in() {
        index = attach_virtual_gamepad();
        ASSERT_GE(index, 0) << SDL_GetError();
        joystick = SDL_JoystickOpen(index);
        ASSERT_NE(joystick, nullptr);
        pump();
    }
    void pump() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) pads.handle(e, state, [&](InputEvent ev) {
            state.apply(ev);
            events.push_back(ev);
        });
    }
    void button(SDL_GameControllerButton b, bool down) {
        SDL_JoystickSetVirtualButton(joystick, b, down ? 1 : 0);
        pump();
    }
    void axis(SDL_GameControllerAxis a, double fraction) {
        SDL_JoystickSetVirtualAxis(joystick, a, static_cast<Sint16>(fraction * 32767.0));
        pump();
    }
    /// A trigger pulled `travel` 0..1 of the way: its raw axis rests at the bottom of its range.
    void trigger(double travel, SDL_GameControllerAxis which = SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
        SDL_JoystickSetVirtualAxis(joystick, which,
                                   static_cast<Sint16>(travel * 65535.0 - 32768.0));
        pump();
    }

    GamepadInput pads;
    InputState state;
    std::vector<InputEvent> events;
    int index = -1;
    SDL_Joystick* joystick = nullptr;
};

TEST_F(GamepadTest, ButtonsAndTheDpadArriveAsKeys) {
    EXPECT_EQ(pads.count(), 0);
    plug_in();
    ASSERT_EQ(pads.count(), 1) << "plugged in while the game runs";
    const struct {
        SDL_GameControllerButton button;
        Key key;
    } cases[] = {
        {SDL_CONTROLLER_BUTTON_A, Key::pad_a},          {SDL_CONTROLLER_BUTTON_B, Key::pad_b},
        {SDL_CONTROLLER_BUTTON_START, Key::pad_start},  {SDL_CONTROLLER_BUTTON_DPAD_UP, Key::up},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, Key::down},   {SDL_CONTROLLER_BUTTON_DPAD_LEFT, Key::left},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, Key::right},
        // The others, for the battle's actions a player binds to them.
        {SDL_CONTROLLER_BUTTON_X, Key::pad_x},          {SDL_CONTROLLER_BUTTON_Y, Key::pad_y},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, Key::pad_lb}, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, Key::pad_rb},
        {SDL_CONTROLLER_BUTTON_BACK, Key::pad_back},    {SDL_CONTROLLER_BUTTON_LEFTSTICK, Key::pad_l3},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, Key::pad_r3},
    };
    for (const auto& c : cases) {
        events.clear();
        button(c.button, true);
        EXPECT_TRUE(state.is_pressed(c.key)) << static_cast<int>(c.key);
        button(c.button, false);
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0].key, c.key);
        EXPECT_TRUE(events[0].pressed);
        EXPECT_FALSE(events[1].pressed);
    }
}

TEST_F(GamepadTest, TheStickAimsPastItsDeadZoneAndTheTriggerFires) {
    plug_in();
    axis(SDL_CONTROLLER_AXIS_LEFTX, 0.2);
    EXPECT_DOUBLE_EQ(state.aim_axis(), 0.0) << "inside the dead zone";
    axis(SDL_CONTROLLER_AXIS_LEFTX, 0.625);
    EXPECT_NEAR(state.aim_axis(), 0.5, 1e-3) << "rescaled beyond the dead zone";
    axis(SDL_CONTROLLER_AXIS_LEFTX, -1.0);
    EXPECT_NEAR(state.aim_axis(), -1.0, 1e-3);
    axis(SDL_CONTROLLER_AXIS_LEFTX, 0.0);
    EXPECT_DOUBLE_EQ(state.aim_axis(), 0.0);

    trigger(0.6);
    EXPECT_TRUE(state.is_pressed(Key::pad_fire));
    trigger(0.45);
    EXPECT_TRUE(state.is_pressed(Key::pad_fire)) << "between the two points it stays held";
    trigger(0.1);
    EXPECT_FALSE(state.is_pressed(Key::pad_fire));

    // The left trigger is a key of its own the same way, and never the right one's.
    trigger(0.6, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    EXPECT_TRUE(state.is_pressed(Key::pad_lt));
    EXPECT_FALSE(state.is_pressed(Key::pad_fire));
    trigger(0.1, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    EXPECT_FALSE(state.is_pressed(Key::pad_lt));
}

// The left stick pushed well over is the menus' arrow that way, on both axes, pressed once and
// let go only once it comes most of the way back (no chatter near the point); the aim axis goes
// on as before.
TEST_F(GamepadTest, TheStickPushedToASideIsAMenuArrowWithSomeGive) {
    plug_in();
    const struct {
        SDL_GameControllerAxis axis;
        double towards;
        Key key;
    } sides[] = {
        {SDL_CONTROLLER_AXIS_LEFTX, -1.0, Key::pad_stick_left},
        {SDL_CONTROLLER_AXIS_LEFTX, 1.0, Key::pad_stick_right},
        {SDL_CONTROLLER_AXIS_LEFTY, -1.0, Key::pad_stick_up},
        {SDL_CONTROLLER_AXIS_LEFTY, 1.0, Key::pad_stick_down},
    };
    for (const auto& side : sides) {
        SCOPED_TRACE(static_cast<int>(side.key));
        events.clear();
        axis(side.axis, 0.5 * side.towards);
        EXPECT_FALSE(state.is_pressed(side.key)) << "half way is not pushed over";
        axis(side.axis, 0.8 * side.towards);
        EXPECT_TRUE(state.is_pressed(side.key));
        axis(side.axis, 0.95 * side.towards);
        axis(side.axis, 0.5 * side.towards);
        EXPECT_TRUE(state.is_pressed(side.key)) << "held until it comes most of the way back";
        axis(side.axis, 0.1 * side.towards);
        EXPECT_FALSE(state.is_pressed(side.key));
        std::vector<InputEvent> keys;
        for (const InputEvent& e : events)
            if (e.type == InputEventType::key) keys.push_back(e);
        ASSERT_EQ(keys.size(), 2u) << "one press, one release";
        EXPECT_EQ(keys[0].key, side.key);
        EXPECT_EQ(menu_arrow(keys[0].key), menu_arrow(side.key));
    }
    EXPECT_EQ(menu_arrow(Key::pad_stick_left), Key::left);
    EXPECT_EQ(menu_arrow(Key::pad_stick_down), Key::down);
    EXPECT_EQ(menu_arrow(Key::space), Key::space);
    axis(SDL_CONTROLLER_AXIS_LEFTX, 0.625);
    EXPECT_NEAR(state.aim_axis(), 0.5, 1e-3) << "the battle still aims with the deflection";
}

TEST_F(GamepadTest, PullingAControllerOutLetsGoOfWhatItHeld) {
    plug_in();
    button(SDL_CONTROLLER_BUTTON_A, true);
    axis(SDL_CONTROLLER_AXIS_LEFTX, 1.0);
    ASSERT_TRUE(state.is_pressed(Key::pad_a));
    SDL_JoystickClose(joystick);
    joystick = nullptr;
    SDL_JoystickDetachVirtual(index);
    index = -1;
    pump();
    EXPECT_EQ(pads.count(), 0);
    EXPECT_FALSE(state.is_pressed(Key::pad_a));
    EXPECT_DOUBLE_EQ(state.aim_axis(), 0.0);
}

TEST(GamepadDeadZone, RescalesWhatLiesBeyondIt) {
    EXPECT_DOUBLE_EQ(apply_dead_zone(0.25), 0.0);
    EXPECT_DOUBLE_EQ(apply_dead_zone(-0.1), 0.0);
    EXPECT_DOUBLE_EQ(apply_dead_zone(1.0), 1.0);
    EXPECT_DOUBLE_EQ(apply_dead_zone(-0.625), -0.5);
}

}  // namespace
}  // namespace engine
