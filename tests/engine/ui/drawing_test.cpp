// What controls draw, on the offscreen renderer: box style fills, borders, corners and shadows,
// button looks per state, clipping of scroll areas and labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/render/canvas.h"
#include "engine/render/draw_tree.h"
#include "engine/render/renderer.h"
#include "engine/ui/box_style.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "engine/ui/picture.h"
#include "engine/ui/scroll_area.h"
#include "engine/ui/text_field.h"
#include "ui_test_support.h"

namespace engine {
namespace {

using namespace ui_test;

constexpr Rgba8 BLACK{0, 0, 0, 255};
constexpr Rgba8 RED{255, 0, 0, 255};
constexpr Rgba8 BLUE{0, 0, 255, 255};
constexpr Rgba8 GREEN{0, 255, 0, 255};

class DrawingTest : public UiTest {
protected:
    void SetUp() override {
        renderer = Renderer::create_offscreen(320, 200);
        ASSERT_NE(renderer, nullptr);
    }
    /// Draws one box style straight onto the canvas.
    PixelImage draw_box(const BoxStyle& style, const Rect2& r) {
        renderer->clear(Color::black());
        style.draw(renderer->canvas(), r);
        renderer->canvas().flush();
        return renderer->read_pixels().value_or(PixelImage{});
    }
    PixelImage frame() {
        gui.layout();
        renderer->clear(Color::black());
        draw_tree(tree, *renderer);
        return renderer->read_pixels().value_or(PixelImage{});
    }
    std::unique_ptr<Renderer> renderer;
};

BoxStyle red_border_blue_fill() {
    BoxStyle s;
    s.bg_color = Color(0, 0, 1);
    s.border_color = Color(1, 0, 0);
    s.border_width = BoxSides::all(4);
    return s;
}

TEST_F(DrawingTest, BoxStyleDrawsItsBorderAroundItsFill) {
    const PixelImage img = draw_box(red_border_blue_fill(), {20, 20, 100, 60});
    EXPECT_EQ(img.pixel(20, 20), RED);    // corner
    EXPECT_EQ(img.pixel(23, 50), RED);    // inside the 4 px left border
    EXPECT_EQ(img.pixel(24, 50), BLUE);   // just inside it
    EXPECT_EQ(img.pixel(119, 79), RED);   // bottom-right corner pixel
    EXPECT_EQ(img.pixel(70, 50), BLUE);
    EXPECT_EQ(img.pixel(19, 50), BLACK);  // outside
    EXPECT_EQ(img.pixel(120, 50), BLACK);
}

TEST_F(DrawingTest, BoxStyleBordersArePerSide) {
    BoxStyle s = red_border_blue_fill();
    s.border_width = {0, 3, 8, 0};
    const PixelImage img = draw_box(s, {20, 20, 100, 60});
    EXPECT_EQ(img.pixel(20, 50), BLUE);   // no left border
    EXPECT_EQ(img.pixel(50, 21), RED);    // top, 3 px
    EXPECT_EQ(img.pixel(50, 23), BLUE);
    EXPECT_EQ(img.pixel(113, 50), RED);   // right, 8 px
    EXPECT_EQ(img.pixel(111, 50), BLUE);
    EXPECT_EQ(img.pixel(50, 79), BLUE);   // no bottom border
}

TEST_F(DrawingTest, RoundedCornersLeaveTheCornerEmpty) {
    BoxStyle s = red_border_blue_fill();
    s.corner_radius = BoxCorners::all(20);
    s.corner_detail = 16;
    const PixelImage img = draw_box(s, {20, 20, 100, 60});
    EXPECT_EQ(img.pixel(21, 21), BLACK);   // cut off by the curve
    EXPECT_EQ(img.pixel(118, 78), BLACK);
    EXPECT_EQ(img.pixel(22, 50), RED);     // the straight part of the side
    EXPECT_EQ(img.pixel(27, 27), RED);     // on the curve, inside the border band
    EXPECT_EQ(img.pixel(70, 50), BLUE);

    // A radius larger than the box allows is shrunk: a 136 px round button stays a circle.
    const BoxCorners fitted = fit_corner_radii(BoxCorners::all(68), {100, 40});
    EXPECT_DOUBLE_EQ(fitted.top_left, 20);
    EXPECT_DOUBLE_EQ(fitted.bottom_right, 20);
}

TEST_F(DrawingTest, BoxStyleShadowFallsBehindAtItsOffset) {
    BoxStyle s = red_border_blue_fill();
    s.shadow_color = Color(0, 1, 0);
    s.shadow_size = 0;
    s.shadow_offset = {0, 6};
    const PixelImage img = draw_box(s, {20, 20, 100, 60});
    EXPECT_EQ(img.pixel(70, 83), GREEN);  // below the box
    EXPECT_EQ(img.pixel(70, 78), RED);    // the box stays on top
    EXPECT_EQ(img.pixel(70, 17), BLACK);  // nothing above
}

TEST_F(DrawingTest, ButtonDrawsTheLookOfItsState) {
    auto& b = screen->create_child<Button>("B");
    b.set_rect({10, 10, 100, 40});
    BoxStyle normal;
    normal.bg_color = Color(0, 0, 1);
    BoxStyle hover;
    hover.bg_color = Color(0, 1, 0);
    BoxStyle disabled;
    disabled.bg_color = Color(1, 0, 0);
    b.set_style(ButtonState::normal, normal);
    b.set_style(ButtonState::hover, hover);
    b.set_style(ButtonState::disabled, disabled);
    EXPECT_EQ(frame().pixel(50, 30), BLUE);
    push(motion({50, 30}));
    EXPECT_EQ(frame().pixel(50, 30), GREEN);
    push(button({50, 30}, true));  // no pressed look set: the normal one
    EXPECT_EQ(frame().pixel(50, 30), BLUE);
    push(button({50, 30}, false));
    b.set_disabled(true);
    EXPECT_EQ(frame().pixel(50, 30), RED);
}

TEST_F(DrawingTest, ScrollAreaClipsItsContent) {
    auto& area = screen->create_child<ScrollArea>("Area");
    area.set_rect({50, 50, 100, 60});
    area.set_bar_color(Color::transparent());
    auto& content = area.create_child<ColorBox>("Content", Color(0, 1, 0));
    content.set_custom_minimum_size({100, 300});
    PixelImage img = frame();
    EXPECT_EQ(img.pixel(100, 80), GREEN);
    EXPECT_EQ(img.pixel(100, 115), BLACK);  // below the area
    area.set_scroll(100);
    img = frame();
    EXPECT_EQ(img.pixel(100, 51), GREEN);
    EXPECT_EQ(img.pixel(100, 45), BLACK);   // above the area
}

TEST_F(DrawingTest, ClippedLabelTextStaysInItsCell) {
    const FontRef font = test_font();
    ASSERT_NE(font, nullptr);
    auto& cell = screen->create_child<Label>("Cell", "WWWWWWWWWWWWWWWWWWWW");
    cell.set_style({.font = font, .size = 16, .color = Color(1, 1, 1)});
    cell.set_clip_text(true);
    cell.set_rect({10, 10, 40, 30});
    const PixelImage img = frame();
    std::size_t inside = 0, beyond = 0;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 320; ++x) {
            if (img.pixel(x, y) == BLACK) continue;
            (x < 50 ? inside : beyond)++;
        }
    }
    EXPECT_GT(inside, 0u);
    EXPECT_EQ(beyond, 0u);
}

// An empty focused field shows its caret just before the placeholder, not through it.
TEST_F(DrawingTest, TheCaretOfAnEmptyFieldStandsBeforeThePlaceholder) {
    const FontRef font = test_font();
    ASSERT_NE(font, nullptr);
    for (const HAlign align : {HAlign::left, HAlign::center, HAlign::right}) {
        auto& field = screen->create_child<TextField>("Name");
        field.set_text_style({.font = font, .size = 16, .color = Color(1, 0, 0)});
        field.set_placeholder("PLAYER");
        field.set_placeholder_color(Color(0, 1, 0));
        field.set_text_align(align);
        field.set_focus_mode(FocusMode::all);
        field.set_rect({10, 10, 200, 40});
        field.grab_focus();
        const PixelImage img = frame();
        int caret_right = -1, placeholder_left = 1000;
        for (int y = 10; y < 50; ++y) {
            for (int x = 10; x < 210; ++x) {
                const Rgba8 p = img.pixel(x, y);
                if (p.r > 200 && p.g < 60) caret_right = std::max(caret_right, x);
                if (p.g > 200 && p.r < 60) placeholder_left = std::min(placeholder_left, x);
            }
        }
        ASSERT_GE(caret_right, 0) << static_cast<int>(align) << ": the caret shows";
        ASSERT_LT(placeholder_left, 1000) << static_cast<int>(align);
        EXPECT_LT(caret_right, placeholder_left) << static_cast<int>(align) << ": the caret is left of every letter";
        screen->remove_child(field);
    }
}

// A name longer than the field scrolls by whole characters: its first visible letter is whole.
TEST_F(DrawingTest, AScrolledFieldStartsOnAWholeCharacter) {
    const FontRef font = test_font();
    ASSERT_NE(font, nullptr);
    auto& field = screen->create_child<TextField>("Name");
    const TextStyle style{.font = font, .size = 16};
    field.set_text_style({.font = font, .size = 16});
    field.set_focus_mode(FocusMode::all);
    field.set_rect({10, 10, 97, 40});
    field.grab_focus();
    const std::string name = "AbcdefWmnopqrstuvWxyz";
    for (std::size_t typed = 1; typed <= name.size(); ++typed) {
        field.set_text(name.substr(0, typed));
        (void)frame();
        const double scroll = field.text_scroll();
        bool on_boundary = false;
        for (std::size_t i = 0; i <= typed; ++i)
            on_boundary = on_boundary || std::abs(measure_text(name.substr(0, i), style).x - scroll) < 1e-9;
        EXPECT_TRUE(on_boundary) << typed << " characters: scrolled " << scroll;
        const double caret_x = measure_text(name.substr(0, typed), style).x - scroll;
        EXPECT_LE(caret_x, 97.0 - 2.0) << "the caret stays inside";
    }
    EXPECT_GT(field.text_scroll(), 0.0);
}

TEST_F(DrawingTest, PictureCoversItsBoxAndCropsTheOverflow) {
    // A 4 × 2 picture: red left half, blue right half, covering a 20 × 20 box.
    std::vector<std::uint8_t> px;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) px.insert(px.end(), {std::uint8_t(x < 2 ? 255 : 0), 0, std::uint8_t(x < 2 ? 0 : 255), 255});
    auto& pic = screen->create_child<Picture>("Bg", Texture::from_rgba(4, 2, px));
    pic.set_stretch(PictureStretch::cover);
    pic.set_rect({0, 0, 20, 20});
    const auto place = pic.placement();
    ASSERT_TRUE(place.has_value());
    EXPECT_EQ(place->source, Rect2(1, 0, 2, 2));  // the middle square of the picture
    const PixelImage img = frame();
    EXPECT_EQ(img.pixel(2, 10), RED);
    EXPECT_EQ(img.pixel(17, 10), BLUE);
    pic.set_stretch(PictureStretch::fit);
    EXPECT_EQ(pic.placement()->dest, Rect2(0, 5, 20, 10));
}

}  // namespace
}  // namespace engine
