/*
 * Turns a date into its battle: the salt and date are hashed into the start of a number generator,
 * whose draws give the seed, the location and the order of the modifiers. The draws come in that
 * fixed order, so adding, moving or removing one changes the battles of all dates. Modifiers are
 * then read from game.ini in the drawn order, and their values are gathered into one set of
 * overrides.
 */
#include "game/daily/daily_rules.h"

#include <algorithm>

#include "engine/core/log.h"
#include "game/systems/campaign_state.h"
#include "game/systems/game_config.h"
#include "game/systems/text_lists.h"

namespace skyrend {

namespace {
/// A small generator of our own (splitmix64): the battle's generators are seeded from its
/// first value, and the picks below use the ones after, the same on every build.
class DayPicker {
public:
    explicit DayPicker(std::uint64_t state) : state_(state) {}
    // Unsigned arithmetic wraps at 64 bits by definition, so equal starting states give equal
    // sequences everywhere.
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    /// A whole number from 0 to n - 1 (n > 0).
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }

private:
    std::uint64_t state_;
};

std::uint64_t text_hash(std::string_view text) {
    std::uint64_t h = 0xcbf29ce484222325ULL;  // FNV-1a
    // Read as unsigned char, so that bytes from 128 up hash alike whether plain char is signed or
    // not.
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return h;
}

// With 6 locations, "2, 5, 2, 9" gives 2 and 5: repeats and numbers out of range are dropped. If
// nothing is left, every location counts, and at least location 1, so the list is never empty and
// below() never divides by 0.
std::vector<int> daily_locations() {
    const int count = CampaignState::get_location_count();
    std::vector<int> locations;
    for (const std::string& item : split_list(GameConfig::text_value("daily", "locations", ""), ',')) {
        const auto n = static_cast<int>(parse_int(item));
        if (n >= 1 && n <= count && std::find(locations.begin(), locations.end(), n) == locations.end())
            locations.push_back(n);
    }
    if (locations.empty())
        for (int n = 1; n <= std::max(1, count); ++n) locations.push_back(n);
    return locations;
}

struct Candidate {
    DailyModifier modifier;
    engine::IniFile values;
};

/// The modifier's section read into values with "location." resolved; nothing when it has none.
std::optional<Candidate> read_modifier(const std::string& name, int location) {
    const std::string section_name = "daily_" + name;
    const engine::IniSection* section = GameConfig::file_section(section_name);
    if (!section) {
        engine::log_warning("The daily modifier " + name + " has no [" + section_name + "] in game.ini; left out.");
        return std::nullopt;
    }
    Candidate c;
    c.modifier.name = name;
    for (const auto& [key, value] : section->entries()) {
        if (key == "label") {
            c.modifier.label = engine::ini_to_text(value);
            continue;
        }
        const auto dot = key.find('.');
        // Refuses "KEY", ".KEY" and "SECTION."; otherwise the first dot splits, so "a.b.c" is key
        // "b.c" in section "a".
        if (dot == std::string::npos || dot == 0 || dot + 1 == key.size()) {
            engine::log_warning("Ignored game.ini key [" + section_name + "] " + key + " (not SECTION.KEY).");
            continue;
        }
        std::string target = key.substr(0, dot);
        // On a day at location 3, "location.KEY" lands in section "location_3".
        if (target == "location") target = "location_" + std::to_string(location);
        c.values.set(target, key.substr(dot + 1), value);
    }
    if (c.modifier.label.empty()) c.modifier.label = name;
    return c;
}

// Two modifiers clash over the same section and key even when their values are equal.
bool shares_a_key(const engine::IniFile& a, const engine::IniFile& b) {
    for (const auto& section : b.sections())
        for (const auto& entry : section.entries())
            if (a.has(section.name(), entry.first)) return true;
    return false;
}
}  // namespace

std::string DailyBattle::modifiers_text() const {
    if (modifiers.empty()) return "No modifiers";
    std::string out;
    for (const auto& m : modifiers) out += (out.empty() ? "" : ", ") + m.label;
    return out;
}

DailyBattle daily_battle_for(DailyDate date) {
    DailyBattle battle;
    battle.date = date;
    DayPicker pick(text_hash(GameConfig::text_value("daily", "seed_salt", "") + "|" + date.text()));
    battle.seed = pick.next();
    const std::vector<int> locations = daily_locations();
    battle.location = locations[pick.below(locations.size())];

    std::vector<std::string> names = split_list(GameConfig::text_value("daily", "modifiers", ""), ',');
    // Three names take two draws, below(3) and below(2). They come after the seed and location
    // draws, so editing the modifier list leaves those two as they were.
    for (std::size_t i = names.size(); i > 1; --i) std::swap(names[i - 1], names[pick.below(i)]);  // Fisher-Yates
    // Clamped while still signed: a setting of -1 becomes 0 rather than a huge unsigned count.
    const auto wanted = static_cast<std::size_t>(
        std::clamp<std::int64_t>(GameConfig::int_value("daily", "modifiers_per_day", 2), 0, 16));
    // A name that is left out uses up no place: with two wanted and the order A, B, C, where B
    // clashes with A, the day gets A and C. It can end with fewer than wanted.
    for (const std::string& name : names) {
        if (battle.modifiers.size() >= wanted) break;
        auto candidate = read_modifier(name, battle.location);
        if (!candidate || shares_a_key(battle.overrides, candidate->values)) continue;
        for (const auto& section : candidate->values.sections())
            for (const auto& [key, value] : section.entries()) battle.overrides.set(section.name(), key, value);
        battle.modifiers.push_back(std::move(candidate->modifier));
    }
    return battle;
}

}  // namespace skyrend
