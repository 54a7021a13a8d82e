#pragma once
// One headless menu screen for the menu suites: a fresh pack and save folder, a scene tree with
// the UI and the options service showing a registered screen, and the frame, pointer, key and
// typing helpers every menu test drives it with.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/scene_tree.h"
#include "engine/ui/control.h"
#include "engine/ui/gui.h"
#include "game/systems/options_manager.h"
#include "tests/game/systems/store_fixture.h"

namespace skyrend_test {

class MenuTest : public StoreTest {
protected:
    static constexpr double DT = 1.0 / 60.0;

    void TearDown() override {
        tree_.reset();
        StoreTest::TearDown();
    }

    /// A new tree with the UI and the options service, showing a freshly built `scene` as T
    /// (laid out once); null (a test failure) when the scene is not a T.
    template <class T>
    T* open_scene(const std::string& scene) {
        tree_.reset();
        tree_ = std::make_unique<engine::SceneTree>();
        engine::Gui::install(*tree_);
        skyrend::install_options_manager(*tree_);
        tree_->set_current_scene(engine::SceneTree::instantiate(scene), scene);
        T* screen = tree_->current_scene_as<T>();
        EXPECT_NE(screen, nullptr) << scene;
        gui().layout();
        return screen;
    }

    engine::Gui& gui() { return *engine::Gui::of(tree_.get()); }
    engine::SceneTree& tree() { return *tree_; }
    std::string scene_name() const { return tree_->current_scene_name(); }

    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) tree_->step(DT);
    }
    /// Steps frames (with real time between them, for the network) until `done` or the limit.
    bool step_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    void pointer(engine::InputEventType type, engine::Vec2 at, bool pressed = false) {
        engine::InputEvent e;
        e.type = type;
        e.position = at;
        e.button = 1;
        e.pressed = pressed;
        tree_->push_input(e);
    }
    /// Moves the pointer to the middle of a control and clicks it, a frame between each step.
    void click(const engine::Control& control) { click_at(control.global_rect().center()); }
    void click_at(engine::Vec2 at) {
        pointer(engine::InputEventType::pointer_motion, at);
        step();
        pointer(engine::InputEventType::pointer_button, at, true);
        step();
        pointer(engine::InputEventType::pointer_button, at, false);
        step();
    }
    /// Types the text one character (UTF-8 sequence) at a time to the focused control.
    void type(const std::string& text) {
        for (std::size_t i = 0; i < text.size();) {
            std::size_t n = 1;
            while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
            engine::InputEvent e;
            e.type = engine::InputEventType::text;
            e.text = text.substr(i, n);
            tree_->push_input(e);
            i += n;
        }
    }
    /// A key pressed and released within one frame's input.
    void press_key(engine::Key key) {
        engine::InputEvent down;
        down.type = engine::InputEventType::key;
        down.key = key;
        down.pressed = true;
        tree_->push_input(down);
        engine::InputEvent up = down;
        up.pressed = false;
        up.handled = false;
        tree_->push_input(up);
    }

    std::unique_ptr<engine::SceneTree> tree_;
};

}  // namespace skyrend_test
