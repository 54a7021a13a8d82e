#pragma once
// The bests of battles won at RELAXED, kept apart from the normal ones (score_store.h) in a file
// of their own, save://relaxed_scores.cfg, so the normal records, the campaign total and the
// online board never see them. A save from before RELAXED existed simply has no such file.
//
//   if (RelaxedScores::submit_location_score(location, score)) show_new_best_badge();
//   map_cell = "R " + format_number(RelaxedScores::get_location_high_score(location));
//
// The file: [locations], [location_players] and [location_dates], each keyed by location id,
// as in scores.cfg.
#include <cstdint>
#include <string>
#include <string_view>

namespace skyrend {

/// Process-wide store of RELAXED bests. Static operations only; main thread only.
class RelaxedScores {
public:
    RelaxedScores() = delete;

    static constexpr std::string_view SAVE_PATH = "save://relaxed_scores.cfg";

    /// The location's RELAXED best; 0 when none.
    static std::int64_t get_location_high_score(int location_id);
    /// Who set it; "" when none.
    static std::string get_location_high_score_player_name(int location_id);
    /// The sum of the RELAXED bests of locations 1 to the location count.
    static std::int64_t get_total_score();
    /// Records a new RELAXED best and saves; false (nothing changes) unless it beats the one kept.
    static bool submit_location_score(int location_id, std::int64_t location_score);
    /// Forgets every RELAXED best and deletes the file (a new game, a reset campaign).
    static void reset_scores();
    /// Forgets what is in memory, as at process start (tests, a changed save folder).
    static void reset();
};

}  // namespace skyrend
