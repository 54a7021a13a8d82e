#pragma once
// Pictures. A texture keeps its pixels in memory and is uploaded to the renderer the first time
// it is drawn, so pictures can be loaded (and measured) before any renderer exists. Loads are
// cached by path for the life of the process; filtering is always nearest-neighbour.
//
//   TextureRef sheet = load_texture("pack://assets/sprites/helicopter.png");
//   if (!sheet) log_warning("Could not load ...");          // the caller owns the warning
//   TextureRef frame = sheet->copy_region(0, 0, 32, 32);      // a new picture of one frame
//   TextureRef glow = Texture::from_rgba(w, h, pixels);       // built in code
#include <cstdint>
#include <future>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include <SDL.h>

#include "engine/math/vec2.h"
#include "engine/render/pixel_image.h"
#include "engine/render/sdl_handles.h"
#include "engine/render/software_blit.h"

namespace engine {

class Renderer;
class Texture;

/// Shared ownership of a picture; null stands for "no picture".
using TextureRef = std::shared_ptr<Texture>;

class Texture {
public:
    /// From RGBA bytes (row by row from the top-left, 4 a pixel); null for a bad size or too few bytes.
    [[nodiscard]] static TextureRef from_rgba(int width, int height,
                                              std::span<const std::uint8_t> rgba);
    /// Takes over any SDL surface (converted to the texture format); null for a null surface.
    [[nodiscard]] static TextureRef from_surface(SurfacePtr surface);

    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    /// Width in pixels.
    int width() const { return width_; }
    /// Height in pixels.
    int height() const { return height_; }
    /// Size in pixels.
    Vec2 size() const { return {static_cast<double>(width_), static_cast<double>(height_)}; }

    /// A new picture copied from the rectangle (x, y, w, h), clipped to this one; null when the
    /// clipped rectangle is empty or this is a render target (its pixels live in the renderer).
    [[nodiscard]] TextureRef copy_region(int x, int y, int w, int h) const;
    /// The pixels in memory; empty for a render target.
    [[nodiscard]] PixelImage pixels() const;
    /// True for a picture that a renderer draws into (see Renderer::create_render_target).
    bool is_render_target() const { return !surface_; }
    /// Marks a big picture drawn with a changing opacity (a screen-wide fade or vignette): on a
    /// software renderer it is drawn from a copy with the opacity baked in, which SDL blends at
    /// a fraction of the cost of modulating every pixel (the copy is remade when the opacity
    /// changes). Off by default: small fading pictures modulate faster than they would re-bake.
    void set_bakes_opacity(bool bakes) { bakes_opacity_ = bakes; }
    bool bakes_opacity() const { return bakes_opacity_; }
    /// True when every pixel is fully opaque (looked at once, on the first ask): such a picture
    /// is drawn without blending, which gives the same pixels at a fraction of the cost.
    bool is_opaque() const;

    /// Rows of the picture in bands, each with the run of columns that is fully transparent
    /// across the whole band (empty when none is worth skipping). A screen-wide picture with a
    /// clear middle, such as a vignette, is drawn and re-baked band by band around that run.
    struct ClearBand {
        int y0 = 0, y1 = 0;              ///< rows [y0, y1)
        int clear_x0 = 0, clear_x1 = 0;  ///< clear columns [clear_x0, clear_x1)
    };
    /// Rows a band spans.
    static constexpr int CLEAR_BAND_ROWS = 16;
    /// The bands (looked at once, on the first ask); empty for a render target.
    const std::vector<ClearBand>& clear_bands() const;

    /// The pixels for drawing in software; no pixels for a render target. A picture that bakes
    /// its opacity (a vignette) comes with each row's clear run, which drawing skips, and, when
    /// it is all one colour, with its opacities alone.
    soft::Source software_source() const;
    /// `source` scaled to width × height, kept while the same size is asked for frame after
    /// frame (a picture drawn larger than itself, such as a battle's background): the first ask
    /// of a size gives null (the caller scales as it draws), the next makes and keeps the copy.
    /// Only pictures of at least SCALED_COPY_MIN_PIXELS get one.
    std::shared_ptr<const std::vector<std::uint32_t>> scaled_copy(soft::IntRect source, int width, int height) const;
    static constexpr int SCALED_COPY_MIN_PIXELS = 128 * 128;

private:
    friend class Renderer;
    friend TextureRef decode_image(std::span<const std::uint8_t> bytes);
    Texture() = default;
    /// Waits for pixels still being written on another thread (see decode_image); every read of
    /// `surface_`'s pixels comes after it.
    void _await_pixels() const {
        if (pixels_pending_.valid()) pixels_pending_.get();
    }

    SurfacePtr surface_;  ///< ARGB8888 pixels; null for a render target
    // A big picture's rows, unfiltered on a worker thread while the game goes on; destroyed
    // (and so waited for) before `surface_`.
    mutable std::future<void> pixels_pending_;
    int width_ = 0;
    int height_ = 0;
    // The uploaded copy, valid while `gpu_owner_` (the renderer's life token) is alive.
    mutable SDL_Texture* gpu_ = nullptr;
    mutable std::weak_ptr<void> gpu_owner_;
    mutable signed char opaque_ = -1;  ///< −1 not looked at yet, else 0 or 1
    mutable std::vector<ClearBand> clear_bands_;  ///< see clear_bands(); empty until asked
    mutable std::vector<soft::ClearSpan> clear_rows_;  ///< each row's longest clear run; empty until asked
    mutable std::vector<std::uint8_t> alpha_plane_;     ///< the opacities of a one-colour picture
    mutable std::uint32_t one_colour_ = 0;              ///< that colour (RGB)
    mutable signed char is_one_colour_ = -1;            ///< −1 not looked at yet
    bool bakes_opacity_ = false;
    // The copy with the opacity baked in (see set_bakes_opacity), for `faded_owner_`'s renderer.
    mutable SDL_Texture* faded_gpu_ = nullptr;
    mutable std::weak_ptr<void> faded_owner_;
    mutable int faded_alpha_ = -1;
    // The copy scaled_copy gives, and the request it answers.
    mutable std::shared_ptr<const std::vector<std::uint32_t>> scaled_;
    mutable soft::IntRect scaled_source_;
    mutable int scaled_width_ = 0, scaled_height_ = 0;
};

/// Widest and tallest picture loaded from a file, in pixels; a larger one does not load.
inline constexpr int MAX_IMAGE_SIDE = 8192;

/// Decodes a PNG picture held in memory; null when it is no PNG, does not decode or is larger
/// than MAX_IMAGE_SIDE either way (refused from its header, before anything is allocated for it).
[[nodiscard]] TextureRef decode_image(std::span<const std::uint8_t> bytes);

/// Loads a picture file with `decode_image`, cached by path; null when it does not load
/// (nothing is logged: the caller warns with its own text).
[[nodiscard]] TextureRef load_texture(std::string_view path);

/// Forgets every cached picture (pictures still in use stay alive with their users).
void clear_texture_cache();

}  // namespace engine
