// Scripted input and the translation of SDL events.
#include <gtest/gtest.h>

#include <variant>

#include "engine/input/input_script.h"
#include "engine/input/sdl_input.h"

using namespace engine;

TEST(InputScript, ParsesEveryActionInFrameOrder) {
    // The lines are deliberately out of order, with frame 20 before frame 10, so the result shows
    // that events are sorted by frame. Comments and blank lines produce nothing, and the words
    // after "text" are kept together with their space.
    const auto parsed = parse_input_script(
        "# a short fight\n"
        "20 release space\n"
        "10 press space   # hold fire\n"
        "\n"
        "30 tap Escape\n"
        "40 text Ada Lovelace\n"
        "50 click 640 360\n"
        "60 touch 1 100.5 650\n");
    // The parser returns either the events or an error, so the alternative is checked before it is
    // taken out.
    ASSERT_TRUE(std::holds_alternative<std::vector<ScriptedEvent>>(parsed));
    const auto& events = std::get<std::vector<ScriptedEvent>>(parsed);
    // Seven script lines become nine events: the tap gives a press and a release, the click gives
    // a pointer motion, a press and a release, and the other five give one each.
    ASSERT_EQ(events.size(), 9u);
    EXPECT_EQ(events[0].frame, 10u);
    EXPECT_TRUE(events[0].event.pressed);
    EXPECT_EQ(events[1].frame, 20u);
    EXPECT_EQ(events[2].event.key, Key::escape);
    EXPECT_EQ(events[3].frame, 31u) << "a tap releases on the next frame";
    EXPECT_FALSE(events[3].event.pressed);
    EXPECT_EQ(events[4].event.text, "Ada Lovelace");
    // A click moves the pointer first, so that the button goes down at the new position; events 5,
    // 6 and 7 are the motion, the press and the release.
    EXPECT_EQ(events[5].event.type, InputEventType::pointer_motion);
    EXPECT_EQ(events[7].event.type, InputEventType::pointer_button);
    EXPECT_FALSE(events[7].event.pressed);
    EXPECT_EQ(events[8].event.finger, 1);
    EXPECT_DOUBLE_EQ(events[8].event.position.x, 100.5);

    // The player hands over every event that is due and not yet taken, so frames can be skipped
    // without losing input. Nothing is due at 9 and one press at 10; asking for 35 then yields the
    // events of frames 20, 30 and 31, leaving those from 40 onwards.
    InputScriptPlayer player(events);
    EXPECT_TRUE(player.take(9).empty());
    EXPECT_EQ(player.take(10).size(), 1u);
    EXPECT_EQ(player.take(35).size(), 3u) << "late frames catch up";
}

TEST(InputScript, ReportsTheFirstBadLine) {
    struct Case { const char* text; int line; };
    const Case cases[] = {
        {"10 press nokey", 1},
        {"\n0 press space", 2},
        {"x press space", 1},
        {"10 jump", 1},
        {"10 click 5", 1},
        {"10 touch -1 3 4", 1},
        {"10 text", 1},
        // Out-of-range numbers are errors with their line, never a finger index that overflows.
        {"1 press space\n1 touch 1e10 0 0", 2},
        {"1 touch 100 0 0", 1},
        {"1 touch 1.5 0 0", 1},
        {"1 touch nan 0 0", 1},
        {"1 drag 0 inf 0", 1},
        {"1 lift 0 0 -1e300", 1},
        {"1 click nan 3", 1},
        {"1 move 3 1e6", 1},
        {"18446744073709551615 tap space", 1},  // its release would fall on frame 0
    };
    for (const auto& c : cases) {
        const auto parsed = parse_input_script(c.text);
        ASSERT_TRUE(std::holds_alternative<InputScriptError>(parsed)) << c.text;
        EXPECT_EQ(std::get<InputScriptError>(parsed).line, c.line) << c.text;
    }
    // The largest finger index and coordinates at both ends of their range must still be accepted,
    // so the limits are inclusive: finger 99 passes here while 100 fails above.
    const auto edge = parse_input_script("1000000000000 touch 99 -100000 100000");
    ASSERT_FALSE(std::holds_alternative<InputScriptError>(edge));
    EXPECT_EQ(std::get<0>(edge).at(0).event.finger, 99);
}

TEST(SdlInput, FingersTakeTheLowestFreeIndex) {
    SdlInputTranslator t;
    // Builds a finger event as SDL reports it, with x and y as fractions of the window from 0 to 1
    // and an id that need not be small or consecutive.
    auto finger = [](Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    };
    // Indices follow the order in which fingers land, not their ids: 77 comes first and gets 0,
    // then 12 gets 1.
    auto a = t.translate(finger(SDL_FINGERDOWN, 77, 0.5f, 0.5f));
    auto b = t.translate(finger(SDL_FINGERDOWN, 12, 0.1f, 0.9f));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->finger, 0);
    EXPECT_EQ(b->finger, 1);
    // Fractions are scaled to a 1280 by 720 space: 0.5 of the width is 640 and 0.9 of the height
    // is 648.
    EXPECT_NEAR(a->position.x, 640, 1e-3);
    EXPECT_NEAR(b->position.y, 648, 1e-3);
    auto drag = t.translate(finger(SDL_FINGERMOTION, 12, 0.2f, 0.9f));
    ASSERT_TRUE(drag);
    EXPECT_EQ(drag->type, InputEventType::touch_drag);
    EXPECT_EQ(drag->finger, 1);
    // Lifting finger 77 frees index 0 while finger 12 still holds 1, so the next finger to land
    // takes 0 and not 2.
    auto up = t.translate(finger(SDL_FINGERUP, 77, 0.5f, 0.5f));
    ASSERT_TRUE(up);
    EXPECT_FALSE(up->pressed);
    EXPECT_EQ(up->finger, 0);
    auto c = t.translate(finger(SDL_FINGERDOWN, 5, 0.0f, 0.0f));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->finger, 0) << "a lifted index is reused";
    EXPECT_FALSE(t.translate(finger(SDL_FINGERMOTION, 999, 0, 0))) << "unknown fingers are ignored";
}

// Going from a key to its SDL code and back must give the same key; a code the game has no key for
// becomes Key::unknown.
TEST(SdlInput, KeysMapBothWays) {
    for (Key k : {Key::left, Key::right, Key::a, Key::d, Key::space, Key::r, Key::f3, Key::escape})
        EXPECT_EQ(key_from_sdl(sdl_from_key(k)), k);
    EXPECT_EQ(key_from_sdl(SDLK_CAPSLOCK), Key::unknown);
    EXPECT_EQ(key_from_name("F3"), Key::f3);
}

// Every key the game knows has a name that reads back as itself (the options file keeps key
// bindings by these names), and every keyboard key an SDL key code that maps back to it.
TEST(SdlInput, EveryKeyHasANameThatReadsBackAndEveryKeyboardKeyAnSdlCode) {
    // Running up to Key::count takes in newly added keys by itself, so a key without a name or an
    // SDL code fails here. Value 0 is left out.
    for (int i = 1; i < static_cast<int>(Key::count); ++i) {
        const auto k = static_cast<Key>(i);
        SCOPED_TRACE(i);
        const std::string_view name = engine::key_name(k);
        ASSERT_FALSE(name.empty());
        EXPECT_EQ(key_from_name(name), k) << name;
        // Keys that exist only on a gamepad have no keyboard code, so they must map to
        // SDLK_UNKNOWN and not borrow one.
        if (!engine::is_gamepad_key(k)) EXPECT_EQ(key_from_sdl(sdl_from_key(k)), k) << name;
        else EXPECT_EQ(sdl_from_key(k), SDLK_UNKNOWN) << name;
    }
    // The right Ctrl key gives the same Key::ctrl that carries no side.
    EXPECT_EQ(key_from_sdl(SDLK_RCTRL), Key::ctrl);
    EXPECT_EQ(key_from_sdl(SDLK_z), Key::z);
    EXPECT_EQ(key_from_sdl(SDLK_KP_7), Key::kp7);
}

namespace {

// Fields not passed in keep their defaults. Since pressed is true unless stated otherwise, a
// release has to be asked for explicitly.
engine::InputEvent input_event(engine::InputEventType type, engine::Key key = engine::Key::unknown, bool pressed = true) {
    engine::InputEvent e;
    e.type = type;
    e.key = key;
    e.pressed = pressed;
    return e;
}

// The device a screen explains is the one that did something last; a release or an unknown key
// says nothing, and a gamepad's d-pad (arrows) counts as the gamepad.
TEST(InputState, TheLastDeviceIsTheOneThatLastPressedOrMoved) {
    using engine::InputDevice;
    using engine::InputEventType;
    using engine::Key;
    // The key is the same Key::left a keyboard arrow sends; only from_gamepad tells the two apart.
    engine::InputEvent dpad = input_event(InputEventType::key, Key::left);
    dpad.from_gamepad = true;
    struct Case {
        engine::InputEvent event;
        InputDevice after;
        const char* what;
    };
    // All cases run on one state in this order, so each expected device also depends on the rows
    // before it. Where an event should say nothing, the device before it must differ from the one
    // it could wrongly select: the button let go follows Space, so the keyboard has to remain, and
    // Escape follows the mouse.
    const Case cases[] = {
        {input_event(InputEventType::pointer_motion), InputDevice::mouse, "mouse moved"},
        {input_event(InputEventType::key, Key::space), InputDevice::keyboard, "Space"},
        {input_event(InputEventType::pointer_button, Key::unknown, false), InputDevice::keyboard, "a button let go"},
        {input_event(InputEventType::pointer_button), InputDevice::mouse, "a click"},
        {input_event(InputEventType::touch), InputDevice::touch, "a finger"},
        {input_event(InputEventType::key, Key::unknown), InputDevice::touch, "a key the game does not know"},
        {dpad, InputDevice::gamepad, "the d-pad"},
        {input_event(InputEventType::key, Key::right, false), InputDevice::gamepad, "a key let go"},
        {input_event(InputEventType::key, Key::pad_start), InputDevice::gamepad, "Start"},
        {input_event(InputEventType::key, Key::a), InputDevice::keyboard, "A on the keyboard"},
        {input_event(InputEventType::key, Key::pad_y), InputDevice::gamepad, "Y on the gamepad"},
        {input_event(InputEventType::key, Key::j), InputDevice::keyboard, "J, numbered after the gamepad's keys"},
        {input_event(InputEventType::pointer_motion), InputDevice::mouse, "the mouse again"},
        {input_event(InputEventType::key, Key::escape), InputDevice::mouse, "Escape: everyone's pause key"},
    };
    engine::InputState state;
    EXPECT_EQ(state.last_device(), InputDevice::keyboard) << "before anything";
    for (const Case& c : cases) {
        state.apply(c.event);
        EXPECT_EQ(state.last_device(), c.after) << c.what;
    }
    // The first deflection selects the gamepad and the A key then takes the device back to the
    // keyboard. Only after that can the return to 0.0 show that a centred stick changes nothing,
    // before -0.3 selects the gamepad again.
    state.set_aim_axis(0.4);
    state.apply(input_event(InputEventType::key, Key::a));
    state.set_aim_axis(0.0);
    EXPECT_EQ(state.last_device(), InputDevice::keyboard) << "a stick back at rest says nothing";
    state.set_aim_axis(-0.3);
    EXPECT_EQ(state.last_device(), InputDevice::gamepad);
}

// The keyboard's arrow and the d-pad's share a key but are held apart on their sides, so a
// binding of one never hears the other; the shared state still hears both.
TEST(InputState, TheKeyboardAndTheGamepadSidesOfAKeyAreHeldApart) {
    using engine::InputEventType;
    using engine::Key;
    engine::InputEvent dpad = input_event(InputEventType::key, Key::left);
    dpad.from_gamepad = true;
    engine::InputState state;
    state.apply(dpad);
    EXPECT_TRUE(state.is_pressed(Key::left));
    // The second argument picks the side: true for the gamepad, false for the keyboard.
    EXPECT_TRUE(state.is_down_this_frame_on(Key::left, true));
    EXPECT_TRUE(state.is_just_pressed_on(Key::left, true));
    EXPECT_FALSE(state.is_down_this_frame_on(Key::left, false)) << "the keyboard's Left was never pressed";
    state.apply(input_event(InputEventType::key, Key::left));  // the keyboard's too
    // Ending the frame clears what was just pressed but not what is held, so the keyboard's Left
    // is still down below without counting as a new press.
    state.end_frame();
    dpad.pressed = false;
    state.apply(dpad);  // the d-pad let go: the keyboard's is still held
    EXPECT_TRUE(state.is_down_this_frame_on(Key::left, false));
    EXPECT_FALSE(state.is_down_this_frame_on(Key::left, true));
    EXPECT_FALSE(state.is_just_pressed_on(Key::left, false)) << "pressed a frame ago";
    // A key only a gamepad has counts as the gamepad's even from a recording without the mark.
    state.apply(input_event(InputEventType::key, Key::pad_a));
    // This event was built without from_gamepad, so its side is decided by the key itself.
    EXPECT_TRUE(state.is_down_this_frame_on(Key::pad_a, true));
    EXPECT_FALSE(state.is_down_this_frame_on(Key::pad_a, false));
    // Both sides must be emptied: at this point Left is held on the keyboard and pad_a on the
    // gamepad.
    state.release_all();
    EXPECT_FALSE(state.is_down_this_frame_on(Key::left, false));
    EXPECT_FALSE(state.is_down_this_frame_on(Key::pad_a, true));
}

// A quick click counts for its frame, like a quick key press; only real buttons are kept.
TEST(InputState, MouseButtonsAreHeldAndAQuickClickLastsItsFrame) {
    engine::InputState state;
    engine::InputEvent down = input_event(engine::InputEventType::pointer_button);
    down.button = 1;
    // Copied after the button is set, so the release refers to the same button as the press.
    engine::InputEvent up = down;
    up.pressed = false;
    state.apply(down);
    state.apply(up);
    // Press and release arrive within one frame, so the button is no longer held, yet the frame
    // still reports it as down. Code that asks only whether it is held now would miss the click.
    EXPECT_FALSE(state.is_mouse_pressed(1));
    EXPECT_TRUE(state.is_mouse_down_this_frame(1));
    EXPECT_TRUE(state.pointer_used_this_frame());
    // Ending the frame drops the finished click, and with it the note that the pointer was used.
    state.end_frame();
    EXPECT_FALSE(state.is_mouse_down_this_frame(1));
    EXPECT_FALSE(state.pointer_used_this_frame());
    state.apply(down);
    state.end_frame();
    EXPECT_TRUE(state.is_mouse_down_this_frame(1)) << "held across frames";
    EXPECT_FALSE(state.is_mouse_down_this_frame(3));
    // Numbers outside the range of kept buttons are ignored both when applied and when asked
    // about, so an odd device cannot leave a button held.
    for (int odd : {0, -1, 99}) {
        engine::InputEvent weird = down;
        weird.button = odd;
        state.apply(weird);
        EXPECT_FALSE(state.is_mouse_down_this_frame(odd)) << odd;
    }
    // Button 1 has been held since the press before the last frame ended, so this shows that
    // releasing everything covers the mouse as well as keys.
    state.release_all();
    EXPECT_FALSE(state.is_mouse_down_this_frame(1));
}

}  // namespace
