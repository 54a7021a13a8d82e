// A busy battle, headless: the cost of one whole frame of the game (logic, collisions, sound
// synthesis, the draw) on the offscreen renderer, with the shipped game.ini and assets, the
// turret firing and turning all the while (bench/battle_harness.h).
//
//   BM_BattleLogicFrame/L  tree step and audio, no drawing, at location L's pace
//   BM_BattleFullFrame/L   the same plus the draw pass
//
// The summary of every speed figure against its goal is `speed_summary` (make bench).
#include <benchmark/benchmark.h>

#include "bench/battle_harness.h"

namespace {

void BM_BattleLogicFrame(benchmark::State& state) {
    skyrend_bench::Battle battle({.location = static_cast<int>(state.range(0))});
    for (auto _ : state) battle.frame();
    state.counters["real_time_factor"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * skyrend_bench::FRAME_DT, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BattleLogicFrame)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

void BM_BattleFullFrame(benchmark::State& state) {
    skyrend_bench::Battle battle({.location = static_cast<int>(state.range(0))});
    for (auto _ : state) {
        battle.frame();
        battle.draw();
    }
}
BENCHMARK(BM_BattleFullFrame)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
