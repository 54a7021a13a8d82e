#pragma once
// A small battlefield for the enemies: a scene tree whose current scene is a fake battle that
// records what the combatants report, containers for aircraft and paratroopers, a turret stand-in,
// the options service over a null audio server, and a fresh pack and save folder per test.
// Frames are a fixed 1/64 s, so frame times add up exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_server.h"
#include "engine/audio/sound_file.h"
#include "engine/audio/sound_player.h"
#include "tests/support/wav_writer.h"
#include "engine/core/log.h"
#include "engine/core/node2d.h"
#include "engine/core/scene_tree.h"
#include "engine/files/paths.h"
#include "engine/files/save_queue.h"
#include "engine/physics/collision_area.h"
#include "engine/physics/collision_shape.h"
#include "engine/render/pixel_image.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "game/enemies/enemy_spawns.h"
#include "game/projectiles/enemy_bullet.h"
#include "game/scenes/combatant_scenes_enemies.h"
#include "game/scenes/combatant_scenes_player.h"
#include "game/scenes/effect_scenes.h"
#include "game/systems/battle_events.h"
#include "game/systems/collision_layers.h"
#include "game/systems/debug_shapes.h"
#include "game/systems/game_config.h"
#include "game/systems/options_manager.h"
#include "tests/engine/files/temp_dir.h"

namespace skyrend_test {

inline constexpr double DT = 1.0 / 64.0;

/// The battle as the combatants see it: records every call.
class FakeBattle : public engine::Node2D, public skyrend::BattleEvents {
public:
    FakeBattle() : engine::Node2D("FakeBattle") {}
    void on_turret_destroyed() override {}
    void add_enemy_score(const std::string& key, int, engine::Vec2) override { scores.push_back(key); }
    void register_enemy_spawn(const std::string& key) override { spawns.push_back(key); }
    void register_shot_fired() override {}
    void register_shot_hit() override {}
    void register_shot_missed() override {}
    void flash_damage_vignette(double) override {}
    void play_camera_shake(double, double) override {}
    void request_haptic(const std::string&) override {}

    int spawn_count(const std::string& key) const {
        return static_cast<int>(std::count(spawns.begin(), spawns.end(), key));
    }

    std::vector<std::string> spawns;
    std::vector<std::string> scores;
};

/// A player shell stand-in: a small circle that looks for what shells look for and hits each
/// shootable area it touches, once.
class TestShell : public engine::CollisionArea {
public:
    explicit TestShell(double radius = 6.0) : engine::CollisionArea("TestShell") {
        set_collision_layer(skyrend::PLAYER_SHELL_BIT);
        set_collision_mask(skyrend::PLAYER_SHELL_MASK);
        create_child<engine::CollisionShape>("CollisionShape", engine::CircleShape{radius});
        area_entered.connect(*this, [this](engine::CollisionArea& other) {
            ++touches;
            if (auto* target = dynamic_cast<skyrend::Shootable*>(&other)) target->hit_by_bullet();
        });
    }
    int touches = 0;
};

class EnemyTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::set_pack_dir(pack_.path());
        engine::set_save_dir(save_.path());
        reset_stores();
        skyrend::register_enemy_scenes();
        register_projectile_and_effect_scenes();
        audio_ = std::make_unique<engine::AudioServer>(engine::AudioServerSettings{.use_device = false});
        tree_ = std::make_unique<engine::SceneTree>();
        options_ = &skyrend::install_options_manager(*tree_);
        battle_ = &static_cast<FakeBattle&>(tree_->set_current_scene(std::make_unique<FakeBattle>(), "Main"));
        aircraft_container_ = &battle_->create_child<engine::Node2D>("AircraftContainer");
        paratrooper_container_ = &battle_->create_child<engine::Node2D>("ParatrooperContainer");
        turret_ = &battle_->create_child<engine::Node2D>("Turret");
        turret_->set_position({640.0, 650.0});
    }
    void TearDown() override {
        tree_.reset();
        audio_.reset();
        engine::wait_for_saves();  // nothing lands in the folder after it is gone
        reset_stores();
        engine::set_pack_dir({});
        engine::set_save_dir({});
    }

    static void reset_stores() {
        skyrend::GameConfig::reset();
        skyrend::DebugShapes::reset();
        engine::clear_sound_cache();
        engine::clear_texture_cache();
    }

    /// The scenes the enemies create: projectiles and effects.
    static void register_projectile_and_effect_scenes() {
        skyrend::register_player_combatant_scenes();
        skyrend::register_effect_scenes();
    }

    /// Writes game.ini and makes the next lookup read it.
    void write_game_ini(const std::string& text) {
        write_file(pack_.path() / "game.ini", text);
        skyrend::GameConfig::reset();
    }
    static void write_file(const std::filesystem::path& file, const std::string& text) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
    }
    /// A short silent 16-bit WAV in the pack; returns its pack:// path.
    std::string write_wav(const std::string& name) {
        write_constant_wav(pack_.path() / name, 441);
        return "pack://" + name;
    }
    /// An opaque PNG of the given size in the pack; returns its pack:// path.
    std::string write_png(const std::string& name, int width, int height) {
        engine::PixelImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * 4), 255)};
        EXPECT_TRUE(engine::save_png(image, (pack_.path() / name).string()));
        return "pack://" + name;
    }

    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) tree_->step(DT);
    }
    /// Frames in `seconds` of game time.
    static int frames_in(double seconds) { return static_cast<int>(seconds / DT + 0.5); }

    /// The nodes of type T directly under the battle root (projectiles, effects).
    template <class T>
    std::vector<T*> spawned() const {
        std::vector<T*> found;
        for (const auto& child : battle_->children())
            if (auto* typed = dynamic_cast<T*>(child.get()); typed && !typed->is_queued_for_deletion())
                found.push_back(typed);
        return found;
    }
    /// One-shot sound players the options service is running.
    std::vector<engine::SoundPlayer*> sfx_players() const {
        std::vector<engine::SoundPlayer*> found;
        for (const auto& child : options_->children())
            if (child->name() == "SfxPlayer") found.push_back(dynamic_cast<engine::SoundPlayer*>(child.get()));
        return found;
    }

    /// A shell stand-in at `position` in the battle.
    TestShell& add_shell(engine::Vec2 position) {
        auto& shell = battle_->add_child(std::make_unique<TestShell>());
        shell.set_position(position);
        return shell;
    }

    TempDir pack_;
    TempDir save_;
    engine::LogCapture log_;
    std::unique_ptr<engine::AudioServer> audio_;
    std::unique_ptr<engine::SceneTree> tree_;
    skyrend::OptionsManager* options_ = nullptr;
    FakeBattle* battle_ = nullptr;
    engine::Node2D* aircraft_container_ = nullptr;
    engine::Node2D* paratrooper_container_ = nullptr;
    engine::Node2D* turret_ = nullptr;
};

}  // namespace skyrend_test
