// How loud is the game, and can the announcer be heard? The shipped pack at its default volumes,
// headless, with the mix pulled from the audio server frame by frame as the sound card would:
// the main menu for 40 s, then battles played by the average autopilot. Loudness is measured as
// broadcasters do (EBU R128 / ITU-R BS.1770: K-weighting, 400 ms blocks, the absolute and the
// relative gate), so the menus and a battle can be compared in LU.
//
// The announcer's calls are checked against the bed around them: the same seeded battles are
// played twice, once with the voice bus muted (the bed alone) and once with the bed muted (the
// calls alone); each call's loudness is compared with the bed's over the same stretch.
//
//   BM_MixLoudness   menu_lufs, battle_lufs, battle_minus_menu_lu, calls, weakest_ and median_call_over_bed_db
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <vector>

#include "engine/audio/audio_server.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/files/paths.h"
#include "game/autopilot/autopilot.h"
#include "game/autopilot/autopilot_skills.h"
#include "game/game_setup.h"
#include "game/systems/options_manager.h"

namespace {

constexpr double DT = 1.0 / 60.0;
constexpr double MENU_SECONDS = 40.0;
constexpr int BATTLES = 2;
constexpr double BATTLE_SECONDS = 100.0;

// --- the meter (K-weighting, gated blocks) -------------------------------------------------

struct Biquad {
    double b0, b1, b2, a1, a2;
    double z1 = 0.0, z2 = 0.0;
    double run(double x) {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// The two stages of the K-weighting at the mix rate, from their analogue prototypes.
std::vector<Biquad> k_weighting(double rate) {
    const double pi = 3.14159265358979323846;
    double k = std::tan(pi * 1681.974450955533 / rate);
    const double q = 0.7071752369554196;
    const double vh = std::pow(10.0, 3.999843853973347 / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1.0 + k / q + k * k;
    const Biquad shelf{(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
                       2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
    k = std::tan(pi * 38.13547087602444 / rate);
    const double q2 = 0.5003270373238773;
    a0 = 1.0 + k / q2 + k * k;
    const Biquad high_pass{1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q2 + k * k) / a0};
    return {shelf, high_pass};
}

/// Mean squares of K-weighted stereo in 100 ms steps; blocks are four steps.
class LoudnessMeter {
public:
    LoudnessMeter() : left_(k_weighting(engine::MIX_RATE)), right_(k_weighting(engine::MIX_RATE)) {}

    void add(const float* stereo, std::size_t frames) {
        for (std::size_t i = 0; i < frames; ++i) {
            double l = stereo[2 * i], r = stereo[2 * i + 1];
            for (auto& f : left_) l = f.run(l);
            for (auto& f : right_) r = f.run(r);
            sum_ += l * l + r * r;
            if (++in_step_ == STEP_FRAMES) {
                steps_.push_back(sum_ / STEP_FRAMES);
                sum_ = 0.0;
                in_step_ = 0;
            }
        }
    }
    std::size_t steps() const { return steps_.size(); }
    /// The gated (integrated) loudness of the steps [from, to), LUFS; −inf when all is silent.
    double integrated(std::size_t from = 0, std::size_t to = std::numeric_limits<std::size_t>::max()) const {
        to = std::min(to, steps_.size());
        std::vector<double> blocks;
        for (std::size_t s = from; s + 4 <= to; ++s)
            blocks.push_back((steps_[s] + steps_[s + 1] + steps_[s + 2] + steps_[s + 3]) / 4.0);
        const auto lufs = [](double ms) { return -0.691 + 10.0 * std::log10(ms); };
        const auto gated_mean = [&](double gate) {
            double sum = 0.0;
            int n = 0;
            for (double b : blocks)
                if (b > 0.0 && lufs(b) > gate) sum += b, ++n;
            return n > 0 ? sum / n : 0.0;
        };
        const double above_absolute = gated_mean(-70.0);
        if (!(above_absolute > 0.0)) return -std::numeric_limits<double>::infinity();
        const double relative = gated_mean(lufs(above_absolute) - 10.0);
        return relative > 0.0 ? lufs(relative) : -std::numeric_limits<double>::infinity();
    }
    /// The mean-square of one 100 ms step (K-weighted), for finding the calls.
    double step(std::size_t i) const { return steps_[i]; }

private:
    static constexpr std::size_t STEP_FRAMES = engine::MIX_RATE / 10;
    std::vector<Biquad> left_, right_;
    std::vector<double> steps_;
    double sum_ = 0.0;
    std::size_t in_step_ = 0;
};

// --- the game, headless, heard frame by frame ---------------------------------------------------

enum class Heard { everything, bed_only, calls_only };

struct Session {
    LoudnessMeter menu, battle;
};

void pull(engine::AudioServer& audio, std::vector<float>& mixed, LoudnessMeter& meter) {
    const auto frames = static_cast<std::size_t>(std::lround(engine::MIX_RATE * DT));
    mixed.resize(frames * 2);
    audio.mix(mixed.data(), frames);  // what the sound card would play
    audio.update(0.0);                 // holds and finished events, no clock
    meter.add(mixed.data(), frames);
}

Session play(Heard heard, bool with_menu) {
    engine::Rng::set_global_seed(23);
    engine::set_pack_dir(SKYREND_SOURCE_PACK_DIR);
    const auto save_dir = std::filesystem::temp_directory_path() / "skyrend-mix-loudness-bench";
    std::filesystem::remove_all(save_dir);
    std::filesystem::create_directories(save_dir);
    engine::set_save_dir(save_dir);
    Session session;
    {
        engine::AudioServer audio({.use_device = false});
        skyrend::register_game_scenes();
        engine::SceneTree tree;
        skyrend::install_game_services(tree);
        std::vector<float> mixed;
        const auto mute = [&] {
            if (heard == Heard::bed_only) audio.set_bus_mute(skyrend::OptionsManager::VOICE_BUS, true);
            if (heard == Heard::calls_only) audio.set_bus_mute(skyrend::OptionsManager::BED_BUS, true);
        };
        if (with_menu) {
            tree.set_current_scene(engine::SceneTree::instantiate("MainMenu"), "MainMenu");
            mute();
            for (int frame = 0; frame < static_cast<int>(MENU_SECONDS / DT); ++frame) {
                tree.step(DT);
                pull(audio, mixed, session.menu);
            }
        }
        for (int battle = 0; battle < BATTLES; ++battle) {
            skyrend::Autopilot pilot(*skyrend::find_autopilot_plan("average"), 100 + battle);
            tree.set_current_scene(engine::SceneTree::instantiate("Main"), "Main");
            mute();
            for (int frame = 0; frame < static_cast<int>(BATTLE_SECONDS / DT); ++frame) {
                pilot.drive(tree, DT);
                tree.step(DT);
                pull(audio, mixed, session.battle);
            }
        }
    }
    std::filesystem::remove_all(save_dir);
    return session;
}

struct Calls {
    int count = 0;
    std::vector<double> margins_db;  ///< each call over the bed around it
    double weakest() const { return margins_db.empty() ? 0.0 : *std::min_element(margins_db.begin(), margins_db.end()); }
    double median() const {
        if (margins_db.empty()) return 0.0;
        std::vector<double> m = margins_db;
        std::nth_element(m.begin(), m.begin() + static_cast<long>(m.size() / 2), m.end());
        return m[m.size() / 2];
    }
};

// A call is a run of 100 ms steps where the calls-only mix is above silence; its loudness over
// that run is compared with the bed's over the same steps.
Calls compare_calls(const LoudnessMeter& calls, const LoudnessMeter& bed) {
    Calls out;
    const double silence = std::pow(10.0, (-60.0 + 0.691) / 10.0);
    const std::size_t n = std::min(calls.steps(), bed.steps());
    for (std::size_t s = 0; s < n;) {
        if (!(calls.step(s) > silence)) {
            ++s;
            continue;
        }
        std::size_t end = s;
        double call_sum = 0.0, bed_sum = 0.0;
        while (end < n && calls.step(end) > silence) call_sum += calls.step(end), bed_sum += bed.step(end), ++end;
        ++out.count;
        if (bed_sum > 0.0) out.margins_db.push_back(10.0 * std::log10(call_sum / bed_sum));
        s = end;
    }
    return out;
}

void BM_MixLoudness(benchmark::State& state) {
    Session everything;
    Calls calls;
    for (auto _ : state) {
        everything = play(Heard::everything, true);
        const Session bed = play(Heard::bed_only, false);
        const Session voice = play(Heard::calls_only, false);
        calls = compare_calls(voice.battle, bed.battle);
    }
    const double menu = everything.menu.integrated();
    const double battle = everything.battle.integrated();
    state.counters["menu_lufs"] = menu;
    state.counters["battle_lufs"] = battle;
    state.counters["battle_minus_menu_lu"] = battle - menu;
    state.counters["calls"] = calls.count;
    state.counters["weakest_call_over_bed_db"] = calls.weakest();
    state.counters["median_call_over_bed_db"] = calls.median();
}
BENCHMARK(BM_MixLoudness)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
