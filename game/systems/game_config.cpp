/*
 * Answers typed lookups of game.ini from one process-wide state, loading the file on first use. A
 * value comes from the newest override layer that has the key, else from the file's table, else
 * from the caller's default, which is logged once per key and load. The bounded readers also turn
 * down values outside their range. reload_if_changed loads again when the file's modification time
 * differs and leaves the layers alone, while reset drops them too.
 */
#include "game/systems/game_config.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/log.h"
#include "engine/files/file_io.h"
#include "engine/files/paths.h"

namespace skyrend {

namespace {

using NameSet = std::unordered_set<std::string, engine::IniNameHash, std::equal_to<>>;

struct OverrideLayer {
    std::string name;
    engine::IniFile values;
};

struct ConfigState {
    engine::IniFile table;
    // Values laid over the table for one battle, newest last; a lookup asks the newest first.
    // They live apart from the table, so a reload of game.ini keeps them.
    std::vector<OverrideLayer> layers;
    // Set after the first attempt even if it failed, so a missing file is not tried again at every
    // lookup.
    bool loaded = false;
    // The time passed to the last load, or 0 when none could be had.
    std::int64_t last_modification_time = 0;
    // Keys already warned about in this load: section -> keys.
    std::unordered_map<std::string, NameSet, engine::IniNameHash, std::equal_to<>> warned;
    // Keys whose value was refused in this load (warned once each): section -> keys.
    std::unordered_map<std::string, NameSet, engine::IniNameHash, std::equal_to<>> refused;
};

ConfigState& state() {
    // Built on first use, so a lookup made during another file's static initialisation finds it
    // ready.
    static ConfigState s;
    return s;
}

std::int64_t current_modification_time() {
    // game.ini's file is found once per pack folder: the battle asks again every second.
    static std::optional<std::filesystem::path> file;
    // The largest value stands for "not resolved yet", so the first call looks the path up.
    static std::uint64_t roots_generation = ~std::uint64_t{0};
    if (roots_generation != engine::path_roots_generation()) {
        file = engine::resolve_path(GameConfig::CONFIG_PATH);
        roots_generation = engine::path_roots_generation();
    }
    return file ? engine::file_modification_time(*file).value_or(0) : 0;
}

/// The value in force: the newest override layer's, else game.ini's; null when neither has it.
const engine::IniValue* find_stored(std::string_view section, std::string_view key) {
    // Does not load the file: callers run _ensure_loaded first. The pointer leads into the state
    // and is good only until the next load, layer change or reset, so the readers convert or copy
    // the value at once.
    const ConfigState& s = state();
    for (auto it = s.layers.rbegin(); it != s.layers.rend(); ++it)
        if (const engine::IniValue* v = it->values.find(section, key)) return v;
    return s.table.find(section, key);
}

}  // namespace

void GameConfig::set_override_layer(std::string_view name, engine::IniFile values) {
    // Removing the old layer first keeps names unique and makes the new one the newest: with
    // layers a, b, setting a again gives b, a, and a now wins over b.
    clear_override_layer(name);
    state().layers.push_back({std::string(name), std::move(values)});
}

void GameConfig::clear_override_layer(std::string_view name) {
    auto& layers = state().layers;
    // A name that is not there leaves the layers as they are.
    std::erase_if(layers, [name](const OverrideLayer& l) { return l.name == name; });
}

bool GameConfig::has_override_layer(std::string_view name) {
    const auto& layers = state().layers;
    return std::any_of(layers.begin(), layers.end(), [name](const OverrideLayer& l) { return l.name == name; });
}

const engine::IniSection* GameConfig::file_section(std::string_view name) {
    _ensure_loaded();
    // Looks at the file alone, so values from override layers do not show up here. The pointer is
    // good until the next load or reset.
    return state().table.section(name);
}

void GameConfig::_load(std::int64_t modification_time) {
    // Callers read the modification time before the file is loaded. If it is saved in between, the
    // stored time is the older one and the next check loads it again.
    ConfigState& s = state();
    engine::IniLoadResult loaded = engine::load_ini_file(CONFIG_PATH);
    // A reload of a file saved with a typo keeps the values already loaded: emptying the table
    // would turn a running battle into a black field. A first load, or a file that is gone or
    // unreadable, falls back to the defaults.
    const bool keep_values = s.loaded && loaded.status == engine::IniLoadStatus::malformed;
    // When the old values stay, the marks of keys already reported stay with them, so the same
    // warnings are not repeated.
    if (!keep_values) {
        s.table.clear();
        s.warned.clear();
        s.refused.clear();
    }
    if (loaded) {
        s.table = std::move(*loaded.file);
    } else {
        engine::log_warning("Could not load " + std::string(CONFIG_PATH) + "; using script defaults.");
        if (loaded.status == engine::IniLoadStatus::malformed)
            engine::log_info("game.ini line " + std::to_string(loaded.error.line) + ": " + loaded.error.message);
    }
    // Recorded after a failed load as well: a broken file is reported once and tried again only
    // when its time changes.
    s.last_modification_time = modification_time;
    s.loaded = true;
}

void GameConfig::_ensure_loaded() {
    if (!state().loaded) _load(current_modification_time());
}

void GameConfig::_warn_missing(std::string_view section, std::string_view key, const engine::IniValue& default_value) {
    auto& warned = state().warned;
    // Looks up with the view itself; strings are built only for a key that has not been reported
    // yet.
    auto it = warned.find(section);
    if (it == warned.end()) it = warned.emplace(std::string(section), NameSet{}).first;
    if (it->second.find(key) != it->second.end()) return;
    it->second.emplace(key);
    engine::log_warning("Missing game.ini value [" + std::string(section) + "] " + std::string(key) +
                        "; using default " + engine::ini_value_text(default_value) + ".");
}

engine::IniValue GameConfig::value(std::string_view section, std::string_view key, const engine::IniValue& default_value) {
    _ensure_loaded();
    // Returned as a copy, so the result outlives a reload.
    if (const engine::IniValue* stored = find_stored(section, key)) return *stored;
    _warn_missing(section, key, default_value);
    return default_value;
}

double GameConfig::float_value(std::string_view section, std::string_view key, double default_value) {
    _ensure_loaded();
    // A key that is present but does not convert yields the default from ini_to_real and is not
    // reported as missing.
    if (const engine::IniValue* stored = find_stored(section, key))
        return engine::ini_to_real(*stored, default_value);
    _warn_missing(section, key, engine::IniValue(default_value));
    return default_value;
}

double GameConfig::bounded_float_value(std::string_view section, std::string_view key, double default_value,
                                       double min_value, double max_value) {
    // The value passes through the same check whether it came from a layer, the file or the
    // default.
    return refuse_outside(section, key, float_value(section, key, default_value), default_value, min_value, max_value);
}

std::int64_t GameConfig::bounded_int_value(std::string_view section, std::string_view key, std::int64_t default_value,
                                           std::int64_t min_value, std::int64_t max_value) {
    _ensure_loaded();
    const engine::IniValue* stored = find_stored(section, key);
    if (!stored) return int_value(section, key, default_value);  // warns that it is missing
    // Read as a real first, so that a value past the 64-bit range is refused rather than
    // turned into the default without a word.
    const double real = engine::ini_to_real(*stored, static_cast<double>(default_value));
    // Out of range means the default, not the nearest limit: with 1 to 10 allowed, a stored 12 is
    // refused rather than read as 10. The clamp still matters for huge limits, which a double can
    // round, so that the comparison alone would let a value just past them through.
    if (std::isfinite(real) && real >= static_cast<double>(min_value) && real <= static_cast<double>(max_value))
        return std::clamp(engine::ini_to_int(*stored, default_value), min_value, max_value);
    (void)refuse_outside(section, key, real, static_cast<double>(default_value), static_cast<double>(min_value),
                         static_cast<double>(max_value));
    // refuse_outside was called only for its warning; its double could not carry every 64-bit
    // default exactly.
    return default_value;
}

double GameConfig::refuse_outside(std::string_view section, std::string_view key, double value, double default_value,
                                  double min_value, double max_value) {
    // Both limits are allowed. NaN and infinities are refused even if a limit is itself infinite.
    if (std::isfinite(value) && value >= min_value && value <= max_value) return value;
    // A first load clears the refused marks, so it has to happen before one is set here, or the
    // warning would come twice.
    _ensure_loaded();
    auto& warned = state().refused;
    auto it = warned.find(section);
    if (it == warned.end()) it = warned.emplace(std::string(section), NameSet{}).first;
    // One warning per key and load, even if later calls bring another bad value; the default is
    // returned each time.
    if (it->second.find(key) == it->second.end()) {
        it->second.emplace(key);
        engine::log_warning("Ignored game.ini value [" + std::string(section) + "] " + std::string(key) + " = " +
                            engine::ini_value_text(engine::IniValue(value)) + " (outside " +
                            engine::ini_value_text(engine::IniValue(min_value)) + " to " +
                            engine::ini_value_text(engine::IniValue(max_value)) + "); using default " +
                            engine::ini_value_text(engine::IniValue(default_value)) + ".");
    }
    // Handed back as given, without being checked against the range.
    return default_value;
}

std::int64_t GameConfig::int_value(std::string_view section, std::string_view key, std::int64_t default_value) {
    _ensure_loaded();
    if (const engine::IniValue* stored = find_stored(section, key))
        return engine::ini_to_int(*stored, default_value);
    _warn_missing(section, key, engine::IniValue(default_value));
    return default_value;
}

std::string GameConfig::text_value(std::string_view section, std::string_view key, std::string_view default_value) {
    _ensure_loaded();
    if (const engine::IniValue* stored = find_stored(section, key)) return engine::ini_to_text(*stored);
    // An owned copy, used both for the warning and as the result.
    const std::string fallback(default_value);
    _warn_missing(section, key, engine::IniValue(fallback));
    return fallback;
}

bool GameConfig::bool_value(std::string_view section, std::string_view key, bool default_value) {
    _ensure_loaded();
    if (const engine::IniValue* stored = find_stored(section, key))
        return engine::ini_to_bool(*stored, default_value);
    _warn_missing(section, key, engine::IniValue(default_value));
    return default_value;
}

engine::Color GameConfig::color_value(std::string_view section, std::string_view key, std::string_view default_text,
                                      const engine::Color& fallback) {
    // The default text is converted the same way as a stored one; the fallback serves when the
    // text in hand is not a readable colour.
    return engine::ini_to_color(value(section, key, engine::IniValue(std::string(default_text))), fallback);
}

bool GameConfig::has_value(std::string_view section, std::string_view key) {
    _ensure_loaded();
    // An override layer counts as well as the file, and asking logs no warning about a missing
    // key.
    return find_stored(section, key) != nullptr;
}

bool GameConfig::reload_if_changed() {
    const std::int64_t modification_time = current_modification_time();
    // Any difference counts, not just a later time, so putting an older copy of the file back is
    // noticed too.
    if (state().loaded && modification_time == state().last_modification_time) return false;
    _load(modification_time);
    // Tells that a load was tried, not that it succeeded or changed a value.
    return true;
}

// Override layers and warning marks go too, and the next lookup loads the file again. The resolved
// path is kept outside this state and stays.
void GameConfig::reset() { state() = ConfigState{}; }

}  // namespace skyrend
