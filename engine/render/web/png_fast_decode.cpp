// The browser: no libdeflate there, so every picture goes through SDL_image as before.
#include "engine/render/png_fast_decode.h"

namespace engine {

std::optional<PngFastJob> begin_png_fast(std::span<const std::uint8_t>) { return std::nullopt; }

SurfacePtr decode_png_fast(std::span<const std::uint8_t>) { return nullptr; }

}  // namespace engine
