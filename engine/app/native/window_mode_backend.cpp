// The desktop: the SDL window goes full screen on the desktop's resolution, or back to a window.
#include "engine/app/window_mode_backend.h"

#include <SDL.h>

namespace engine {

namespace {

class SdlWindowMode : public WindowModeBackend {
public:
    explicit SdlWindowMode(SDL_Window* w) : window_(w) {}
    WindowMode window_mode() const override {
        const Uint32 flags = SDL_GetWindowFlags(window_);
        return (flags & SDL_WINDOW_FULLSCREEN) ? WindowMode::fullscreen : WindowMode::windowed;
    }
    void set_window_mode(WindowMode mode) override {
        SDL_SetWindowFullscreen(window_, mode == WindowMode::fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    }

private:
    SDL_Window* window_;
};

}  // namespace

std::unique_ptr<WindowModeBackend> make_window_mode_backend(SDL_Window* window) {
    return std::make_unique<SdlWindowMode>(window);
}

}  // namespace engine
