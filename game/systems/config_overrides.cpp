/*
 * Turns "section.key" entries from chosen game.ini sections into a table and gives it to
 * GameConfig as a named layer tied to an object's lifetime. Construction takes a fresh generation
 * number, records it as the newest for that layer, then collects and installs the values.
 * Destruction clears the layer only while its own number is still the recorded one.
 */
#include "game/systems/config_overrides.h"

#include <map>

#include "engine/core/log.h"
#include "game/systems/game_config.h"

namespace skyrend {

namespace {
/// The newest set of each layer; an older one's end leaves the layer alone.
std::map<std::string, std::uint64_t, std::less<>>& latest_sets() {
    static std::map<std::string, std::uint64_t, std::less<>> latest;
    return latest;
}
std::uint64_t g_next_generation = 0;
}  // namespace

engine::IniFile collect_config_overrides(const std::vector<std::string>& section_names,
                                         std::vector<std::string>* skipped) {
    engine::IniFile table;
    for (const std::string& name : section_names) {
        const engine::IniSection* section = GameConfig::file_section(name);
        if (section == nullptr) continue;
        for (const auto& [entry, value] : section->entries()) {
            // The first dot splits the entry, so "a.b.c" sets key "b.c" in section "a", while
            // "ab", ".b" and "a." are skipped.
            const std::size_t dot = entry.find('.');
            if (dot == std::string::npos || dot == 0 || dot + 1 == entry.size()) {
                if (skipped != nullptr) skipped->push_back("[" + name + "] " + entry);
                continue;
            }
            table.set(std::string_view(entry).substr(0, dot), std::string_view(entry).substr(dot + 1), value);
        }
    }
    return table;
}

ScopedConfigOverrides::ScopedConfigOverrides(std::string_view layer, const std::vector<std::string>& section_names)
    : layer_(layer), generation_(++g_next_generation) {
    latest_sets()[layer_] = generation_;
    std::vector<std::string> skipped;
    engine::IniFile values = collect_config_overrides(section_names, &skipped);
    for (const std::string& entry : skipped)
        engine::log_warning("Ignored game.ini override " + entry + " (it names no section.key).");
    // An empty set must still clear the layer: an older set's values would otherwise stay, and its
    // destructor no longer removes them.
    if (values.empty()) GameConfig::clear_override_layer(layer_);
    else GameConfig::set_override_layer(layer_, std::move(values));
}

ScopedConfigOverrides::~ScopedConfigOverrides() {
    auto& latest = latest_sets();
    const auto it = latest.find(layer_);
    // With set 1 replaced by set 2, the end of set 1 finds 2 recorded here and leaves the layer
    // alone.
    if (it == latest.end() || it->second != generation_) return;  // a newer set is in force
    latest.erase(it);
    GameConfig::clear_override_layer(layer_);
}

}  // namespace skyrend
