// The quick PNG decoder gives exactly SDL_image's pixels, and leaves every file it does not
// take, or that is damaged, to SDL_image.
#include "engine/render/png_fast_decode.h"

#include <gtest/gtest.h>

#include <SDL_image.h>
#include <libdeflate.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/render/texture.h"

namespace engine {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Highest byte first, the order PNG uses for its numbers: 0x01020304 is written as 1, 2, 3, 4.
void put32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The length counts the data alone, while the checksum covers type and data. That is why start is
// taken after the length has been written. The type must hold at least four characters.
void chunk(Bytes& out, const char* type, const Bytes& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, libdeflate_crc32(0, out.data() + start, out.size() - start));
}

// The bound is the worst case for this input, so compression cannot run out of room; the second
// resize cuts the buffer to the bytes really written. The stream ends with its Adler-32 checksum,
// which make_png can spoil.
Bytes zlib(const Bytes& raw) {
    libdeflate_compressor* c = libdeflate_alloc_compressor(6);
    Bytes out(libdeflate_zlib_compress_bound(c, raw.size()));
    out.resize(libdeflate_zlib_compress(c, raw.data(), raw.size(), out.data(), out.size()));
    libdeflate_free_compressor(c);
    return out;
}

// What a hand-made PNG is made of; every field can be spoilt to try one way a file goes wrong.
struct PngRecipe {
    int width = 37, height = 23;
    int colour = 6;      ///< 2 RGB, 6 RGBA, 0 grey, 3 palette
    int depth = 8;
    int interlace = 0;
    // Must be at least 1, as the row number is taken modulo it. 1 leaves all rows unfiltered, and
    // 6 brings in filter 5, which PNG does not define.
    int filter_cycle = 5;                 ///< rows take filters 0, 1, … filter_cycle − 1 in turn
    int idat_pieces = 3;                  ///< the stream split over this many IDAT chunks
    bool text_between_idats = false;      ///< an ancillary chunk breaking the IDAT run
    bool transparency_chunk = false;      ///< a tRNS chunk
    bool spoil_idat_checksum = false;
    bool spoil_adler = false;
    bool omit_end = false;
    // A fixed seed gives the same picture on each run, so a failure can be repeated.
    std::uint32_t seed = 7;
};

// Random pixels, filtered row by row as the recipe says (the filters computed here, as an
// encoder would), compressed and cut into chunks.
Bytes make_png(const PngRecipe& r) {
    const int channels = r.colour == 6 ? 4 : r.colour == 2 ? 3 : 1;
    // Distance in bytes to the same sample of the pixel on the left, which the filters use: 4 for
    // 8-bit RGBA, 8 for 16-bit RGBA, and never less than 1.
    const std::size_t bpp = static_cast<std::size_t>(channels * r.depth / 8 < 1 ? 1 : channels * r.depth / 8);
    const std::size_t row_bytes = (static_cast<std::size_t>(r.width) * channels * r.depth + 7) / 8;
    std::mt19937 rng(r.seed);
    std::vector<Bytes> rows(static_cast<std::size_t>(r.height), Bytes(row_bytes));
    for (auto& row : rows)
        for (auto& b : row) b = static_cast<std::uint8_t>(rng() % 6 == 0 ? rng() : 40 + rng() % 8);  // some runs, some noise
    Bytes raw;
    // PNG treats the row above the first one as all zero.
    const Bytes zeros(row_bytes, 0);
    for (std::size_t y = 0; y < rows.size(); ++y) {
        const int filter = static_cast<int>(y) % r.filter_cycle;
        const Bytes& cur = rows[y];
        const Bytes& up = y ? rows[y - 1] : zeros;
        raw.push_back(static_cast<std::uint8_t>(filter));
        for (std::size_t i = 0; i < row_bytes; ++i) {
            // The neighbours are the original bytes and not the filtered ones, because a decoder
            // has already restored them when it reaches this byte. To the left of the row they
            // count as 0.
            const int a = i >= bpp ? cur[i - bpp] : 0, b = up[i], c = i >= bpp ? up[i - bpp] : 0;
            int predicted = 0;
            if (filter == 1) predicted = a;
            else if (filter == 2) predicted = b;
            else if (filter == 3) predicted = (a + b) / 2;
            else if (filter == 4) {
                // Paeth: take the neighbour nearest to a + b − c, with ties going to a, then b,
                // then c. For a = 40, b = 46, c = 44 the estimate is 42; a and c are both 2 away,
                // so a wins. Another tie order would decode to different pixels.
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            } else if (filter > 4) predicted = 0;
            // The difference wraps modulo 256, and the decoder's addition wraps back.
            raw.push_back(static_cast<std::uint8_t>(cur[i] - predicted));
        }
    }
    Bytes stream = zlib(raw);
    // Changed before the stream is cut into chunks, so the chunk checksums are made from the
    // spoilt bytes and still hold. Only the stream's own checksum is wrong.
    if (r.spoil_adler) stream.back() ^= 0x55;

    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    put32(header, static_cast<std::uint32_t>(r.width));
    put32(header, static_cast<std::uint32_t>(r.height));
    // The two zeros are the compression and filter methods, the only ones PNG defines. The
    // interlace value changes just this byte: the rows above are written in plain order either
    // way.
    header.insert(header.end(), {static_cast<std::uint8_t>(r.depth), static_cast<std::uint8_t>(r.colour), 0, 0,
                                 static_cast<std::uint8_t>(r.interlace)});
    chunk(png, "IHDR", header);
    // An ancillary chunk in every file made here, so the quick decoder has to step over one before
    // the pixels, just as it meets the tEXt chunk after them.
    chunk(png, "gAMA", {0, 0, 0xB1, 0x8F});
    if (r.colour == 3) {
        Bytes palette;
        // All 256 entries are filled, so any random byte is a valid index.
        for (int i = 0; i < 256; ++i) palette.insert(palette.end(), {static_cast<std::uint8_t>(i), 9, static_cast<std::uint8_t>(255 - i)});
        chunk(png, "PLTE", palette);
    }
    // The transparent colour is given as 16-bit samples, three for RGB and one for grey. Its
    // values lie in the 40 to 47 range that most of the random bytes fall in.
    if (r.transparency_chunk) chunk(png, "tRNS", r.colour == 2 ? Bytes{0, 40, 0, 41, 0, 42} : Bytes{0, 40});
    // Rounded up so that there are never more pieces than asked for: 1000 bytes in 3 pieces gives
    // 334, 334 and 332.
    const std::size_t piece = stream.size() / static_cast<std::size_t>(r.idat_pieces) + 1;
    for (std::size_t at = 0, n = 0; at < stream.size(); at += piece, ++n) {
        // Placed before the second piece, so it has an effect only when the stream is split.
        if (n == 1 && r.text_between_idats) chunk(png, "tEXt", {'a', 0, 'b'});
        Bytes part(stream.begin() + static_cast<std::ptrdiff_t>(at),
                   stream.begin() + static_cast<std::ptrdiff_t>(std::min(stream.size(), at + piece)));
        // Where this chunk's checksum will begin: past 4 bytes of length, 4 of type and the data.
        // It has to be worked out before chunk() makes png longer.
        const std::size_t crc_at = png.size() + 8 + part.size();
        chunk(png, "IDAT", part);
        if (r.spoil_idat_checksum && n == 0) png[crc_at] ^= 1;
    }
    chunk(png, "tEXt", {'k', 0, 'v'});
    if (!r.omit_end) chunk(png, "IEND", {});
    return png;
}

// SDL_image's picture in the texture format, as the engine decoded every PNG before.
SurfacePtr sdl_image_decode(const Bytes& bytes) {
    // The stream reads the caller's bytes in place. IMG_LoadPNG_RW does not close it, so it is
    // closed here, ahead of the null check, and a failed decode does not leak it.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SurfacePtr decoded(IMG_LoadPNG_RW(rw));
    SDL_RWclose(rw);
    if (!decoded) return nullptr;
    return SurfacePtr(SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_ARGB8888, 0));
}

// The first differing pixel, or none when both surfaces hold the same picture.
std::optional<std::string> first_difference(const SDL_Surface& a, const SDL_Surface& b) {
    // Size and format come first because the loop below uses a's bounds for both surfaces and
    // reads each pixel as 32 bits.
    if (a.w != b.w || a.h != b.h) return "size " + std::to_string(a.w) + "x" + std::to_string(a.h);
    if (a.format->format != b.format->format) return std::string("format");
    for (int y = 0; y < a.h; ++y) {
        // Rows are found through each surface's own pitch, as the two may pad their rows
        // differently.
        const auto* ra = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(a.pixels) + y * a.pitch);
        const auto* rb = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(b.pixels) + y * b.pitch);
        for (int x = 0; x < a.w; ++x)
            if (ra[x] != rb[x]) return "pixel " + std::to_string(x) + "," + std::to_string(y);
    }
    // Equal pixels with different blend modes would still draw differently, so the mode counts as
    // part of the picture.
    SDL_BlendMode ma{}, mb{};
    SDL_GetSurfaceBlendMode(const_cast<SDL_Surface*>(&a), &ma);
    SDL_GetSurfaceBlendMode(const_cast<SDL_Surface*>(&b), &mb);
    if (ma != mb) return std::string("blend mode");
    return std::nullopt;
}

// Binary mode keeps the bytes unchanged on Windows. A file that cannot be opened gives an empty
// vector.
Bytes read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PngFastDecode, EveryPictureOfThePackDecodesAsSdlImageDecodesIt) {
    int quick = 0, total = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(SKYREND_SOURCE_PACK_DIR)) {
        if (entry.path().extension() != ".png") continue;
        SCOPED_TRACE(entry.path().string());
        const Bytes bytes = read_file(entry.path());
        const SurfacePtr reference = sdl_image_decode(bytes);
        ASSERT_NE(reference, nullptr);
        ++total;
        // A null result is allowed here: the picture is then left to SDL_image and just not
        // counted. When the quick decoder does answer, it must match exactly.
        if (const SurfacePtr fast = decode_png_fast(bytes)) {
            ++quick;
            EXPECT_EQ(first_difference(*fast, *reference), std::nullopt);
        }
        // Through decode_image, where a big picture's rows are written on a worker thread: the
        // first look at the pixels (a frame cut from a sheet, or all of them) sees them finished.
        const TextureRef loaded = decode_image(bytes);
        ASSERT_NE(loaded, nullptr);
        const TextureRef corner = loaded->copy_region(0, 0, 8, 8);
        ASSERT_NE(corner, nullptr);
        // Sized from the texture and not as 8 × 8, because a picture smaller than that gives a
        // smaller corner.
        SurfacePtr part(SDL_CreateRGBSurfaceWithFormat(0, corner->width(), corner->height(), 32, SDL_PIXELFORMAT_ARGB8888));
        SDL_Rect area{0, 0, corner->width(), corner->height()};
        // Without this the blit would blend translucent pixels into the empty surface instead of
        // copying them. It changes the reference's blend mode, so it has to come after
        // first_difference has compared that mode.
        SDL_SetSurfaceBlendMode(reference.get(), SDL_BLENDMODE_NONE);
        SDL_BlitSurface(reference.get(), &area, part.get(), nullptr);
        EXPECT_EQ(corner->pixels().rgba, Texture::from_surface(std::move(part))->pixels().rgba);
        // Opaque exactly when every pixel is (an RGB file is known to be without looking).
        bool every_pixel_opaque = true;
        // Alpha is the top byte of an ARGB8888 pixel. The pitch is in bytes, hence the division by
        // 4 when stepping through 32-bit pixels.
        for (int y = 0; y < reference->h; ++y)
            for (int x = 0; x < reference->w; ++x)
                every_pixel_opaque = every_pixel_opaque &&
                    (static_cast<const std::uint32_t*>(reference->pixels)[y * reference->pitch / 4 + x] >> 24) == 0xFF;
        EXPECT_EQ(loaded->is_opaque(), every_pixel_opaque);
        const PixelImage pixels = loaded->pixels();
        // RGBA32 means the bytes R, G, B, A in memory on any machine, the layout the texture's
        // pixels are compared in. At 4 bytes a pixel the rows have no padding, so one memcmp
        // covers the picture.
        SurfacePtr as_rgba(SDL_ConvertSurfaceFormat(reference.get(), SDL_PIXELFORMAT_RGBA32, 0));
        ASSERT_EQ(pixels.rgba.size(), static_cast<std::size_t>(as_rgba->w) * as_rgba->h * 4);
        EXPECT_EQ(std::memcmp(pixels.rgba.data(), as_rgba->pixels, pixels.rgba.size()), 0);
    }
    // An empty folder would otherwise pass without comparing anything.
    EXPECT_GT(total, 0);
    // The start-up's full-screen background is the picture this is for.
    const Bytes background = read_file(std::filesystem::path(SKYREND_SOURCE_PACK_DIR) / "menu/main_menu_background.png");
    EXPECT_NE(decode_png_fast(background), nullptr);
    std::printf("%d of %d pack pictures take the quick path\n", quick, total);
}

TEST(PngFastDecode, EveryFilterAndChunkLayoutItTakesMatchesSdlImage) {
    // The default 23 rows go through all five filters several times. A picture one pixel wide has
    // no left neighbour in any row, one of a single row has none above, and the piece counts try a
    // stream in one chunk and in many.
    const PngRecipe cases[] = {
        {.colour = 6},
        {.colour = 2},
        {.width = 1, .height = 1, .colour = 6},
        {.width = 1, .height = 9, .colour = 2},
        {.width = 300, .height = 4, .colour = 2, .idat_pieces = 1},
        {.colour = 6, .filter_cycle = 1},
        {.colour = 6, .idat_pieces = 9, .seed = 3},
    };
    for (const PngRecipe& r : cases) {
        SCOPED_TRACE(std::to_string(r.width) + "x" + std::to_string(r.height) + " colour " + std::to_string(r.colour));
        const Bytes png = make_png(r);
        const SurfacePtr reference = sdl_image_decode(png);
        ASSERT_NE(reference, nullptr);
        const SurfacePtr fast = decode_png_fast(png);
        // Unlike in the pack test, falling back to SDL_image is a failure here: these layouts must
        // be taken.
        ASSERT_NE(fast, nullptr);
        EXPECT_EQ(first_difference(*fast, *reference), std::nullopt);
    }
}

TEST(PngFastDecode, WhatItDoesNotTakeGoesToSdlImageWithTheSameResult) {
    struct Case {
        const char* what;
        PngRecipe recipe;
    };
    // Each recipe departs from a file the quick decoder takes in one respect, so a failure points
    // at one check.
    const Case cases[] = {
        {"palette", {.colour = 3}},
        {"grey", {.colour = 0}},
        {"16-bit", {.colour = 6, .depth = 16}},
        {"interlaced", {.colour = 6, .interlace = 1}},
        {"transparency chunk", {.colour = 2, .transparency_chunk = true}},
        {"IDAT run broken by another chunk", {.colour = 6, .text_between_idats = true}},
        {"bad IDAT checksum", {.colour = 6, .spoil_idat_checksum = true}},
        {"bad stream checksum", {.colour = 2, .spoil_adler = true}},
        {"unknown row filter", {.colour = 6, .filter_cycle = 6}},
        {"no IEND", {.colour = 6, .omit_end = true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes png = make_png(c.recipe);
        EXPECT_EQ(decode_png_fast(png), nullptr);
        // decode_image, which the game loads through, ends where SDL_image ends.
        const SurfacePtr reference = sdl_image_decode(png);
        const TextureRef loaded = decode_image(png);
        // Whether SDL_image accepts the file is not fixed here, only that decode_image agrees with
        // it; pixels are compared when both give a picture.
        ASSERT_EQ(loaded != nullptr, reference != nullptr);
        if (loaded) {
            const PixelImage pixels = loaded->pixels();
            SurfacePtr as_rgba(SDL_ConvertSurfaceFormat(reference.get(), SDL_PIXELFORMAT_RGBA32, 0));
            ASSERT_EQ(pixels.rgba.size(), static_cast<std::size_t>(as_rgba->w) * as_rgba->h * 4);
            EXPECT_EQ(std::memcmp(pixels.rgba.data(), as_rgba->pixels, pixels.rgba.size()), 0);
        }
    }
    // Cut short anywhere: nothing from the quick path, never a crash.
    const Bytes whole = make_png({.colour = 6});
    // Begins with an empty span and never reaches the full length, so IEND is always missing or
    // cut. The step of 7 keeps the run short while still landing inside headers, data and
    // checksums.
    for (std::size_t length = 0; length < whole.size(); length += 7)
        EXPECT_EQ(decode_png_fast(std::span(whole).first(length)), nullptr) << length;
}

}  // namespace
}  // namespace engine
