#pragma once
// The battle's tuning for the location fought, its difficulty, the weighted table of aircraft
// types and the creation of each aircraft.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace skyrend {

class BattleController;

class BattleSpawner {
public:
    explicit BattleSpawner(BattleController& battle) : battle_(battle) {}

    double left_spawn_x = -80.0;            ///< px, aircraft flying rightwards appear here
    double right_spawn_x = 1360.0;          ///< px, aircraft flying leftwards appear here
    double ground_y = 618.0;                ///< px, the line paratroopers land on
    int paratrooper_destroyed_score = 5;
    double difficulty_multiplier = 1.0;     ///< as read; see `effective_difficulty`
    double min_spawn_interval = 0.8;        ///< s
    double min_paratrooper_drop_interval = 0.45;  ///< s
    double spawn_interval = 3.0;            ///< s between two aircraft
    double paratrooper_drop_interval = 1.5; ///< s, handed to every aircraft
    int sparse_sky_aircraft = 0;            ///< with fewer aircraft than this in the sky, the next comes soon
    double sparse_sky_spawn_delay = 0.0;    ///< s: how soon (0: off)
    double line_band_px = 40.0;             ///< heights closer than this count as one line
    int line_max_aircraft = 0;              ///< most aircraft in one line a new one may join (0: no limit)
    std::vector<std::string> aircraft_type_sections;  ///< "aircraft_<type>"
    std::vector<double> aircraft_type_weights;        ///< never negative

    /// The multiplier the battle is played at: `difficulty_multiplier`, or 1 when that is zero,
    /// negative or not a number (intervals, aircraft speed and reloads all use this one value).
    double effective_difficulty() const { return difficulty_multiplier > 0.0 ? difficulty_multiplier : 1.0; }
    /// Reads the tuning, the location, its difficulty and its aircraft types (start and reload).
    void _load_balance();
    void _apply_location_difficulty();
    void _load_aircraft_types();
    /// A section by weight, drawn with the battle's generator.
    std::string _pick_aircraft_type_section();
    /// The aircraft's origin y for a type, keeping its sprite inside the configured band and out
    /// of a line that already holds `line_max_aircraft` aircraft; none when a few draws find no
    /// such height (the aircraft then waits for `LINE_RETRY_SECONDS`).
    std::optional<double> _pick_aircraft_spawn_y(const std::string& section);
    static constexpr double LINE_RETRY_SECONDS = 0.4;
    /// Aircraft in the sky whose height is within `line_band_px` of `y`.
    int _aircraft_near_height(double y) const;
    /// Fewer than `sparse_sky_aircraft` aircraft fly (shot-down wrecks do not count).
    bool _sky_is_sparse() const;
    /// The spawn clock before a frame: with fewer than `sparse_sky_aircraft` aircraft in the
    /// sky, no longer than `sparse_sky_spawn_delay`.
    double _shorten_cooldown_for_sparse_sky(double cooldown) const;
    /// Creates one aircraft in the aircraft container and sets it up; false when every height
    /// it could take is a full line (nothing is created or counted).
    bool _spawn_aircraft();
    /// The spawn clock's next interval after a spawn that happened (`spawned`) or waited.
    double next_spawn_cooldown(bool spawned) const {
        return spawned ? current_spawn_interval() : std::min(current_spawn_interval(), LINE_RETRY_SECONDS);
    }

    // --- the ramp over the location's time (`[difficulty] ramp_*`; 1.0 keeps the pace flat) --
    /// 0 until `ramp_start_fraction` of the location's time has passed, rising evenly to 1 at 00:00.
    double ramp_progress() const;
    /// The spawn clock's interval now: `spawn_interval` times the ramp's interval scale, never
    /// below `min_spawn_interval` (exactly `spawn_interval` with a flat ramp).
    double current_spawn_interval() const;
    /// Factor on a new aircraft's speed now: 1 rising to `ramp_speed_end_scale` at 00:00.
    double current_speed_scale() const;

    /// A per-type real read only when the type's own section has it.
    static double _aircraft_type_float(const std::string& section, const std::string& key, double fallback);

private:
    BattleController& battle_;
};

}  // namespace skyrend
