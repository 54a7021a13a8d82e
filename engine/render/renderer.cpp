/*
 * Opens windows and draws through SDL, to a window or to an offscreen surface. On an unscaled
 * surface, clears and drawing steps bypass SDL and wait in a list; sdl() settles that list before
 * handing out the SDL renderer, which keeps both kinds of drawing in order. Clearing, presenting,
 * reading and changing target flush the renderer's own canvas first. Uploaded textures carry a
 * weak reference to life_token_, which tells whose copy it is and whether that renderer still
 * exists.
 */
#include "engine/render/renderer.h"

#include <algorithm>
#include <string>
#include <vector>

#include <SDL_image.h>

#include "engine/core/log.h"
#include "engine/render/canvas.h"
#include "engine/render/asset_path.h"

namespace engine {

namespace {

// Surfaces and textures share this layout, one 32-bit word with alpha in the top byte, so uploads
// need no conversion and clear() can pack its colour by hand.
constexpr Uint32 SURFACE_FORMAT = SDL_PIXELFORMAT_ARGB8888;

// Compares control blocks, not pointers, so it also works on an expired reference. An empty one
// never matches a live token.
bool same_owner(const std::weak_ptr<void>& a, const std::shared_ptr<int>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

}  // namespace

WindowPtr create_window(const WindowSettings& settings) {
    // With high DPI allowed, the output can have more pixels than the window's size says, which is
    // why read_pixels asks SDL for the output size.
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    WindowPtr window(SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                      SDL_WINDOWPOS_CENTERED, settings.width, settings.height,
                                      flags));
    if (!window) log_error(std::string("Could not open the window: ") + SDL_GetError());
    return window;
}

std::unique_ptr<Renderer> Renderer::create_for_window(SDL_Window* window,
                                                      const RendererSettings& settings) {
    if (!window) return nullptr;
    // SDL reads this hint when a texture is created, so it is set before there are any.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    Uint32 flags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE;
    if (settings.vsync) flags |= SDL_RENDERER_PRESENTVSYNC;
    RendererPtr sdl_renderer(SDL_CreateRenderer(window, -1, flags));
    if (!sdl_renderer) {
        // No accelerated driver: whatever SDL can give, software included.
        sdl_renderer.reset(SDL_CreateRenderer(window, -1, 0));
    }
    if (!sdl_renderer) {
        log_error(std::string("Could not create the renderer: ") + SDL_GetError());
        return nullptr;
    }
    auto renderer = std::unique_ptr<Renderer>(new Renderer());
    renderer->renderer_ = std::move(sdl_renderer);
    renderer->width_ = settings.logical_width;
    renderer->height_ = settings.logical_height;
    // Letterboxed: SDL keeps the aspect and centres the logical area in any window size.
    SDL_RenderSetLogicalSize(renderer->sdl(), settings.logical_width, settings.logical_height);
    renderer->_setup_common();
    return renderer;
}

std::unique_ptr<Renderer> Renderer::create_offscreen(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SURFACE_FORMAT));
    if (!surface) return nullptr;
    RendererPtr sdl_renderer(SDL_CreateSoftwareRenderer(surface.get()));
    if (!sdl_renderer) {
        log_error(std::string("Could not create the offscreen renderer: ") + SDL_GetError());
        return nullptr;
    }
    auto renderer = std::unique_ptr<Renderer>(new Renderer());
    // SDL's pitch is in bytes and this one in pixels: 5120 / 4 = 1280 for a 1280-wide surface.
    // Moving the handle below leaves the pixels where they are, so the pointer stays valid.
    renderer->direct_ = {static_cast<std::uint32_t*>(surface->pixels), surface->pitch / 4, width, height};
    renderer->surface_ = std::move(surface);
    renderer->renderer_ = std::move(sdl_renderer);
    renderer->width_ = width;
    renderer->height_ = height;
    renderer->_setup_common();
    return renderer;
}

std::unique_ptr<Renderer> Renderer::create_offscreen_scaled(int output_width, int output_height) {
    auto renderer = create_offscreen(output_width, output_height);
    if (!renderer) return nullptr;
    renderer->width_ = LOGICAL_WIDTH;
    renderer->height_ = LOGICAL_HEIGHT;
    // Direct drawing works in surface pixels and knows no scale. It stays on only when the output
    // is exactly the logical size; at 2560 × 1440 each logical pixel covers 2 × 2, so SDL must
    // draw.
    if (output_width != LOGICAL_WIDTH || output_height != LOGICAL_HEIGHT) renderer->direct_ = {};  // SDL scales
    SDL_RenderSetLogicalSize(renderer->sdl(), LOGICAL_WIDTH, LOGICAL_HEIGHT);
    return renderer;
}

// Runs after surface_ and renderer_ are set, since is_offscreen() looks at the surface. Vsync is
// what SDL reports, not what the settings asked for.
void Renderer::_setup_common() {
    SDL_SetRenderDrawBlendMode(sdl(), SDL_BLENDMODE_BLEND);
    SDL_RendererInfo info{};
    const bool have_info = SDL_GetRendererInfo(sdl(), &info) == 0;
    software_ = is_offscreen() || (have_info && (info.flags & SDL_RENDERER_SOFTWARE) != 0);
    vsync_ = !is_offscreen() && have_info && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
}

Renderer::Renderer() = default;

Canvas& Renderer::canvas() {
    if (!canvas_) canvas_ = std::make_unique<Canvas>(*this);
    return *canvas_;
}

void Renderer::_flush_own_canvas() {
    if (canvas_) canvas_->flush();
}

// The order matters: the canvas goes while the renderer still exists, and the target is unbound
// before its reference is dropped. Using renderer_ instead of sdl() means steps still kept are
// discarded, not drawn.
Renderer::~Renderer() {
    canvas_.reset();
    if (renderer_ && current_target_) SDL_SetRenderTarget(renderer_.get(), nullptr);
    current_target_.reset();
    // SDL_DestroyRenderer frees every texture still uploaded; textures that outlive us see the
    // token expire and leave their (already freed) copy alone.
    renderer_.reset();
    life_token_.reset();
}

// Must run before the first step is kept after a clear, so that the fill lies under it. The debt
// is cancelled before anything else, so it is paid or dropped once.
void Renderer::settle_clear(bool covered) const {
    if (!pending_clear_) return;
    const std::uint32_t argb = *pending_clear_;
    pending_clear_.reset();
    if (covered) return;
    soft::Command fill;
    fill.kind = soft::Command::Kind::fill;
    fill.clip = fill.dest = {0, 0, direct_.width, direct_.height};
    fill.argb = argb;
    keep(fill, nullptr);
}

// Commands hold bare pixel pointers; the owners list keeps that memory alive until draw_kept. The
// two lists are not parallel, as a fill has no owner.
void Renderer::keep(const soft::Command& command, std::shared_ptr<const void> pixels_owner) const {
    kept_.push_back(command);
    if (pixels_owner) kept_owners_.push_back(std::move(pixels_owner));
}

// Uses renderer_ directly: sdl() calls this method, and with steps still in the list the two would
// call each other without end.
void Renderer::draw_kept() const {
    if (kept_.empty()) return;
    SDL_RenderFlush(renderer_.get());  // what SDL has queued lies under
    soft::draw_commands(direct_, kept_);
    kept_.clear();
    kept_owners_.clear();
}

void Renderer::clear(Color color) {
    _flush_own_canvas();
    if (direct_.pixels && !current_target_) {
        // Owed until the first drawing: a frame that starts with an opaque full-screen picture
        // (a battle's background) never pays for it.
        SDL_RenderFlush(renderer_.get());
        kept_.clear();  // the clear replaces whatever they would draw
        kept_owners_.clear();
        // Packed as ARGB to match the surface: opaque black is 0xFF000000. A second clear before
        // any drawing simply replaces the first colour.
        pending_clear_ = (std::uint32_t{Color::to_byte(color.a)} << 24) | (std::uint32_t{Color::to_byte(color.r)} << 16) |
                         (std::uint32_t{Color::to_byte(color.g)} << 8) | Color::to_byte(color.b);
        return;
    }
    SDL_SetRenderDrawColor(sdl(), Color::to_byte(color.r), Color::to_byte(color.g),
                           Color::to_byte(color.b), Color::to_byte(color.a));
    // Clearing replaces the pixels, whatever the blend mode.
    SDL_RenderClear(sdl());
}

void Renderer::present() {
    _flush_own_canvas();
    if (is_offscreen()) {
        // The call to sdl() does the work here: it pays an owed clear and draws the kept steps, so
        // a frame with nothing but a clear still gets its colour.
        SDL_RenderFlush(sdl());
    } else {
        SDL_RenderPresent(sdl());
    }
}

std::optional<PixelImage> Renderer::read_pixels() {
    _flush_own_canvas();
    // SDL reads the whole viewport in output pixels; size the buffer for the largest case.
    int buffer_w = width_, buffer_h = height_;
    int w = width_, h = height_;
    if (current_target_) {
        buffer_w = w = current_target_->width();
        buffer_h = h = current_target_->height();
    } else if (is_offscreen()) {
        buffer_w = w = surface_->w;  // the whole surface, also when it shows a scaled picture
        buffer_h = h = surface_->h;
    } else {
        // With no rectangle given, SDL reads the viewport, which leaves out the letterbox bars. A
        // 1920 × 720 output showing 1280 × 720 has scale 1, so w is 1280 while the buffer is 1920
        // wide.
        SDL_GetRendererOutputSize(sdl(), &buffer_w, &buffer_h);
        SDL_Rect viewport;
        SDL_RenderGetViewport(sdl(), &viewport);
        float sx = 1.0f, sy = 1.0f;
        SDL_RenderGetScale(sdl(), &sx, &sy);
        w = SDL_min(static_cast<int>(viewport.w * sx), buffer_w);
        h = SDL_min(static_cast<int>(viewport.h * sy), buffer_h);
    }
    if (w <= 0 || h <= 0) return std::nullopt;
    const std::size_t pitch = static_cast<std::size_t>(buffer_w) * 4;
    std::vector<std::uint8_t> buffer(pitch * static_cast<std::size_t>(buffer_h));
    // RGBA32 means the bytes r, g, b, a in memory on any CPU, the order PixelImage holds; SDL
    // converts from the target's format.
    if (SDL_RenderReadPixels(sdl(), nullptr, SDL_PIXELFORMAT_RGBA32, buffer.data(),
                             static_cast<int>(pitch)) != 0) {
        return std::nullopt;
    }
    PixelImage image;
    image.width = w;
    image.height = h;
    // At full width the rows are already packed and only the spare ones are cut off. Otherwise
    // each row moves from the buffer's pitch to the picture's: from 7680 to 5120 bytes in the
    // 1920-wide case.
    if (w == buffer_w) {
        buffer.resize(pitch * static_cast<std::size_t>(h));
        image.rgba = std::move(buffer);
    } else {
        image.rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
        for (int row = 0; row < h; ++row) {
            std::copy_n(buffer.begin() + static_cast<std::ptrdiff_t>(pitch * row),
                        static_cast<std::ptrdiff_t>(w) * 4,
                        image.rgba.begin() + static_cast<std::ptrdiff_t>(w) * 4 * row);
        }
    }
    return image;
}

bool Renderer::save_screenshot(std::string_view path) {
    const std::string file = resolve_render_asset_path(path);
    // A path that does not resolve ends here, before the costly read.
    if (file.empty()) return false;
    const auto image = read_pixels();
    return image && save_png(*image, file);
}

// The result has no surface behind it, only the SDL texture, so it cannot be uploaded again for
// another renderer.
TextureRef Renderer::create_render_target(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    SDL_Texture* handle = SDL_CreateTexture(sdl(), SURFACE_FORMAT, SDL_TEXTUREACCESS_TARGET,
                                            width, height);
    if (!handle) return nullptr;
    SDL_SetTextureBlendMode(handle, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(handle, SDL_ScaleModeNearest);
    auto target = TextureRef(new Texture());
    target->width_ = width;
    target->height_ = height;
    target->gpu_ = handle;
    target->gpu_owner_ = life_token_;
    return target;
}

// A null reference, an ordinary picture or another renderer's target is ignored and the current
// target stays. The flush comes before the switch so that earlier drawing lands where it was meant
// to. Targets do not nest: end_target returns to the screen.
void Renderer::begin_target(const TextureRef& target) {
    if (!target || !target->is_render_target() || !same_owner(target->gpu_owner_, life_token_)) return;
    _flush_own_canvas();
    if (SDL_SetRenderTarget(sdl(), target->gpu_) == 0) current_target_ = target;
}

void Renderer::end_target() {
    _flush_own_canvas();
    if (!current_target_) return;
    SDL_SetRenderTarget(sdl(), nullptr);
    // Dropped only after SDL has let go of the texture, as this may be the last reference.
    current_target_.reset();
}

Vec2 Renderer::window_to_logical(Vec2 window_point) const {
    if (is_offscreen()) return window_point;
    float x = 0.0f, y = 0.0f;
    // SDL takes whole window points, so 10.7 counts as 10. Points on a letterbox bar fall outside
    // the logical area: with 320-pixel side bars at scale 1, x = 300 gives -20.
    SDL_RenderWindowToLogical(sdl(), static_cast<int>(window_point.x),
                              static_cast<int>(window_point.y), &x, &y);
    return {x, y};
}

SDL_Texture* Renderer::gpu_texture(const Texture& texture) {
    if (texture.gpu_ && same_owner(texture.gpu_owner_, life_token_)) return texture.gpu_;
    if (!texture.surface_) return nullptr;  // a render target of another renderer
    // A texture holds one uploaded copy, so a second renderer replaces the first one's. If the
    // owner is gone, SDL has already freed the copy and destroying it again would be a double
    // free.
    if (texture.gpu_ && !texture.gpu_owner_.expired()) SDL_DestroyTexture(texture.gpu_);
    texture.gpu_ = nullptr;
    SDL_Texture* handle = SDL_CreateTexture(sdl(), SURFACE_FORMAT, SDL_TEXTUREACCESS_STATIC,
                                            texture.width_, texture.height_);
    if (!handle) return nullptr;
    // A surface can exist before its pixels are written, so the wait must come before the upload
    // copies them.
    texture._await_pixels();
    SDL_UpdateTexture(handle, nullptr, texture.surface_->pixels, texture.surface_->pitch);
    SDL_SetTextureBlendMode(handle, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(handle, SDL_ScaleModeNearest);
    texture.gpu_ = handle;
    texture.gpu_owner_ = life_token_;
    return handle;
}

SDL_Texture* Renderer::faded_gpu_texture(const Texture& texture, std::uint8_t alpha) {
    if (!texture.surface_) return nullptr;
    if (!texture.faded_gpu_ || !same_owner(texture.faded_owner_, life_token_)) {
        if (texture.faded_gpu_ && !texture.faded_owner_.expired()) SDL_DestroyTexture(texture.faded_gpu_);
        texture.faded_gpu_ = SDL_CreateTexture(sdl(), SURFACE_FORMAT, SDL_TEXTUREACCESS_STREAMING, texture.width_,
                                               texture.height_);
        if (!texture.faded_gpu_) return nullptr;
        SDL_SetTextureBlendMode(texture.faded_gpu_, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture.faded_gpu_, SDL_ScaleModeNearest);
        texture.faded_owner_ = life_token_;
        // No opacity equals -1, so a new copy is baked below whatever alpha is asked for.
        texture.faded_alpha_ = -1;
    }
    // Drawing again at the same opacity costs nothing; alternating between two opacities bakes at
    // every change.
    if (texture.faded_alpha_ != alpha) {
        texture._await_pixels();
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture.faded_gpu_, nullptr, &pixels, &pitch) != 0) return nullptr;
        // The opacity SDL's modulation would give, (a × alpha) / 255, written once per change.
        std::uint32_t scaled[256];
        // A table saves a division per pixel. At alpha 128, a pixel of opacity 200 gets 200 × 128
        // / 255 = 100, rounded down, already shifted into the top byte.
        for (std::uint32_t a = 0; a < 256; ++a) scaled[a] = (a * alpha / 255u) << 24;
        // A fully clear run stays clear at any opacity: written on the first bake only.
        const bool first = texture.faded_alpha_ < 0 || !is_software();  // a GPU lock may not keep pixels
        for (const Texture::ClearBand& band : texture.clear_bands()) {
            // Columns from skip0 up to skip1 are left alone. In a 64-wide row clear from 10 to 50,
            // a later bake writes 0–9 and 50–63; the first has both at 0 and writes the whole row.
            const int skip0 = first ? 0 : band.clear_x0, skip1 = first ? 0 : band.clear_x1;
            for (int y = band.y0; y < band.y1; ++y) {
                const auto* src = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(texture.surface_->pixels) +
                                                                       static_cast<std::ptrdiff_t>(y) * texture.surface_->pitch);
                auto* dst = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch);
                for (int x = 0; x < skip0; ++x) dst[x] = (src[x] & 0x00FFFFFFu) | scaled[src[x] >> 24];
                for (int x = std::max(skip0, skip1); x < texture.width_; ++x)
                    dst[x] = (src[x] & 0x00FFFFFFu) | scaled[src[x] >> 24];
            }
        }
        SDL_UnlockTexture(texture.faded_gpu_);
        // Recorded only once the pixels are written, so a failed lock is tried again on the next
        // call.
        texture.faded_alpha_ = alpha;
    }
    return texture.faded_gpu_;
}

}  // namespace engine
