// WAV sound files as a pack ships them (a player can replace any): any bytes give a bounded
// sound or nothing, and reading it to the end stays within its length.
// fuzz-link: engine_audio
// fuzz-options: -max_len=8192
#include <cstdint>
#include <span>

#include "engine/audio/sound_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto sound = engine::decode_wav(std::span(data, size));
    if (!sound) return 0;
    auto cursor = sound->open_cursor();
    float frames[2 * 1024];
    while (!cursor->finished() && cursor->read(frames, 1024) > 0) {
    }
    return 0;
}
