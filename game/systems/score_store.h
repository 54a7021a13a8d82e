#pragma once
// This device's best results: per location the high score, its player, its date and the
// statistics of that battle; for the campaign the best total of all location high scores ever
// reached. Kept in save://scores.cfg, loaded on first use. Locations are given by number and
// keyed in the file by their location id, so records follow the id.
//
//   if (ScoreStore::submit_location_score(location, final_score, stats)) show_new_best_badge();
//   const std::int64_t total = ScoreStore::get_total_score();
//   const nlohmann::json best = ScoreStore::get_campaign_best_stats();
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace skyrend {

/// Process-wide store of local score records. Static operations only; main thread only.
class ScoreStore {
public:
    ScoreStore() = delete;

    /// The save file.
    static constexpr std::string_view SAVE_PATH = "save://scores.cfg";

    /// The statistics always written to their own `location_stat_<name>` section, in order.
    static constexpr std::array<std::string_view, 27> LOCATION_STAT_SCALAR_KEYS = {
        "level_number", "final_score", "base_enemy_score", "raw_score",
        "accuracy_percent", "accuracy_bonus_percent", "accuracy_bonus",
        "shots_hit", "shots_fired", "shots_missed",
        "airspace_percent", "airspace_bonus_percent", "airspace_bonus",
        "aircraft_destroyed", "aircraft_total",
        "homeland_percent", "homeland_bonus_percent", "homeland_bonus",
        "paratroopers_spawned", "troopers_destroyed",
        "troopers_landed_left", "troopers_landed_right", "troopers_landed", "troopers_total",
        "hull_percent", "hull_bonus_percent", "hull_bonus",
    };

    /// The location's high score; 0 when none.
    static std::int64_t get_location_high_score(int location_id);
    /// Who set the location's high score; "" when none.
    static std::string get_location_high_score_player_name(int location_id);
    /// When the location's high score was set, "YYYY-MM-DD HH:MM:SS" local time; "" when none.
    static std::string get_location_high_score_date(int location_id);
    /// The sum of the high scores of locations 1 to the current location count.
    static std::int64_t get_total_score();
    /// The statistics of the location's best battle: the stored JSON object, or the older form
    /// rebuilt from the `location_stat_` sections (all zeros without a record).
    static nlohmann::json get_location_best_stats(int location_id);
    /// The campaign's best statistics: every location's best statistics summed (dictionaries
    /// leaf by leaf).
    static nlohmann::json get_campaign_best_stats();
    /// The best campaign total ever reached; 0 when none.
    static std::int64_t get_total_best_score();
    /// Who reached the best campaign total; "" when none.
    static std::string get_total_best_player_name();
    /// When the best campaign total was reached; "" when none.
    static std::string get_total_best_date();

    /// Records a new high score with its statistics and saves; false (nothing changes) when the
    /// score does not beat the current record (a tie keeps the first).
    static bool submit_location_score(int location_id, std::int64_t location_score,
                                      const nlohmann::json& stats = nlohmann::json::object());

    /// Forgets every record and deletes the file, and the RELAXED bests with them.
    static void reset_scores();

    /// Adds `source` into `target` leaf by leaf: nested dictionaries recursively (replacing a
    /// non-dictionary in the target), every other leaf as a whole number. Nothing when `source`
    /// is no dictionary.
    static void add_leaf_by_leaf(nlohmann::json& target, const nlohmann::json& source);

    /// A statistics value as a whole number: numbers cut toward zero, true 1, anything else 0.
    static std::int64_t whole_number(const nlohmann::json& value);

    /// Forgets everything in memory (RELAXED bests too), as at process start (tests, a changed
    /// save folder).
    static void reset();

private:
    static void _ensure_loaded();
};

}  // namespace skyrend
