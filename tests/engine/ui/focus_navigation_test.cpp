// Keyboard focus navigation in the UI: arrows and Tab in screen order, grid-aware moves, what an
// overlay covers, sliders and check boxes, and when the focus look shows.
#include "engine/ui/focus_navigation.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/render/renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/slider.h"
#include "engine/ui/text_field.h"
#include "engine/render/draw_tree.h"
#include "ui_test_support.h"

namespace engine {
namespace {

using namespace ui_test;
using FocusNavigationTest = UiTest;

Button& add_button(Control& parent, const char* name, Rect2 rect) {
    auto& b = parent.create_child<Button>(name, name);
    b.set_rect(rect);
    return b;
}

// Hello: a column of buttons walked with Down, Up and Tab, from nothing focused.
TEST_F(FocusNavigationTest, ArrowsAndTabWalkAColumnInScreenOrder) {
    auto& a = add_button(*screen, "A", {500, 100, 280, 50});
    auto& b = add_button(*screen, "B", {500, 170, 280, 50});
    auto& c = add_button(*screen, "C", {500, 240, 280, 50});
    gui.layout();

    EXPECT_TRUE(push(key(Key::down)));
    EXPECT_EQ(gui.focused(), &a) << "the first key focuses the first control";
    push(key(Key::down));
    EXPECT_EQ(gui.focused(), &b);
    push(key(Key::down));
    push(key(Key::down));  // nothing further: stays, and the key is used up
    EXPECT_EQ(gui.focused(), &c);
    push(key(Key::up));
    EXPECT_EQ(gui.focused(), &b);
    push(key(Key::tab));
    push(key(Key::tab));
    EXPECT_EQ(gui.focused(), &a) << "Tab wraps around";
    push(key(Key::shift));
    push(key(Key::tab));
    EXPECT_EQ(gui.focused(), &c) << "Shift+Tab goes back";
    push(key(Key::shift, false));

    int presses = 0;
    c.pressed.connect(*screen, [&] { ++presses; });
    push(key(Key::enter));
    EXPECT_EQ(presses, 1);
}

TEST_F(FocusNavigationTest, MovesAreGridAwareAndSkipWhatCannotBeUsed) {
    // A scattered map: row one 1, 2, 3; row two 4 (under 1), 5 (between 2 and 3, lower).
    auto& m1 = add_button(*screen, "1", {100, 100, 36, 36});
    auto& m2 = add_button(*screen, "2", {300, 110, 36, 36});
    auto& m3 = add_button(*screen, "3", {500, 95, 36, 36});
    auto& m4 = add_button(*screen, "4", {110, 300, 36, 36});
    auto& m5 = add_button(*screen, "5", {420, 320, 36, 36});
    auto& locked = add_button(*screen, "Locked", {300, 200, 36, 36});
    locked.set_disabled(true);
    gui.layout();

    m1.grab_focus();
    push(key(Key::right));
    EXPECT_EQ(gui.focused(), &m2);
    push(key(Key::down));
    EXPECT_EQ(gui.focused(), &m5) << "the disabled marker in between is skipped";
    push(key(Key::left));
    EXPECT_EQ(gui.focused(), &m4);
    push(key(Key::up));
    EXPECT_EQ(gui.focused(), &m1);
    m3.grab_focus();
    push(key(Key::left));
    EXPECT_EQ(gui.focused(), &m2);

    const auto order = navigable_controls(gui, tree.root());
    EXPECT_EQ(order, (std::vector<Control*>{&m1, &m2, &m3, &m4, &m5})) << "reading order, rows by height";
}

TEST_F(FocusNavigationTest, WhatAnOverlayCoversCannotBeReached) {
    auto& under = add_button(*screen, "Under", {500, 100, 280, 50});
    auto& overlay = screen->create_child<Control>("Overlay");
    overlay.set_anchors_and_offsets_preset(LayoutPreset::full_rect);
    overlay.set_pointer_filter(PointerFilter::stop);
    auto& ok = add_button(overlay, "Ok", {500, 400, 280, 50});
    gui.layout();
    push(key(Key::up));
    EXPECT_EQ(gui.focused(), &ok);
    push(key(Key::up));
    EXPECT_EQ(gui.focused(), &ok) << "the button under the overlay is out of reach";
    overlay.hide();
    gui.layout();
    push(key(Key::down));
    EXPECT_EQ(gui.focused(), &under);
}

TEST_F(FocusNavigationTest, SlidersTakeLeftAndRightCheckBoxesEnterAndTextFieldsLetUpAndDownGo) {
    auto& field = screen->create_child<TextField>("Name");
    field.set_rect({500, 50, 280, 50});
    auto& box = screen->create_child<CheckBox>("Box");
    box.set_rect({500, 150, 42, 42});
    auto& slider = screen->create_child<Slider>("Volume", 0.0, 100.0, 5.0);
    slider.set_rect({500, 250, 280, 24});
    slider.set_value_no_signal(50.0);
    gui.layout();

    field.grab_focus();
    push(key(Key::right));
    EXPECT_EQ(gui.focused(), &field) << "Left and Right move the caret";
    push(key(Key::down));
    EXPECT_EQ(gui.focused(), &box);
    push(key(Key::enter));
    EXPECT_TRUE(box.checked());
    push(key(Key::space));
    EXPECT_TRUE(box.checked()) << "Space is the fire key, not a toggle";
    push(key(Key::down));
    ASSERT_EQ(gui.focused(), &slider);
    push(key(Key::right));
    EXPECT_DOUBLE_EQ(slider.value(), 55.0);
    push(key(Key::left));
    push(key(Key::left));
    EXPECT_DOUBLE_EQ(slider.value(), 45.0);
    EXPECT_EQ(gui.focused(), &slider);
    push(key(Key::up));
    EXPECT_EQ(gui.focused(), &box);
}

TEST_F(FocusNavigationTest, TheFocusLookShowsForKeysAndCodeButNotForAClick) {
    auto& a = add_button(*screen, "A", {500, 100, 280, 50});
    auto& b = add_button(*screen, "B", {500, 200, 280, 50});
    std::vector<Rect2> drawn;
    gui.set_focus_look([&](Canvas&, const Rect2& r) { drawn.push_back(r); });
    gui.layout();
    auto renderer = Renderer::create_offscreen();
    ASSERT_NE(renderer, nullptr);
    auto draw = [&] {
        drawn.clear();
        draw_tree(tree, *renderer);
        return drawn;
    };

    EXPECT_TRUE(draw().empty()) << "nothing focused";
    click({600, 120});
    EXPECT_EQ(gui.focused(), &a);
    EXPECT_FALSE(gui.focus_visible());
    EXPECT_TRUE(draw().empty()) << "a click's focus shows no frame";
    push(key(Key::down));
    EXPECT_TRUE(gui.focus_visible());
    ASSERT_EQ(draw().size(), 1u);
    EXPECT_EQ(drawn[0].position, b.global_rect().position);
    click({600, 120});
    a.grab_focus();  // an overlay giving its button the focus
    EXPECT_EQ(draw().size(), 1u);
    a.hide();
    gui.layout();
    EXPECT_TRUE(draw().empty()) << "a hidden control's focus goes, and its frame with it";
}

}  // namespace
}  // namespace engine
