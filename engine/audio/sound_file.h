#pragma once
// Loading sound files: WAV (through SDL) into memory, Ogg Vorbis as a stream decoded while it
// plays. The kind is told by the file's first bytes, not its name. A file that does not load gives
// null; the caller logs its own warning and goes on without the sound.
//
//   auto sfx = load_sound("pack://assets/sfx/shot.wav");          // cached by path
//   if (!sfx) log_warning("Could not load turret fire SFX: " + path);
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>

#include "engine/audio/audio_stream.h"
#include "engine/audio/sample_stream.h"

namespace engine {

/// Decodes a RIFF WAV file held in memory into the mix format; null when it does not decode.
[[nodiscard]] std::shared_ptr<SampleStream> decode_wav(std::span<const std::uint8_t> bytes);

/// A WAV or Ogg Vorbis file held in memory, by its signature; null when it is neither or is broken.
[[nodiscard]] std::shared_ptr<AudioStream> decode_sound(std::span<const std::uint8_t> bytes);

/// Reads and decodes a sound file at a filesystem path; null when it is missing, unreadable or no sound.
[[nodiscard]] std::shared_ptr<AudioStream> load_sound_file(const std::filesystem::path& path);

/// A sound by the game's path (pack://, save:// or a plain file path), decoded once and then
/// shared from a cache keyed by the path text; null when it does not load, which is remembered
/// too: a broken file is read once, not at every use (until the cache is cleared or the pack or
/// save folder changes). `first_failure` (when given) is set to
/// whether this call was the one that found the path failing, so its caller warns once.
[[nodiscard]] std::shared_ptr<AudioStream> load_sound(std::string_view path, bool* first_failure = nullptr);

/// Forgets every cached sound (sounds still held by players stay alive with them); for a changed
/// pack folder and for tests.
void clear_sound_cache();

}  // namespace engine
