// The frame in which a battle is won, with its saves (best score, queued record, campaign
// progress) going to real files on the disk: written on the frame itself (synchronous saves, as
// the game did before the save thread) and handed to the save thread. Each iteration wins a
// fresh battle whose score is a new best, and times that one frame (tree step and the delivery
// of save results, as the application runs it; no drawing). "/pressure" runs a writer that
// fsyncs 4 MB blocks to the same disk all the while, the way a busy machine does.
//
//   BM_VictoryFrame/synchronous/idle      BM_VictoryFrame/save_thread/idle
//   BM_VictoryFrame/synchronous/pressure  BM_VictoryFrame/save_thread/pressure
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "engine/audio/audio_server.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/files/paths.h"
#include "engine/files/save_queue.h"
#include "game/game_setup.h"
#include "game/battle/battle_controller.h"
#include "game/systems/score_store.h"

namespace {

constexpr double DT = 1.0 / 60.0;

// Fills the disk's write queue: 4 MB written and fsynced, over and over, until stopped.
class DiskPressure {
public:
    explicit DiskPressure(const std::filesystem::path& folder) : file_(folder / "pressure.bin") {
        thread_ = std::thread([this] {
            const std::vector<char> block(4 << 20, 'x');
            const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0) return;
            for (int round = 0; !stop_; ++round) {
                if (round % 16 == 0) (void)::lseek(fd, 0, SEEK_SET);  // at most 64 MB on the disk
                if (::write(fd, block.data(), block.size()) < 0) break;
                (void)::fsync(fd);
            }
            ::close(fd);
        });
    }
    ~DiskPressure() {
        stop_ = true;
        thread_.join();
        std::filesystem::remove(file_);
    }

private:
    std::filesystem::path file_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

struct VictoryBench {
    VictoryBench() {
        engine::Rng::set_global_seed(11);
        engine::set_pack_dir(SKYREND_SOURCE_PACK_DIR);
        // Beside the build's temporary files, on a real disk (not a RAM disk), so fsync waits.
        save_dir = std::filesystem::temp_directory_path() / ("skyrend-victory-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(save_dir);
        engine::set_save_dir(save_dir);
        audio = std::make_unique<engine::AudioServer>(engine::AudioServerSettings{.use_device = false});
        skyrend::register_game_scenes();
        tree = std::make_unique<engine::SceneTree>();
        skyrend::install_game_services(*tree);
        tree->set_current_scene(engine::SceneTree::instantiate("Main"), "Main");
    }
    ~VictoryBench() {
        tree.reset();
        engine::wait_for_saves();
        engine::set_synchronous_saves(false);
        std::filesystem::remove_all(save_dir);
    }
    void step() {
        tree->step(DT);
        audio->update(DT);
        engine::deliver_save_results();
    }
    skyrend::BattleController& battle() { return *dynamic_cast<skyrend::BattleController*>(tree->current_scene()); }

    // A fresh battle, past its countdown, about to be won: its score a new best.
    void prepare_battle() {
        skyrend::ScoreStore::reset_scores();
        engine::wait_for_saves();
        tree->reload_current_scene();
        step();
        while (battle().countdown_active) step();
        battle().stats.add_enemy_score("helicopter", 100, nullptr);
        battle().location_time_remaining = DT / 2.0;
    }
    // Steps until the battle is won; the duration of the frame it was won in.
    double victory_frame_seconds() {
        for (int frame = 0; frame < 60 * 60; ++frame) {
            const auto start = std::chrono::steady_clock::now();
            step();
            const auto end = std::chrono::steady_clock::now();
            if (battle().game_over) return std::chrono::duration<double>(end - start).count();
        }
        return 0.0;
    }

    std::filesystem::path save_dir;
    std::unique_ptr<engine::AudioServer> audio;
    std::unique_ptr<engine::SceneTree> tree;
};

void BM_VictoryFrame(benchmark::State& state, bool synchronous, bool pressure) {
    engine::LogCapture quiet;
    VictoryBench bench;
    engine::set_synchronous_saves(synchronous);
    std::unique_ptr<DiskPressure> load;
    if (pressure) load = std::make_unique<DiskPressure>(bench.save_dir);
    double worst = 0.0;
    for (auto _ : state) {
        bench.prepare_battle();
        const double seconds = bench.victory_frame_seconds();
        worst = std::max(worst, seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["worst_ms"] = worst * 1000.0;
    load.reset();
    engine::wait_for_saves();
}

BENCHMARK_CAPTURE(BM_VictoryFrame, synchronous/idle, true, false)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_VictoryFrame, save_thread/idle, false, false)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_VictoryFrame, synchronous/pressure, true, true)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_VictoryFrame, save_thread/pressure, false, true)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
