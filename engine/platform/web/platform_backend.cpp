// The browser: frames come from requestAnimationFrame, and the page (app/web/index.html) says
// what its pointer is, holds the hidden text box for phones' keyboards, asks before leaving a
// battle and tells the game of gestures it took itself.
#include "engine/platform/frame_loop.h"
#include "engine/platform/platform.h"
#include "engine/platform/platform_backend.h"

#include <SDL.h>
#include <emscripten.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace engine {

// clang-format off
EM_JS(int, skyrend_primary_pointer_is_touch, (), {
    return typeof matchMedia === "function" && matchMedia("(pointer: coarse)").matches ? 1 : 0;
});

EM_JS(void, skyrend_show_screen_keyboard, (int on), {
    if (Module.skyrendScreenKeyboard) Module.skyrendScreenKeyboard(on !== 0);
});

EM_JS(void, skyrend_set_leaving_needs_confirmation, (int ask), {
    Module.skyrendAskBeforeLeaving = ask !== 0;
});

EM_JS(void, skyrend_game_ended, (), {
    if (Module.onGameEnded) Module.onGameEnded();
});
// clang-format on

bool primary_pointer_is_touch() { return skyrend_primary_pointer_is_touch() != 0; }

int usable_cpu_count() { return 1; }  // the game's page runs on one thread

namespace {

std::function<bool()> g_frame;
bool g_page_gesture = false;

void run_one_frame() {
    if (!g_frame()) {
        emscripten_cancel_main_loop();
        g_frame = nullptr;
        // A page cannot close itself: it says that the game has ended rather than freeze.
        skyrend_game_ended();
    }
}

}  // namespace

bool take_page_gesture() { return std::exchange(g_page_gesture, false); }

void show_screen_keyboard(bool on) { skyrend_show_screen_keyboard(on ? 1 : 0); }

void set_leaving_needs_confirmation(bool ask) { skyrend_set_leaving_needs_confirmation(ask ? 1 : 0); }

void run_frame_loop(std::function<bool()> frame) {
    g_frame = std::move(frame);
    // 0 frames per second: at the display's own rate. Simulating an infinite loop leaves main()
    // here, so the page's event loop runs between frames.
    emscripten_set_main_loop(&run_one_frame, 0, 1);
}

}  // namespace engine

// Called by the page.
extern "C" {

/// The page took a click, touch or key of the player's that the game did not see.
EMSCRIPTEN_KEEPALIVE void skyrend_page_gesture() { engine::g_page_gesture = true; }

/// The page covered the game (a phone turned upright shows "turn your phone"): like a hidden tab,
/// the game hears of a hidden window, so a battle in play pauses.
EMSCRIPTEN_KEEPALIVE void skyrend_page_covered() {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.timestamp = SDL_GetTicks();
    event.window.event = SDL_WINDOWEVENT_HIDDEN;
    SDL_PushEvent(&event);
}

/// Text typed into the page's hidden text box (a phone's soft keyboard), as UTF-8: it reaches the
/// game as typed text, in pieces that fit SDL's text events (never splitting a character).
EMSCRIPTEN_KEEPALIVE void skyrend_page_text(const char* utf8) {
    if (utf8 == nullptr || SDL_IsTextInputActive() == SDL_FALSE) return;
    const std::size_t length = std::strlen(utf8);
    std::size_t at = 0;
    while (at < length) {
        std::size_t piece = std::min(length - at, sizeof(SDL_TextInputEvent::text) - 1);
        // Back up to the start of a character when the cut falls inside one.
        while (piece > 0 && at + piece < length &&
               (static_cast<unsigned char>(utf8[at + piece]) & 0xC0) == 0x80)
            --piece;
        if (piece == 0) break;
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        event.text.timestamp = SDL_GetTicks();
        std::memcpy(event.text.text, utf8 + at, piece);
        event.text.text[piece] = '\0';
        SDL_PushEvent(&event);
        at += piece;
    }
}

}  // extern "C"
