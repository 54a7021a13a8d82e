#pragma once
// The quick way in for the pictures the pack is made of: a PNG of 8-bit RGB or RGBA, not
// interlaced, decoded in one go straight into the texture format (ARGB8888). Start-up decodes a
// full-screen menu background before its first frame, and this does it in a fraction of the
// time SDL_image takes (a whole-buffer inflate, and no second pass to convert the pixels).
//
//   if (SurfacePtr s = decode_png_fast(bytes)) ...   // else SDL_image decodes it
//
// Anything else — another colour type or depth, interlacing, a transparency chunk, an unknown
// critical chunk, a damaged file — is left to SDL_image, so every file decodes exactly as it
// does there (the tests compare the two on the whole pack).
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "engine/render/sdl_handles.h"

namespace engine {

/// A picture the quick path took, checked whole and inflated: its surface is allocated and
/// `finish` writes its pixels (it cannot fail, and may run on another thread, once).
struct PngFastJob {
    SurfacePtr surface;                         ///< ARGB8888, the picture's size; pixels not written yet
    std::function<void(SDL_Surface&)> finish;   ///< unfilters the rows into `surface`
    bool opaque = false;                        ///< true when the file has no alpha (every pixel opaque)
};

/// The checks and the inflate of decode_png_fast, the rows left to do; nullopt where
/// decode_png_fast gives null.
[[nodiscard]] std::optional<PngFastJob> begin_png_fast(std::span<const std::uint8_t> bytes);

/// An ARGB8888 surface of the picture; null when this is not a PNG of the kind described above
/// or it does not decode cleanly (the caller then hands the bytes to SDL_image). Sides up to
/// 65536 are taken: the caller bounds the size from the header first. Null in the browser
/// build, always.
[[nodiscard]] SurfacePtr decode_png_fast(std::span<const std::uint8_t> bytes);

}  // namespace engine
