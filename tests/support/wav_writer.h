#pragma once
// Writes a small 16-bit stereo WAV at the mix rate holding one constant level, for tests that
// load a real sound file (silence at level 0, or a level the mix can be measured against).
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "engine/audio/audio_stream.h"

namespace skyrend_test {

inline void write_constant_wav(const std::filesystem::path& file, std::uint32_t frames, std::int16_t level = 0) {
    const std::uint32_t data_bytes = frames * 4;
    std::ofstream out(file, std::ios::binary);
    const auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + data_bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(2);  // stereo
    u32(engine::MIX_RATE);
    u32(engine::MIX_RATE * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(data_bytes);
    for (std::uint32_t i = 0; i < frames * 2; ++i) u16(static_cast<std::uint16_t>(level));
}

}  // namespace skyrend_test
