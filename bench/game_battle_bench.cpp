// A busy battle, headless: the cost of one whole frame of the game (logic, collisions, sound
// synthesis, the draw) on the offscreen renderer, with the shipped game.ini and assets, the
// turret firing and turning all the while (bench/battle_harness.h).
//
//   BM_BattleLogicFrame/L  tree step and audio, no drawing, at location L's pace
//   BM_BattleFullFrame/L   the same plus the draw pass
//   BM_EngineVoice/V       one second of engine noise synthesised (V 0 rotor, 1 jet)
//
// The summary of every speed figure against its goal is `speed_summary` (make bench).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/battle_harness.h"
#include "game/enemies/aircraft_engine_sound.h"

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

void BM_EngineVoice(benchmark::State& state) {
    skyrend::AircraftEngineSound sound;
    sound.engine_sound_type = state.range(0) == 0 ? "rotor" : "jet";
    sound.engine_sound_frequency = 52.0;
    sound.engine_sound_pulse_frequency = 15.0;
    std::vector<float> out(skyrend::ENGINE_SOUND_MIX_RATE * 2);
    for (auto _ : state) {
        skyrend::synthesize_engine_voice(sound, {0.7, 0.7}, out.data(), skyrend::ENGINE_SOUND_MIX_RATE);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * skyrend::ENGINE_SOUND_MIX_RATE);
}
BENCHMARK(BM_EngineVoice)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
