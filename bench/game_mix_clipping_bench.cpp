// Does the default mix clip? Three headless battles with the shipped game.ini, assets and
// default volumes (music, engines, shots, explosions, bombs), the turret firing and sweeping all
// the while; the mix is pulled from the audio server frame by frame, as the sound card would,
// and every stretch of samples at full scale is counted — with the master limiter and, for
// comparison, with the sum only clamped to ±1 as before it.
//
//   BM_DefaultMixClipping/0   clamped only      clipped_stretches, clipped_samples, peak
//   BM_DefaultMixClipping/1   master limiter    the same, and limited_share: the share of frames
//                                               the limiter ends more than 1 dB down
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/audio/audio_server.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/files/paths.h"
#include "game/game_setup.h"

namespace {

constexpr double DT = 1.0 / 60.0;
constexpr int BATTLES = 3;
constexpr int BATTLE_FRAMES = 60 * 90;  ///< countdown and 86 s of play each
constexpr float FULL_SCALE = 0.999f;    ///< a sample this loud sits on the clamp

struct ClipCount {
    long stretches = 0;  ///< runs of consecutive full-scale samples in one channel
    long samples = 0;
    float peak = 0.0f;
    long frames = 0;          ///< game frames mixed
    long limited_frames = 0;  ///< game frames that ended with the limiter holding the mix down (> 1 dB)
    std::array<bool, 2> in_stretch{};

    void add(const float* stereo, std::size_t frames) {
        for (std::size_t i = 0; i < frames * 2; ++i) {
            const float level = std::abs(stereo[i]);
            peak = std::max(peak, level);
            const bool clipped = level >= FULL_SCALE;
            bool& open = in_stretch[i % 2];
            samples += clipped ? 1 : 0;
            stretches += clipped && !open ? 1 : 0;
            open = clipped;
        }
    }
};

ClipCount play_battles(bool limiter) {
    engine::Rng::set_global_seed(11);
    engine::set_pack_dir(SKYREND_SOURCE_PACK_DIR);
    const auto save_dir = std::filesystem::temp_directory_path() / "skyrend-mix-clipping-bench";
    std::filesystem::remove_all(save_dir);
    std::filesystem::create_directories(save_dir);
    engine::set_save_dir(save_dir);
    ClipCount count;
    {
        engine::AudioServer audio({.use_device = false, .master_limiter = limiter});
        skyrend::register_game_scenes();
        engine::SceneTree tree;
        skyrend::install_game_services(tree);
        const auto hold = [&tree](engine::Key key, bool down) {
            engine::InputEvent e;
            e.type = engine::InputEventType::key;
            e.key = key;
            e.pressed = down;
            tree.push_input(e);
        };
        const std::size_t frames_per_step = static_cast<std::size_t>(std::lround(engine::MIX_RATE * DT));
        std::vector<float> mixed(frames_per_step * 2);
        for (int battle = 0; battle < BATTLES; ++battle) {
            tree.set_current_scene(engine::SceneTree::instantiate("Main"), "Main");
            hold(engine::Key::space, true);
            for (int frame = 0; frame < BATTLE_FRAMES; ++frame) {
                if (frame % 90 == 0) {  // sweep the barrel so shells go everywhere
                    const bool left = (frame / 90) % 2 == 0;
                    hold(left ? engine::Key::right : engine::Key::left, false);
                    hold(left ? engine::Key::left : engine::Key::right, true);
                }
                tree.step(DT);
                audio.mix(mixed.data(), frames_per_step);  // what the sound card would play
                audio.update(0.0);                          // holds and finished events, no clock
                count.add(mixed.data(), frames_per_step);
                ++count.frames;
                count.limited_frames += audio.master_limiter_gain() < 0.891 ? 1 : 0;
            }
        }
    }
    std::filesystem::remove_all(save_dir);
    return count;
}

void BM_DefaultMixClipping(benchmark::State& state) {
    ClipCount count;
    for (auto _ : state) count = play_battles(state.range(0) != 0);
    state.counters["clipped_stretches"] = static_cast<double>(count.stretches);
    state.counters["clipped_samples"] = static_cast<double>(count.samples);
    state.counters["peak"] = count.peak;
    state.counters["limited_share"] = count.frames ? static_cast<double>(count.limited_frames) / count.frames : 0.0;
}
BENCHMARK(BM_DefaultMixClipping)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
