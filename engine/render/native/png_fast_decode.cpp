// The desktop: libdeflate inflates the whole image stream at once, and the rows are unfiltered
// straight into the ARGB8888 surface.
#include "engine/render/png_fast_decode.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <libdeflate.h>

namespace engine {

namespace {

constexpr std::size_t SIGNATURE_BYTES = 8;
// Sides beyond this are left to SDL_image (the engine refuses far smaller ones before decoding),
// so no size computed here can overflow.
constexpr std::uint32_t MAX_SIDE = 1u << 16;

std::uint32_t be32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// The Paeth predictor, without branches.
inline unsigned paeth(unsigned a, unsigned b, unsigned c) {
    const int pa = std::abs(static_cast<int>(b) - static_cast<int>(c));
    const int pb = std::abs(static_cast<int>(a) - static_cast<int>(c));
    const int pc = std::abs(static_cast<int>(a) + static_cast<int>(b) - 2 * static_cast<int>(c));
    const unsigned bc = pb <= pc ? b : c;
    return pa <= pb && pa <= pc ? a : bc;
}

// Undoes one row's filter in place, pixel by pixel with the left pixel kept at hand, and writes
// the row out as ARGB8888. `previous` is the row above, already unfiltered (zeros for the
// first row).
template <int CHANNELS, int FILTER>
void unfilter_row(std::uint8_t* row, const std::uint8_t* previous, std::uint32_t width, std::uint32_t* out) {
    unsigned left[CHANNELS] = {}, up_left[CHANNELS] = {};
    for (std::uint32_t x = 0; x < width; ++x, row += CHANNELS, previous += CHANNELS) {
        unsigned px[CHANNELS];
        for (int c = 0; c < CHANNELS; ++c) {
            const unsigned up = previous[c];
            unsigned predicted = 0;
            if constexpr (FILTER == 1) predicted = left[c];
            else if constexpr (FILTER == 2) predicted = up;
            else if constexpr (FILTER == 3) predicted = (left[c] + up) >> 1;
            else if constexpr (FILTER == 4) predicted = paeth(left[c], up, up_left[c]);
            px[c] = (row[c] + predicted) & 0xFFu;
            row[c] = static_cast<std::uint8_t>(px[c]);
            left[c] = px[c];
            up_left[c] = up;
        }
        const unsigned alpha = CHANNELS == 4 ? px[CHANNELS - 1] : 0xFFu;
        out[x] = alpha << 24 | px[0] << 16 | px[1] << 8 | px[2];
    }
}

// One row whatever its filter type (checked to be 0 to 4 beforehand).
template <int CHANNELS>
void unfilter_row_any(int filter, std::uint8_t* row, const std::uint8_t* previous, std::uint32_t width, std::uint32_t* out) {
    switch (filter) {
    case 0: unfilter_row<CHANNELS, 0>(row, previous, width, out); return;
    case 1: unfilter_row<CHANNELS, 1>(row, previous, width, out); return;
    case 2: unfilter_row<CHANNELS, 2>(row, previous, width, out); return;
    case 3: unfilter_row<CHANNELS, 3>(row, previous, width, out); return;
    default: unfilter_row<CHANNELS, 4>(row, previous, width, out); return;
    }
}

}  // namespace

std::optional<PngFastJob> begin_png_fast(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t SIGNATURE[SIGNATURE_BYTES] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < SIGNATURE_BYTES || std::memcmp(bytes.data(), SIGNATURE, SIGNATURE_BYTES) != 0) return std::nullopt;

    // The chunks: IHDR first, one unbroken run of IDAT, IEND; every checksum right. Ancillary
    // chunks are skipped as SDL_image skips them (it applies no gamma or colour profile);
    // PLTE, tRNS and any other critical chunk send the file to SDL_image.
    std::uint32_t width = 0, height = 0;
    std::size_t channels = 0;
    std::vector<std::uint8_t> stream;
    bool seen_header = false, idat_done = false, seen_end = false;
    std::size_t at = SIGNATURE_BYTES;
    while (!seen_end) {
        if (bytes.size() - at < 12) return std::nullopt;
        const std::uint32_t length = be32(bytes.data() + at);
        if (length > bytes.size() - at - 12) return std::nullopt;
        const std::uint8_t* type = bytes.data() + at + 4;
        const std::uint8_t* data = type + 4;
        if (libdeflate_crc32(0, type, length + 4) != be32(data + length)) return std::nullopt;
        at += 12 + static_cast<std::size_t>(length);
        const bool ancillary = (type[0] & 0x20) != 0;
        if (!seen_header) {
            if (std::memcmp(type, "IHDR", 4) != 0 || length != 13) return std::nullopt;
            width = be32(data);
            height = be32(data + 4);
            const int depth = data[8], colour = data[9];
            if (width == 0 || height == 0 || depth != 8 || (colour != 2 && colour != 6)) return std::nullopt;
            if (width > MAX_SIDE || height > MAX_SIDE) return std::nullopt;  // SDL_image's to refuse
            if (data[10] != 0 || data[11] != 0 || data[12] != 0) return std::nullopt;  // deflate, filters, not interlaced
            channels = colour == 6 ? 4 : 3;
            seen_header = true;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            if (idat_done) return std::nullopt;
            stream.insert(stream.end(), data, data + length);
        } else {
            if (!stream.empty()) idat_done = true;
            if (std::memcmp(type, "IEND", 4) == 0) seen_end = true;
            else if (!ancillary || std::memcmp(type, "tRNS", 4) == 0) return std::nullopt;
        }
    }
    if (stream.empty()) return std::nullopt;

    const std::size_t row_bytes = static_cast<std::size_t>(width) * channels;
    const std::size_t filtered_bytes = (row_bytes + 1) * height;
    std::unique_ptr<std::uint8_t[]> filtered(new (std::nothrow) std::uint8_t[filtered_bytes]);
    if (!filtered) return std::nullopt;
    {
        static thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
            libdeflate_alloc_decompressor());
        if (!decompressor) return std::nullopt;
        std::size_t produced = 0;
        if (libdeflate_zlib_decompress(decompressor.get(), stream.data(), stream.size(), filtered.get(), filtered_bytes,
                                       &produced) != LIBDEFLATE_SUCCESS ||
            produced != filtered_bytes)
            return std::nullopt;
    }

    // Every row's filter type is known before any pixel is written, so what is left cannot fail.
    for (std::uint32_t y = 0; y < height; ++y)
        if (filtered[y * (row_bytes + 1)] > 4) return std::nullopt;

    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(width), static_cast<int>(height), 32,
                                                      SDL_PIXELFORMAT_ARGB8888));
    if (!surface) return std::nullopt;
    // As SDL_image's surface converted to ARGB8888: blended when the file has alpha.
    SDL_SetSurfaceBlendMode(surface.get(), channels == 4 ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    std::shared_ptr<std::uint8_t[]> rows(std::move(filtered));
    auto finish = [rows, width, height, channels, row_bytes](SDL_Surface& target) {
        std::vector<std::uint8_t> zeros(row_bytes, 0);
        const std::uint8_t* previous = zeros.data();
        for (std::uint32_t y = 0; y < height; ++y) {
            std::uint8_t* line = rows.get() + y * (row_bytes + 1);
            auto* out = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(target.pixels) +
                                                         static_cast<std::ptrdiff_t>(y) * target.pitch);
            if (channels == 4) unfilter_row_any<4>(line[0], line + 1, previous, width, out);
            else unfilter_row_any<3>(line[0], line + 1, previous, width, out);
            previous = line + 1;
        }
    };
    return PngFastJob{std::move(surface), std::move(finish), channels == 3};
}

SurfacePtr decode_png_fast(std::span<const std::uint8_t> bytes) {
    std::optional<PngFastJob> job = begin_png_fast(bytes);
    if (!job) return nullptr;
    job->finish(*job->surface);
    return std::move(job->surface);
}

}  // namespace engine
