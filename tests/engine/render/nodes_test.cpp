// Canvas nodes: sprites and sheet frames, animated sprites on the tree's clock, polygons,
// polylines, filled rectangles and fitted pictures.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <limits>

#include "engine/core/scene_tree.h"
#include "engine/render/animated_sprite.h"
#include "engine/render/color_rect.h"
#include "engine/render/draw_tree.h"
#include "engine/render/polygon_node.h"
#include "engine/render/polyline_node.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite.h"
#include "engine/render/texture_rect.h"

namespace engine {
namespace {

// The macro supplies the fixtures folder without a closing slash. The constant ends in one, so a
// bare file name can be appended directly.
const std::string FIXTURES = std::string(SKYREND_FIXTURES_DIR) + "/render/";

constexpr Rgba8 RED{255, 0, 0, 255};
constexpr Rgba8 GREEN{0, 255, 0, 255};
constexpr Rgba8 BLUE{0, 0, 255, 255};
constexpr Rgba8 WHITE{255, 255, 255, 255};
constexpr Rgba8 YELLOW{255, 255, 0, 255};
constexpr Rgba8 BLACK{0, 0, 0, 255};

// One opaque texel is enough where a test follows frame numbers and not pixels.
TextureRef solid(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return Texture::from_rgba(1, 1, std::vector<std::uint8_t>{r, g, b, 255});
}

class NodesTest : public ::testing::Test {
protected:
    // A fatal assertion here makes gtest skip the test body, so tests use renderer, scene and
    // sheet without checking them again.
    void SetUp() override {
        renderer = Renderer::create_offscreen(200, 120);
        ASSERT_NE(renderer, nullptr);
        scene = &tree.set_current_scene(std::make_unique<Node2D>("Main"), "Main");
        sheet = load_texture(FIXTURES + "quad_sheet.png");
        ASSERT_NE(sheet, nullptr);
    }
    // Drawing does not advance the clock; only tree.step does. The clear to black makes BLACK mean
    // "nothing drawn here", and a failed readback becomes an empty image.
    PixelImage frame() {
        renderer->clear(Color::black());
        draw_tree(tree, *renderer);
        return renderer->read_pixels().value_or(PixelImage{});
    }

    SceneTree tree;
    // Borrowed: the tree owns the node, since set_current_scene takes the unique_ptr.
    Node* scene = nullptr;
    std::unique_ptr<Renderer> renderer;
    TextureRef sheet;
};

// Hello: a sheet frame, scaled up, centred on its node.
TEST_F(NodesTest, SpriteShowsASheetFrameCentredOnItsNode) {
    auto& sprite = scene->create_child<Sprite>("Sprite");
    sprite.set_texture(sheet);
    sprite.set_hframes(2);
    sprite.set_position({50, 50});
    sprite.set_scale({8, 8});  // 4 × 4 frame → 32 × 32
    // Both values are local, before the node's scale. On screen the rectangle −2…2 becomes 50 ±
    // 16, so 34 to 66 on each axis, and the probe at x = 30 falls outside it.
    EXPECT_EQ(sprite.frame_size(), Vec2(4, 4));
    EXPECT_EQ(sprite.get_rect(), Rect2(-2, -2, 4, 4));

    PixelImage image = frame();
    EXPECT_EQ(image.pixel(40, 40), RED);
    EXPECT_EQ(image.pixel(60, 40), BLUE);
    EXPECT_EQ(image.pixel(40, 60), GREEN);
    EXPECT_EQ(image.pixel(60, 60), WHITE);
    EXPECT_EQ(image.pixel(30, 50), BLACK);

    sprite.set_frame(1);
    EXPECT_EQ(frame().pixel(50, 50), YELLOW);
    sprite.set_frame(7);  // clamped to the last frame
    EXPECT_EQ(sprite.frame(), 1);
    sprite.set_frame(0);

    // Not centred, shifted, flipped in place.
    sprite.set_centered(false);
    // The local rectangle is now x 1…5, y 0…4, which scales to x 58…90, y 50…82. The flip mirrors
    // the picture inside that rectangle; mirrored about the node it would land left of x = 50.
    sprite.set_offset({1, 0});
    sprite.set_flip_h(true);
    image = frame();
    EXPECT_EQ(image.pixel(62, 54), BLUE);   // x from 58 to 90: the blue half now on the left
    EXPECT_EQ(image.pixel(86, 54), RED);
    EXPECT_EQ(image.pixel(54, 54), BLACK);

    // A region cut into frames: the right frame of the sheet only.
    sprite.set_flip_h(false);
    sprite.set_offset({});
    // With one column the region itself is the frame. Without the change of hframes it would be
    // cut into two halves 2 texels wide.
    sprite.set_region(Rect2{4, 0, 4, 4});
    sprite.set_hframes(1);
    EXPECT_EQ(frame().pixel(60, 60), YELLOW);
}

TEST_F(NodesTest, SpriteFramesNumberRowByRowAndCountsStayValid) {
    auto& sprite = scene->create_child<Sprite>("Sprite");
    // Each frame is a single texel. Scaled by 10 and centred on (20, 20) it fills 15 to 25, so one
    // probe in the middle reads the whole frame.
    TextureRef grid = Texture::from_rgba(
        2, 2, std::vector<std::uint8_t>{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
    sprite.set_texture(grid);
    sprite.set_hframes(2);
    sprite.set_vframes(2);
    sprite.set_position({20, 20});
    sprite.set_scale({10, 10});
    const Rgba8 expected[] = {RED, GREEN, BLUE, WHITE};
    for (int f = 0; f < 4; ++f) {
        // Frame number = row × columns + column: frame 2 is the first of the second row, which is
        // blue.
        sprite.set_frame(f);
        EXPECT_EQ(frame().pixel(20, 20), expected[f]) << "frame " << f;
    }
    // The loop left frame 3 of a 2 × 2 grid. One column by two rows leaves frames 0 and 1, so 3 is
    // pulled back to 1.
    sprite.set_hframes(0);  // at least 1, and the frame follows the smaller count
    EXPECT_EQ(sprite.hframes(), 1);
    EXPECT_EQ(sprite.frame(), 1);
    // Counts from a file are bounded so that columns × rows never overflows.
    sprite.set_hframes(2000000000);
    // Unbounded, the product would be 4e18, far beyond a 32-bit int. Each count stops at
    // MAX_IMAGE_SIDE instead.
    sprite.set_vframes(2000000000);
    EXPECT_EQ(sprite.frame_count(), MAX_IMAGE_SIDE * MAX_IMAGE_SIDE);
    sprite.set_hframes(1);
    sprite.set_vframes(2);
    // Without a texture the frame has no size and the sprite draws nothing, so the whole screen
    // keeps its clear colour.
    sprite.set_texture(nullptr);
    EXPECT_EQ(sprite.frame_size(), Vec2());
    EXPECT_EQ(frame().count_differing(BLACK), 0u);
}

struct AnimatedFixture : NodesTest {
    // Registers the animation as "run" but does not start it. Repeated calls in one test add
    // further sprites to the same scene, and one tree.step then moves all those that are playing.
    AnimatedSprite& make(double fps, bool loop, int frames = 4) {
        SpriteAnimation anim{.frames = {}, .fps = fps, .loop = loop};
        for (int i = 0; i < frames; ++i) anim.frames.push_back({solid(static_cast<std::uint8_t>(i * 10), 0, 0)});
        auto& sprite = scene->create_child<AnimatedSprite>("Anim");
        sprite.add_animation("run", std::move(anim));
        return sprite;
    }
};

TEST_F(AnimatedFixture, LongFramesStepSeveralFramesAndCarryTheRest) {
    auto& sprite = make(16.0, true);
    sprite.play("run");
    tree.step(0.2);  // 3.2 frames at 16 fps
    EXPECT_EQ(sprite.frame(), 3);
    tree.step(0.05);  // 0.0125 left over + 0.05 = one frame more, wrapping to 0
    EXPECT_EQ(sprite.frame(), 0);
    // Twice the speed makes 16 fps act as 32, so a frame lasts 1/32 s. The extra nanosecond keeps
    // rounding in the carried time from leaving the step just short of the boundary.
    sprite.set_speed_scale(2.0);
    tree.step(1.0 / 32.0 + 1e-9);
    EXPECT_EQ(sprite.frame(), 1);
}

TEST_F(AnimatedFixture, AbsurdRatesStepByDivisionInsteadOfFrameByFrame) {
    // 4e10 frames a second stepped one by one took 13 s for a single game frame.
    auto& looping = make(4e10, true, 7);
    looping.play("run");
    tree.step(1.0 / 60.0);
    // About 6.7e8 frames pass in this step. Which one it lands on hangs on rounding, so only the
    // valid range is checked.
    EXPECT_GE(looping.frame(), 0);
    EXPECT_LT(looping.frame(), 7);
    // At this rate the number of elapsed frames fits no integer type. A one-shot must still land
    // on its last frame and signal its end exactly once.
    auto& once = make(1e300, false, 3);
    int finished = 0;
    once.animation_finished.connect(*scene, [&] { ++finished; });
    once.play("run");
    tree.step(1.0 / 60.0);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(once.frame(), 2);
    // Division keeps exact counts: 1000 fps over 0.0105 s steps 10 frames of 4 (10 mod 4 = 2).
    auto& exact = make(1000.0, true, 4);
    exact.play("run");
    tree.step(0.0105);
    EXPECT_EQ(exact.frame(), 2);
    // An infinite rate gives a frame duration of zero, so neither a subtracting loop nor a
    // division has a usable step; the sprite stays on its frame.
    auto& endless = make(std::numeric_limits<double>::infinity(), true);
    endless.play("run");
    tree.step(1.0 / 60.0);  // no frames stepped, and no hang
    EXPECT_EQ(endless.frame(), 0);
}

TEST_F(AnimatedFixture, NonLoopingAnimationFinishesOnceAndStopsOnItsLastFrame) {
    auto& sprite = make(10.0, false, 3);
    int finished = 0;
    sprite.animation_finished.connect(*scene, [&] { ++finished; });
    sprite.play("run");
    // Frames last 0.1 s: the last one, 2, begins at 0.2 s and has been shown for 0.05 s. The next
    // 0.06 s brings it to 0.11 s, past its end.
    tree.step(0.25);
    EXPECT_EQ(sprite.frame(), 2);
    EXPECT_EQ(finished, 0);  // the last frame still has its own time to show
    tree.step(0.06);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(sprite.is_playing());
    // Time after the end must neither repeat the signal nor move the frame.
    tree.step(1.0);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(sprite.frame(), 2);

    sprite.play();  // a finished one-shot starts again
    EXPECT_EQ(sprite.frame(), 0);
    EXPECT_TRUE(sprite.is_playing());
}

TEST_F(AnimatedFixture, TheWorldPauseFreezesItUnlessItAlwaysRuns) {
    auto& frozen = make(10.0, true);
    frozen.play("run");
    auto& menu_flag = make(10.0, true);
    menu_flag.set_process_mode(ProcessMode::always);
    menu_flag.play("run");
    tree.set_paused(true);
    // Long enough for one frame at 10 fps. Only the sprite whose process mode is always receives
    // it.
    tree.step(0.15);
    EXPECT_EQ(frozen.frame(), 0);
    EXPECT_EQ(menu_flag.frame(), 1);
    tree.set_paused(false);
    tree.step(0.15);
    // Paused time is not saved up: had the first 0.15 s counted, the sprite would be well past
    // frame 1 after 0.3 s.
    EXPECT_EQ(frozen.frame(), 1);
}

TEST_F(AnimatedFixture, PlayStopPauseAndUnknownNames) {
    auto& sprite = make(10.0, true);
    // An unknown name leaves nothing playing and no current animation, and the sprite can still
    // play a known one afterwards.
    sprite.play("nothing");
    EXPECT_FALSE(sprite.is_playing());
    EXPECT_TRUE(sprite.animation().empty());
    sprite.play("run");
    tree.step(0.25);
    EXPECT_EQ(sprite.frame(), 2);
    sprite.play("run");  // the same animation goes on
    EXPECT_EQ(sprite.frame(), 2);
    // Pause keeps the frame reached, while stop goes back to frame 0.
    sprite.pause();
    tree.step(0.5);
    EXPECT_EQ(sprite.frame(), 2);
    sprite.stop();
    EXPECT_EQ(sprite.frame(), 0);

    // A rate of 0 means a still picture that no amount of time advances. The frame is a part of
    // the sheet, so the frame size must come from its region and not from the whole texture.
    SpriteAnimation still{.frames = {{sheet, Rect2{4, 0, 4, 4}}}, .fps = 0.0, .loop = true};
    sprite.add_animation("still", std::move(still));
    sprite.play("still");
    tree.step(5.0);
    EXPECT_EQ(sprite.frame(), 0);
    sprite.set_position({40, 40});
    sprite.set_scale({4, 4});
    EXPECT_EQ(sprite.frame_size(), Vec2(4, 4));
    EXPECT_EQ(frame().pixel(40, 40), YELLOW);
}

TEST_F(NodesTest, PolygonNodeFollowsNewPointsAndPolylineIsClosedByDefault) {
    auto& flame = scene->create_child<PolygonNode>("MuzzleFlash");
    flame.set_position({50, 60});
    flame.set_scale({2, 2});
    flame.set_points({{-7, 0}, {-3, -14}, {0, -28}, {4, -13}, {8, 0}, {0, 6}});
    flame.set_color(Color(1, 1, 0));
    PixelImage image = frame();
    EXPECT_EQ(image.pixel(50, 30), YELLOW);  // the flame rises 56 px after scaling
    EXPECT_EQ(image.pixel(50, 70), YELLOW);
    EXPECT_EQ(image.pixel(30, 30), BLACK);
    // The new square covers x 50…70, y 60…80. The probe (60, 70) lay outside the flame and (50,
    // 30) inside it, so together they show that the new shape is there and the old triangles are
    // gone.
    flame.set_points({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    image = frame();
    EXPECT_EQ(image.pixel(60, 70), YELLOW);
    EXPECT_EQ(image.pixel(50, 30), BLACK);

    auto& outline = scene->create_child<PolylineNode>("DebugHitbox");
    outline.set_position({150, 60});
    // Corners land at x 112 and 188, y 46 and 74. The left edge joins the last point to the first,
    // so it exists only while the outline is closed; the other three edges do not depend on that.
    outline.set_points({{-38, -14}, {38, -14}, {38, 14}, {-38, 14}});
    outline.set_width(2.0);
    outline.set_color(Color(0, 1, 0));
    EXPECT_TRUE(outline.closed());
    image = frame();
    EXPECT_EQ(image.pixel(112, 60), GREEN);  // the left edge: the closing one
    EXPECT_EQ(image.pixel(150, 46), GREEN);
    EXPECT_EQ(image.pixel(150, 60), BLACK);
    outline.set_closed(false);
    EXPECT_EQ(frame().pixel(112, 60), BLACK);
}

TEST_F(NodesTest, ColorRectFillsFromItsCorner) {
    auto& rect = scene->create_child<ColorRect>("Fill");
    rect.set_position({10, 10});
    rect.set_size({5, 3});
    rect.set_color(Color(0, 0, 1));
    const PixelImage image = frame();
    // The fill takes pixels 10…14 by 10…12: the far edges, x = 15 and y = 13, are already outside.
    EXPECT_EQ(image.pixel(10, 10), BLUE);
    EXPECT_EQ(image.pixel(14, 12), BLUE);
    EXPECT_EQ(image.pixel(15, 12), BLACK);
    EXPECT_EQ(image.pixel(14, 13), BLACK);
}

struct FitCase {
    const char* name;
    TextureStretch stretch;
    Vec2 texture_size;
    // The box the picture is drawn in, and the part of the texture it shows, in texels.
    Rect2 dest, source;
};

TEST(TextureRect, FitsThePictureByItsStretch) {
    // No size is set on the node, so the expected boxes rest on its own 1280 × 720. Covering takes
    // the larger of the two scales: for 400 × 100 that is max(3.2, 7.2), giving 2880 wide and
    // starting at (1280 − 2880) / 2 = −800. Fitting takes the smaller one. The source stays the
    // whole texture in each case, as the overflow hangs outside the node instead of being cut from
    // the source.
    const FitCase cases[] = {
        // 1280 × 720 covered by a square: scale 12.8, the overflow shared above and below.
        {"cover, too tall", TextureStretch::keep_aspect_covered, {100, 100}, {0, -280, 1280, 1280},
         {0, 0, 100, 100}},
        {"cover, too wide", TextureStretch::keep_aspect_covered, {400, 100}, {-800, 0, 2880, 720},
         {0, 0, 400, 100}},
        {"fit", TextureStretch::keep_aspect_centered, {100, 100}, {280, 0, 720, 720}, {0, 0, 100, 100}},
        {"scale", TextureStretch::scale, {100, 100}, {0, 0, 1280, 720}, {0, 0, 100, 100}},
        {"keep", TextureStretch::keep, {100, 50}, {0, 0, 100, 50}, {0, 0, 100, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextureRect rect;
        // Only the texture's dimensions matter here; its texels are plain white filler.
        rect.set_texture(Texture::from_rgba(static_cast<int>(c.texture_size.x), static_cast<int>(c.texture_size.y),
                                            std::vector<std::uint8_t>(static_cast<std::size_t>(c.texture_size.x * c.texture_size.y * 4), 255)));
        rect.set_stretch(c.stretch);
        const FittedRects fit = rect.fitted_rects();
        EXPECT_NEAR(fit.dest.position.x, c.dest.position.x, 1e-6);
        EXPECT_NEAR(fit.dest.position.y, c.dest.position.y, 1e-6);
        EXPECT_NEAR(fit.dest.size.x, c.dest.size.x, 1e-6);
        EXPECT_NEAR(fit.dest.size.y, c.dest.size.y, 1e-6);
        EXPECT_NEAR(fit.source.position.x, c.source.position.x, 1e-6);
        EXPECT_NEAR(fit.source.position.y, c.source.position.y, 1e-6);
        EXPECT_NEAR(fit.source.size.x, c.source.size.x, 1e-6);
        EXPECT_NEAR(fit.source.size.y, c.source.size.y, 1e-6);
    }
    // With no texture there is nothing to fit, and the result must be an empty box and not a
    // division by a zero size.
    TextureRect empty;
    EXPECT_EQ(empty.fitted_rects().dest.size, Vec2());
}

TEST_F(NodesTest, TextureRectCoversTheScreenAndCropsTheOverflow) {
    // A 2 × 1 picture, red | blue, on a 200 × 120 screen: covered, each half still visible.
    auto& background = scene->create_child<TextureRect>("Background");
    background.set_size({200, 120});
    // No stretch is set, so this also pins covering as the default. The scale is max(200 / 2, 120
    // / 1) = 120, the picture becomes 240 × 120 from x = −20, and the red and blue halves meet at
    // x = 100.
    background.set_texture(Texture::from_rgba(2, 1, std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 255, 255}));
    const PixelImage image = frame();
    EXPECT_EQ(image.pixel(10, 10), RED);
    EXPECT_EQ(image.pixel(190, 110), BLUE);
    // Every pixel of the screen is painted; a fit that left bars would leave some black.
    EXPECT_EQ(image.count_differing(BLACK), 200u * 120u);
}

}  // namespace
}  // namespace engine
