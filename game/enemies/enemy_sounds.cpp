/*
 * Turns configured sound file names into loaded streams and plays them. A name is resolved to a
 * path before loading, and a list is loaded item by item through the same route. A random pick
 * from such a list goes through play_sfx, which hands it to the options service.
 */
#include "game/enemies/enemy_sounds.h"

#include "engine/audio/sound_file.h"
#include "engine/core/log.h"
#include "engine/files/paths.h"
#include "game/systems/game_config.h"
#include "game/systems/options_manager.h"
#include "game/systems/text_lists.h"

namespace skyrend {

std::string resolve_sfx_path(std::string_view name) {
    if (name.empty()) return {};
    const std::string directory = GameConfig::text_value("audio", "sfx_directory", "pack://assets/sfx");
    return engine::join_resource_path(directory, name);
}

std::shared_ptr<engine::AudioStream> load_sfx(std::string_view name, std::string_view warning_prefix) {
    const std::string path = resolve_sfx_path(name);
    if (path.empty()) return nullptr;
    bool first_failure = false;
    auto stream = engine::load_sound(path, &first_failure);
    if (first_failure) engine::log_warning(std::string(warning_prefix) + path);  // once per path
    return stream;
}

SfxList load_sfx_list(std::string_view list_text, std::string_view warning_prefix) {
    SfxList sounds;
    for (const std::string& item : split_list(list_text, ',')) {
        // Failed loads are dropped here, so a random pick cannot land on a null entry and play
        // nothing.
        if (auto stream = load_sfx(item, warning_prefix)) sounds.push_back(std::move(stream));
    }
    return sounds;
}

void play_sfx(const std::shared_ptr<engine::AudioStream>& stream, double volume_db_offset, double pan) {
    if (!stream) return;
    if (auto* options = OptionsManager::instance()) options->play_sfx(stream, volume_db_offset, pan);
}

void play_random_sfx(const SfxList& sounds, engine::Rng& rng, double volume_db_offset, double pan) {
    if (sounds.empty()) return;
    // Both ends are included, hence size − 1; the empty check above keeps that bound from becoming
    // −1.
    const auto index = rng.randi_range(0, static_cast<std::int64_t>(sounds.size()) - 1);
    play_sfx(sounds[static_cast<std::size_t>(index)], volume_db_offset, pan);
}

}  // namespace skyrend
