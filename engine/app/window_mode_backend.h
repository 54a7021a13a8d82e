#pragma once
// The window's side of engine::set_window_mode: an SDL window on the desktop, the page itself in
// a browser. Internal to engine/app.
#include <memory>

#include "engine/platform/platform.h"

struct SDL_Window;

namespace engine {

/// The window mode backend for the game's window (it must outlive the backend).
std::unique_ptr<WindowModeBackend> make_window_mode_backend(SDL_Window* window);

}  // namespace engine
