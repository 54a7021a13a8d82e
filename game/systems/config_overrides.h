#pragma once
// Per-battle overrides of game.ini keys: a battle fought at another setting (RELAXED, a day's
// modifiers) reads some keys from a section of its own instead of where they normally live.
//
// An override section lists "section.key = value" entries; each one answers lookups of that key
// in that section while the set is in force, over the file's own value:
//
//   [relaxed]
//   turret.max_health = 10          ; read as [turret] max_health
//   location_10.spawn_interval = 3.0
//
//   ScopedConfigOverrides relaxed({"relaxed"});   // held by the battle for as long as it lives
//   GameConfig::int_value("turret", "max_health", 5);   // 10 while `relaxed` lives
//
// Several sections may be in force at once; a later one wins over an earlier one. The layer is
// rebuilt from the file at every load, so a battle retuned on disk keeps its overrides.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ini/ini_text.h"

namespace skyrend {

/// The entries of the named override sections of `file`, as a table keyed by their target
/// section and key (later sections win). Entries that name no "section.key" are skipped and
/// reported in `skipped` as "[override] entry".
engine::IniFile collect_config_overrides(const engine::IniFile& file, const std::vector<std::string>& section_names,
                                         std::vector<std::string>* skipped = nullptr);

/// Puts the named override sections in force for as long as it lives (the battle owns one).
/// A newer set replaces an older one; an older set's end leaves a newer one in force.
class ScopedConfigOverrides {
public:
    explicit ScopedConfigOverrides(std::vector<std::string> section_names);
    ~ScopedConfigOverrides();
    ScopedConfigOverrides(const ScopedConfigOverrides&) = delete;
    ScopedConfigOverrides& operator=(const ScopedConfigOverrides&) = delete;

private:
    std::uint64_t token_ = 0;
};

}  // namespace skyrend
