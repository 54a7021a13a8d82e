// The browser: full screen is the whole page (the canvas fills it and the game letterboxes itself
// inside, as in any window size), through the browser's Fullscreen API. A browser grants it only
// shortly after a click, touch or key of the player's; asked at any other time the page stays as
// it is, quietly.
#include "engine/app/window_mode_backend.h"

#include <emscripten.h>

namespace engine {

namespace {

// clang-format off
EM_JS(int, skyrend_page_is_fullscreen, (), {
    return document.fullscreenElement || document.webkitFullscreenElement ? 1 : 0;
});

EM_JS(void, skyrend_set_page_fullscreen, (int on), {
    const root = document.documentElement;
    try {
        if (on && !(document.fullscreenElement || document.webkitFullscreenElement)) {
            const request = root.requestFullscreen || root.webkitRequestFullscreen;
            if (request && navigator.userActivation && !navigator.userActivation.isActive) return;
            if (request) Promise.resolve(request.call(root)).catch(() => {});
        } else if (!on && (document.fullscreenElement || document.webkitFullscreenElement)) {
            const exit = document.exitFullscreen || document.webkitExitFullscreen;
            if (exit) Promise.resolve(exit.call(document)).catch(() => {});
        }
    } catch (e) {
        // no full screen in this browser
    }
});
// clang-format on

class PageWindowMode : public WindowModeBackend {
public:
    WindowMode window_mode() const override {
        return skyrend_page_is_fullscreen() != 0 ? WindowMode::fullscreen : WindowMode::windowed;
    }
    void set_window_mode(WindowMode mode) override { skyrend_set_page_fullscreen(mode == WindowMode::fullscreen ? 1 : 0); }
};

}  // namespace

std::unique_ptr<WindowModeBackend> make_window_mode_backend(SDL_Window*) { return std::make_unique<PageWindowMode>(); }

}  // namespace engine
