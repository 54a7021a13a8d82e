#pragma once
// Pixels read back from a renderer, and PNG output.
//
//   auto image = renderer.read_pixels();
//   if (image && image->pixel(10, 10).r == 255) { ... }
#include <cstdint>
#include <string_view>
#include <vector>

namespace engine {

/// One pixel as 0-255 channels.
struct Rgba8 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    constexpr bool operator==(const Rgba8&) const = default;
};

/// A block of RGBA pixels, row by row from the top-left, 4 bytes a pixel.
struct PixelImage {
    int width = 0;   ///< pixels
    int height = 0;  ///< pixels
    std::vector<std::uint8_t> rgba;  ///< width × height × 4 bytes

    /// The pixel at (x, y); transparent black outside the image.
    Rgba8 pixel(int x, int y) const;
    /// Number of pixels whose alpha is above 0 and whose colour differs from `background`.
    std::size_t count_differing(Rgba8 background) const;
};

/// Writes the image as a PNG at a file-system path; false (nothing logged) when that fails.
[[nodiscard]] bool save_png(const PixelImage& image, std::string_view file_path);

}  // namespace engine
