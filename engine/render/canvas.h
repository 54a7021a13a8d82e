#pragma once
// The drawing API handed to nodes when they draw. Everything is given in the current item's
// local coordinates and goes through the current transform (rotation, scale, negative scale to
// mirror) and colour multiplier. Drawing is gathered into one SDL_RenderGeometry call per run of
// the same texture and blend, so thousands of sprites from one sheet cost one call.
//
//   Canvas canvas(renderer);
//   canvas.set_transform(Transform2D::make({640, 360}, 0.5, {-1, 1}));   // turned and mirrored
//   canvas.draw_texture_rect(sheet, {-16, -16, 32, 32}, Rect2{32, 0, 32, 32});  // frame 1
//   canvas.draw_polygon(flame_points, Color::from_bytes(255, 229, 106));
//   canvas.draw_polyline(hitbox_corners, pink, 2.0, /*closed=*/true);
//   canvas.draw_text("SCORE 10", {24, 16}, hud_style);
//   canvas.flush();                                     // before present or a change of target
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <SDL.h>

#include "engine/math/color.h"
#include "engine/math/rect.h"
#include "engine/math/transform2d.h"
#include "engine/math/vec2.h"
#include "engine/render/text.h"
#include "engine/render/texture.h"

namespace engine {

class Renderer;

class Canvas {
public:
    /// Draws through `renderer`, which must outlive this canvas.
    explicit Canvas(Renderer& renderer);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    /// The renderer drawn through (for render targets and uploads).
    Renderer& renderer() const { return renderer_; }

    /// The local-to-screen transform for what is drawn next.
    void set_transform(const Transform2D& transform) { transform_ = transform; }
    const Transform2D& transform() const { return transform_; }
    /// The colour multiplier for what is drawn next; channels above 1 brighten textures.
    void set_modulate(Color modulate) { modulate_ = modulate; }
    Color modulate() const { return modulate_; }

    /// The whole texture with its top-left corner at `position`.
    void draw_texture(const TextureRef& texture, Vec2 position = {}, Color color = Color::white());
    /// Part of a texture (`source` in texture pixels; whole texture when absent) stretched over
    /// `dest`; the flips mirror the picture inside `dest`.
    void draw_texture_rect(const TextureRef& texture, const Rect2& dest,
                           std::optional<Rect2> source = std::nullopt, Color color = Color::white(),
                           bool flip_h = false, bool flip_v = false);
    /// A rectangle, filled or as an outline of `width` pixels centred on its edges.
    void draw_rect(const Rect2& rect, Color color, bool filled = true, double width = 1.0);
    /// A filled simple polygon, convex or concave, in either winding.
    void draw_polygon(std::span<const Vec2> points, Color color);
    /// Filled triangles: index triples into `points` (e.g. a cached triangulation).
    void draw_triangles(std::span<const Vec2> points, std::span<const int> indices, Color color);
    /// A line through the points, `width` pixels wide, sharp joints, no end caps.
    void draw_polyline(std::span<const Vec2> points, Color color, double width = 1.0,
                       bool closed = false);
    /// UTF-8 text with its top-left corner at `position` (outline and shadow around it).
    void draw_text(std::string_view text, Vec2 position, const TextStyle& style,
                   Color color = Color::white());

    /// Clips later drawing to the screen-aligned bounds of `rect` (local coordinates), within
    /// any clip already pushed. Pair with pop_clip.
    void push_clip(const Rect2& rect);
    /// Ends the innermost clip.
    void pop_clip();

    /// Sends everything gathered so far to the renderer.
    void flush();
    /// SDL_RenderGeometry calls made by this canvas so far, and runs of the same picture drawn
    /// straight into the offscreen surface's pixels.
    std::size_t draw_calls() const { return draw_calls_; }

private:
    void _begin(SDL_Texture* texture, const TextureRef& owner, SDL_BlendMode blend);
    // Drawing straight into the offscreen surface's pixels (see Renderer::direct_target): runs of
    // the same picture and blend count as one call, as a batch would.
    void _begin_direct(const Texture* texture, soft::Blend blend);
    void _draw_texture_direct(const soft::Target& target, const TextureRef& texture, const Rect2& dest,
                              const std::optional<Rect2>& source, Color color, bool flip_h, bool flip_v);
    void _blit_direct(const soft::Target& target, const TextureRef& texture, const Rect2& dest, const Rect2& source,
                      bool flip_h, bool flip_v, soft::Blend blend, soft::Tint tint);
    SDL_Color _vertex_color(Color color) const;
    void _push_quad(const Vec2 corners[4], const float u[2], const float v[2], SDL_Color color);
    /// A whole picture as quads per clear band (see Texture::clear_bands), skipping clear runs.
    void _push_banded_quads(const Texture& texture, const Rect2& dest, SDL_Color color);
    void _apply_clip();

    Renderer& renderer_;
    Transform2D transform_;
    Color modulate_ = Color::white();
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    std::vector<Vec2> scratch_points_;
    std::vector<int> scratch_indices_;
    std::vector<SDL_Rect> clips_;
    SDL_Texture* batch_texture_ = nullptr;
    TextureRef batch_owner_;  ///< keeps the batch's texture alive until it is flushed
    SDL_BlendMode batch_blend_ = SDL_BLENDMODE_BLEND;
    bool direct_run_ = false;             ///< a run of direct drawing is open
    const Texture* direct_texture_ = nullptr;
    soft::Blend direct_blend_ = soft::Blend::blend;
    std::size_t draw_calls_ = 0;
};

}  // namespace engine
