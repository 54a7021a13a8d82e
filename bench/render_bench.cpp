// Drawing cost of a stress frame on the offscreen (software) renderer: 2,000 transformed sprites
// from one sheet, 200 outlined labels and 50 concave polygons.
//
//   BM_EngineStressFrame   the scene tree drawn by draw_tree (walk, sort, batching canvas)
//   BM_BareSdlStressFrame  the same quads, texts and triangles sent straight to SDL_RenderGeometry
//
// The engine's frame should stay within 1.25 times the bare loop's.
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

constexpr int SPRITES = 2000;
constexpr int LABELS = 200;
constexpr int POLYGONS = 50;
constexpr int SHEET_COLUMNS = 4;
constexpr int FRAME_PIXELS = 16;

const std::string FONT_PATH = std::string(SKYREND_SOURCE_PACK_DIR) + "/fonts/jersey_10.ttf";

// A 4 × 4 sheet of 16 × 16 frames, each a different colour with a transparent corner.
TextureRef make_sheet() {
    const int size = SHEET_COLUMNS * FRAME_PIXELS;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size * size * 4));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int frame = (y / FRAME_PIXELS) * SHEET_COLUMNS + x / FRAME_PIXELS;
            const bool corner = (x % FRAME_PIXELS) + (y % FRAME_PIXELS) < 5;
            std::uint8_t* p = &rgba[static_cast<std::size_t>((y * size + x) * 4)];
            p[0] = static_cast<std::uint8_t>(40 + frame * 13);
            p[1] = static_cast<std::uint8_t>(200 - frame * 9);
            p[2] = static_cast<std::uint8_t>(90 + frame * 5);
            p[3] = corner ? 0 : 255;
        }
    }
    return Texture::from_rgba(size, size, rgba);
}

std::vector<Vec2> star_points() {
    std::vector<Vec2> points;
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 == 0 ? 22.0 : 9.0;
        points.push_back(Vec2::from_angle(i * TAU / 10.0) * r);
    }
    return points;
}

Vec2 sprite_position(int i) { return {20.0 + (i * 37) % 1240, 20.0 + (i * 53) % 680}; }
double sprite_rotation(int i, int frame) { return i * 0.01 + frame * 0.02; }
Vec2 sprite_scale(int i) { return {i % 3 == 0 ? -1.5 : 1.5, 1.5}; }
Vec2 label_position(int i) { return {10.0 + (i % 10) * 125.0, 10.0 + (i / 10) * 35.0}; }
Vec2 polygon_position(int i) { return {40.0 + (i % 10) * 120.0, 200.0 + (i / 10) * 100.0}; }

TextStyle label_style(const FontRef& font) {
    return TextStyle{.font = font, .size = 20, .color = Color(1.0, 0.9, 0.42), .outline_size = 4,
                     .outline_color = Color(0.25, 0.24, 0.34)};
}

struct Label : Node2D {
    Label(std::string text, TextStyle style) : Node2D("Label"), text_(std::move(text)), style_(std::move(style)) {}
    void _draw(Canvas& canvas) override { canvas.draw_text(text_, {}, style_); }
    std::string text_;
    TextStyle style_;
};

void BM_EngineStressFrame(benchmark::State& state) {
    auto renderer = Renderer::create_offscreen();
    const TextureRef sheet = make_sheet();
    const FontRef font = FontFace::load(FONT_PATH);
    if (!renderer || !sheet || !font) {
        state.SkipWithError("renderer, sheet or font missing");
        return;
    }
    SceneTree tree;
    Node& scene = tree.set_current_scene(std::make_unique<Node2D>("Main"), "Main");
    std::vector<Sprite*> sprites;
    for (int i = 0; i < SPRITES; ++i) {
        auto& sprite = scene.create_child<Sprite>("Sprite");
        sprite.set_texture(sheet);
        sprite.set_hframes(SHEET_COLUMNS);
        sprite.set_vframes(SHEET_COLUMNS);
        sprite.set_frame(i % 16);
        sprite.set_position(sprite_position(i));
        sprite.set_scale(sprite_scale(i));
        sprites.push_back(&sprite);
    }
    for (int i = 0; i < POLYGONS; ++i) {
        auto& polygon = scene.create_child<PolygonNode>("Polygon");
        polygon.set_points(star_points());
        polygon.set_color(Color(1.0, 0.5, 0.2, 0.8));
        polygon.set_position(polygon_position(i));
    }
    auto& hud = scene.create_child<CanvasLayer>("Hud");
    for (int i = 0; i < LABELS; ++i) {
        auto& label = hud.create_child<Label>("LABEL " + std::to_string(i), label_style(font));
        label.set_position(label_position(i));
    }
    int frame = 0;
    for (auto _ : state) {
        for (int i = 0; i < SPRITES; ++i) sprites[static_cast<std::size_t>(i)]->set_rotation(sprite_rotation(i, frame));
        renderer->clear(Color::black());
        draw_tree(tree, *renderer);
        renderer->present();
        ++frame;
    }
    state.counters["draw_calls"] = static_cast<double>(renderer->canvas().draw_calls()) / frame;
}
BENCHMARK(BM_EngineStressFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_BareSdlStressFrame(benchmark::State& state) {
    auto renderer = Renderer::create_offscreen();
    const TextureRef sheet = make_sheet();
    const FontRef font = FontFace::load(FONT_PATH);
    if (!renderer || !sheet || !font) {
        state.SkipWithError("renderer, sheet or font missing");
        return;
    }
    SDL_Renderer* sdl = renderer->sdl();
    SDL_Texture* sheet_gpu = renderer->gpu_texture(*sheet);
    // Texts rendered once up front, as a hand-written loop would keep them.
    std::vector<SDL_Texture*> texts;
    std::vector<SDL_FRect> text_rects;
    const TextStyle style = label_style(font);
    for (int i = 0; i < LABELS; ++i) {
        const RenderedText run = render_text("LABEL " + std::to_string(i), *font, style.size, style.color,
                                             style.outline_size, style.outline_color);
        texts.push_back(renderer->gpu_texture(*run.texture));
        const Vec2 at = label_position(i) + run.offset;
        text_rects.push_back({static_cast<float>(at.x), static_cast<float>(at.y),
                              static_cast<float>(run.texture->width()), static_cast<float>(run.texture->height())});
    }
    const std::vector<Vec2> star = star_points();
    std::vector<int> star_triangles;
    triangulate_polygon(star, star_triangles);

    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    vertices.reserve(SPRITES * 4);
    indices.reserve(SPRITES * 6);
    const float cell = 1.0f / SHEET_COLUMNS;
    const SDL_Color white{255, 255, 255, 255};
    const SDL_Color orange{255, 128, 51, 204};
    int frame = 0;
    for (auto _ : state) {
        SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
        SDL_RenderClear(sdl);
        vertices.clear();
        indices.clear();
        for (int i = 0; i < SPRITES; ++i) {
            const Transform2D t = Transform2D::make(sprite_position(i), sprite_rotation(i, frame), sprite_scale(i));
            const float u0 = (i % 16 % SHEET_COLUMNS) * cell, v0 = (i % 16 / SHEET_COLUMNS) * cell;
            const Vec2 corners[4] = {{-8, -8}, {8, -8}, {8, 8}, {-8, 8}};
            const float us[4] = {u0, u0 + cell, u0 + cell, u0};
            const float vs[4] = {v0, v0, v0 + cell, v0 + cell};
            const int base = static_cast<int>(vertices.size());
            for (int k = 0; k < 4; ++k) {
                const Vec2 p = t.xform(corners[k]);
                vertices.push_back({{static_cast<float>(p.x), static_cast<float>(p.y)}, white, {us[k], vs[k]}});
            }
            indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
        SDL_RenderGeometry(sdl, sheet_gpu, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                           static_cast<int>(indices.size()));
        vertices.clear();
        indices.clear();
        for (int i = 0; i < POLYGONS; ++i) {
            const Vec2 at = polygon_position(i);
            const int base = static_cast<int>(vertices.size());
            for (const Vec2 p : star) {
                vertices.push_back({{static_cast<float>(p.x + at.x), static_cast<float>(p.y + at.y)}, orange, {0, 0}});
            }
            for (const int k : star_triangles) indices.push_back(base + k);
        }
        SDL_RenderGeometry(sdl, nullptr, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                           static_cast<int>(indices.size()));
        for (int i = 0; i < LABELS; ++i) SDL_RenderCopyF(sdl, texts[static_cast<std::size_t>(i)], nullptr, &text_rects[static_cast<std::size_t>(i)]);
        SDL_RenderFlush(sdl);
        ++frame;
    }
}
BENCHMARK(BM_BareSdlStressFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
