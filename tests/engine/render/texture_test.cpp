// Decoding pictures from files a player can replace: damaged or oversized ones never load.
#include "engine/render/texture.h"

#include <gtest/gtest.h>

#include <SDL_image.h>

#include "engine/files/utf8_path.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace engine {
namespace {

std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A real PNG of `width` × 1 pixels written by SDL_image, read back as bytes.
std::vector<std::uint8_t> png_bytes(int width) {
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, width, 1, 32, SDL_PIXELFORMAT_RGBA32));
    const auto file = std::filesystem::temp_directory_path() / ("skyrend-texture-test-" + std::to_string(width) + ".png");
    EXPECT_EQ(IMG_SavePNG(surface.get(), engine::path_to_utf8(file).c_str()), 0);
    std::vector<std::uint8_t> bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }  // closed before the removal: Windows removes no file that is open
    std::filesystem::remove(file);
    return bytes;
}

// The same file claiming other dimensions, with a correct header checksum.
std::vector<std::uint8_t> with_dimensions(std::vector<std::uint8_t> png, std::uint32_t width, std::uint32_t height) {
    const auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) png[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    };
    put(16, width);
    put(20, height);
    put(29, crc32(png.data() + 12, 17));  // over "IHDR" and its 13 bytes
    return png;
}

TEST(Texture, PicturesBeyondTheSizeBoundAreRefusedFromTheirHeader) {
    const auto edge = png_bytes(MAX_IMAGE_SIDE);
    const TextureRef loaded = decode_image(edge);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->width(), MAX_IMAGE_SIDE);

    // A header claiming 30000 × 30000 pixels would have SDL allocate 3.6 GB before reading a row.
    for (const auto& [w, h] : {std::pair{30000u, 30000u}, {MAX_IMAGE_SIDE + 1u, 1u}, {1u, MAX_IMAGE_SIDE + 1u},
                               {0x7FFFFFFFu, 0x7FFFFFFFu}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        EXPECT_EQ(decode_image(with_dimensions(png_bytes(4), w, h)), nullptr);
    }
    // Cut short or not a picture at all: nothing, never a crash.
    for (std::size_t length : {std::size_t{0}, std::size_t{8}, std::size_t{30}, edge.size() / 2})
        EXPECT_EQ(decode_image(std::span(edge).first(length)), nullptr);
}

TEST(Texture, AChunkClaimingMoreBytesThanTheFileHasLoadsNothingAndReturns) {
    // SDL_image (libpng) never returned from this file, so the game hung loading it.
    std::ifstream in(std::string(SKYREND_FIXTURES_DIR) + "/render/chunk_claims_too_much.png", std::ios::binary);
    const std::vector<std::uint8_t> damaged{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(damaged.size(), 100u);
    EXPECT_EQ(decode_image(damaged), nullptr);
    // The same with the claim at its largest, and on a picture of our own making.
    std::vector<std::uint8_t> png = png_bytes(4);
    const std::size_t at = 8 + 12 + 13;  // the chunk after IHDR
    for (const std::uint32_t claimed : {0x1000050Fu, 0x7FFFFFFFu}) {
        SCOPED_TRACE(claimed);
        std::vector<std::uint8_t> cut = png;
        for (int i = 0; i < 4; ++i) cut[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(claimed >> (24 - 8 * i));
        EXPECT_EQ(decode_image(cut), nullptr);
    }
}

}  // namespace
}  // namespace engine
