#include "engine/render/texture.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>

#include "engine/files/file_io.h"
#include "engine/files/paths.h"
#include "engine/render/asset_path.h"
#include "engine/render/png_fast_decode.h"
#include "engine/render/sdl_image_library.h"

namespace engine {

namespace {

constexpr Uint32 TEXTURE_FORMAT = SDL_PIXELFORMAT_ARGB8888;
// Pictures of this many pixels or more have their rows written on a worker thread.
constexpr std::int64_t ASYNC_DECODE_PIXELS = 256 * 256;

std::unordered_map<std::string, TextureRef>& texture_cache() {
    static std::unordered_map<std::string, TextureRef> cache;
    return cache;
}

struct PathHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
// The same textures by the path the game asked with, so a shot, a casing or an explosion finds
// its picture without resolving the path again (which builds filesystem paths on the heap).
struct RequestedTextures {
    std::unordered_map<std::string, TextureRef, PathHash, std::equal_to<>> by_request;
    std::uint64_t roots_generation = 0;
};
RequestedTextures& requested_textures() {
    static RequestedTextures requested;
    return requested;
}

}  // namespace

TextureRef Texture::from_surface(SurfacePtr surface) {
    if (!surface) return nullptr;
    if (surface->format->format != TEXTURE_FORMAT) {
        surface.reset(SDL_ConvertSurfaceFormat(surface.get(), TEXTURE_FORMAT, 0));
        if (!surface) return nullptr;
    }
    auto texture = TextureRef(new Texture());
    texture->width_ = surface->w;
    texture->height_ = surface->h;
    texture->surface_ = std::move(surface);
    return texture;
}

TextureRef Texture::from_rgba(int width, int height, std::span<const std::uint8_t> rgba) {
    if (width <= 0 || height <= 0) return nullptr;
    const std::size_t needed = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    if (rgba.size() < needed) return nullptr;
    SurfacePtr source(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba.data()),
                                                         width, height, 32, width * 4,
                                                         SDL_PIXELFORMAT_RGBA32));
    if (!source) return nullptr;
    // Convert into a surface of our own so the caller's bytes are not referenced afterwards.
    return from_surface(SurfacePtr(SDL_ConvertSurfaceFormat(source.get(), TEXTURE_FORMAT, 0)));
}

Texture::~Texture() {
    if (gpu_ && !gpu_owner_.expired()) SDL_DestroyTexture(gpu_);
    if (faded_gpu_ && !faded_owner_.expired()) SDL_DestroyTexture(faded_gpu_);
}

soft::Source Texture::software_source() const {
    if (!surface_) return {};
    _await_pixels();  // a big picture may still be decoding
    soft::Source source{static_cast<const std::uint32_t*>(surface_->pixels), surface_->pitch / 4, width_, height_};
    if (!bakes_opacity_) return source;
    if (clear_rows_.empty()) {
        clear_rows_.resize(static_cast<std::size_t>(height_));
        for (int y = 0; y < height_; ++y) {
            const std::uint32_t* row = source.pixels + static_cast<std::ptrdiff_t>(y) * source.pitch;
            soft::ClearSpan& best = clear_rows_[static_cast<std::size_t>(y)];
            for (int x = 0; x < width_;) {
                if (row[x] >> 24) {
                    ++x;
                    continue;
                }
                int end = x;
                while (end < width_ && (row[end] >> 24) == 0) ++end;
                if (end - x > best.x1 - best.x0) best = {x, end};
                x = end;
            }
        }
    }
    source.clear_rows = clear_rows_.data();
    if (is_one_colour_ < 0) {
        is_one_colour_ = 1;
        bool seen = false;
        alpha_plane_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
        for (int y = 0; y < height_ && is_one_colour_; ++y) {
            const std::uint32_t* row = source.pixels + static_cast<std::ptrdiff_t>(y) * source.pitch;
            for (int x = 0; x < width_; ++x) {
                alpha_plane_[static_cast<std::size_t>(y) * width_ + x] = static_cast<std::uint8_t>(row[x] >> 24);
                if ((row[x] >> 24) == 0) continue;
                if (!seen) one_colour_ = row[x] & 0x00FFFFFFu;
                seen = true;
                if ((row[x] & 0x00FFFFFFu) != one_colour_) {
                    is_one_colour_ = 0;
                    break;
                }
            }
        }
        if (!is_one_colour_) {
            alpha_plane_.clear();
            alpha_plane_.shrink_to_fit();
        }
    }
    if (is_one_colour_) {
        source.alpha = alpha_plane_.data();
        source.colour = one_colour_;
    }
    return source;
}

std::shared_ptr<const std::vector<std::uint32_t>> Texture::scaled_copy(soft::IntRect source, int width,
                                                                        int height) const {
    if (!surface_ || width <= 0 || height <= 0 || static_cast<long long>(width) * height < SCALED_COPY_MIN_PIXELS)
        return nullptr;
    const bool same = source.x == scaled_source_.x && source.y == scaled_source_.y && source.w == scaled_source_.w &&
                      source.h == scaled_source_.h && width == scaled_width_ && height == scaled_height_;
    if (!same) {
        // A new size: remembered, and drawn scaled this once (a size that changes every frame,
        // as in a tween, never pays for a copy).
        scaled_.reset();  // drawing still waiting for the old copy keeps it
        scaled_source_ = source;
        scaled_width_ = width;
        scaled_height_ = height;
        return nullptr;
    }
    if (!scaled_) {
        auto copy = std::make_shared<std::vector<std::uint32_t>>();
        soft::scale_into(*copy, width, height, software_source(), source);
        scaled_ = std::move(copy);
    }
    return scaled_;
}

TextureRef Texture::copy_region(int x, int y, int w, int h) const {
    if (!surface_) return nullptr;
    _await_pixels();
    SDL_Rect wanted{x, y, w, h};
    const SDL_Rect whole{0, 0, width_, height_};
    SDL_Rect clipped;
    if (!SDL_IntersectRect(&wanted, &whole, &clipped)) return nullptr;
    SurfacePtr part(SDL_CreateRGBSurfaceWithFormat(0, clipped.w, clipped.h, 32, TEXTURE_FORMAT));
    if (!part) return nullptr;
    const int row_bytes = clipped.w * 4;
    for (int row = 0; row < clipped.h; ++row) {
        const auto* src = static_cast<const std::uint8_t*>(surface_->pixels) +
                          (clipped.y + row) * surface_->pitch + clipped.x * 4;
        auto* dst = static_cast<std::uint8_t*>(part->pixels) + row * part->pitch;
        std::memcpy(dst, src, static_cast<std::size_t>(row_bytes));
    }
    return from_surface(std::move(part));
}

bool Texture::is_opaque() const {
    if (opaque_ < 0) {
        _await_pixels();
        bool opaque = surface_ != nullptr;
        for (int y = 0; opaque && y < height_; ++y) {
            const auto* row = reinterpret_cast<const Uint32*>(static_cast<const std::uint8_t*>(surface_->pixels) +
                                                            static_cast<std::ptrdiff_t>(y) * surface_->pitch);
            for (int x = 0; x < width_; ++x) {
                if ((row[x] & 0xFF000000u) != 0xFF000000u) {  // ARGB8888: alpha in the top byte
                    opaque = false;
                    break;
                }
            }
        }
        opaque_ = opaque ? 1 : 0;
    }
    return opaque_ == 1;
}

const std::vector<Texture::ClearBand>& Texture::clear_bands() const {
    if (!clear_bands_.empty() || !surface_ || width_ <= 0 || height_ <= 0) return clear_bands_;
    _await_pixels();
    std::vector<bool> inked(static_cast<std::size_t>(width_));
    for (int y0 = 0; y0 < height_; y0 += CLEAR_BAND_ROWS) {
        ClearBand band{y0, std::min(height_, y0 + CLEAR_BAND_ROWS), 0, 0};
        std::fill(inked.begin(), inked.end(), false);
        for (int y = band.y0; y < band.y1; ++y) {
            const auto* row = reinterpret_cast<const Uint32*>(static_cast<const std::uint8_t*>(surface_->pixels) +
                                                            static_cast<std::ptrdiff_t>(y) * surface_->pitch);
            for (int x = 0; x < width_; ++x)
                if ((row[x] & 0xFF000000u) != 0) inked[static_cast<std::size_t>(x)] = true;
        }
        // The longest clear run; one shorter than an eighth of the width is not worth a split.
        for (int x = 0; x < width_;) {
            if (inked[static_cast<std::size_t>(x)]) {
                ++x;
                continue;
            }
            int end = x;
            while (end < width_ && !inked[static_cast<std::size_t>(end)]) ++end;
            if (end - x > band.clear_x1 - band.clear_x0) {
                band.clear_x0 = x;
                band.clear_x1 = end;
            }
            x = end;
        }
        if (band.clear_x1 - band.clear_x0 < width_ / 8) band.clear_x0 = band.clear_x1 = 0;
        clear_bands_.push_back(band);
    }
    return clear_bands_;
}

PixelImage Texture::pixels() const {
    PixelImage image;
    if (!surface_) return image;
    _await_pixels();
    image.width = width_;
    image.height = height_;
    image.rgba.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4);
    SDL_ConvertPixels(width_, height_, TEXTURE_FORMAT, surface_->pixels, surface_->pitch,
                      SDL_PIXELFORMAT_RGBA32, image.rgba.data(), width_ * 4);
    return image;
}

namespace {

bool within_image_bounds(std::int64_t width, std::int64_t height) {
    return width >= 1 && height >= 1 && width <= MAX_IMAGE_SIDE && height <= MAX_IMAGE_SIDE;
}

// A PNG's width and height from its header (the IHDR chunk comes first), checked before any
// pixel is decoded: a few hundred bytes can claim 100000 × 100000 pixels, about 40 GB.
bool png_header_within_bounds(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 24 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) return false;
    const auto be32 = [&](std::size_t at) {
        return static_cast<std::int64_t>(bytes[at]) << 24 | static_cast<std::int64_t>(bytes[at + 1]) << 16 |
               static_cast<std::int64_t>(bytes[at + 2]) << 8 | static_cast<std::int64_t>(bytes[at + 3]);
    };
    return within_image_bounds(be32(16), be32(20));
}

// False when a chunk claims more bytes than the file has left (a damaged or cut file): libpng,
// given a chunk that claims hundreds of megabytes, can spin for ever reading past the end
// instead of failing.
bool png_chunks_fit(std::span<const std::uint8_t> bytes) {
    std::size_t at = 8;
    while (bytes.size() - at >= 12) {
        const std::size_t length = static_cast<std::size_t>(bytes[at]) << 24 | static_cast<std::size_t>(bytes[at + 1]) << 16 |
                                   static_cast<std::size_t>(bytes[at + 2]) << 8 | static_cast<std::size_t>(bytes[at + 3]);
        if (length > bytes.size() - at - 12) return false;
        if (std::memcmp(bytes.data() + at + 4, "IEND", 4) == 0) return true;
        at += 12 + length;
    }
    return true;  // no IEND: left to SDL_image, as before
}

}  // namespace

TextureRef decode_image(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) return nullptr;
    // Only PNG: the other formats SDL_image guesses at (SVG, TGA...) cannot be bounded before
    // decoding, and an SVG rasterises at whatever size it declares.
    if (bytes.size() < 8 || std::memcmp(bytes.data(), PNG_SIGNATURE, 8) != 0) return nullptr;
    if (!png_header_within_bounds(bytes)) return nullptr;
    if (std::optional<PngFastJob> job = begin_png_fast(bytes)) {
        // Whether it loads is known now; a big picture's rows are written on a worker thread
        // meanwhile (a full-screen menu background while the menu builds its text), and the
        // first look at its pixels waits for them.
        SDL_Surface& target = *job->surface;
        TextureRef texture = Texture::from_surface(std::move(job->surface));  // already ARGB8888: kept as it is
        if (!texture) return nullptr;
        if (job->opaque) texture->opaque_ = 1;  // RGB without alpha: no need to look at every pixel
        if (static_cast<std::int64_t>(target.w) * target.h >= ASYNC_DECODE_PIXELS) {
            try {
                texture->pixels_pending_ =
                    std::async(std::launch::async, [finish = job->finish, &target] { finish(target); });
                return texture;
            } catch (const std::system_error&) {
                // no thread to be had: written here instead
            }
        }
        job->finish(target);
        return texture;
    }
    if (!png_chunks_fit(bytes)) return nullptr;
    const SdlImage* img = sdl_image();
    if (!img) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return nullptr;
    SurfacePtr surface(img->load_png(rw));
    SDL_RWclose(rw);
    if (!surface || !within_image_bounds(surface->w, surface->h)) return nullptr;
    return Texture::from_surface(std::move(surface));
}

TextureRef load_texture(std::string_view path) {
    RequestedTextures& requested = requested_textures();
    if (requested.roots_generation != path_roots_generation()) {  // pack or save folder moved
        requested.by_request.clear();
        requested.roots_generation = path_roots_generation();
    }
    if (auto found = requested.by_request.find(path); found != requested.by_request.end()) return found->second;
    const std::string file = resolve_render_asset_path(path);
    if (file.empty()) return nullptr;
    auto& cache = texture_cache();
    TextureRef texture;
    if (auto found = cache.find(file); found != cache.end()) {
        texture = found->second;
    } else if (const auto bytes = read_binary_file(file)) {
        texture = decode_image(*bytes);
        if (texture) cache.emplace(file, texture);
    }
    if (texture) requested.by_request.emplace(std::string(path), texture);
    return texture;
}

void clear_texture_cache() {
    texture_cache().clear();
    requested_textures().by_request.clear();
}

}  // namespace engine
