#pragma once
// Sound effects of the enemies: comma-separated lists of files in game.ini, resolved against
// `[audio] sfx_directory`, loaded once per settings load and played through the options service.
//
//   auto shots = load_sfx_list(GameConfig::text_value("paratrooper", "fire_sfx", ""),
//                              "Could not load paratrooper fire SFX: ");
//   play_random_sfx(shots, rng);          // one drawn at random; nothing when the list is empty
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_stream.h"
#include "engine/core/random.h"

namespace skyrend {

/// Loaded sounds (never null entries).
using SfxList = std::vector<std::shared_ptr<engine::AudioStream>>;

/// The path of a sound file name: empty for an empty name; pack:// and save:// names unchanged;
/// otherwise joined to `[audio] sfx_directory` (default "pack://assets/sfx").
std::string resolve_sfx_path(std::string_view name);

/// One sound by file name; null for an empty name, and null with the warning `warning_prefix`
/// followed by the path when the file does not load.
[[nodiscard]] std::shared_ptr<engine::AudioStream> load_sfx(std::string_view name, std::string_view warning_prefix);

/// Every sound of a comma-separated list (empty items skipped, items trimmed); a file that does
/// not load logs `warning_prefix` and its path and is left out.
[[nodiscard]] SfxList load_sfx_list(std::string_view list_text, std::string_view warning_prefix);

/// Plays `stream` once on the sound-effect bus at `volume_db_offset`, placed at `pan` (−1 left …
/// 1 right; `battlefield_pan(x)` for a sound made at x); nothing for a null stream or without
/// the options service.
void play_sfx(const std::shared_ptr<engine::AudioStream>& stream, double volume_db_offset = 0.0, double pan = 0.0);

/// Plays one sound of `sounds`, drawn evenly with `rng`; nothing (and no draw) for an empty list.
void play_random_sfx(const SfxList& sounds, engine::Rng& rng, double volume_db_offset = 0.0, double pan = 0.0);

}  // namespace skyrend
