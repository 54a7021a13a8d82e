#pragma once
// The main menu in a headless scene tree with the UI and the options service, over a fresh pack
// and save folder; a stand-in map scene; pointer, key and typing helpers; addresses the menu
// opens are recorded instead of opened.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/platform/platform.h"
#include "engine/render/font.h"
#include "engine/ui/gui.h"
#include "game/scenes/menu_scenes_main.h"
#include "game/systems/options_manager.h"
#include "game/ui/main_menu.h"
#include "tests/game/systems/store_fixture.h"

namespace skyrend_test {

/// Remembers the window mode the options ask for.
class RecordingWindow : public engine::WindowModeBackend {
public:
    engine::WindowMode window_mode() const override { return mode; }
    void set_window_mode(engine::WindowMode m) override { mode = m; }
    engine::WindowMode mode = engine::WindowMode::windowed;
};

class MainMenuTest : public StoreTest {
protected:
    static constexpr double DT = 1.0 / 60.0;

    void SetUp() override {
        StoreTest::SetUp();
        // Text needs a font to have a size: the test font stands in for the game's.
        engine::set_default_font_path(SKYREND_FIXTURES_DIR "/render/silkscreen.woff");
        engine::register_window_mode_backend(&window);
        engine::SceneTree::register_scene("MapMenu", [] { return std::make_unique<engine::Node>("MapMenu"); });
        skyrend::register_main_menu_scene();
    }
    void TearDown() override {
        tree_.reset();
        engine::unregister_window_mode_backend(&window);
        engine::set_default_font_path("");
        StoreTest::TearDown();
    }

    /// A new tree with the UI and the options service, showing a freshly built main menu.
    skyrend::MainMenu& open_menu() {
        tree_.reset();
        tree_ = std::make_unique<engine::SceneTree>();
        engine::Gui::install(*tree_);
        skyrend::install_options_manager(*tree_);
        tree_->set_current_scene(engine::SceneTree::instantiate("MainMenu"), "MainMenu");
        skyrend::MainMenu* menu = tree_->current_scene_as<skyrend::MainMenu>();
        EXPECT_NE(menu, nullptr);
        menu->open_address = [this](std::string_view url) {
            opened.emplace_back(url);
            return true;
        };
        gui().layout();
        return *menu;
    }

    skyrend::MainMenu* menu() const { return tree_ ? tree_->current_scene_as<skyrend::MainMenu>() : nullptr; }
    engine::Gui& gui() { return *engine::Gui::of(tree_.get()); }
    engine::SceneTree& tree() { return *tree_; }
    std::string scene_name() const { return tree_->current_scene_name(); }

    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) tree_->step(DT);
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

    /// The five columns that are visible now, by name.
    std::vector<std::string> visible_columns() const {
        std::vector<std::string> names;
        const skyrend::MainMenu* m = menu();
        for (engine::Column* c : {m->menu, m->options_menu, m->credits_menu, m->player_name_menu,
                                  m->new_game_confirm_menu}) {
            if (c->visible()) names.push_back(c->name());
        }
        return names;
    }

    RecordingWindow window;
    std::vector<std::string> opened;  ///< addresses the menu asked to open
    std::unique_ptr<engine::SceneTree> tree_;
};

}  // namespace skyrend_test
