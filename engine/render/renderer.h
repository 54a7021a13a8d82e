#pragma once
// The one renderer, over SDL_Renderer. Two ways to start it:
//
//   // a window the app created: vsync, 1280 × 720 letterboxed into any window size
//   auto renderer = Renderer::create_for_window(window.get());
//   // offscreen, for tests and the capture tools: a software renderer on a surface,
//   // no display and no SDL video needed
//   auto renderer = Renderer::create_offscreen();
//
//   renderer->clear(Color::black());
//   Canvas canvas(*renderer);  ... draw ...  canvas.flush();
//   renderer->save_screenshot("shot.png");   // before present: a window's back buffer is gone after
//   renderer->present();
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <SDL.h>

#include "engine/math/color.h"
#include "engine/math/vec2.h"
#include "engine/render/pixel_image.h"
#include "engine/render/sdl_handles.h"
#include "engine/render/software_blit.h"
#include "engine/render/texture.h"

namespace engine {

/// The game's fixed drawing size, in logical pixels.
inline constexpr int LOGICAL_WIDTH = 1280;
inline constexpr int LOGICAL_HEIGHT = 720;

/// How the app's window is opened (see create_window).
struct WindowSettings {
    std::string title = "Korvania: Skyrend";
    int width = LOGICAL_WIDTH;   ///< window pixels
    int height = LOGICAL_HEIGHT; ///< window pixels
    bool resizable = true;
    bool fullscreen = false;     ///< desktop full screen
};

/// Opens a window (SDL video must be initialised); null, with SDL's error in the log, on failure.
[[nodiscard]] WindowPtr create_window(const WindowSettings& settings = {});

/// How a window renderer draws.
struct RendererSettings {
    int logical_width = LOGICAL_WIDTH;
    int logical_height = LOGICAL_HEIGHT;
    bool vsync = true;
};

class Canvas;

class Renderer {
public:
    /// A renderer for a window the caller keeps alive longer than the renderer; null on failure.
    [[nodiscard]] static std::unique_ptr<Renderer> create_for_window(
        SDL_Window* window, const RendererSettings& settings = {});
    /// A software renderer on a surface of the given size; works without any video driver.
    [[nodiscard]] static std::unique_ptr<Renderer> create_offscreen(int width = LOGICAL_WIDTH,
                                                                    int height = LOGICAL_HEIGHT);
    /// A software renderer on a surface of output_width × output_height that draws the 1280 × 720
    /// logical picture letterboxed into it, as a full-screen window of that size shows it
    /// (screenshots at real screen sizes); null on failure.
    [[nodiscard]] static std::unique_ptr<Renderer> create_offscreen_scaled(int output_width, int output_height);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// The drawing size in logical pixels (1280 × 720 unless created otherwise).
    Vec2 logical_size() const { return {static_cast<double>(width_), static_cast<double>(height_)}; }
    /// True for the software renderer on a surface (tests, headless runs, capture tools).
    bool is_offscreen() const { return surface_ != nullptr; }
    /// True when SDL draws in software (offscreen, or a window without an accelerated driver).
    bool is_software() const { return software_; }
    /// True when SDL says this window's presents wait for the display (never offscreen). Some
    /// drivers say so and do not wait: FramePacer finds that out.
    bool has_vsync() const { return vsync_; }

    // clear, present, read_pixels and the target changes first flush the renderer's own canvas.

    /// Fills the current target with a colour.
    void clear(Color color);
    /// Shows the frame (window) or finishes pending drawing (offscreen).
    void present();

    /// The current target's pixels in RGBA; nothing when SDL cannot read them.
    [[nodiscard]] std::optional<PixelImage> read_pixels();
    /// Saves the current target as a PNG at a game path; false when it cannot be written.
    [[nodiscard]] bool save_screenshot(std::string_view path);

    /// A picture of w × h pixels to draw into and then draw like any texture; null on failure.
    [[nodiscard]] TextureRef create_render_target(int width, int height);
    /// Sends drawing to a render target until end_target; flush any Canvas first.
    void begin_target(const TextureRef& target);
    /// Sends drawing back to the screen.
    void end_target();

    /// A window point (e.g. from a touch) in logical coordinates; unchanged offscreen.
    Vec2 window_to_logical(Vec2 window_point) const;

    /// The renderer's own canvas, kept from frame to frame (the draw pass uses it).
    Canvas& canvas();

    /// The SDL renderer, for code that draws with SDL directly: a clear still owed and the
    /// drawing kept for the direct target are done first, so SDL draws over them. Owned by this
    /// object.
    SDL_Renderer* sdl() const {
        settle_clear(false);
        draw_kept();
        return renderer_.get();
    }
    /// The same for changes of SDL's state that draw nothing (clip rectangles): kept drawing
    /// stays kept.
    SDL_Renderer* sdl_state() const { return renderer_.get(); }

    /// The pixels drawing can go to directly, without SDL: the offscreen surface when it shows
    /// the logical picture unscaled and no render target is set; null otherwise. Drawing for
    /// it is kept (see keep) and done band by band when the frame is shown or read.
    const soft::Target* direct_target() const { return direct_.pixels && !current_target_ ? &direct_ : nullptr; }
    /// Keeps a drawing step for the direct target, with what its pixels belong to, alive until
    /// it is drawn: at present, read_pixels, a change of target, or before SDL draws.
    void keep(const soft::Command& command, std::shared_ptr<const void> pixels_owner) const;
    /// Draws the kept steps now, over what SDL has queued.
    void draw_kept() const;
    /// A clear asked for on the direct target is owed until the first drawing: kept as the
    /// first step, or dropped when `covered` says that drawing replaces every pixel anyway.
    void settle_clear(bool covered) const;
    /// The texture's uploaded copy for this renderer, created on first use; null on failure.
    SDL_Texture* gpu_texture(const Texture& texture);
    /// A copy of the texture with its opacity multiplied by `alpha` / 255 baked into the pixels,
    /// remade only when `alpha` changes (one copy per texture); null on failure.
    SDL_Texture* faded_gpu_texture(const Texture& texture, std::uint8_t alpha);

private:
    Renderer();
    void _setup_common();
    void _flush_own_canvas();

    // Declared first so it is released last: textures check it before destroying their copy.
    std::shared_ptr<int> life_token_ = std::make_shared<int>(0);
    SurfacePtr surface_;   ///< offscreen only; outlives the renderer drawing on it
    RendererPtr renderer_;
    std::unique_ptr<Canvas> canvas_;  ///< after renderer_: flushed and gone before it
    int width_ = 0;
    int height_ = 0;
    bool software_ = false;
    bool vsync_ = false;
    TextureRef current_target_;
    soft::Target direct_;                                     ///< the surface's pixels, when offscreen
    mutable std::optional<std::uint32_t> pending_clear_;      ///< ARGB, see settle_clear
    mutable std::vector<soft::Command> kept_;                 ///< see keep
    mutable std::vector<std::shared_ptr<const void>> kept_owners_;
};

}  // namespace engine
