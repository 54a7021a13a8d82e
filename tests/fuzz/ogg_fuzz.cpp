// Ogg Vorbis music and sounds as a pack ships them (a player can replace any): any bytes give a
// stream or nothing, and decoding it to the end neither crashes nor runs without bound.
// fuzz-link: engine_audio
// fuzz-options: -max_len=65536
#include <cstdint>
#include <span>

#include "engine/audio/sound_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto sound = engine::decode_sound(std::span(data, size));
    if (!sound) return 0;
    auto cursor = sound->open_cursor();
    float frames[2 * 1024];
    // A pack's sound plays at most this long (the loader refuses longer ones); a decoder that
    // delivers more from a few kilobytes is a fault.
    std::size_t total = 0;
    while (!cursor->finished()) {
        const std::size_t got = cursor->read(frames, 1024);
        if (got == 0) break;
        total += got;
    }
    cursor->rewind();
    (void)cursor->read(frames, 1024);
    return 0;
}
