#pragma once
// Owning handles for the SDL objects the renderer uses: each frees itself with the right call.
#include <memory>

#include <SDL.h>
#include <SDL_ttf.h>

namespace engine {

struct SdlSurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
struct SdlRendererDeleter {
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};
struct SdlWindowDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct TtfFontDeleter {
    void operator()(TTF_Font* f) const { TTF_CloseFont(f); }
};

/// An owned SDL surface; null when empty.
using SurfacePtr = std::unique_ptr<SDL_Surface, SdlSurfaceDeleter>;
/// An owned SDL renderer; null when empty.
using RendererPtr = std::unique_ptr<SDL_Renderer, SdlRendererDeleter>;
/// An owned SDL window; null when empty.
using WindowPtr = std::unique_ptr<SDL_Window, SdlWindowDeleter>;
/// An owned SDL_ttf font at one size; null when empty.
using TtfFontPtr = std::unique_ptr<TTF_Font, TtfFontDeleter>;

}  // namespace engine
