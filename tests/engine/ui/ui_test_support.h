#pragma once
// Shared set-up of the UI tests: a tree with the UI installed, a full-screen root control as
// the current scene, and synthetic input events.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/input.h"
#include "engine/core/scene_tree.h"
#include "engine/render/font.h"
#include "engine/ui/control.h"
#include "engine/ui/gui.h"

namespace engine::ui_test {

inline FontRef test_font() { return FontFace::load(SKYREND_FIXTURES_DIR "/render/silkscreen.woff"); }

inline InputEvent motion(Vec2 p) {
    InputEvent e;
    e.type = InputEventType::pointer_motion;
    e.position = p;
    return e;
}
inline InputEvent button(Vec2 p, bool pressed, int which = 1) {
    InputEvent e;
    e.type = InputEventType::pointer_button;
    e.position = p;
    e.pressed = pressed;
    e.button = which;
    return e;
}
inline InputEvent wheel(Vec2 p, double dy) {
    InputEvent e;
    e.type = InputEventType::pointer_wheel;
    e.position = p;
    e.wheel = {0.0, dy};
    return e;
}
inline InputEvent touch(Vec2 p, bool pressed, int finger = 0) {
    InputEvent e;
    e.type = InputEventType::touch;
    e.position = p;
    e.pressed = pressed;
    e.finger = finger;
    return e;
}
inline InputEvent key(Key k, bool pressed = true, bool echo = false) {
    InputEvent e;
    e.type = InputEventType::key;
    e.key = k;
    e.pressed = pressed;
    e.echo = echo;
    return e;
}
inline InputEvent typed(std::string text) {
    InputEvent e;
    e.type = InputEventType::text;
    e.text = std::move(text);
    return e;
}

class UiTest : public ::testing::Test {
protected:
    UiTest() : gui(Gui::install(tree)) {
        auto root = std::make_unique<Control>("Screen");
        root->set_anchors_and_offsets_preset(LayoutPreset::full_rect);
        root->set_pointer_filter(PointerFilter::ignore);
        screen = &static_cast<Control&>(tree.set_current_scene(std::move(root), "Screen"));
    }
    /// Delivers an event as the platform would; true when something handled it.
    bool push(InputEvent e) {
        tree.push_input(e);
        return e.handled;
    }
    /// Moves, presses and releases at a point.
    void click(Vec2 p) {
        push(motion(p));
        push(button(p, true));
        push(button(p, false));
    }

    SceneTree tree;
    Gui& gui;
    Control* screen = nullptr;
};

}  // namespace engine::ui_test
