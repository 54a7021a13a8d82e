#pragma once
// SDL_image, for the pictures the quick PNG decoder does not take and for saving screenshots.
// On the desktop it is opened with dlopen the first time it is needed: with its JPEG, TIFF and
// WebP libraries it is a share of the dynamic linking at every start, and the pack's pictures
// all take the quick path (png_fast_decode.h). The browser build links it as before.
//
//   if (const SdlImage* img = sdl_image()) surface.reset(img->load_png(rw));
#include <SDL.h>
#include <SDL_image.h>

namespace engine {

/// The SDL_image functions the engine calls.
struct SdlImage {
    decltype(&::IMG_LoadPNG_RW) load_png;
    decltype(&::IMG_SavePNG) save_png;
};

/// SDL_image, opened on the first call; null when it cannot be had (a picture then does not
/// load and a screenshot is not saved, each reported by its caller).
[[nodiscard]] const SdlImage* sdl_image();

}  // namespace engine
