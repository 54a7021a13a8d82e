#pragma once
// The main menu on the shared menu fixture: the test font, a stand-in map scene, and addresses
// the menu opens recorded instead of opened.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/platform/platform.h"
#include "engine/render/font.h"
#include "game/scenes/menu_scenes_main.h"
#include "game/ui/main_menu.h"
#include "tests/game/ui/menu_fixture.h"

namespace skyrend_test {

/// Remembers the window mode the options ask for.
class RecordingWindow : public engine::WindowModeBackend {
public:
    engine::WindowMode window_mode() const override { return mode; }
    void set_window_mode(engine::WindowMode m) override { mode = m; }
    engine::WindowMode mode = engine::WindowMode::windowed;
};

class MainMenuTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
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
        MenuTest::TearDown();
    }

    /// A new tree with the UI and the options service, showing a freshly built main menu.
    skyrend::MainMenu& open_menu() {
        skyrend::MainMenu* menu = open_scene<skyrend::MainMenu>("MainMenu");
        menu->open_address = [this](std::string_view url) {
            opened.emplace_back(url);
            return true;
        };
        return *menu;
    }

    skyrend::MainMenu* menu() const { return tree_ ? tree_->current_scene_as<skyrend::MainMenu>() : nullptr; }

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
};

}  // namespace skyrend_test
