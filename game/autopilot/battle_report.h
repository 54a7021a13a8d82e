#pragma once
// What one battle came to, measured while it runs: the result, the score, the hull, the
// accuracy, the landings, how long it lasted (with the clear-out after 00:00), how busy the sky
// was, and how far the hit streaks went. The autopilot's runs write it as a small INI text that
// the balance tool reads back.
//
//   BattleMonitor monitor;                         // once a frame, before the frame runs:
//   monitor.observe(tree, dt);
//   if (monitor.finished()) write_text_file(path, monitor.report().to_text());
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/autopilot/autopilot.h"

namespace engine {
class SceneTree;
}

namespace skyrend {

class BattleController;

struct BattleReport {
    int location = 0;
    std::string strategy;              ///< the autopilot plan's name, or empty
    std::uint64_t seed = 0;
    bool won = false;
    long long final_score = 0;         ///< points with the victory bonuses (a defeat's points alone)
    long long base_score = 0;
    double hull_percent = 0.0;         ///< health left, 0-100
    double accuracy_percent = 0.0;     ///< shells that hit, 0-100 (0 without a shot)
    int shots_fired = 0;
    int shots_hit = 0;
    int landings = 0;
    int aircraft_spawned = 0;
    int aircraft_destroyed = 0;
    int paratroopers_destroyed = 0;
    double battle_seconds = 0.0;       ///< play from the countdown's end to the end, clear-out included
    double clear_out_seconds = 0.0;    ///< from 00:00 to the cleared field (a win's tail)
    double mean_threats = 0.0;         ///< aircraft, falling troopers, bombs and drone bolts on screen after 20 s
    double empty_sky_percent = 0.0;    ///< of that time with none of them, 0-100
    int best_streak = 0;
    int streak_calls = 0;              ///< tier popups reached ("NICE!" and up)
    double first_enemy_seconds = 0.0;  ///< from DEFEND! to the first aircraft on screen (the battle's length if none came)
    double early_empty_sky_percent = 0.0;  ///< share of play after the first 5 s with nothing in the sky, 0-100
    int max_height_cluster = 0;        ///< most aircraft on screen at once within 40 px of one height

    /// `[battle]` and one key=value line per field, in this order; reals with 3 decimals.
    std::string to_text() const;
    /// Reads `to_text`'s output back; null when it is not a report.
    static std::optional<BattleReport> parse(std::string_view text);
};

/// Watches the battle on the current scene, frame by frame, and writes down its report.
class BattleMonitor {
public:
    /// Seconds into the battle before the sky's business counts.
    static constexpr double THREATS_FROM_SECONDS = 20.0;
    /// Seconds into the battle before an empty sky counts for `early_empty_sky_percent`.
    static constexpr double EARLY_EMPTY_FROM_SECONDS = 5.0;
    /// The band of heights, px, within which aircraft count as one line for `max_height_cluster`.
    static constexpr double HEIGHT_BAND_PX = 40.0;

    /// One frame of `dt` seconds: adds up play time and the sky's business; notes the end.
    void observe(const engine::SceneTree& tree, double dt);
    /// The battle is over (won or lost) and the report is complete.
    bool finished() const { return finished_; }
    /// Seconds since the end was seen.
    double seconds_since_end() const { return since_end_; }
    /// Seconds the battle's result table has been on screen; negative while it is not shown
    /// (or no battle is the current scene).
    static double result_shown_seconds(const engine::SceneTree& tree);
    BattleReport& report() { return report_; }
    const BattleReport& report() const { return report_; }

private:
    /// Threats in the sky now; also notes the first aircraft and the tightest line of them.
    int _count_threats(const BattleController& battle);

    BattleReport report_;
    bool finished_ = false;
    double since_end_ = 0.0;
    double threat_seconds_ = 0.0;      ///< time sampled for the sky's business
    double threat_sum_ = 0.0;          ///< threats × seconds
    double empty_seconds_ = 0.0;
    double early_seconds_ = 0.0;       ///< play sampled after the first 5 s, clear-out excluded
    double early_empty_seconds_ = 0.0;
    bool enemy_seen_ = false;
    std::vector<double> heights_;      ///< on-screen aircraft this frame (scratch)
    int last_streak_ = 0;
    std::vector<Sighting> seen_;
};

/// Whether an autopilot run may quit, `since_end` seconds after the battle's end with its result
/// table on screen for `result_shown` seconds (negative: not yet): at once headless; in a window
/// once the table has been seen for `WATCHED_RESULT_SECONDS`, so a watcher sees how it went, or
/// after `WATCHED_END_LIMIT_SECONDS` should no table ever come.
inline constexpr double WATCHED_RESULT_SECONDS = 6.0;
inline constexpr double WATCHED_END_LIMIT_SECONDS = 30.0;
inline constexpr double HEADLESS_END_SECONDS = 0.1;
constexpr bool autoplay_may_quit(bool headless, double since_end, double result_shown) {
    if (headless) return since_end >= HEADLESS_END_SECONDS;
    return result_shown >= WATCHED_RESULT_SECONDS || since_end >= WATCHED_END_LIMIT_SECONDS;
}

}  // namespace skyrend
