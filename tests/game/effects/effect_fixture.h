#pragma once
// A battle-like scene for the effects: fresh pack and save folders, the effect scenes registered,
// the log captured, and frames stepped at a fixed dt.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/node2d.h"
#include "engine/core/scene_tree.h"
#include "engine/files/paths.h"
#include "engine/files/save_queue.h"
#include "engine/render/font.h"
#include "engine/render/pixel_image.h"
#include "engine/render/texture.h"
#include "game/scenes/effect_scenes.h"
#include "game/systems/game_config.h"
#include "tests/engine/files/temp_dir.h"

namespace skyrend_test {

class EffectTest : public ::testing::Test {
protected:
    /// A frame time that adds up exactly.
    static constexpr double DT = 1.0 / 64.0;

    void SetUp() override {
        engine::set_pack_dir(pack_.path());
        engine::set_save_dir(save_.path());
        skyrend::GameConfig::reset();
        engine::clear_texture_cache();
        skyrend::register_effect_scenes();
        scene_ = &tree_.set_current_scene(std::make_unique<engine::Node2D>("Main"), "Main");
    }
    void TearDown() override {
        engine::wait_for_saves();  // nothing lands in the folder after it is gone
        skyrend::GameConfig::reset();
        engine::clear_texture_cache();
        engine::clear_font_cache();
        engine::set_pack_dir({});
        engine::set_save_dir({});
    }

    void write_game_ini(const std::string& text) {
        std::ofstream(pack_.path() / "game.ini", std::ios::binary) << text;
        skyrend::GameConfig::reset();
    }
    /// An opaque PNG in the pack at `name` (folders made as needed); returns its pack:// path.
    std::string write_png(const std::string& name, int width, int height) {
        const auto file = pack_.path() / name;
        std::filesystem::create_directories(file.parent_path());
        engine::PixelImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * 4), 255)};
        EXPECT_TRUE(engine::save_png(image, file.string()));
        return "pack://" + name;
    }

    /// Builds the registered scene, adds it to the battle root (it loads there) and returns it.
    template <class T>
    T* spawn(const char* scene_name) {
        std::unique_ptr<engine::Node> node = engine::SceneTree::instantiate(scene_name);
        T* effect = dynamic_cast<T*>(node.get());
        EXPECT_NE(effect, nullptr);
        scene_->add_child_node(std::move(node));
        return effect;
    }
    /// True while a node of this name is under the battle root.
    bool present(const std::string& name) const { return scene_->find_child(name) != nullptr; }

    void step(int frames = 1, double dt = DT) {
        for (int i = 0; i < frames; ++i) tree_.step(dt);
    }
    /// Steps until `name` is gone (at most `limit` seconds); the game time it took.
    double seconds_until_gone(const std::string& name, double limit = 10.0) {
        double t = 0.0;
        while (present(name) && t < limit) {
            step();
            t += DT;
        }
        return t;
    }

    TempDir pack_;
    TempDir save_;
    engine::LogCapture log_;
    engine::SceneTree tree_;
    engine::Node* scene_ = nullptr;
};

}  // namespace skyrend_test
