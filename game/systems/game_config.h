#pragma once
// The game's tuning and content, read from pack://game.ini by section and key. Every caller
// passes the default that applies where it reads; a key the file lacks is warned about once
// per load and answered with that default.
//
//   const double speed = GameConfig::float_value("turret", "rotation_speed_degrees", 90.0);
//   const int health = static_cast<int>(GameConfig::int_value("turret", "max_health", 5));
//   const engine::Color ink = GameConfig::color_value("ui", "ink_color", "#1b1b1b", engine::Color::black());
//   if (GameConfig::has_value("aircraft_bomber", "speed")) ...   // asks without a warning
//   if (GameConfig::reload_if_changed()) retune();              // the battle polls this
//
// An override layer lays values over game.ini's for a while (one battle's rules: the daily
// challenge's modifiers, a difficulty). Every read above sees the newest layer that holds the
// key first; game.ini itself and its reloads are untouched, and clearing the layer restores it.
//
//   engine::IniFile rules;
//   rules.set("difficulty", "turret_max_health", engine::IniValue(1.0));
//   GameConfig::set_override_layer("daily", std::move(rules));
//   ...the battle...
//   GameConfig::clear_override_layer("daily");
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "engine/files/ini.h"
#include "engine/math/color.h"

namespace skyrend {

/// The most points game.ini may give one kill (a key past it is refused): with a battle's kills
/// and its bonuses a score stays far inside an int.
inline constexpr std::int64_t MAX_KILL_POINTS = 1'000'000;
/// The most a bonus tier may add, in percent of the enemy score.
inline constexpr std::int64_t MAX_BONUS_PERCENT = 1000;

/// A score as an int, whatever the sum it comes from: clamped to the int range.
inline int saturated_score(std::int64_t score) {
    return static_cast<int>(std::clamp<std::int64_t>(score, std::numeric_limits<int>::min(),
                                                      std::numeric_limits<int>::max()));
}

/// Process-wide store of game.ini. Static operations only; main thread only.
class GameConfig {
public:
    GameConfig() = delete;

    /// Where the configuration lives.
    static constexpr std::string_view CONFIG_PATH = "pack://game.ini";

    /// The stored value with its own type, or `default_value` (warning once per key per load).
    /// Loads the file on first use.
    static engine::IniValue value(std::string_view section, std::string_view key, const engine::IniValue& default_value);

    /// `value` converted to a real (an integer becomes the equal real; an unconvertible value
    /// gives the default).
    static double float_value(std::string_view section, std::string_view key, double default_value);

    /// `float_value` when it is a finite number from `min_value` to `max_value`; otherwise
    /// `default_value`, with "Ignored game.ini value [section] key = V (outside MIN to MAX); using
    /// default D." once per key per load. For the keys that feed oscillators and rates.
    static double bounded_float_value(std::string_view section, std::string_view key, double default_value,
                                      double min_value, double max_value);

    /// `value` (read from `section` and `key`, or from where the caller found it) when it is a
    /// finite number from `min_value` to `max_value`; otherwise `default_value` with the warning
    /// of `bounded_float_value`.
    static double refuse_outside(std::string_view section, std::string_view key, double value, double default_value,
                                 double min_value, double max_value);

    /// `int_value` when it is from `min_value` to `max_value`; otherwise `default_value`, with the
    /// warning of `bounded_float_value` once per key per load.
    static std::int64_t bounded_int_value(std::string_view section, std::string_view key, std::int64_t default_value,
                                          std::int64_t min_value, std::int64_t max_value);

    /// `value` converted to an integer (reals cut toward zero; unconvertible: the default).
    static std::int64_t int_value(std::string_view section, std::string_view key, std::int64_t default_value);

    /// `value` as text (numbers and booleans in their plain text form).
    static std::string text_value(std::string_view section, std::string_view key, std::string_view default_value);

    /// `value` converted to a boolean (unconvertible: the default).
    static bool bool_value(std::string_view section, std::string_view key, bool default_value);

    /// A "#rrggbb" text read with `default_text` as the default; `fallback` when the text
    /// (stored or default) is empty or does not parse.
    static engine::Color color_value(std::string_view section, std::string_view key, std::string_view default_text,
                                     const engine::Color& fallback);

    /// Whether the file holds the key. Loads the file on first use; never warns.
    static bool has_value(std::string_view section, std::string_view key);

    /// Loads the file if nothing was loaded yet (true); otherwise reloads it when its
    /// modification time (whole seconds) differs from the one read before the last load (true),
    /// and does nothing when it is the same (false).
    static bool reload_if_changed();

    /// Lays `values` over game.ini's under `name`, replacing an earlier layer of that name; the
    /// newest layer wins where two hold a key. Kept across reloads of the file, until cleared.
    static void set_override_layer(std::string_view name, engine::IniFile values);
    /// Removes the layer of that name (nothing when there is none).
    static void clear_override_layer(std::string_view name);
    static bool has_override_layer(std::string_view name);

    /// A whole section of game.ini as the file has it (no override layer); null when absent.
    /// Valid until the next load.
    static const engine::IniSection* file_section(std::string_view name);

    /// Forgets everything, override layers included, as at process start (tests, a changed pack folder).
    static void reset();

private:
    static void _ensure_loaded();
    static void _load(std::int64_t modification_time);
    static void _warn_missing(std::string_view section, std::string_view key, const engine::IniValue& default_value);
};

}  // namespace skyrend
