#pragma once
// The end of a won or lost battle: the final score with its bonuses, the record of the result,
// and the result overlay.
#include <cstdint>

namespace skyrend {

class BattleController;

class BattleSummary {
public:
    explicit BattleSummary(BattleController& battle) : battle_(battle) {}

    /// The points won plus the four bonuses.
    int _calculate_final_score();
    /// Stores the result locally and queues it for the leaderboard.
    void _submit_location_score();
    /// Creates the summary table and the new-best badge inside the overlay (start of the battle).
    void _setup();
    void _show_victory_overlay();
    void _show_defeat_overlay();

private:
    BattleController& battle_;
};

}  // namespace skyrend
