// Replays: how big a recorded battle is, what playing one back costs, and (with --sweep) whether
// many recorded battles all play back to their own checksums.
//
//   build/bench/game_replay_bench                      # size per minute, playback CPU time
//   build/bench/game_replay_bench --sweep 1000         # every location x skill x seed, plus scripted hands
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "game/replay/replay_file.h"
#include "tests/game/replay/replay_battle_support.h"

namespace {

double cpu_seconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// A busy battle: the expert at the last location, which flies the most aircraft.
const skyrend::Replay& busy_battle() {
    static const auto replay = skyrend_test::record_autopilot_battle(10, "expert", 77);
    return *replay;
}

void BM_ReplayBytesPerMinute(benchmark::State& state) {
    const skyrend::Replay& r = busy_battle();
    std::string bytes;
    for (auto _ : state) {
        bytes = skyrend::encode_replay(r);
        benchmark::DoNotOptimize(bytes.data());
    }
    const double minutes = r.end.frames / 3600.0;
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.counters["inputs"] = static_cast<double>(r.inputs.size());
    state.counters["battle_minutes"] = minutes;
    state.counters["bytes_per_minute"] = static_cast<double>(bytes.size()) / minutes;
}
BENCHMARK(BM_ReplayBytesPerMinute)->Unit(benchmark::kMicrosecond);

// Playing a recorded battle back headless to its end, as a check of its score would.
void BM_ReplayPlayback(benchmark::State& state) {
    const skyrend::Replay& r = busy_battle();
    double cpu = 0.0;
    int played = 0;
    for (auto _ : state) {
        const double before = cpu_seconds();
        const auto watched = skyrend_test::watch_replay(r);
        cpu += cpu_seconds() - before;
        ++played;
        if (!watched.verdict.matched) state.SkipWithError(("did not play as recorded: " + watched.verdict.reason).c_str());
    }
    const double per_battle = cpu / played;
    state.counters["cpu_s_per_battle"] = per_battle;
    state.counters["cpu_s_per_2min_battle"] = per_battle * (7200.0 / r.end.frames);
    state.counters["battles_per_s_per_core"] = 1.0 / per_battle;
}
BENCHMARK(BM_ReplayPlayback)->Unit(benchmark::kMillisecond)->Iterations(5);

// A human-like hand for the sweep: aim, bursts of fire and pauses at places that vary with `n`.
std::string scripted_hand(int n) {
    std::string s;
    int frame = 10 + n % 17;
    for (int burst = 0; burst < 40; ++burst) {
        const char* dir = (burst + n) % 2 ? "left" : "right";
        s += std::to_string(frame) + " press " + dir + "\n";
        s += std::to_string(frame + 8 + (n * 7 + burst) % 20) + " release " + dir + "\n";
        s += std::to_string(frame + 10) + " press space\n";
        s += std::to_string(frame + 12 + (burst * 13 + n) % 40) + " release space\n";
        frame += 70 + (burst * 31 + n) % 50;
        if ((burst + n) % 9 == 0) {
            s += std::to_string(frame) + " tap escape\n";
            s += std::to_string(frame + 40 + n % 30) + " tap escape\n";
            frame += 200;
        }
    }
    return s;
}

int sweep(int count) {
    const char* skills[] = {"novice", "average", "expert"};
    int played = 0, matched = 0, won = 0;
    const double started = cpu_seconds();
    for (int i = 0; played < count; ++i) {
        const int location = 1 + i % 10;
        std::optional<skyrend::Replay> replay;
        std::string what;
        if (i % 6 == 5) {
            replay = skyrend_test::record_scripted_battle(location, scripted_hand(i), 5000 + static_cast<std::uint64_t>(i));
            what = "scripted hand " + std::to_string(i);
        } else {
            const char* skill = skills[(i / 10) % 3];
            replay = skyrend_test::record_autopilot_battle(location, skill, 1000 + static_cast<std::uint64_t>(i));
            what = std::string(skill) + " seed " + std::to_string(1000 + i);
        }
        ++played;
        if (!replay) {
            std::printf("location %d, %s: no battle recorded\n", location, what.c_str());
            continue;
        }
        won += replay->end.outcome == skyrend::ReplayOutcome::won;
        const auto watched = skyrend_test::watch_replay(*replay);
        if (watched.verdict.matched && !watched.refused) ++matched;
        else
            std::printf("location %d, %s: %s\n", location, what.c_str(),
                        watched.refused ? watched.refused->c_str() : watched.verdict.reason.c_str());
        std::fflush(stdout);
    }
    std::printf("replays: %d recorded battles, %d played back to identical checksums, outcome and score "
                "(%d won); %.1f s of CPU\n",
                played, matched, won, cpu_seconds() - started);
    return matched == played ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--sweep") == 0) return sweep(argc >= 3 ? std::atoi(argv[2]) : 1000);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
