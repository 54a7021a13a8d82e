#include "engine/audio/sound_file.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/audio/vorbis_stream.h"
#include "engine/files/paths.h"

namespace engine {

namespace {

struct WavBufferDeleter {
    void operator()(Uint8* p) const { SDL_FreeWAV(p); }
};

std::map<std::string, std::shared_ptr<AudioStream>, std::less<>>& sound_cache() {
    static std::map<std::string, std::shared_ptr<AudioStream>, std::less<>> cache;
    return cache;
}

bool starts_with(std::span<const std::uint8_t> bytes, const char* tag, std::size_t at = 0) {
    const std::size_t n = std::strlen(tag);
    return bytes.size() >= at + n && std::memcmp(bytes.data() + at, tag, n) == 0;
}

}  // namespace

std::shared_ptr<SampleStream> decode_wav(std::span<const std::uint8_t> bytes) {
    if (!starts_with(bytes, "RIFF") || !starts_with(bytes, "WAVE", 8) || bytes.size() > INT_MAX) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return nullptr;
    SDL_AudioSpec spec{};
    Uint8* raw = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV_RW(rw, 1, &spec, &raw, &length)) return nullptr;  // frees rw either way
    std::unique_ptr<Uint8, WavBufferDeleter> pcm(raw);
    auto frames = convert_to_mix_format(pcm.get(), length, spec.format, spec.channels, spec.freq);
    if (!frames) return nullptr;
    return std::make_shared<SampleStream>(std::move(*frames));
}

std::shared_ptr<AudioStream> decode_sound(std::span<const std::uint8_t> bytes) {
    if (starts_with(bytes, "RIFF")) return decode_wav(bytes);
    if (starts_with(bytes, "OggS")) return VorbisStream::from_bytes(bytes);
    return nullptr;
}

std::shared_ptr<AudioStream> load_sound_file(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
    std::vector<std::uint8_t> bytes;
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in) return nullptr;
        // In one read of the file's size, not byte by byte (a piece of music is a megabyte).
        const auto size = static_cast<std::size_t>(std::filesystem::file_size(path, ec));
        if (ec) return nullptr;
        bytes.resize(size);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
        bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
        if (in.bad()) return nullptr;
    } catch (const std::exception&) {
        return nullptr;
    }
    return decode_sound(bytes);
}

std::shared_ptr<AudioStream> load_sound(std::string_view path) {
    auto& cache = sound_cache();
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    const auto file = resolve_path(path);
    if (!file) return nullptr;
    auto sound = load_sound_file(*file);
    if (sound) cache.emplace(std::string(path), sound);
    return sound;
}

void clear_sound_cache() { sound_cache().clear(); }

}  // namespace engine
