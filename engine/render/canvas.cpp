/*
 * Turns pictures, shapes, text and clips into screen drawing under the current transform and
 * modulate colour. Geometry gathers in one batch of vertices and indices, which flush hands to SDL
 * when the texture, blend mode or clip changes or the canvas is destroyed. While the renderer
 * offers a direct target, pictures that are not render targets and upright filled rectangles
 * become commands kept by the renderer instead. Starting either kind of run flushes the other, so
 * the two are never open together. Polygons, outlines and text are first reduced to triangles or
 * pictures.
 */
#include "engine/render/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/render/geometry.h"
#include "engine/render/renderer.h"

namespace engine {

namespace {

SDL_FPoint to_point(Vec2 p) {
    return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

struct Extent {
    double min_x, min_y, max_x, max_y;
};

/// The screen-aligned extent of `rect` under `t` (a corner that is not a number is passed over).
Extent screen_extent(const Transform2D& t, const Rect2& rect) {
    const Vec2 p = rect.position, s = rect.size;
    const Vec2 corners[4] = {p, {p.x + s.x, p.y}, p + s, {p.x, p.y + s.y}};
    // Starts inside out: if no corner gives a number, the minimum stays above the maximum, which
    // _blit_direct tests for before using the extent.
    Extent e{1e18, 1e18, -1e18, -1e18};
    for (const Vec2 c : corners) {
        const Vec2 q = t.xform(c);
        e.min_x = std::min(e.min_x, q.x);
        e.min_y = std::min(e.min_y, q.y);
        e.max_x = std::max(e.max_x, q.x);
        e.max_y = std::max(e.max_y, q.y);
    }
    return e;
}

/// An upright rectangle on the screen, in the float coordinates SDL places it by: its first and
/// last corner (swapped where the transform mirrors) and its extent.
struct UprightBox {
    SDL_FPoint first, last;
    float left, top, right, bottom;
    bool on_some_screen;  ///< false far beyond any screen, or for a corner that is not a number
};

UprightBox upright_box(const Transform2D& t, const Rect2& rect) {
    UprightBox box;
    box.first = to_point(t.xform(rect.position));
    box.last = to_point(t.xform(rect.position + rect.size));
    box.left = std::min(box.first.x, box.last.x);
    box.top = std::min(box.first.y, box.last.y);
    box.right = std::max(box.first.x, box.last.x);
    box.bottom = std::max(box.first.y, box.last.y);
    // The limit of 1e7 also keeps the coordinates within what the callers can cast to int.
    box.on_some_screen = box.left > -1e7f && box.top > -1e7f && box.right < 1e7f && box.bottom < 1e7f;
    return box;
}

SDL_Color to_sdl(Color c) {
    return {Color::to_byte(c.r), Color::to_byte(c.g), Color::to_byte(c.b), Color::to_byte(c.a)};
}

}  // namespace

Canvas::Canvas(Renderer& renderer) : renderer_(renderer) {
    // Room for 1024 quads, at four vertices and six indices each, before either vector has to
    // grow.
    vertices_.reserve(4096);
    indices_.reserve(6144);
}

Canvas::~Canvas() {
    flush();
    // Clips still pushed at the end would otherwise stay set on the SDL renderer after this canvas
    // is gone.
    if (!clips_.empty()) SDL_RenderSetClipRect(renderer_.sdl_state(), nullptr);
}

// Goes on with the open batch when texture and blend mode match, else flushes and starts a new
// one. Call it before adding vertices, since the flush empties the arrays. The owner reference
// keeps the texture alive until the batch is drawn.
void Canvas::_begin(SDL_Texture* texture, const TextureRef& owner, SDL_BlendMode blend) {
    if (!direct_run_ && texture == batch_texture_ && blend == batch_blend_) return;
    flush();
    batch_texture_ = texture;
    batch_owner_ = owner;
    batch_blend_ = blend;
}

// Closes whichever run is open. A geometry batch is submitted here; a direct run has already given
// its commands to the renderer, so it is only counted as one draw call. With nothing open it draws
// and counts nothing.
void Canvas::flush() {
    if (!indices_.empty()) {
        if (batch_texture_) SDL_SetTextureBlendMode(batch_texture_, batch_blend_);
        SDL_RenderGeometry(renderer_.sdl(), batch_texture_, vertices_.data(),
                           static_cast<int>(vertices_.size()), indices_.data(),
                           static_cast<int>(indices_.size()));
        // The blend mode belongs to the texture, not to the call, so it is put back to blending
        // for whoever draws the texture next.
        if (batch_texture_ && batch_blend_ != SDL_BLENDMODE_BLEND) {
            SDL_SetTextureBlendMode(batch_texture_, SDL_BLENDMODE_BLEND);
        }
        ++draw_calls_;
    } else if (direct_run_) {
        ++draw_calls_;
    }
    direct_run_ = false;
    direct_texture_ = nullptr;
    vertices_.clear();
    indices_.clear();
    // The cleared state is that of an untextured, blended batch, so a plain shape drawn next
    // passes _begin without another flush.
    batch_texture_ = nullptr;
    batch_owner_.reset();
    batch_blend_ = SDL_BLENDMODE_BLEND;
}

SDL_Color Canvas::_vertex_color(Color color) const {
    return to_sdl(color * modulate_);
}

// Corners come in the order top left, top right, bottom right, bottom left, before the transform;
// u and v hold the first and last texture coordinate of each axis. The caller must have opened a
// matching batch with _begin.
void Canvas::_push_quad(const Vec2 corners[4], const float u[2], const float v[2], SDL_Color color) {
    const int base = static_cast<int>(vertices_.size());
    const float us[4] = {u[0], u[1], u[1], u[0]};
    const float vs[4] = {v[0], v[0], v[1], v[1]};
    // Under a mirroring transform the quad would reach the screen right to left, which SDL's
    // software renderer rasterises as triangles instead of copying: the corners go in mirrored
    // order instead (each keeps its own texture coordinate, so the picture is the same).
    static constexpr int STRAIGHT[4] = {0, 1, 2, 3};
    static constexpr int MIRRORED[4] = {1, 0, 3, 2};
    // A negative determinant means the transform mirrors. Under a horizontal mirror the order 1,
    // 0, 3, 2 starts with the top right corner, which then lies on the left of the screen.
    const int* order = transform_.determinant() < 0.0 ? MIRRORED : STRAIGHT;
    for (int k = 0; k < 4; ++k) {
        const int i = order[k];
        vertices_.push_back(SDL_Vertex{to_point(transform_.xform(corners[i])), color, {us[i], vs[i]}});
    }
    // Two triangles share the diagonal from the first to the third corner. `base` offsets them
    // past the vertices already in the batch.
    indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void Canvas::draw_texture(const TextureRef& texture, Vec2 position, Color color) {
    if (!texture) return;
    draw_texture_rect(texture, Rect2{position, texture->size()}, std::nullopt, color);
}

void Canvas::draw_texture_rect(const TextureRef& texture, const Rect2& dest,
                               std::optional<Rect2> source, Color color, bool flip_h, bool flip_v) {
    if (!texture || texture->width() <= 0 || texture->height() <= 0) return;
    // Render targets are left out of the direct path and drawn through SDL even when a direct
    // target exists.
    if (const soft::Target* target = renderer_.direct_target(); target && !texture->is_render_target()) {
        _draw_texture_direct(*target, texture, dest, source, color * modulate_, flip_h, flip_v);
        return;
    }
    SDL_Texture* gpu = renderer_.gpu_texture(*texture);
    if (!gpu) return;
    const Rect2 src = source.value_or(Rect2{{0.0, 0.0}, texture->size()});
    const double tw = texture->width(), th = texture->height();
    // Texture coordinates run from 0 to 1: a 16-pixel region at x = 16 of a 64-pixel picture gives
    // 0.25 to 0.5. Flipping swaps the two ends and leaves the destination corners alone.
    float u[2] = {static_cast<float>(src.position.x / tw),
                  static_cast<float>((src.position.x + src.size.x) / tw)};
    float v[2] = {static_cast<float>(src.position.y / th),
                  static_cast<float>((src.position.y + src.size.y) / th)};
    if (flip_h) std::swap(u[0], u[1]);
    if (flip_v) std::swap(v[0], v[1]);
    const Vec2 p = dest.position, s = dest.size;
    const Vec2 corners[4] = {p, {p.x + s.x, p.y}, p + s, {p.x, p.y + s.y}};

    const Color c = color * modulate_;
    if (c.a <= 0.0) return;
    SDL_Color vertex = to_sdl(c);
    bool baked = false;
    // In software rendering, a picture that bakes its opacity is swapped for a copy already faded
    // to this alpha. The vertex alpha then becomes 255, or the fading would be applied twice.
    // Colours above 1 are excluded because they need the adding passes below; without a faded copy
    // the ordinary path goes on.
    if (vertex.a < 255 && texture->bakes_opacity() && renderer_.is_software() && c.r <= 1.0 && c.g <= 1.0 && c.b <= 1.0) {
        if (SDL_Texture* faded = renderer_.faded_gpu_texture(*texture, vertex.a)) {
            gpu = faded;
            vertex.a = 255;
            baked = true;
        }
    }
    // An opaque picture drawn at full opacity covers what is under it: copied, not blended.
    const bool covers = !baked && vertex.a == 255 && texture->is_opaque();
    _begin(gpu, texture, covers ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    // The clear bands are measured on the whole, unflipped picture, so a region or a flip takes
    // the single quad instead.
    if (baked && !source && !flip_h && !flip_v) {
        _push_banded_quads(*texture, dest, vertex);
        return;  // baked pictures never brighten (their multiplier is at most 1)
    }
    _push_quad(corners, u, v, vertex);
    // A multiplier above 1 brightens: the picture is added again, scaled by what is left over.
    double extra_r = c.r - 1.0, extra_g = c.g - 1.0, extra_b = c.b - 1.0;
    // A multiplier of 2.5 leaves 1.5 after the first quad, so the picture is added at 1.0 and then
    // at 0.5. Channels already used up are clamped to 0 and add nothing. The first pass changes
    // the blend mode and so flushes; later passes join its batch.
    while (extra_r > 0.0 || extra_g > 0.0 || extra_b > 0.0) {
        const Color add{std::clamp(extra_r, 0.0, 1.0), std::clamp(extra_g, 0.0, 1.0),
                        std::clamp(extra_b, 0.0, 1.0), c.a};
        _begin(gpu, texture, SDL_BLENDMODE_ADD);
        _push_quad(corners, u, v, to_sdl(add));
        extra_r -= 1.0;
        extra_g -= 1.0;
        extra_b -= 1.0;
    }
}

// Opens a run of direct commands, flushing waiting geometry to SDL before the first of them is
// kept. Texture and blend mode are stored only to tell where one run ends, which decides the draw
// call count; the pointer is never followed and owns nothing.
void Canvas::_begin_direct(const Texture* texture, soft::Blend blend) {
    if (direct_run_ && texture == direct_texture_ && blend == direct_blend_) return;
    flush();
    direct_run_ = true;
    direct_texture_ = texture;
    direct_blend_ = blend;
}

// The direct counterpart of the geometry path in draw_texture_rect. `c` already includes the
// modulate colour, so it must not be multiplied in again. Each brightening pass repeats the same
// blit with additive blending.
void Canvas::_draw_texture_direct(const soft::Target& target, const TextureRef& picture, const Rect2& dest,
                                  const std::optional<Rect2>& source, Color c, bool flip_h, bool flip_v) {
    const Texture& texture = *picture;
    if (c.a <= 0.0) return;
    const SDL_Color vertex = to_sdl(c);
    const soft::Tint tint{vertex.r, vertex.g, vertex.b, vertex.a};
    const Rect2 src = source.value_or(Rect2{{0.0, 0.0}, texture.size()});
    // An opaque picture drawn at full opacity covers what is under it: copied, not blended.
    const soft::Blend blend = vertex.a == 255 && texture.is_opaque() ? soft::Blend::none : soft::Blend::blend;
    _begin_direct(&texture, blend);
    _blit_direct(target, picture, dest, src, flip_h, flip_v, blend, tint);
    // A multiplier above 1 brightens: the picture is added again, scaled by what is left over.
    double extra_r = c.r - 1.0, extra_g = c.g - 1.0, extra_b = c.b - 1.0;
    while (extra_r > 0.0 || extra_g > 0.0 || extra_b > 0.0) {
        const SDL_Color add = to_sdl(Color{std::clamp(extra_r, 0.0, 1.0), std::clamp(extra_g, 0.0, 1.0),
                                           std::clamp(extra_b, 0.0, 1.0), c.a});
        _begin_direct(&texture, soft::Blend::add);
        _blit_direct(target, picture, dest, src, flip_h, flip_v, soft::Blend::add, {add.r, add.g, add.b, add.a});
        extra_r -= 1.0;
        extra_g -= 1.0;
        extra_b -= 1.0;
    }
}

void Canvas::_blit_direct(const soft::Target& target, const TextureRef& picture, const Rect2& dest,
                          const Rect2& source, bool flip_h, bool flip_v, soft::Blend blend, soft::Tint tint) {
    const Texture& texture = *picture;
    soft::IntRect clip{0, 0, target.width, target.height};
    if (!clips_.empty()) {
        // The top of the stack is enough, because push_clip has already cut it to the clips
        // beneath.
        const SDL_Rect& c = clips_.back();
        clip = {c.x, c.y, c.w, c.h};
        if (clip.w <= 0 || clip.h <= 0) return;
    }
    // The source in whole pixels, rounded as SDL rounds a quad's texture coordinates.
    const float tw = static_cast<float>(texture.width()), th = static_cast<float>(texture.height());
    const float u0 = static_cast<float>(source.position.x / texture.width());
    const float v0 = static_cast<float>(source.position.y / texture.height());
    const float u1 = static_cast<float>((source.position.x + source.size.x) / texture.width());
    const float v1 = static_cast<float>((source.position.y + source.size.y) / texture.height());
    // Positions and sizes are cut toward zero: a region at x = 10.5, 20 wide, in a 64-pixel
    // picture starts at 10 and measures 30.5 - 10 = 20.5, so 20 pixels.
    soft::IntRect src{static_cast<int>(u0 * tw), static_cast<int>(v0 * th), 0, 0};
    src.w = static_cast<int>(u1 * tw - static_cast<float>(src.x));
    src.h = static_cast<int>(v1 * th - static_cast<float>(src.y));
    if (src.w <= 0 || src.h <= 0) return;
    soft::Command step;
    step.source = texture.software_source();
    step.clip = clip;
    step.blend = blend;
    step.tint = tint;
    std::shared_ptr<const void> owner = picture;

    // Both cross terms zero means no turn and no skew. A quarter turn has cross terms, so it takes
    // the affine path below.
    if (transform_.x.y == 0.0 && transform_.y.x == 0.0) {
        // Upright (mirrored or not): a rectangle of whole pixels, placed as SDL places a copy.
        const UprightBox box = upright_box(transform_, dest);
        if (!box.on_some_screen) return;
        const SDL_FPoint a = box.first, b = box.last;
        const float left = box.left, top = box.top;
        // The size from the scale alone, not from where the corners fall: a picture moving by
        // fractions of a pixel (a shaking battlefield) keeps its size, and its scaled copy.
        const double width = std::abs(dest.size.x * transform_.x.x), height = std::abs(dest.size.y * transform_.y.y);
        // The negated test also stops sizes that are not numbers, before the casts to int.
        if (!(width < 1e7 && height < 1e7)) return;
        const soft::IntRect to{static_cast<int>(left), static_cast<int>(top), static_cast<int>(static_cast<float>(width)),
                               static_cast<int>(static_cast<float>(height))};
        if (to.w <= 0 || to.h <= 0) return;
        // A mirror from the transform or a negative size and a requested flip cancel each other,
        // hence the inequality.
        const bool mirror_x = (b.x < a.x) != flip_h, mirror_y = (b.y < a.y) != flip_v;
        // True only for a plain, unblended copy whose rectangle and clip both reach every edge of
        // the target. On a 320x180 target, a 324x184 picture at (-2, -2) qualifies; a
        // 320-pixel-wide one at x = 1 does not.
        const bool covers_screen = blend == soft::Blend::none && tint.plain() && to.x <= 0 && to.y <= 0 &&
                                   to.x + to.w >= target.width && to.y + to.h >= target.height && clip.x <= 0 &&
                                   clip.y <= 0 && clip.x + clip.w >= target.width && clip.y + clip.h >= target.height;
        renderer_.settle_clear(covers_screen);
        if (src.w != to.w || src.h != to.h) {
            // Drawn larger or smaller than itself: a big picture drawn at the same size frame
            // after frame is scaled once and then copied.
            if (auto scaled = texture.scaled_copy(src, to.w, to.h)) {
                step.source = {scaled->data(), to.w, to.w, to.h, nullptr};
                src = {0, 0, to.w, to.h};
                // The command holds a bare pointer into the scaled pixels, so the copy replaces
                // the picture as the owner passed to keep. If no copy came back, the command
                // retains the original source and its differing sizes.
                owner = std::move(scaled);
            }
        }
        step.kind = soft::Command::Kind::rect;
        step.source_rect = src;
        step.dest = to;
        step.flip_h = mirror_x;
        step.flip_v = mirror_y;
        renderer_.keep(step, std::move(owner));
        return;
    }
    // Turned: every covered pixel looks up its source through the inverse transform.
    renderer_.settle_clear(false);
    // A flattened transform has no inverse, and an empty destination would divide by zero below.
    if (std::abs(transform_.determinant()) < 1e-12 || dest.size.x == 0.0 || dest.size.y == 0.0) return;
    const Transform2D inverse = transform_.affine_inverse();
    // Maps local coordinates to source pixels. For 16 source pixels from 0 drawn 32 wide at x =
    // 100, kx is 0.5 and ox is -50, so local 116 reads pixel 8. Flipped, kx is -0.5 and ox is 66:
    // local 100 gives 16 and local 132 gives 0.
    double kx = src.w / dest.size.x, ky = src.h / dest.size.y;
    double ox = src.x - dest.position.x * kx, oy = src.y - dest.position.y * ky;
    if (flip_h) {
        kx = -kx;
        ox = src.x + src.w + dest.position.x * (src.w / dest.size.x);
    }
    if (flip_v) {
        ky = -ky;
        oy = src.y + src.h + dest.position.y * (src.h / dest.size.y);
    }
    // Joins the inverse transform with that mapping, so a screen point goes straight to the
    // source: x is [0]*X + [2]*Y + [4], and y is [1]*X + [3]*Y + [5].
    const double to_source[6] = {kx * inverse.x.x, ky * inverse.x.y, kx * inverse.y.x,
                                 ky * inverse.y.y, kx * inverse.origin.x + ox, ky * inverse.origin.y + oy};
    for (int i = 0; i < 6; ++i) step.to_source[i] = to_source[i];
    const auto [min_x, min_y, max_x, max_y] = screen_extent(transform_, dest);
    // Beyond any screen, or not a number (which no comparison lets through): nothing to visit.
    if (!(min_x > -1e7 && min_y > -1e7 && max_x < 1e7 && max_y < 1e7 && min_x <= max_x && min_y <= max_y)) return;
    // Rounded outward so that partly covered edge pixels are visited: an extent from 10.2 to 20.1
    // becomes 11 pixels starting at 10.
    const soft::IntRect bounds{static_cast<int>(std::floor(min_x)), static_cast<int>(std::floor(min_y)),
                               static_cast<int>(std::ceil(max_x) - std::floor(min_x)),
                               static_cast<int>(std::ceil(max_y) - std::floor(min_y))};
    step.kind = soft::Command::Kind::affine;
    step.source_rect = src;
    step.dest = bounds;
    renderer_.keep(step, std::move(owner));
}

void Canvas::_push_banded_quads(const Texture& texture, const Rect2& dest, SDL_Color vertex) {
    // Band by band, leaving out each band's clear run: SDL would blend it to no effect.
    const double tw = texture.width(), th = texture.height();
    const double sx = dest.size.x / tw, sy = dest.size.y / th;
    const auto push = [&](int x0, int x1, int y0, int y1) {
        // A clear run that touches an edge of the picture leaves an empty piece on that side,
        // which is dropped.
        if (x1 <= x0) return;
        const Vec2 a{dest.position.x + x0 * sx, dest.position.y + y0 * sy};
        const Vec2 b{dest.position.x + x1 * sx, dest.position.y + y1 * sy};
        const Vec2 corners[4] = {a, {b.x, a.y}, b, {a.x, b.y}};
        const float u[2] = {static_cast<float>(x0 / tw), static_cast<float>(x1 / tw)};
        const float v[2] = {static_cast<float>(y0 / th), static_cast<float>(y1 / th)};
        _push_quad(corners, u, v, vertex);
    };
    // In a picture 100 wide, a band clear from 30 to 70 becomes two quads, 0 to 30 and 70 to 100.
    // A band without a clear run is pushed at full width.
    for (const Texture::ClearBand& band : texture.clear_bands()) {
        if (band.clear_x1 <= band.clear_x0) {
            push(0, texture.width(), band.y0, band.y1);
            continue;
        }
        push(0, band.clear_x0, band.y0, band.y1);
        push(band.clear_x1, texture.width(), band.y0, band.y1);
    }
}

void Canvas::draw_rect(const Rect2& rect, Color color, bool filled, double width) {
    const Vec2 p = rect.position, s = rect.size;
    const Vec2 corners[4] = {p, {p.x + s.x, p.y}, p + s, {p.x, p.y + s.y}};
    if (!filled) {
        // An outline is a closed stroke through the four corners; `width` matters only here.
        draw_polyline(corners, color, width, true);
        return;
    }
    const SDL_Color c = _vertex_color(color);
    if (c.a == 0) return;
    const soft::Target* target = renderer_.direct_target();
    if (target && transform_.x.y == 0.0 && transform_.y.x == 0.0) {
        // Upright on the offscreen surface: filled straight into its pixels, placed as SDL
        // places a filled rectangle.
        const UprightBox box = upright_box(transform_, rect);
        if (!box.on_some_screen) return;
        soft::IntRect area{static_cast<int>(box.left), static_cast<int>(box.top), static_cast<int>(box.right - box.left),
                           static_cast<int>(box.bottom - box.top)};
        // The clip is applied to the area itself, so the command's clip and destination are the
        // same rectangle, and one that lies wholly outside is dropped.
        if (!clips_.empty()) {
            const SDL_Rect& clip = clips_.back();
            const int x0 = std::max(area.x, clip.x), y0 = std::max(area.y, clip.y);
            const int x1 = std::min(area.x + area.w, clip.x + clip.w), y1 = std::min(area.y + area.h, clip.y + clip.h);
            area = {x0, y0, x1 - x0, y1 - y0};
        }
        if (area.w <= 0 || area.h <= 0) return;
        _begin_direct(nullptr, c.a == 255 ? soft::Blend::none : soft::Blend::blend);
        renderer_.settle_clear(false);
        soft::Command fill;
        fill.kind = soft::Command::Kind::fill_blend;
        fill.clip = fill.dest = area;
        // Packed with alpha in the top byte, then red, green and blue: opaque red is 0xFFFF0000.
        fill.argb = (std::uint32_t{c.a} << 24) | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
        renderer_.keep(fill, nullptr);
        return;
    }
    _begin(nullptr, nullptr, SDL_BLENDMODE_BLEND);
    const float zero[2] = {0.0f, 0.0f};
    _push_quad(corners, zero, zero, c);
}

// The scratch index list is a member so that its memory is reused from call to call. A polygon
// that cannot be triangulated draws nothing.
void Canvas::draw_polygon(std::span<const Vec2> points, Color color) {
    scratch_indices_.clear();
    if (!triangulate_polygon(points, scratch_indices_)) return;
    draw_triangles(points, scratch_indices_, color);
}

void Canvas::draw_triangles(std::span<const Vec2> points, std::span<const int> indices, Color color) {
    const SDL_Color c = _vertex_color(color);
    if (c.a == 0 || points.empty() || indices.size() < 3) return;
    _begin(nullptr, nullptr, SDL_BLENDMODE_BLEND);
    // Read after _begin, which may have flushed and emptied the vertex array.
    const int base = static_cast<int>(vertices_.size());
    for (const Vec2 p : points) {
        vertices_.push_back(SDL_Vertex{to_point(transform_.xform(p)), c, {0.0f, 0.0f}});
    }
    const int count = static_cast<int>(points.size());
    // Leftover indices that make no full triangle are ignored: of 8, the first 6 are used.
    const std::size_t whole = indices.size() - indices.size() % 3;
    for (std::size_t i = 0; i < whole; i += 3) {
        const int a = indices[i], b = indices[i + 1], d = indices[i + 2];
        // A triangle naming a point outside the span is skipped by itself; the others are still
        // drawn.
        if (a < 0 || b < 0 || d < 0 || a >= count || b >= count || d >= count) continue;
        indices_.insert(indices_.end(), {base + a, base + b, base + d});
    }
}

// stroke_polyline fills the scratch points and indices with the outline's triangles, and
// draw_triangles copies them into the batch, so the next call may overwrite them.
void Canvas::draw_polyline(std::span<const Vec2> points, Color color, double width, bool closed) {
    scratch_points_.clear();
    scratch_indices_.clear();
    if (!stroke_polyline(points, width, closed, scratch_points_, scratch_indices_)) return;
    draw_triangles(scratch_points_, scratch_indices_, color);
}

void Canvas::draw_text(std::string_view text, Vec2 position, const TextStyle& style, Color color) {
    if (text.empty()) return;
    const FontRef face = font_or_default(style.font);
    if (!face) return;
    // The shadow goes first so that the text lies over it. Its fill and outline share one colour,
    // making a single silhouette. Its opacity is the shadow's alpha times the text's, so 0.5 and
    // 0.5 give 0.25; the red, green and blue of `color` tint only the text.
    if (style.shadow_color.a > 0.0) {
        const RenderedText shadow = render_text(text, *face, style.size, style.shadow_color,
                                                style.outline_size, style.shadow_color);
        if (shadow.texture) {
            draw_texture(shadow.texture, position + style.shadow_offset + shadow.offset,
                         Color{1.0, 1.0, 1.0, style.shadow_color.a} * Color{1.0, 1.0, 1.0, color.a});
        }
    }
    const RenderedText run = render_text(text, *face, style.size, style.color, style.outline_size,
                                         style.outline_color);
    if (run.texture) {
        draw_texture(run.texture, position + run.offset,
                     Color{color.r, color.g, color.b, color.a * style.color.a});
    }
}

// The clip is an upright pixel rectangle, so a turned `rect` clips to its bounding box. Edges
// round outward: 10.4 to 20.2 becomes 11 pixels from 10.
void Canvas::push_clip(const Rect2& rect) {
    const auto [min_x, min_y, max_x, max_y] = screen_extent(transform_, rect);
    SDL_Rect clip{static_cast<int>(std::floor(min_x)), static_cast<int>(std::floor(min_y)), 0, 0};
    clip.w = std::max(0, static_cast<int>(std::ceil(max_x)) - clip.x);
    clip.h = std::max(0, static_cast<int>(std::ceil(max_y)) - clip.y);
    if (!clips_.empty()) {
        SDL_Rect inner;
        // Without overlap an empty clip is still pushed, so each push has its own pop and nothing
        // shows in between.
        if (!SDL_IntersectRect(&clip, &clips_.back(), &inner)) inner = SDL_Rect{0, 0, 0, 0};
        clip = inner;
    }
    // Waiting geometry belongs to the old clip and must reach SDL before the clip changes;
    // pop_clip flushes for the same reason.
    flush();
    clips_.push_back(clip);
    _apply_clip();
}

void Canvas::pop_clip() {
    if (clips_.empty()) return;
    flush();
    clips_.pop_back();
    _apply_clip();
}

// Brings SDL's clip in line with the top of the stack, or removes it when the stack is empty.
void Canvas::_apply_clip() {
    if (clips_.empty()) {
        SDL_RenderSetClipRect(renderer_.sdl_state(), nullptr);
        return;
    }
    const SDL_Rect& clip = clips_.back();
    if (clip.w <= 0 || clip.h <= 0) {
        // An empty clip shows nothing: a one-pixel rectangle outside the target does that.
        const SDL_Rect nowhere{-2, -2, 1, 1};
        SDL_RenderSetClipRect(renderer_.sdl_state(), &nowhere);
        return;
    }
    SDL_RenderSetClipRect(renderer_.sdl_state(), &clip);
}

}  // namespace engine
