// Drawing cost of a stress frame on the offscreen (software) renderer, drawn as the battle draws:
// an opaque full-screen background, 2,000 transformed sprites from one sheet (a third of them
// mirrored), 200 outlined labels, 50 concave polygons and a full-screen vignette at part opacity.
//
//   BM_EngineStressFrame   the scene tree drawn by draw_tree (walk, sort, batching canvas)
//   BM_BareSdlStressFrame  the same quads, texts and triangles sent straight to SDL_RenderGeometry
//   BM_EngineOverBareRatio both alternated frame by frame, with the ratio of their times
//
// The engine's frame should stay within 1.25 times the bare loop's.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <benchmark/benchmark.h>

#include "engine/core/node2d.h"
#include "engine/core/scene_tree.h"
#include "engine/render/canvas.h"
#include "engine/render/draw_tree.h"
#include "engine/render/font.h"
#include "engine/render/geometry.h"
#include "engine/render/polygon_node.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite.h"
#include "engine/render/text.h"

namespace {

using namespace engine;

// Times one fixed 2D frame drawn two ways over the same offscreen renderer. StressScene::build
// makes the pictures, then fills both a scene tree and a set of ready SDL textures, text
// rectangles and star triangles from the same placement functions, so the two paths draw matching
// content. A benchmark must call build first and stop if it returns false. After that draw_engine
// and draw_bare can run in either order: both clear the target first, and both advance the shared
// frame_ counter that turns the sprites. The ratio benchmark alternates them and adds up their
// times apart.
constexpr int SPRITES = 2000;
constexpr int LABELS = 200;
constexpr int POLYGONS = 50;
// Used for rows as well as columns, so the sheet has 4 × 4 = 16 frames. The literal 16 in `i % 16`
// depends on this and must change with it.
constexpr int SHEET_COLUMNS = 4;
constexpr int FRAME_PIXELS = 16;

const std::string FONT_PATH = std::string(SKYREND_SOURCE_PACK_DIR) + "/fonts/jersey_10.ttf";

// A full-screen picture: opaque (the background) or a red ring that fades in toward the edges
// (the damage vignette).
TextureRef make_screen_picture(bool vignette) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(LOGICAL_WIDTH) * LOGICAL_HEIGHT * 4);
    for (int y = 0; y < LOGICAL_HEIGHT; ++y) {
        for (int x = 0; x < LOGICAL_WIDTH; ++x) {
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * LOGICAL_WIDTH + x) * 4];
            // Distance of the pixel's centre from the middle of the screen, as a fraction of its
            // width and height: from -0.5 to 0.5 on both axes.
            const double du = (x + 0.5) / LOGICAL_WIDTH - 0.5, dv = (y + 0.5) / LOGICAL_HEIGHT - 0.5;
            // The root is 0 in the middle and 1 in the corners; taking off 0.5 and doubling keeps
            // the inner half clear. Halfway along a side (du 0.5, dv 0) the root is about 0.71, so
            // edge is about 0.41.
            const double edge = std::clamp((std::sqrt(2.0 * (du * du + dv * dv)) - 0.5) * 2.0, 0.0, 1.0);
            // The gradients must stay within a byte: red reaches 255 at y = 1175, green at x =
            // 1991.
            p[0] = vignette ? 224 : static_cast<std::uint8_t>(60 + y / 6);
            p[1] = vignette ? 42 : static_cast<std::uint8_t>(90 + x / 12);
            p[2] = vignette ? 42 : 160;
            p[3] = vignette ? static_cast<std::uint8_t>(edge * 255.0) : 255;
        }
    }
    return Texture::from_rgba(LOGICAL_WIDTH, LOGICAL_HEIGHT, rgba);
}

// Applied as a modulate colour in the tree and baked into the texture for the bare loop; both must
// use this value or the frames differ.
constexpr double VIGNETTE_OPACITY = 0.25;

// A 4 × 4 sheet of 16 × 16 frames, each a different colour with a transparent corner.
TextureRef make_sheet() {
    const int size = SHEET_COLUMNS * FRAME_PIXELS;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size * size * 4));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Frames count row by row: pixel x = 20, y = 35 lies in column 1 of row 2, which is
            // frame 2 * 4 + 1 = 9.
            const int frame = (y / FRAME_PIXELS) * SHEET_COLUMNS + x / FRAME_PIXELS;
            // Clears a 15-pixel triangle at the frame's top left, so the sheet has real
            // transparency and cannot be drawn as an opaque picture.
            const bool corner = (x % FRAME_PIXELS) + (y % FRAME_PIXELS) < 5;
            std::uint8_t* p = &rgba[static_cast<std::size_t>((y * size + x) * 4)];
            // With frames 0 to 15 the channels stay in a byte: red ends at 235, green at 65, blue
            // at 165.
            p[0] = static_cast<std::uint8_t>(40 + frame * 13);
            p[1] = static_cast<std::uint8_t>(200 - frame * 9);
            p[2] = static_cast<std::uint8_t>(90 + frame * 5);
            p[3] = corner ? 0 : 255;
        }
    }
    return Texture::from_rgba(size, size, rgba);
}

// Ten corners, 36 degrees apart, alternating between radius 22 and 9. The inner corners make the
// outline concave, so it has to be triangulated and cannot be drawn as a simple fan from one
// corner.
std::vector<Vec2> star_points() {
    std::vector<Vec2> points;
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 == 0 ? 22.0 : 9.0;
        points.push_back(Vec2::from_angle(i * TAU / 10.0) * r);
    }
    return points;
}

// Scatters sprites without a random generator, so runs are alike. Sprite 100 lands at x = 20 +
// 3700 % 1240 = 1240, y = 20 + 5300 % 680 = 560. The pair repeats after 21,080 sprites, so none of
// the 2,000 share a place.
Vec2 sprite_position(int i) { return {20.0 + (i * 37) % 1240, 20.0 + (i * 53) % 680}; }
// In radians. The frame term changes each sprite's transform from one frame to the next, so
// neither path can reuse the last frame's corners.
double sprite_rotation(int i, int frame) { return i * 0.01 + frame * 0.02; }
Vec2 sprite_scale(int i) { return {i % 3 == 0 ? -1.5 : 1.5, 1.5}; }
// Ten labels to a row: label 199 is column 9 of row 19, at x = 1135, y = 675.
Vec2 label_position(int i) { return {10.0 + (i % 10) * 125.0, 10.0 + (i / 10) * 35.0}; }
Vec2 polygon_position(int i) { return {40.0 + (i % 10) * 120.0, 200.0 + (i / 10) * 100.0}; }

TextStyle label_style(const FontRef& font) {
    return TextStyle{.font = font, .size = 20, .color = Color(1.0, 0.9, 0.42), .outline_size = 4,
                     .outline_color = Color(0.25, 0.24, 0.34)};
}

// Draws its text at its own origin; the place on screen comes from the node's position, set in
// _build_tree.
struct Label : Node2D {
    Label(std::string text, TextStyle style) : Node2D("Label"), text_(std::move(text)), style_(std::move(style)) {}
    void _draw(Canvas& canvas) override { canvas.draw_text(text_, {}, style_); }
    std::string text_;
    TextStyle style_;
};

// Both versions of the frame over one offscreen renderer, built once.
class StressScene {
public:
    // Makes the pictures and the font first, since both _build_tree and _build_bare use them. On
    // false the scene is unfinished and must not be drawn.
    bool build() {
        renderer_ = Renderer::create_offscreen();
        sheet_ = make_sheet();
        font_ = FontFace::load(FONT_PATH);
        background_ = make_screen_picture(false);
        vignette_ = make_screen_picture(true);
        if (!renderer_ || !sheet_ || !font_ || !background_ || !vignette_) return false;
        vignette_->set_bakes_opacity(true);
        _build_tree();
        _build_bare();
        return true;
    }

    /// The engine's frame: the tree walked, sorted and drawn through the batching canvas.
    void draw_engine() {
        // Done inside the timed frame on purpose: draw_bare also works out its rotations while it
        // is being timed.
        for (int i = 0; i < SPRITES; ++i) {
            sprites_[static_cast<std::size_t>(i)]->set_rotation(sprite_rotation(i, frame_));
        }
        renderer_->clear(Color::black());
        draw_tree(tree_, *renderer_);
        renderer_->present();
        ++frame_;
        // Counted apart from frame_, which draw_bare advances too; engine_draw_calls divides by
        // this.
        ++engine_frames_;
    }

    /// The same quads, triangles and texts sent straight to SDL.
    void draw_bare() {
        SDL_Renderer* sdl = renderer_->sdl();
        SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
        SDL_RenderClear(sdl);
        SDL_RenderCopy(sdl, background_gpu_, nullptr, nullptr);
        vertices_.clear();
        indices_.clear();
        const float cell = 1.0f / SHEET_COLUMNS;
        const SDL_Color white{255, 255, 255, 255};
        for (int i = 0; i < SPRITES; ++i) {
            const Transform2D t = Transform2D::make(sprite_position(i), sprite_rotation(i, frame_), sprite_scale(i));
            // Turns frame `i % 16` into a sheet cell: sprite 23 shows frame 7, column 3 of row 1,
            // so u0 = 0.75 and v0 = 0.25. This must match set_frame in _build_tree.
            const float u0 = static_cast<float>(i % 16 % SHEET_COLUMNS) * cell;
            const float v0 = static_cast<float>(i % 16 / SHEET_COLUMNS) * cell;
            const Vec2 corners[4] = {{-8, -8}, {8, -8}, {8, 8}, {-8, 8}};
            const float us[4] = {u0, u0 + cell, u0 + cell, u0};
            const float vs[4] = {v0, v0, v0 + cell, v0 + cell};
            const int base = static_cast<int>(vertices_.size());
            for (int k = 0; k < 4; ++k) {
                const Vec2 p = t.xform(corners[k]);
                vertices_.push_back({{static_cast<float>(p.x), static_cast<float>(p.y)}, white, {us[k], vs[k]}});
            }
            // Two triangles share the diagonal from corner 0 to corner 2. `base` shifts the
            // indices to this sprite's four vertices, as all sprites go out in one call.
            indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
        SDL_RenderGeometry(sdl, sheet_gpu_, vertices_.data(), static_cast<int>(vertices_.size()),
                           indices_.data(), static_cast<int>(indices_.size()));
        vertices_.clear();
        indices_.clear();
        // The tree's polygon colour (1.0, 0.5, 0.2, 0.8) in bytes.
        const SDL_Color orange{255, 128, 51, 204};
        for (int i = 0; i < POLYGONS; ++i) {
            const Vec2 at = polygon_position(i);
            const int base = static_cast<int>(vertices_.size());
            for (const Vec2 p : star_) {
                vertices_.push_back({{static_cast<float>(p.x + at.x), static_cast<float>(p.y + at.y)}, orange, {0, 0}});
            }
            for (const int k : star_triangles_) indices_.push_back(base + k);
        }
        SDL_RenderGeometry(sdl, nullptr, vertices_.data(), static_cast<int>(vertices_.size()),
                           indices_.data(), static_cast<int>(indices_.size()));
        // Vignette after the polygons and before the texts: the order in which _build_tree adds
        // them, so that what covers what stays the same.
        SDL_RenderCopy(sdl, vignette_gpu_, nullptr, nullptr);
        for (std::size_t i = 0; i < texts_.size(); ++i) SDL_RenderCopyF(sdl, texts_[i], nullptr, &text_rects_[i]);
        // SDL may queue render commands. Flushing here makes the drawing happen within this
        // frame's time; in the ratio benchmark it could otherwise be charged to the engine's next
        // frame.
        SDL_RenderFlush(sdl);
        ++frame_;
    }

    /// SDL_RenderGeometry calls per engine frame.
    double engine_draw_calls() const {
        return engine_frames_ ? static_cast<double>(renderer_->canvas().draw_calls()) / engine_frames_ : 0.0;
    }

private:
    void _build_tree() {
        Node& scene = tree_.set_current_scene(std::make_unique<Node2D>("Main"), "Main");
        auto& background = scene.create_child<Sprite>("Background");
        background.set_texture(background_);
        background.set_centered(false);
        for (int i = 0; i < SPRITES; ++i) {
            auto& sprite = scene.create_child<Sprite>("Sprite");
            sprite.set_texture(sheet_);
            sprite.set_hframes(SHEET_COLUMNS);
            sprite.set_vframes(SHEET_COLUMNS);
            sprite.set_frame(i % 16);
            sprite.set_position(sprite_position(i));
            sprite.set_scale(sprite_scale(i));
            // Borrowed pointers, owned by the tree and valid while this scene stays in place.
            // Index i must remain sprite i, because draw_engine picks its rotation by index.
            sprites_.push_back(&sprite);
        }
        for (int i = 0; i < POLYGONS; ++i) {
            auto& polygon = scene.create_child<PolygonNode>("Polygon");
            polygon.set_points(star_points());
            polygon.set_color(Color(1.0, 0.5, 0.2, 0.8));
            polygon.set_position(polygon_position(i));
        }
        auto& hud = scene.create_child<CanvasLayer>("Hud");
        auto& vignette = hud.create_child<Sprite>("Vignette");
        vignette.set_texture(vignette_);
        vignette.set_centered(false);
        vignette.set_self_modulate(Color(1.0, 1.0, 1.0, VIGNETTE_OPACITY));
        for (int i = 0; i < LABELS; ++i) {
            auto& label = hud.create_child<Label>("LABEL " + std::to_string(i), label_style(font_));
            label.set_position(label_position(i));
        }
    }

    void _build_bare() {
        sheet_gpu_ = renderer_->gpu_texture(*sheet_);
        // The best SDL can do with the two pictures: a plain copy, and the opacity baked in.
        background_gpu_ = renderer_->gpu_texture(*background_);
        SDL_SetTextureBlendMode(background_gpu_, SDL_BLENDMODE_NONE);
        vignette_gpu_ = renderer_->faded_gpu_texture(*vignette_, Color::to_byte(VIGNETTE_OPACITY));
        // Texts rendered once up front, as a hand-written loop would keep them.
        const TextStyle style = label_style(font_);
        for (int i = 0; i < LABELS; ++i) {
            const RenderedText run = render_text("LABEL " + std::to_string(i), *font_, style.size, style.color,
                                                 style.outline_size, style.outline_color);
            texts_.push_back(renderer_->gpu_texture(*run.texture));
            text_pictures_.push_back(run.texture);
            // A rendered text may start away from its nominal origin, for instance because of the
            // outline; the offset puts the picture where the label belongs.
            const Vec2 at = label_position(i) + run.offset;
            text_rects_.push_back({static_cast<float>(at.x), static_cast<float>(at.y),
                                   static_cast<float>(run.texture->width()),
                                   static_cast<float>(run.texture->height())});
        }
        star_ = star_points();
        triangulate_polygon(star_, star_triangles_);
        // Sized for the larger batch, 8,000 vertices and 12,000 indices. The polygons reuse the
        // same vectors with 500 vertices, and clear() keeps the capacity, so timed frames need not
        // allocate.
        vertices_.reserve(SPRITES * 4);
        indices_.reserve(SPRITES * 6);
    }

    // Declared first so that it is destroyed last, after the tree and the textures that were used
    // with it.
    std::unique_ptr<Renderer> renderer_;
    TextureRef sheet_;
    TextureRef background_;
    TextureRef vignette_;
    SDL_Texture* background_gpu_ = nullptr;
    SDL_Texture* vignette_gpu_ = nullptr;
    FontRef font_;
    SceneTree tree_;
    std::vector<Sprite*> sprites_;
    SDL_Texture* sheet_gpu_ = nullptr;
    std::vector<TextureRef> text_pictures_;
    std::vector<SDL_Texture*> texts_;
    std::vector<SDL_FRect> text_rects_;
    std::vector<Vec2> star_;
    std::vector<int> star_triangles_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    int frame_ = 0;
    int engine_frames_ = 0;
};

void BM_EngineStressFrame(benchmark::State& state) {
    StressScene scene;
    if (!scene.build()) {
        state.SkipWithError("renderer, sheet or font missing");
        return;
    }
    // The scene is built before this loop, so loading and text rendering stay out of the measured
    // time.
    for (auto _ : state) scene.draw_engine();
    state.counters["draw_calls"] = scene.engine_draw_calls();
}
BENCHMARK(BM_EngineStressFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_BareSdlStressFrame(benchmark::State& state) {
    StressScene scene;
    if (!scene.build()) {
        state.SkipWithError("renderer, sheet or font missing");
        return;
    }
    for (auto _ : state) scene.draw_bare();
}
BENCHMARK(BM_BareSdlStressFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Engine and bare frames alternated, so both see the same machine load; reports the ratio of
// their total times (the target is at most 1.25).
void BM_EngineOverBareRatio(benchmark::State& state) {
    StressScene scene;
    if (!scene.build()) {
        state.SkipWithError("renderer, sheet or font missing");
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration engine{}, bare{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        scene.draw_engine();
        const auto t1 = Clock::now();
        // t1 both ends the engine's share and starts the bare one, so no time between the two goes
        // uncounted.
        scene.draw_bare();
        engine += t1 - t0;
        bare += Clock::now() - t1;
    }
    const double engine_ms = std::chrono::duration<double, std::milli>(engine).count();
    const double bare_ms = std::chrono::duration<double, std::milli>(bare).count();
    const double frames = static_cast<double>(state.iterations());
    state.counters["engine_ms"] = engine_ms / frames;
    state.counters["bare_ms"] = bare_ms / frames;
    // A ratio of totals, so a single slow frame weighs by its length and not as a ratio of its
    // own. Reports 0 if the bare time is zero.
    state.counters["engine_over_bare"] = bare_ms > 0.0 ? engine_ms / bare_ms : 0.0;
}
BENCHMARK(BM_EngineOverBareRatio)->Unit(benchmark::kMillisecond)->MinTime(4.0);

}  // namespace

BENCHMARK_MAIN();
