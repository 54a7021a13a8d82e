#pragma once
// SDL events as the platform delivers them, for tests that drive the game through its real event
// path: build one, then push it (pushing asserts that SDL took it).
//
//   skyrend_test::push(skyrend_test::key_event(SDLK_SPACE, true));
//   skyrend_test::tap_key(SDLK_RETURN);                        // down and up, in one frame's input
//   skyrend_test::push(skyrend_test::finger_event({640, 360}, true));
//
// Positions are in the game's 1280 × 720 picture (the headless window's size).
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/math/vec2.h"

namespace skyrend_test {

inline void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

inline SDL_Event key_event(SDL_Keycode key, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    return e;
}
inline void push_key(SDL_Keycode key, bool down) { push(key_event(key, down)); }
inline void tap_key(SDL_Keycode key) {
    push_key(key, true);
    push_key(key, false);
}

/// `which` is SDL_TOUCH_MOUSEID for a mouse event SDL makes up from a touch.
inline SDL_Event mouse_motion_event(engine::Vec2 at, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = static_cast<Sint32>(at.x);
    e.motion.y = static_cast<Sint32>(at.y);
    return e;
}
inline SDL_Event mouse_button_event(engine::Vec2 at, bool down, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.which = which;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = static_cast<Sint32>(at.x);
    e.button.y = static_cast<Sint32>(at.y);
    return e;
}
/// The pointer moves to `at`, then the left button goes down and up there.
inline void click_at(engine::Vec2 at) {
    push(mouse_motion_event(at));
    push(mouse_button_event(at, true));
    push(mouse_button_event(at, false));
}

inline SDL_Event finger_event(engine::Vec2 at, bool down, SDL_FingerID finger = 7) {
    SDL_Event e{};
    e.type = down ? SDL_FINGERDOWN : SDL_FINGERUP;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = finger;
    e.tfinger.x = static_cast<float>(at.x / 1280.0);
    e.tfinger.y = static_cast<float>(at.y / 720.0);
    e.tfinger.pressure = 1.0f;
    return e;
}

inline SDL_Event focus_lost_event() {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    return e;
}

}  // namespace skyrend_test
