// The renderer: offscreen frames, read-back, screenshots, textures and render targets.
#include "engine/render/renderer.h"

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/files/paths.h"
#include "engine/render/canvas.h"
#include "engine/render/texture.h"

namespace engine {
namespace {

// Checks the renderer through pixels it reads back: a test creates a renderer, clears it, draws
// through a canvas, flushes, then compares chosen pixels with exact or near colours. Drawing is
// batched, so a canvas must be flushed or destroyed before its result is read. Textures are shared
// references that can outlive the renderer they were drawn with. The texture cache and the pack
// folder are process-wide, so tests that touch them reset them before ending.
const std::string FIXTURES = std::string(SKYREND_FIXTURES_DIR) + "/render/";

constexpr Rgba8 RED{255, 0, 0, 255};
constexpr Rgba8 BLACK{0, 0, 0, 255};

// Two random numbers in the name keep parallel or repeated runs from sharing a folder. The caller
// owns the folder and has to remove it.
std::filesystem::path fresh_temp_dir() {
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() /
               ("skyrend_render_" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir;
}

// Hello: an offscreen frame needs no display; draw, then read the pixels back.
TEST(Renderer, OffscreenFrameDrawsAndReadsBack) {
    auto renderer = Renderer::create_offscreen();
    ASSERT_NE(renderer, nullptr);
    // With no arguments the offscreen size is 1280 × 720; the other tests pass small sizes to keep
    // read-back cheap.
    EXPECT_EQ(renderer->logical_size(), Vec2(1280, 720));
    renderer->clear(Color::black());
    Canvas canvas(*renderer);
    canvas.draw_rect({100, 50, 40, 20}, Color(1, 0, 0));
    canvas.flush();
    renderer->present();

    auto image = renderer->read_pixels();
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 1280);
    EXPECT_EQ(image->height, 720);
    // The rectangle covers x 100 to 139 and y 50 to 69. The red probes sit at its centre and one
    // pixel in from two opposite corners; the black ones lie just past its left, right and bottom
    // edges.
    EXPECT_EQ(image->pixel(120, 60), RED);
    EXPECT_EQ(image->pixel(101, 51), RED);
    EXPECT_EQ(image->pixel(138, 68), RED);
    EXPECT_EQ(image->pixel(99, 60), BLACK);
    EXPECT_EQ(image->pixel(141, 60), BLACK);
    EXPECT_EQ(image->pixel(120, 71), BLACK);
}

TEST(Renderer, ClearReplacesPixelsAndTranslucentDrawingBlends) {
    auto renderer = Renderer::create_offscreen(64, 64);
    ASSERT_NE(renderer, nullptr);
    renderer->clear(Color(0, 0, 1));
    Canvas canvas(*renderer);
    canvas.draw_rect({0, 0, 32, 64}, Color(1, 0, 0, 0.5));
    canvas.flush();
    auto image = renderer->read_pixels();
    ASSERT_TRUE(image);
    // Half-opaque red over blue gives 255 × 0.5 = 127.5 in both channels, so either may round up
    // or down; the tolerance of 2 allows for that and for an alpha stored in 8 bits.
    const Rgba8 mixed = image->pixel(10, 10);
    EXPECT_NEAR(mixed.r, 128, 2);
    EXPECT_NEAR(mixed.b, 127, 2);
    EXPECT_EQ(image->pixel(50, 10), (Rgba8{0, 0, 255, 255}));
}

TEST(Renderer, ScreenshotWritesAPngThatLoadsBack) {
    const auto dir = fresh_temp_dir();
    auto renderer = Renderer::create_offscreen(32, 16);
    ASSERT_NE(renderer, nullptr);
    renderer->clear(Color::black());
    Canvas canvas(*renderer);
    canvas.draw_rect({0, 0, 8, 16}, Color(0, 1, 0));
    canvas.flush();
    const auto file = (dir / "shot.png").string();
    ASSERT_TRUE(renderer->save_screenshot(file));

    TextureRef loaded = load_texture(file);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->width(), 32);
    EXPECT_EQ(loaded->height(), 16);
    const PixelImage pixels = loaded->pixels();
    EXPECT_EQ(pixels.pixel(4, 8), (Rgba8{0, 255, 0, 255}));
    EXPECT_EQ(pixels.pixel(20, 8), BLACK);

    // The parent folder was never created, so the save must report failure instead of making it.
    // An empty path has to fail in the same way.
    EXPECT_FALSE(renderer->save_screenshot((dir / "missing_folder" / "shot.png").string()));
    EXPECT_FALSE(renderer->save_screenshot(""));
    // The load above left an entry under a path that is about to disappear, so it is dropped
    // before the folder goes.
    clear_texture_cache();
    std::filesystem::remove_all(dir);
}

TEST(Renderer, RenderTargetIsDrawnIntoAndThenDrawnLikeATexture) {
    auto renderer = Renderer::create_offscreen(64, 64);
    ASSERT_NE(renderer, nullptr);
    TextureRef icon = renderer->create_render_target(8, 8);
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->is_render_target());

    // Until end_target, clearing, drawing and read_pixels all act on the 8 × 8 texture, which is
    // why the image read below is 8 wide and not 64.
    renderer->begin_target(icon);
    renderer->clear(Color::transparent());
    {
        // Nothing flushes this canvas explicitly: the inner scope destroys it before read_pixels,
        // and the rectangle has to have reached the target by then.
        Canvas canvas(*renderer);
        canvas.draw_rect({0, 0, 4, 8}, Color(1, 0, 0));
    }
    auto inside = renderer->read_pixels();
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->width, 8);
    EXPECT_EQ(inside->pixel(1, 1), RED);
    EXPECT_EQ(inside->pixel(6, 1).a, 0);
    renderer->end_target();

    renderer->clear(Color::black());
    Canvas canvas(*renderer);
    canvas.draw_texture_rect(icon, {0, 0, 64, 64});  // scaled up 8 times
    canvas.flush();
    auto screen = renderer->read_pixels();
    ASSERT_TRUE(screen);
    // Scaled by 8, screen x 10 comes from texture column 1, in the red half (columns 0 to 3), and
    // x 50 from column 6, in the transparent half.
    EXPECT_EQ(screen->pixel(10, 30), RED);
    EXPECT_EQ(screen->pixel(50, 30), BLACK);  // the transparent half shows the clear colour
}

TEST(Renderer, TexturesOutliveTheirRendererAndUploadToTheNext) {
    TextureRef dot = Texture::from_rgba(1, 1, std::vector<std::uint8_t>{255, 0, 0, 255});
    ASSERT_NE(dot, nullptr);
    // Each round destroys its renderer at the end of the loop body, so the second has to draw the
    // same texture with nothing left over from the first.
    for (int round = 0; round < 2; ++round) {
        auto renderer = Renderer::create_offscreen(8, 8);
        ASSERT_NE(renderer, nullptr);
        renderer->clear(Color::black());
        Canvas canvas(*renderer);
        canvas.draw_texture_rect(dot, {0, 0, 8, 8});
        canvas.flush();
        auto image = renderer->read_pixels();
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixel(4, 4), RED) << "round " << round;
    }
    // A render target whose renderer is gone is simply not drawn.
    TextureRef orphan;
    {
        // The renderer dies with this scope while the outer reference keeps the texture object
        // alive, leaving a target that no longer has a renderer behind it.
        auto first = Renderer::create_offscreen(8, 8);
        orphan = first->create_render_target(4, 4);
    }
    auto second = Renderer::create_offscreen(8, 8);
    second->clear(Color::black());
    Canvas canvas(*second);
    canvas.draw_texture_rect(orphan, {0, 0, 8, 8});
    canvas.flush();
    EXPECT_EQ(second->read_pixels()->pixel(4, 4), BLACK);
}

// A window renderer (on SDL's dummy video driver, so no display is needed) letterboxes the
// 1280 × 720 logical screen into a wider window and reads back the logical area only.
TEST(Renderer, WindowRendererLetterboxesTheLogicalScreen) {
    // SDL picks its video driver during initialisation, so the hint has to be set before it.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    {
        // The inner scope ends before SDL's video subsystem is shut down. Within it the window is
        // declared first, so the renderer, which was created from the raw window pointer, is
        // destroyed before the window.
        WindowPtr window = create_window({.title = "test", .width = 1920, .height = 720,
                                          .resizable = false, .fullscreen = false});
        ASSERT_NE(window, nullptr);
        auto renderer = Renderer::create_for_window(window.get(), {.vsync = false});
        ASSERT_NE(renderer, nullptr);
        EXPECT_FALSE(renderer->is_offscreen());
        EXPECT_EQ(renderer->logical_size(), Vec2(1280, 720));
        // Pillarboxes of 320 window pixels on each side.
        const Vec2 corner = renderer->window_to_logical({320, 0});
        // The heights match, so the scale is 1 and the spare width is split evenly: (1920 − 1280)
        // / 2 = 320. Window x 320 is therefore logical 0, and 320 + 1280 = 1600 is logical 1280.
        EXPECT_NEAR(corner.x, 0.0, 1.0);
        EXPECT_NEAR(renderer->window_to_logical({1600, 360}).x, 1280.0, 1.0);

        renderer->clear(Color::black());
        Canvas& canvas = renderer->canvas();
        canvas.draw_rect({0, 0, 10, 10}, Color(1, 0, 0));
        // This square touches the last logical column and row, so finding it at (1275, 715) shows
        // that the side bars were not counted in the read-back.
        canvas.draw_rect({1270, 710, 10, 10}, Color(0, 1, 0));
        auto image = renderer->read_pixels();  // flushes the renderer's canvas first
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, 1280);
        EXPECT_EQ(image->height, 720);
        EXPECT_EQ(image->pixel(5, 5), RED);
        EXPECT_EQ(image->pixel(1275, 715), (Rgba8{0, 255, 0, 255}));
        renderer->present();
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(Texture, FromRgbaAndCopyRegionKeepPixelsAndClip) {
    // 3 × 2: a row of red, green, blue over a row of white, black, half-transparent grey.
    const std::vector<std::uint8_t> rgba = {255, 0, 0, 255,   0, 255, 0, 255,   0, 0, 255, 255,
                                            255, 255, 255, 255, 0, 0, 0, 255, 128, 128, 128, 128};
    TextureRef texture = Texture::from_rgba(3, 2, rgba);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->size(), Vec2(3, 2));
    EXPECT_EQ(texture->pixels().pixel(2, 1), (Rgba8{128, 128, 128, 128}));

    // Columns 1 to 5 are asked for but only 1 and 2 exist. The copy starts at its own (0, 0), so
    // green comes first and blue second.
    TextureRef part = texture->copy_region(1, 0, 5, 1);  // clipped to 2 × 1
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->width(), 2);
    EXPECT_EQ(part->height(), 1);
    EXPECT_EQ(part->pixels().pixel(0, 0), (Rgba8{0, 255, 0, 255}));
    EXPECT_EQ(part->pixels().pixel(1, 0), (Rgba8{0, 0, 255, 255}));

    // Column 3 is one past the last, so clipping leaves nothing and the result is null, not an
    // empty texture.
    EXPECT_EQ(texture->copy_region(3, 0, 2, 2), nullptr);
    EXPECT_EQ(Texture::from_rgba(0, 2, rgba), nullptr);
    // 4 × 2 pixels need 32 bytes and the vector holds 24.
    EXPECT_EQ(Texture::from_rgba(4, 2, rgba), nullptr);  // too few bytes
}

TEST(Texture, LoadsAreCachedByPathAndFailuresGiveNothing) {
    TextureRef a = load_texture(FIXTURES + "quad_sheet.png");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->size(), Vec2(8, 4));
    // References compare by identity, so this proves that the second load returned the same
    // object, not an equal copy.
    EXPECT_EQ(load_texture(FIXTURES + "quad_sheet.png"), a);

    EXPECT_EQ(load_texture(FIXTURES + "no_such_picture.png"), nullptr);
    EXPECT_EQ(load_texture(FIXTURES + "not_a_picture.png"), nullptr);
    EXPECT_EQ(load_texture(""), nullptr);

    clear_texture_cache();
    TextureRef b = load_texture(FIXTURES + "quad_sheet.png");
    ASSERT_NE(b, nullptr);
    // The first reference is still held, so its address cannot be reused and a different pointer
    // really means a fresh load.
    EXPECT_NE(b, a);

    // Pack paths resolve through the pack folder, and one that climbs out of it loads nothing.
    set_pack_dir(std::string(SKYREND_FIXTURES_DIR));
    // The pack path and the plain path reach the same file and give the same object, so the cache
    // goes by the resolved location, not the text passed in.
    EXPECT_EQ(load_texture("pack://render/quad_sheet.png"), b);
    {
        LogCapture log;
        EXPECT_EQ(load_texture("pack://../fixtures/render/quad_sheet.png"), nullptr);
    }
    // Puts the shared pack folder and cache back to empty, so that tests running later in this
    // process do not depend on this one.
    set_pack_dir({});
    clear_texture_cache();
}

}  // namespace
}  // namespace engine
