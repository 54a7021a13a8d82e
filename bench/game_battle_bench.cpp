// A busy battle, headless: the cost of one whole frame of the game (logic, collisions, sound
// synthesis, the draw) on the offscreen renderer, with the shipped game.ini and assets, the
// turret firing and turning all the while.
//
//   BM_BattleLogicFrame  tree step and audio, no drawing
//   BM_BattleFullFrame   the same plus the draw pass
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "engine/audio/audio_server.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/files/paths.h"
#include "engine/render/draw_tree.h"
#include "engine/render/font.h"
#include "engine/render/renderer.h"
#include "engine/ui/gui.h"
#include "game/game_setup.h"

namespace {

constexpr double DT = 1.0 / 60.0;

struct Battle {
    Battle() {
        engine::Rng::set_global_seed(7);
        engine::set_pack_dir(SKYREND_SOURCE_PACK_DIR);
        save_dir = std::filesystem::temp_directory_path() / "skyrend-battle-bench";
        std::filesystem::create_directories(save_dir);
        engine::set_save_dir(save_dir);
        audio = std::make_unique<engine::AudioServer>(engine::AudioServerSettings{.use_device = false});
        renderer = engine::Renderer::create_offscreen();
        skyrend::register_game_scenes();
        tree = std::make_unique<engine::SceneTree>();
        skyrend::install_game_services(*tree);
        tree->set_current_scene(engine::SceneTree::instantiate("Main"), "Main");
        hold(engine::Key::space, true);
        // Past the countdown and into a sky full of aircraft.
        for (int i = 0; i < 60 * 20; ++i) frame(false);
    }
    ~Battle() {
        tree.reset();
        std::filesystem::remove_all(save_dir);
    }
    void hold(engine::Key key, bool down) {
        engine::InputEvent e;
        e.type = engine::InputEventType::key;
        e.key = key;
        e.pressed = down;
        tree->push_input(e);
    }
    void frame(bool draw) {
        // Sweep the barrel left and right so shells go everywhere.
        const bool left = (count / 90) % 2 == 0;
        if (count % 90 == 0) {
            hold(left ? engine::Key::right : engine::Key::left, false);
            hold(left ? engine::Key::left : engine::Key::right, true);
        }
        ++count;
        tree->step(DT);
        audio->update(DT);
        if (draw) {
            renderer->clear(engine::Color::black());
            engine::draw_tree(*tree, *renderer);
            renderer->present();
        }
        // Restart a lost or won battle so the measurement stays in play.
        if (tree->current_scene_name() == "Main" && count % (60 * 60) == 0) tree->reload_current_scene();
    }

    std::filesystem::path save_dir;
    std::unique_ptr<engine::AudioServer> audio;
    std::unique_ptr<engine::Renderer> renderer;
    std::unique_ptr<engine::SceneTree> tree;
    long count = 0;
};

void BM_BattleLogicFrame(benchmark::State& state) {
    Battle battle;
    for (auto _ : state) battle.frame(false);
}
BENCHMARK(BM_BattleLogicFrame)->Unit(benchmark::kMicrosecond);

void BM_BattleFullFrame(benchmark::State& state) {
    Battle battle;
    for (auto _ : state) battle.frame(true);
}
BENCHMARK(BM_BattleFullFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
