// The drawing API: transformed sprites, sheet frames, polygons, polylines, text, colour
// multipliers, clipping and batching, probed on offscreen frames.
#include "engine/render/canvas.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/files/paths.h"
#include "engine/math/vec2.h"
#include "engine/render/pixel_image.h"
#include "engine/render/texture.h"
#include "engine/render/renderer.h"

namespace engine {
namespace {

const std::string FIXTURES = std::string(SKYREND_FIXTURES_DIR) + "/render/";

constexpr Rgba8 RED{255, 0, 0, 255};
constexpr Rgba8 GREEN{0, 255, 0, 255};
constexpr Rgba8 BLUE{0, 0, 255, 255};
constexpr Rgba8 WHITE{255, 255, 255, 255};
constexpr Rgba8 YELLOW{255, 255, 0, 255};
constexpr Rgba8 BLACK{0, 0, 0, 255};

class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        renderer = Renderer::create_offscreen(320, 240);
        ASSERT_NE(renderer, nullptr);
        renderer->clear(Color::black());
        canvas = std::make_unique<Canvas>(*renderer);
    }
    PixelImage frame() {
        canvas->flush();
        auto image = renderer->read_pixels();
        EXPECT_TRUE(image.has_value());
        return image ? *image : PixelImage{};
    }

    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<Canvas> canvas;
};

// Frame 0 of the fixture sheet, 64 × 64 around the origin, under a transform and flips: each
// screen quadrant shows the colour the mirror or turn sends there.
struct SpriteCase {
    const char* name;
    double rotation;
    Vec2 scale;
    bool flip_h, flip_v;
    Rgba8 top_left, top_right, bottom_left, bottom_right;
};

TEST_F(CanvasTest, SheetFrameFollowsRotationMirroringAndFlips) {
    TextureRef sheet = load_texture(FIXTURES + "quad_sheet.png");
    ASSERT_NE(sheet, nullptr);
    const SpriteCase cases[] = {
        {"plain", 0.0, {1, 1}, false, false, RED, BLUE, GREEN, WHITE},
        {"negative scale x mirrors", 0.0, {-1, 1}, false, false, BLUE, RED, WHITE, GREEN},
        {"negative scale y mirrors", 0.0, {1, -1}, false, false, GREEN, WHITE, RED, BLUE},
        {"quarter turn clockwise", PI / 2, {1, 1}, false, false, GREEN, RED, WHITE, BLUE},
        {"half turn", PI, {1, 1}, false, false, WHITE, GREEN, BLUE, RED},
        {"flip_h", 0.0, {1, 1}, true, false, BLUE, RED, WHITE, GREEN},
        {"flip_v", 0.0, {1, 1}, false, true, GREEN, WHITE, RED, BLUE},
        {"mirror and flip cancel", 0.0, {-1, 1}, true, false, RED, BLUE, GREEN, WHITE},
        {"half size", 0.0, {0.5, 0.5}, false, false, RED, BLUE, GREEN, WHITE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        renderer->clear(Color::black());
        canvas->set_transform(Transform2D::make({160, 120}, c.rotation, c.scale));
        canvas->draw_texture_rect(sheet, {-32, -32, 64, 64}, Rect2{0, 0, 4, 4}, Color::white(),
                                  c.flip_h, c.flip_v);
        const PixelImage image = frame();
        const int d = c.scale.x == 0.5 ? 8 : 16;
        EXPECT_EQ(image.pixel(160 - d, 120 - d), c.top_left);
        EXPECT_EQ(image.pixel(160 + d, 120 - d), c.top_right);
        EXPECT_EQ(image.pixel(160 - d, 120 + d), c.bottom_left);
        EXPECT_EQ(image.pixel(160 + d, 120 + d), c.bottom_right);
        EXPECT_EQ(image.pixel(160 + 2 * d + 4, 120), BLACK);
    }
}

TEST_F(CanvasTest, SourceRectPicksTheFrameAndTheColourMultiplies) {
    TextureRef sheet = load_texture(FIXTURES + "quad_sheet.png");
    ASSERT_NE(sheet, nullptr);
    canvas->draw_texture_rect(sheet, {0, 0, 40, 40}, Rect2{4, 0, 4, 4});
    canvas->draw_texture_rect(sheet, {50, 0, 40, 40}, Rect2{4, 0, 4, 4}, Color(1, 0, 0));
    canvas->set_modulate(Color(0, 1, 1));
    canvas->draw_texture_rect(sheet, {100, 0, 40, 40}, Rect2{4, 0, 4, 4});
    canvas->set_modulate(Color(1, 1, 1, 0.5));
    canvas->draw_texture_rect(sheet, {150, 0, 40, 40}, Rect2{4, 0, 4, 4});
    const PixelImage image = frame();
    EXPECT_EQ(image.pixel(20, 20), YELLOW);
    EXPECT_EQ(image.pixel(70, 20), RED);
    EXPECT_EQ(image.pixel(120, 20), GREEN);
    const Rgba8 half = image.pixel(170, 20);
    EXPECT_NEAR(half.r, 128, 2);
    EXPECT_NEAR(half.g, 128, 2);
    EXPECT_EQ(half.b, 0);
}

TEST_F(CanvasTest, MultipliersAboveOneBrightenTextures) {
    TextureRef grey = Texture::from_rgba(1, 1, std::vector<std::uint8_t>{100, 100, 50, 255});
    ASSERT_NE(grey, nullptr);
    canvas->draw_texture_rect(grey, {0, 0, 20, 20});
    canvas->draw_texture_rect(grey, {30, 0, 20, 20}, std::nullopt, Color(2.0, 2.0, 2.0));
    canvas->set_modulate(Color(2.2, 2.2, 1.8));
    canvas->draw_texture_rect(grey, {60, 0, 20, 20});
    const PixelImage image = frame();
    EXPECT_EQ(image.pixel(10, 10), (Rgba8{100, 100, 50, 255}));
    const Rgba8 doubled = image.pixel(40, 10);
    EXPECT_NEAR(doubled.r, 200, 2);
    EXPECT_NEAR(doubled.b, 100, 2);
    const Rgba8 glow = image.pixel(70, 10);
    EXPECT_NEAR(glow.r, 220, 3);
    EXPECT_NEAR(glow.b, 90, 3);
}

TEST_F(CanvasTest, ConcavePolygonsFillOnlyTheirInsideInEitherWinding) {
    // A "U": two legs joined by a bar along the top, the notch open at the bottom.
    std::vector<Vec2> u_shape = {{0, 0}, {60, 0}, {60, 60}, {40, 60}, {40, 20}, {20, 20}, {20, 60}, {0, 60}};
    for (int winding = 0; winding < 2; ++winding) {
        SCOPED_TRACE(winding == 0 ? "clockwise on screen" : "counter-clockwise");
        renderer->clear(Color::black());
        canvas->set_transform(Transform2D::make({100, 100}, 0.0, {1, 1}));
        canvas->draw_polygon(u_shape, Color(0, 0, 1));
        const PixelImage image = frame();
        EXPECT_EQ(image.pixel(110, 150), BLUE);  // left leg
        EXPECT_EQ(image.pixel(150, 150), BLUE);  // right leg
        EXPECT_EQ(image.pixel(130, 110), BLUE);  // bar
        EXPECT_EQ(image.pixel(130, 150), BLACK); // the notch
        EXPECT_EQ(image.pixel(170, 110), BLACK);
        std::reverse(u_shape.begin(), u_shape.end());
    }
}

TEST_F(CanvasTest, PolylinesHaveWidthSharpJointsAndNoClosingEdgeUnlessClosed) {
    const std::vector<Vec2> square = {{100, 100}, {160, 100}, {160, 160}, {100, 160}};
    canvas->draw_polyline(square, Color(0, 1, 0), 4.0, /*closed=*/true);
    PixelImage image = frame();
    EXPECT_EQ(image.pixel(130, 99), GREEN);   // top edge, either side of the line
    EXPECT_EQ(image.pixel(130, 101), GREEN);
    EXPECT_EQ(image.pixel(99, 130), GREEN);   // the closing edge
    EXPECT_EQ(image.pixel(130, 96), BLACK);   // beyond half the width
    EXPECT_EQ(image.pixel(130, 130), BLACK);  // the inside stays empty
    EXPECT_EQ(image.pixel(98, 98), GREEN);    // a mitred corner, not bevelled
    EXPECT_EQ(image.pixel(161, 98), GREEN);

    renderer->clear(Color::black());
    canvas->draw_polyline(square, Color(0, 1, 0), 4.0, /*closed=*/false);
    image = frame();
    EXPECT_EQ(image.pixel(161, 98), GREEN);   // inner joint still sharp
    EXPECT_EQ(image.pixel(99, 130), BLACK);   // no closing edge
    EXPECT_EQ(image.pixel(97, 100), BLACK);   // no end cap beyond the first point
}

TEST_F(CanvasTest, RectanglesFilledAndOutlinedUnderATransform) {
    canvas->set_transform(Transform2D::make({100, 100}, PI / 4, {1, 1}));
    canvas->draw_rect({-20, -20, 40, 40}, Color(1, 0, 0));
    canvas->set_transform(Transform2D());
    canvas->draw_rect({200, 50, 60, 60}, Color(1, 1, 1), /*filled=*/false, 2.0);
    const PixelImage image = frame();
    EXPECT_EQ(image.pixel(100, 74), RED);   // a turned square reaches 28 px up
    EXPECT_EQ(image.pixel(80, 80), BLACK);  // and not into its old corner
    EXPECT_EQ(image.pixel(230, 50), WHITE);
    EXPECT_EQ(image.pixel(230, 80), BLACK);
}

TEST_F(CanvasTest, ClipLimitsDrawingUntilPopped) {
    canvas->push_clip({10, 10, 20, 20});
    canvas->push_clip({20, 0, 100, 100});  // nested: only the overlap
    canvas->draw_rect({0, 0, 320, 240}, Color(1, 0, 0));
    canvas->pop_clip();
    canvas->pop_clip();
    canvas->draw_rect({100, 100, 10, 10}, Color(0, 1, 0));
    const PixelImage image = frame();
    EXPECT_EQ(image.pixel(25, 25), RED);
    EXPECT_EQ(image.pixel(15, 25), BLACK);
    EXPECT_EQ(image.pixel(35, 25), BLACK);
    EXPECT_EQ(image.pixel(105, 105), GREEN);
}

TEST_F(CanvasTest, OneTextureDrawsInOneCallAndChangesSplitBatches) {
    TextureRef sheet = load_texture(FIXTURES + "quad_sheet.png");
    TextureRef other = Texture::from_rgba(1, 1, std::vector<std::uint8_t>{9, 9, 9, 255});
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(other, nullptr);
    for (int i = 0; i < 500; ++i) {
        canvas->set_transform(Transform2D::make({i * 0.5, 10.0}, i * 0.1, {1, 1}));
        canvas->draw_texture_rect(sheet, {-2, -2, 4, 4}, Rect2{(i % 2) * 4.0, 0, 4, 4});
    }
    canvas->flush();
    EXPECT_EQ(canvas->draw_calls(), 1u);
    canvas->draw_texture(sheet);
    canvas->draw_texture(other);
    canvas->draw_rect({0, 0, 1, 1}, Color::white());
    canvas->draw_polygon(std::vector<Vec2>{{0, 0}, {4, 0}, {0, 4}}, Color::white());
    canvas->draw_texture(sheet);
    canvas->flush();
    EXPECT_EQ(canvas->draw_calls(), 1u + 4u);  // sheet, other, solids together, sheet
}

TEST_F(CanvasTest, MissingTexturesAndDegenerateShapesDrawNothing) {
    canvas->draw_texture(nullptr);
    canvas->draw_texture_rect(load_texture(FIXTURES + "no_such_picture.png"), {0, 0, 10, 10});
    canvas->draw_polygon(std::vector<Vec2>{{0, 0}, {10, 10}}, Color::white());
    canvas->draw_polygon(std::vector<Vec2>{{0, 0}, {10, 10}, {20, 20}}, Color::white());
    canvas->draw_polyline(std::vector<Vec2>{{5, 5}, {5, 5}}, Color::white(), 3.0);
    canvas->draw_polyline(std::vector<Vec2>{{5, 5}, {50, 5}}, Color::white(), 0.0);
    canvas->draw_triangles(std::vector<Vec2>{{0, 0}, {9, 0}, {0, 9}}, std::vector<int>{0, 1, 7},
                           Color::white());
    const PixelImage image = frame();
    EXPECT_EQ(image.count_differing(BLACK), 0u);
    EXPECT_EQ(canvas->draw_calls(), 0u);
}

// Opaque pictures are copied without blending: only a picture with no transparent pixel counts,
// and drawn at part opacity it still blends.
TEST_F(CanvasTest, AnOpaquePictureCoversWhatIsUnderItAndAPartlyTransparentOneBlends) {
    std::vector<std::uint8_t> solid(4 * 4 * 4, 255);
    const TextureRef opaque = Texture::from_rgba(4, 4, solid);
    solid[3] = 0;  // one transparent pixel
    const TextureRef holed = Texture::from_rgba(4, 4, solid);
    ASSERT_NE(opaque, nullptr);
    ASSERT_NE(holed, nullptr);
    EXPECT_TRUE(opaque->is_opaque());
    EXPECT_FALSE(holed->is_opaque());

    renderer->clear(Color(0.0, 0.0, 1.0));
    canvas->draw_texture_rect(opaque, {0, 0, 40, 40});
    canvas->draw_texture_rect(opaque, {50, 0, 40, 40}, std::nullopt, Color(1.0, 1.0, 1.0, 0.5));
    canvas->draw_texture_rect(holed, {100, 0, 40, 40});
    const PixelImage image = frame();
    EXPECT_EQ(image.pixel(20, 20), WHITE);
    const Rgba8 half = image.pixel(70, 20);  // white over blue, half and half
    EXPECT_NEAR(half.r, 128, 2);
    EXPECT_NEAR(half.b, 255, 1);
    EXPECT_EQ(image.pixel(102, 2), BLUE);  // the transparent corner shows the blue under it
    EXPECT_EQ(image.pixel(120, 20), WHITE);
}

// A picture that bakes its opacity looks as it does modulated: within 2/255 per channel (SDL's
// two blending routines round differently), at one opacity and after it changes.
TEST_F(CanvasTest, ABakedOpacityLooksLikeTheModulatedOne) {
    constexpr int SIZE = 64;
    std::vector<std::uint8_t> rgba(SIZE * SIZE * 4);
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            std::uint8_t* p = &rgba[static_cast<std::size_t>((y * SIZE + x) * 4)];
            p[0] = 224;
            p[1] = 42;
            p[2] = 42;
            p[3] = static_cast<std::uint8_t>((x + y) * 255 / (2 * SIZE - 2));  // a ramp like the vignette's
        }
    }
    const TextureRef modulated = Texture::from_rgba(SIZE, SIZE, rgba);
    const TextureRef baked = Texture::from_rgba(SIZE, SIZE, rgba);
    ASSERT_NE(modulated, nullptr);
    ASSERT_NE(baked, nullptr);
    baked->set_bakes_opacity(true);
    ASSERT_TRUE(renderer->is_software());
    for (const double opacity : {0.3, 0.75, 0.3}) {
        SCOPED_TRACE(opacity);
        renderer->clear(Color(0.2, 0.6, 0.9));
        canvas->draw_texture_rect(modulated, {0, 0, 128, 128}, std::nullopt, Color(1.0, 1.0, 1.0, opacity));
        canvas->draw_texture_rect(baked, {150, 0, 128, 128}, std::nullopt, Color(1.0, 1.0, 1.0, opacity));
        const PixelImage image = frame();
        int worst = 0;
        for (int y = 0; y < 128; ++y) {
            for (int x = 0; x < 128; ++x) {
                const Rgba8 a = image.pixel(x, y), b = image.pixel(150 + x, y);
                worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            }
        }
        EXPECT_LE(worst, 2);
        EXPECT_NE(image.pixel(150 + 127, 127), image.pixel(150, 0)) << "the ramp shows";
    }
}

// A baked picture with a clear middle (a vignette) is drawn band by band around it and re-baked
// only where it has ink: the pixels match the same copy, baked by hand, drawn in one piece, at
// one opacity and after it changes, with a background that shows through the middle.
TEST_F(CanvasTest, AVignetteDrawnAroundItsClearMiddleLooksAsDrawnWhole) {
    constexpr int W = 160, H = 96;
    std::vector<std::uint8_t> rgba(W * H * 4);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            std::uint8_t* p = &rgba[static_cast<std::size_t>((y * W + x) * 4)];
            const double du = (x + 0.5) / W - 0.5, dv = (y + 0.5) / H - 0.5;
            const double d = std::sqrt(2.0 * (du * du + dv * dv));
            p[0] = 224;
            p[1] = 42;
            p[2] = 42;
            p[3] = static_cast<std::uint8_t>(std::clamp((d - 0.5) * 2.0, 0.0, 1.0) * 255.0);
        }
    }
    const TextureRef vignette = Texture::from_rgba(W, H, rgba);
    ASSERT_NE(vignette, nullptr);
    vignette->set_bakes_opacity(true);
    ASSERT_TRUE(renderer->is_software());
    bool skips = false;
    for (const Texture::ClearBand& band : vignette->clear_bands()) skips = skips || band.clear_x1 > band.clear_x0;
    EXPECT_TRUE(skips) << "the clear middle is found";
    for (const double opacity : {0.3, 0.75, 0.3}) {
        SCOPED_TRACE(opacity);
        const std::uint8_t alpha = Color::to_byte(opacity);
        std::vector<std::uint8_t> by_hand = rgba;
        for (std::size_t i = 3; i < by_hand.size(); i += 4) by_hand[i] = static_cast<std::uint8_t>(by_hand[i] * alpha / 255u);
        const TextureRef whole = Texture::from_rgba(W, H, by_hand);
        ASSERT_NE(whole, nullptr);
        renderer->clear(Color(0.2, 0.6, 0.9));
        canvas->draw_rect({0, 40, 320, 16}, Color(0.9, 0.9, 0.1));  // something under the middle
        canvas->draw_texture_rect(vignette, {0, 0, W, H}, std::nullopt, Color(1.0, 1.0, 1.0, opacity));
        canvas->draw_texture_rect(whole, {W, 0, W, H});
        const PixelImage image = frame();
        int differing = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) differing += image.pixel(x, y) != image.pixel(W + x, y);
        EXPECT_EQ(differing, 0);
        EXPECT_NE(image.pixel(W / 2, H / 2), image.pixel(0, 0)) << "the middle shows what is under it";
    }
}

// Textures are found again by the path the game asked with; a changed pack folder must not hand
// back the picture of the old one.
// The offscreen screen is drawn into directly; a render target goes through SDL. The same scene
// drawn both ways looks the same: a background reaching past every edge, mirrored, faded,
// brightened and clipped sprites, text, filled rectangles (pixels within SDL's rounding). A turned picture lands
// on the same pixels but along its edges, each part in its place: SDL's triangles sample a
// turned picture up to a texel off its centres, the direct drawing at them.
TEST_F(CanvasTest, DrawingStraightIntoTheScreenLooksAsSdlDrawsTheSameScene) {
    constexpr int W = 320, H = 240;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(W) * H * 4);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            std::uint8_t* p = &rgba[static_cast<std::size_t>((y * W + x) * 4)];
            p[0] = static_cast<std::uint8_t>(x * 3);
            p[1] = static_cast<std::uint8_t>(y * 5);
            p[2] = static_cast<std::uint8_t>((x ^ y) * 7);
            p[3] = 255;
        }
    const TextureRef backdrop = Texture::from_rgba(W, H, rgba);
    const TextureRef sheet = load_texture(FIXTURES + "quad_sheet.png");
    ASSERT_NE(backdrop, nullptr);
    ASSERT_NE(sheet, nullptr);
    const auto upright_scene = [&] {
        canvas->set_transform(Transform2D::make({-8, -6}, 0.0, {1.05, 1.05}));
        canvas->draw_texture(backdrop);
        canvas->set_transform(Transform2D::make({60, 60}, 0.0, {-1.5, 1.5}));
        canvas->draw_texture_rect(sheet, {-16, -16, 32, 32}, Rect2{0, 0, 8, 4}, Color(1, 1, 1, 0.6));
        canvas->set_transform(Transform2D::make({250, 60}, 0.0, {1, 1}));
        canvas->draw_texture_rect(sheet, {0, 0, 40, 40}, Rect2{4, 0, 4, 4}, Color(1.6, 1.2, 0.5, 0.8));
        canvas->set_transform(Transform2D());
        canvas->push_clip({200, 150, 30, 30});
        canvas->draw_texture_rect(sheet, {190, 140, 60, 60}, Rect2{0, 0, 8, 4}, Color(1, 1, 1, 0.9), true);
        canvas->pop_clip();
        canvas->draw_text("SCORE 1,694", {20, 200}, TextStyle{.size = 16, .color = Color(1, 1, 0.6), .outline_size = 2});
        canvas->draw_rect({30.4, 150.6, 80.3, 40.2}, Color(0.2, 0.9, 0.4, 0.5));
        canvas->draw_rect({120, 150, 20, 20}, Color(0.9, 0.1, 0.1));
    };
    const auto turned_scene = [&] {
        canvas->set_transform(Transform2D::make({160, 120}, 0.5, {2, 2}));
        canvas->draw_texture_rect(sheet, {-16, -16, 32, 32}, Rect2{0, 0, 4, 4});
        canvas->set_transform(Transform2D());
    };
    const TextureRef target = renderer->create_render_target(W, H);
    ASSERT_NE(target, nullptr);
    const auto both_ways = [&](const auto& scene) {
        renderer->clear(Color(0.1, 0.2, 0.3));
        scene();
        const PixelImage direct = frame();
        renderer->begin_target(target);
        renderer->clear(Color(0.1, 0.2, 0.3));
        scene();
        canvas->flush();
        const auto through_sdl = renderer->read_pixels();
        renderer->end_target();
        EXPECT_TRUE(through_sdl.has_value());
        return std::make_pair(direct, through_sdl.value_or(PixelImage{}));
    };
    const auto difference = [](Rgba8 a, Rgba8 b) {
        return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
    };

    const auto [upright, upright_sdl] = both_ways(upright_scene);
    ASSERT_EQ(upright.width, upright_sdl.width);
    long total = 0, far_off = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int d = difference(upright.pixel(x, y), upright_sdl.pixel(x, y));
            total += d;
            far_off += d > 3;
        }
    EXPECT_LT(static_cast<double>(total) / (W * H), 0.2);
    EXPECT_EQ(far_off, 0);
    EXPECT_NE(upright.pixel(270, 80), upright.pixel(270, 110)) << "the scene was drawn";

    const auto [turned, turned_sdl] = both_ways(turned_scene);
    const Rgba8 backdrop_colour = turned.pixel(2, 2);
    long covered = 0, covered_by_one = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const bool a = turned.pixel(x, y) != backdrop_colour, b = turned_sdl.pixel(x, y) != backdrop_colour;
            covered += a;
            covered_by_one += a != b;
        }
    EXPECT_GT(covered, 3000);
    EXPECT_LT(covered_by_one, covered / 20);
    // Each quarter's middle: the sheet's red, blue, green and white, turned by half a radian.
    const Vec2 centre{160, 120};
    const Transform2D turn = Transform2D::make(centre, 0.5, {2, 2});
    const struct {
        Vec2 local;
        Rgba8 colour;
    } quarters[] = {{{-8, -8}, RED}, {{8, -8}, BLUE}, {{-8, 8}, GREEN}, {{8, 8}, WHITE}};
    for (const auto& q : quarters) {
        const Vec2 at = turn.xform(q.local);
        const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
        EXPECT_EQ(turned.pixel(x, y), q.colour) << x << "," << y;
        EXPECT_EQ(turned_sdl.pixel(x, y), q.colour) << x << "," << y;
    }
}

// A clear is owed until the first drawing: kept under a picture that covers part of the screen,
// under SDL's own drawing, and when nothing is drawn at all; an opaque picture over the whole
// screen replaces it. A big picture drawn at the same scaled size frame after frame (scaled as it
// draws, then from a kept copy) gives the same pixels every frame.
TEST_F(CanvasTest, AClearOwedUntilTheFirstDrawingIsNeverLostAndAScaledPictureStaysTheSame) {
    std::vector<std::uint8_t> solid(200 * 150 * 4);
    for (std::size_t i = 0; i < solid.size(); i += 4) {
        solid[i] = static_cast<std::uint8_t>(i / 4 % 200);
        solid[i + 1] = static_cast<std::uint8_t>(i / 800 % 150);
        solid[i + 2] = 40;
        solid[i + 3] = 255;
    }
    const TextureRef picture = Texture::from_rgba(200, 150, solid);
    ASSERT_NE(picture, nullptr);

    renderer->clear(Color(0, 0, 1));
    EXPECT_EQ(frame().pixel(5, 5), BLUE) << "nothing drawn";
    renderer->clear(Color(0, 0, 1));
    canvas->draw_texture_rect(picture, {100, 100, 50, 50});
    PixelImage image = frame();
    EXPECT_EQ(image.pixel(5, 5), BLUE) << "beside a small picture";
    EXPECT_NE(image.pixel(120, 120), BLUE);
    renderer->clear(Color(0, 0, 1));
    canvas->draw_polygon(std::vector<Vec2>{{0, 0}, {40, 0}, {0, 40}}, Color(1, 0, 0));
    image = frame();
    EXPECT_EQ(image.pixel(5, 5), RED);
    EXPECT_EQ(image.pixel(300, 200), BLUE) << "under SDL's drawing";

    std::vector<PixelImage> frames;
    for (int i = 0; i < 3; ++i) {
        renderer->clear(Color(0, 0, 1));
        canvas->set_transform(Transform2D::make({-10, -7}, 0.0, {1.7, 1.7}));
        canvas->draw_texture(picture);
        canvas->set_transform(Transform2D());
        frames.push_back(frame());
    }
    EXPECT_EQ(frames[0].count_differing(BLUE), static_cast<std::size_t>(320 * 240)) << "covered: no blue left";
    EXPECT_TRUE(frames[1].rgba == frames[0].rgba);
    EXPECT_TRUE(frames[2].rgba == frames[0].rgba);
}

// Transforms no screen can show (not a number, far too big, far away) draw nothing, upright or
// turned, and the frame stays as it was.
TEST_F(CanvasTest, AWildTransformDrawsNothing) {
    const TextureRef sheet = load_texture(FIXTURES + "quad_sheet.png");
    ASSERT_NE(sheet, nullptr);
    const double nan = std::nan("");
    const Transform2D wild[] = {
        Transform2D::make({nan, 10}, 0.0, {1, 1}),        Transform2D::make({10, 10}, 0.0, {1e300, 1e300}),
        Transform2D::make({1e12, -1e12}, 0.0, {1, 1}),    Transform2D::make({10, 10}, 0.4, {1e300, 1}),
        Transform2D::make({10, 10}, nan, {1, 1}),         Transform2D::make({-1e15, 5}, 0.7, {3, 3}),
        Transform2D::make({10, 10}, 0.0, {1e-300, 1e-300}),
    };
    for (const Transform2D& t : wild) {
        canvas->set_transform(t);
        canvas->draw_texture_rect(sheet, {-16, -16, 32, 32}, Rect2{0, 0, 4, 4});
    }
    canvas->set_transform(Transform2D());
    EXPECT_EQ(frame().count_differing(BLACK), 0u);
}

// Turned by exact quarters, in either direction and mirrored, a picture's step along a row is
// all but zero on one axis: it is still drawn, centred where it should be.
TEST_F(CanvasTest, APictureTurnedByQuartersIsDrawnInItsPlace) {
    const TextureRef sheet = load_texture(FIXTURES + "quad_sheet.png");
    ASSERT_NE(sheet, nullptr);
    for (const double turn : {PI / 2, -PI / 2, PI, -PI, 3 * PI / 2, 5 * PI / 2}) {
        for (const Vec2 scale : {Vec2{1, 1}, Vec2{-1, 1}, Vec2{1, -1}}) {
            SCOPED_TRACE(testing::Message() << "turn " << turn << " scale " << scale.x << "," << scale.y);
            renderer->clear(Color::black());
            canvas->set_transform(Transform2D::make({160.4, 120.3}, turn, scale));
            canvas->draw_texture_rect(sheet, {-32, -32, 64, 64}, Rect2{0, 0, 4, 4});
            canvas->set_transform(Transform2D());
            const PixelImage image = frame();
            EXPECT_NE(image.pixel(150, 110), BLACK);
            EXPECT_NE(image.pixel(170, 130), BLACK);
            EXPECT_EQ(image.pixel(160 + 40, 120), BLACK);
            EXPECT_EQ(image.pixel(160, 120 - 40), BLACK);
        }
    }
}

TEST(TextureCache, AGamePathFollowsThePackFolder) {
    const auto root = std::filesystem::temp_directory_path() / ("skyrend-texture-cache-" + std::to_string(::getpid()));
    for (const int width : {2, 3}) {
        std::filesystem::create_directories(root / std::to_string(width));
        const PixelImage image{width, 1, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * 4, 255)};
        ASSERT_TRUE(save_png(image, (root / std::to_string(width) / "picture.png").string()));
    }
    clear_texture_cache();
    set_pack_dir(root / "2");
    const TextureRef first = load_texture("pack://picture.png");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->width(), 2);
    EXPECT_EQ(load_texture("pack://picture.png"), first);  // the same picture, not a new load
    set_pack_dir(root / "3");
    ASSERT_NE(load_texture("pack://picture.png"), nullptr);
    EXPECT_EQ(load_texture("pack://picture.png")->width(), 3);
    set_pack_dir(root / "2");
    EXPECT_EQ(load_texture("pack://picture.png"), first);
    EXPECT_EQ(load_texture("pack://missing.png"), nullptr);
    set_pack_dir({});
    clear_texture_cache();
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace engine
