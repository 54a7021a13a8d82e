#pragma once
// Per-battle overrides of game.ini keys written in game.ini itself: a battle fought at another
// setting (RELAXED) reads some keys from a section of their own instead of where they normally
// live. The values go to the game configuration's override layer (GameConfig::set_override_layer),
// the one mechanism every per-battle rule set uses (a day's modifiers too).
//
// An override section lists "section.key = value" entries; each one answers lookups of that key
// in that section while the set is in force, over the file's own value:
//
//   [relaxed]
//   difficulty.bomber_bomb_damage = 12.0    ; read as [difficulty] bomber_bomb_damage
//
//   ScopedConfigOverrides relaxed("difficulty", {"relaxed"});  // held by the battle while it lives
//   GameConfig::float_value("difficulty", "bomber_bomb_damage", 20.0);   // 12.0 while it lives
//
// Several sections may be named; a later one wins over an earlier one. The values are taken when
// the set is made (a battle keeps the rules it started with).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ini/ini_text.h"

namespace skyrend {

/// The entries of the named override sections of game.ini as it stands (never another layer),
/// as a table keyed by their target section and key (later sections win). Entries that name no
/// "section.key" are skipped and reported in `skipped` as "[override] entry".
engine::IniFile collect_config_overrides(const std::vector<std::string>& section_names,
                                         std::vector<std::string>* skipped = nullptr);

/// Puts the named override sections in force as the override layer `layer` for as long as it
/// lives. A newer set of the same layer replaces an older one, and the older one's end then
/// leaves the newer in force (a restarted battle is built before the old one goes).
class ScopedConfigOverrides {
public:
    ScopedConfigOverrides(std::string_view layer, const std::vector<std::string>& section_names);
    ~ScopedConfigOverrides();
    ScopedConfigOverrides(const ScopedConfigOverrides&) = delete;
    ScopedConfigOverrides& operator=(const ScopedConfigOverrides&) = delete;

private:
    std::string layer_;
    std::uint64_t generation_ = 0;
};

}  // namespace skyrend
