#pragma once
// A battle for the benchmarks, headless: the shipped game.ini and assets, a fresh save folder,
// the null audio output and the offscreen renderer, the turret firing and sweeping its barrel
// left and right all the while. Lost or won battles start again, so a run stays in play.
//
//   skyrend_bench::Battle battle({.location = 10});   // location 10's pace, past the countdown
//   battle.frame();                                   // logic and audio of one 1/60 s frame
//   battle.draw();                                    // and its picture
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "engine/audio/audio_server.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/files/paths.h"
#include "engine/render/draw_tree.h"
#include "engine/render/renderer.h"
#include "game/game_setup.h"
#include "game/player/turret.h"
#include "game/systems/campaign_state.h"

namespace skyrend_bench {

inline constexpr double FRAME_DT = 1.0 / 60.0;

struct BattleOptions {
    int location = 1;                 ///< whose pace the spawner keeps
    std::uint64_t seed = 7;           ///< every generator's
    double warm_up_seconds = 20.0;    ///< played before the first measured frame
    bool invulnerable = true;         ///< the hull is mended before each frame: the battle stays busy
};

class Battle {
public:
    explicit Battle(BattleOptions options = {}) : invulnerable_(options.invulnerable) {
        engine::Rng::set_global_seed(options.seed);
        engine::set_pack_dir(SKYREND_SOURCE_PACK_DIR);
        save_dir_ = std::filesystem::temp_directory_path() /
                    ("skyrend-bench-" + std::to_string(::getpid()) + "-" + std::to_string(++instances()));
        std::filesystem::create_directories(save_dir_);
        engine::set_save_dir(save_dir_);
        audio_ = std::make_unique<engine::AudioServer>(engine::AudioServerSettings{.use_device = false});
        renderer_ = engine::Renderer::create_offscreen();
        skyrend::register_game_scenes();
        tree_ = std::make_unique<engine::SceneTree>();
        skyrend::install_game_services(*tree_);
        skyrend::CampaignState::select_location(options.location);
        tree_->set_current_scene(engine::SceneTree::instantiate("Main"), "Main");
        _hold(engine::Key::space, true);
        const int warm_up = static_cast<int>(options.warm_up_seconds / FRAME_DT);
        for (int i = 0; i < warm_up; ++i) frame();
    }
    ~Battle() {
        tree_.reset();
        audio_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(save_dir_, ignored);
    }
    Battle(const Battle&) = delete;
    Battle& operator=(const Battle&) = delete;

    /// One frame of logic: input, the tree's step, the audio clock.
    void frame() {
        // Sweep the barrel so shells go everywhere.
        const bool left = (count_ / 90) % 2 == 0;
        if (count_ % 90 == 0) {
            _hold(left ? engine::Key::right : engine::Key::left, false);
            _hold(left ? engine::Key::left : engine::Key::right, true);
        }
        ++count_;
        if (skyrend::Turret* t = turret(); t && invulnerable_ && t->health < t->max_health * 0.5) t->health = t->max_health;
        tree_->step(FRAME_DT);
        audio_->update(FRAME_DT);
        // A battle lasts a minute here; one that ended early starts again too.
        if (tree_->current_scene_name() != "Main") {
            tree_->change_scene("Main");
        } else if (count_ % (60 * 60) == 0) {
            tree_->reload_current_scene();
        }
    }
    /// The frame's picture, as the game's loop draws it.
    void draw() {
        renderer_->clear(engine::Color::black());
        engine::draw_tree(*tree_, *renderer_);
        renderer_->present();
    }

    /// The battle's turret, or null between scenes.
    skyrend::Turret* turret() const {
        engine::Node* scene = tree_->current_scene();
        return scene ? scene->get_node_as<skyrend::Turret>("Turret") : nullptr;
    }
    engine::SceneTree& tree() { return *tree_; }
    engine::Renderer& renderer() { return *renderer_; }
    long frames() const { return count_; }

private:
    static int& instances() {
        static int n = 0;
        return n;
    }
    void _hold(engine::Key key, bool down) {
        engine::InputEvent e;
        e.type = engine::InputEventType::key;
        e.key = key;
        e.pressed = down;
        tree_->push_input(e);
    }

    std::filesystem::path save_dir_;
    std::unique_ptr<engine::AudioServer> audio_;
    std::unique_ptr<engine::Renderer> renderer_;
    std::unique_ptr<engine::SceneTree> tree_;
    long count_ = 0;
    bool invulnerable_;
};

}  // namespace skyrend_bench
