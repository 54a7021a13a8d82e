// Controls on their own: anchors and offsets, growing to the minimum size, the pivot, and
// themes found up the tree.
#include "engine/ui/control.h"

#include <gtest/gtest.h>

#include "engine/ui/label.h"
#include "ui_test_support.h"

namespace engine {
namespace {

using namespace ui_test;
using ControlTest = UiTest;

TEST_F(ControlTest, AnchorsFollowTheParent) {
    // The version label: from 180 to 18 px left of the right edge, 34 to 10 px above the bottom.
    auto& version = screen->create_child<Control>("Version");
    version.set_anchors_preset(LayoutPreset::bottom_right);
    version.set_offsets({-180, -34, -18, -10});
    auto& fill = screen->create_child<Control>("Fill");
    fill.set_anchors_and_offsets_preset(LayoutPreset::full_rect, 10);
    auto& centre = screen->create_child<Control>("Centre");
    centre.set_size({200, 100});
    centre.set_anchors_and_offsets_preset(LayoutPreset::center);
    gui.layout();
    EXPECT_EQ(version.rect(), Rect2(1100, 686, 162, 24));
    EXPECT_EQ(fill.rect(), Rect2(10, 10, 1260, 700));
    EXPECT_EQ(centre.rect(), Rect2(540, 310, 200, 100));

    // A smaller screen moves them with it.
    screen->set_anchors_preset(LayoutPreset::top_left);
    screen->set_rect({0, 0, 640, 360});
    gui.layout();
    EXPECT_EQ(version.rect(), Rect2(460, 326, 162, 24));
    EXPECT_EQ(centre.rect(), Rect2(220, 130, 200, 100));
}

TEST_F(ControlTest, MinimumSizeGrowsTheRectangleInItsGrowDirection) {
    auto& centre = screen->create_child<Control>("Centre");
    centre.set_anchors_and_offsets_preset(LayoutPreset::center);
    auto& corner = screen->create_child<Control>("Corner");
    corner.set_anchors_and_offsets_preset(LayoutPreset::bottom_right, 20);
    auto& plain = screen->create_child<Control>("Plain");
    plain.set_rect({100, 100, 10, 10});
    for (Control* c : {&centre, &corner, &plain}) c->set_custom_minimum_size({100, 40});
    gui.layout();
    EXPECT_EQ(centre.rect(), Rect2(590, 340, 100, 40));   // both ways about its centre
    EXPECT_EQ(corner.rect(), Rect2(1160, 660, 100, 40));  // back from its corner
    EXPECT_EQ(plain.rect(), Rect2(100, 100, 100, 40));    // forward
    // Setting a size below the minimum keeps the minimum.
    plain.set_size({5, 5});
    EXPECT_EQ(plain.size(), Vec2(100, 40));
}

TEST_F(ControlTest, ScaleTurnsAboutThePivotAndKeepsTheRectangle) {
    auto& c = screen->create_child<Control>("Pop");
    c.set_rect({100, 200, 80, 40});
    c.set_pivot_offset({40, 20});
    c.set_scale({1.2, 1.2});
    EXPECT_EQ(c.position(), Vec2(100, 200));
    const Transform2D t = c.screen_transform();
    EXPECT_NEAR(t.xform({40, 20}).x, 140, 1e-9);  // the centre stays put
    EXPECT_NEAR(t.xform({40, 20}).y, 220, 1e-9);
    EXPECT_NEAR(t.xform({0, 0}).x, 140 - 48, 1e-9);
    c.set_position({0, 0});
    EXPECT_NEAR(c.screen_transform().xform({40, 20}).x, 40, 1e-9);
    gui.layout();  // the layout pass keeps the pivot's transform
    EXPECT_EQ(c.position(), Vec2(0, 0));
    EXPECT_NEAR(c.screen_transform().xform({0, 0}).x, -8, 1e-9);
}

TEST_F(ControlTest, GlobalPositionPlacesTheRectangleAndSurvivesLayout) {
    auto& panel = screen->create_child<Control>("Panel");
    panel.set_rect({300, 100, 400, 400});
    auto& child = panel.create_child<Control>("Child");
    child.set_size({50, 50});
    child.set_pivot_offset({25, 25});
    child.set_scale({2, 2});
    child.set_global_position({350, 180});
    gui.layout();
    EXPECT_EQ(child.position(), Vec2(50, 80));
    EXPECT_EQ(child.offsets(), (Offsets{50, 80, 100, 130}));
}

TEST_F(ControlTest, TextStyleTakesEachSettingFromTheNearestThemeThatHasIt) {
    const FontRef font = test_font();
    ASSERT_NE(font, nullptr);
    screen->set_theme(std::make_shared<Theme>(Theme{.font = font, .font_size = 20, .font_color = Color(1, 0, 0)}));
    auto& panel = screen->create_child<Control>("Panel");
    panel.set_theme(std::make_shared<Theme>(Theme{.font_size = 32}));
    auto& label = panel.create_child<Label>("Label", "X");

    TextStyle s = label.text_style();
    EXPECT_EQ(s.font, font);
    EXPECT_EQ(s.size, 32);
    EXPECT_EQ(s.color, Color(1, 0, 0));

    label.set_style({.size = 48, .color = Color(0, 0, 1), .outline_size = 3});
    s = label.text_style();
    EXPECT_EQ(s.size, 48);
    EXPECT_EQ(s.color, Color(0, 0, 1));
    EXPECT_EQ(s.outline_size, 3);

    // Without any theme: the default size and white.
    Control lone("Lone");
    const TextStyle bare = lone.resolve_text_style({});
    EXPECT_EQ(bare.font, nullptr);
    EXPECT_EQ(bare.size, DEFAULT_FONT_SIZE);
    EXPECT_EQ(bare.color, Color::white());
}

}  // namespace
}  // namespace engine
