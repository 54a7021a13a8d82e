// Fitting a player's name into a leaderboard cell (150 px at 16 px, the game's font), for names
// of 24 bytes (what the game lets a player type), 100 KB and 5 MB (what a service might send).
// A fit takes a few measures of beginnings about as long as what fits, so the three should cost
// about the same; the fit never measures the whole of a name that does not fit.
//
//   BM_FitName/24        a name as the game makes them
//   BM_FitName/102400    100 KB
//   BM_FitName/5242880   5 MB
//   BM_FitFreshName/...  the same with a name never measured before each time (its first bytes
//                        changed), so every measure reaches SDL_ttf: the cost of a new answer
#include <cstddef>
#include <string>

#include <benchmark/benchmark.h>

#include "engine/render/font.h"
#include "engine/render/text.h"
#include "engine/render/text_fit.h"

namespace {

using namespace engine;

constexpr double CELL_WIDTH = 150.0;

void BM_FitName(benchmark::State& state) {
    const FontRef font = FontFace::load(std::string(SKYREND_SOURCE_PACK_DIR) + "/fonts/jersey_10.ttf");
    if (!font) {
        state.SkipWithError("the game's font did not load");
        return;
    }
    const TextStyle style{.font = font, .size = 16};
    const auto bytes = static_cast<std::size_t>(state.range(0));
    std::string name;
    name.reserve(bytes + 16);
    while (name.size() < bytes) name += "SKY ACE \xc3\x89 ";
    name.resize(bytes);
    std::size_t shown = 0;
    for (auto _ : state) {
        const std::string fitted = ellipsize_to_width(name, style, CELL_WIDTH);
        shown = fitted.size();
        benchmark::DoNotOptimize(fitted.data());
    }
    state.counters["shown_bytes"] = static_cast<double>(shown);
    state.counters["remembered_bytes"] = static_cast<double>(font->remembered_measure_bytes());
}
BENCHMARK(BM_FitName)->Arg(24)->Arg(100 << 10)->Arg(5 << 20)->Unit(benchmark::kMicrosecond);

void BM_FitFreshName(benchmark::State& state) {
    const FontRef font = FontFace::load(std::string(SKYREND_SOURCE_PACK_DIR) + "/fonts/jersey_10.ttf");
    if (!font) {
        state.SkipWithError("the game's font did not load");
        return;
    }
    const TextStyle style{.font = font, .size = 16};
    const auto bytes = static_cast<std::size_t>(state.range(0));
    std::string name;
    name.reserve(bytes + 16);
    while (name.size() < bytes) name += "SKY ACE \xc3\x89 ";
    name.resize(bytes);
    unsigned serial = 0;
    for (auto _ : state) {
        const std::string mark = std::to_string(100000 + serial++ % 900000);
        name.replace(0, mark.size(), mark);
        benchmark::DoNotOptimize(ellipsize_to_width(name, style, CELL_WIDTH).data());
    }
}
BENCHMARK(BM_FitFreshName)->Arg(24)->Arg(100 << 10)->Arg(5 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
