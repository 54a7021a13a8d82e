#include "engine/audio/sound_file.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/sound_limits.h"
#include "engine/audio/vorbis_stream.h"
#include "engine/files/late_pack_files.h"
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

namespace {

std::uint32_t read_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}
std::uint16_t read_u16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}
void append_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The WAV's "fmt " and "data" chunks re-packed into a file whose every size is true, or nothing
// when the header is out of bounds. SDL trusts a chunk's declared size and allocates it, so a
// 100-byte file claiming a 4 GB chunk would allocate 4 GB; here a declared size never exceeds
// the bytes that are there, and the data chunk is cut to them as a truncated file would be.
// The decoded length is bounded later, from the decoded format (convert_to_mix_format).
std::optional<std::vector<std::uint8_t>> checked_wav(std::span<const std::uint8_t> bytes) {
    std::span<const std::uint8_t> format, data;
    bool has_format = false, has_data = false;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::size_t declared = read_u32(bytes, at + 4);
        const std::size_t available = bytes.size() - (at + 8);
        const std::size_t length = std::min(declared, available);
        const auto body = bytes.subspan(at + 8, length);
        if (starts_with(bytes, "fmt ", at) && !has_format) format = body, has_format = true;
        else if (starts_with(bytes, "data", at) && !has_data) data = body, has_data = true;
        if (has_format && has_data) break;
        at += 8 + length + (length & 1);  // chunks are padded to an even size
    }
    if (!has_data || format.size() < 16 || format.size() > 1024) return std::nullopt;
    const int channels = read_u16(format, 2);
    const auto rate = static_cast<std::int64_t>(read_u32(format, 4));
    const int block_align = read_u16(format, 12);
    if (channels < 1 || channels > MAX_SOUND_FILE_CHANNELS || rate < MIN_SOUND_FILE_RATE ||
        rate > MAX_SOUND_FILE_RATE || block_align < 1) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> out;
    out.reserve(28 + format.size() + data.size());
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    append_u32(out, static_cast<std::uint32_t>(4 + 8 + format.size() + 8 + data.size()));
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    append_u32(out, static_cast<std::uint32_t>(format.size()));
    out.insert(out.end(), format.begin(), format.end());
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    append_u32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

}  // namespace

std::shared_ptr<SampleStream> decode_wav(std::span<const std::uint8_t> bytes) {
    if (!starts_with(bytes, "RIFF") || !starts_with(bytes, "WAVE", 8) || bytes.size() > INT_MAX) return nullptr;
    const auto checked = checked_wav(bytes);
    if (!checked) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(checked->data(), static_cast<int>(checked->size()));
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

std::shared_ptr<AudioStream> load_sound(std::string_view path, bool* first_failure) {
    if (first_failure) *first_failure = false;
    auto& cache = sound_cache();
    // A changed pack or save folder changes what every path names: nothing remembered holds.
    static std::uint64_t roots_seen = path_roots_generation();
    if (roots_seen != path_roots_generation()) {
        roots_seen = path_roots_generation();
        cache.clear();
    }
    // Files added to the pack after the start (a browser fetches the sound after the first frame)
    // may be the ones that failed: failures are looked at again once.
    static std::uint64_t late_files_seen = late_pack_file_count();
    if (late_files_seen != late_pack_file_count()) {
        late_files_seen = late_pack_file_count();
        std::erase_if(cache, [](const auto& entry) { return entry.second == nullptr; });
    }
    if (auto it = cache.find(path); it != cache.end()) return it->second;  // null: failed before
    const auto file = resolve_path(path);
    auto sound = file ? load_sound_file(*file) : nullptr;
    if (!sound && first_failure) *first_failure = true;
    cache.emplace(std::string(path), sound);
    return sound;
}

void clear_sound_cache() { sound_cache().clear(); }

}  // namespace engine
