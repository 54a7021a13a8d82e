/*
 * Reads, compares and saves images held as rows of four-byte RGBA pixels, top row first with no
 * padding. Saving wraps those bytes in an SDL surface and passes it to SDL_image, which is opened
 * on demand.
 */
#include "engine/render/pixel_image.h"

#include <string>

#include <SDL.h>

#include "engine/render/sdl_handles.h"
#include "engine/render/sdl_image_library.h"

namespace engine {

Rgba8 PixelImage::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {};
    // At width 4, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                           static_cast<std::size_t>(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

std::size_t PixelImage::count_differing(Rgba8 background) const {
    std::size_t count = 0;
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const Rgba8 p{rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
        // Fully transparent pixels never count, whatever their colour.
        if (p.a > 0 && p != background) ++count;
    }
    return count;
}

bool save_png(const PixelImage& image, std::string_view file_path) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() < static_cast<std::size_t>(image.width) * image.height * 4) {
        return false;
    }
    // The surface borrows the image's bytes, so the image must stay alive until the save returns;
    // the cast is needed only because SDL takes a non-const pointer.
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(image.rgba.data()), image.width, image.height, 32,
        image.width * 4, SDL_PIXELFORMAT_RGBA32));
    if (!surface) return false;
    const SdlImage* img = sdl_image();
    return img != nullptr && img->save_png(surface.get(), std::string(file_path).c_str()) == 0;
}

}  // namespace engine
