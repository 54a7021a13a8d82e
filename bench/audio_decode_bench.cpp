// Music decoding: what one playing Ogg Vorbis voice costs (the reference decoder, libvorbisfile).
//   build/bench/audio_decode_bench --benchmark_filter=Vorbis
// Reports decoding speed as a multiple of real time (a playing voice costs 1 / that of one core)
// and the time to open a cursor (a track starting).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/audio/vorbis_stream.h"

namespace {

std::shared_ptr<engine::VorbisStream> music_track() {
    const auto file = std::filesystem::path(SKYREND_SOURCE_PACK_DIR) / "music" / "battle_skyrend.ogg";
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return engine::VorbisStream::from_bytes(bytes);
}

void BM_VorbisDecodeOneSecond(benchmark::State& state) {
    const auto track = music_track();
    if (!track) {
        state.SkipWithError("no music track");
        return;
    }
    auto cursor = track->open_cursor();
    std::vector<float> frames(2 * 1024);
    const auto second = static_cast<std::size_t>(track->rate());
    for (auto _ : state) {
        std::size_t done = 0;
        while (done < second) {
            const std::size_t got = cursor->read(frames.data(), 1024);
            if (got == 0) cursor->rewind();
            done += got;
        }
        benchmark::DoNotOptimize(frames.data());
    }
    state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VorbisDecodeOneSecond)->Unit(benchmark::kMillisecond);

void BM_VorbisOpenCursor(benchmark::State& state) {
    const auto track = music_track();
    if (!track) {
        state.SkipWithError("no music track");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(track->open_cursor());
    // Heap held by one open, playing cursor (the decoder's state; the compressed file is shared).
    const std::size_t before = mallinfo2().uordblks;
    auto cursor = track->open_cursor();
    std::vector<float> frames(2 * 1024);
    cursor->read(frames.data(), 1024);
    state.counters["voice_bytes"] = static_cast<double>(mallinfo2().uordblks - before - frames.size() * sizeof(float));
}
BENCHMARK(BM_VorbisOpenCursor)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
