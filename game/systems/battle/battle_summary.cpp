/*
 * Supplies the battle's score, hands the result to ScoreStore and writes the survival time on
 * defeat.
 */
#include "game/systems/battle/battle_summary.h"

#include <cstdio>

#include "engine/ui/label.h"
#include "game/systems/battle/battle_controller.h"
#include "game/systems/score_store.h"

namespace skyrend {

int BattleSummary::_calculate_final_score() { return battle_.stats.base_enemy_score; }

// Sends the value BattleStats::_recompute last stored; nothing is recalculated here.
void BattleSummary::_submit_location_score() {
    ScoreStore::submit_location_score(battle_.current_location, battle_.stats.location_score);
}

void BattleSummary::_setup() {}

void BattleSummary::_show_victory_overlay() {}

void BattleSummary::_show_defeat_overlay() {
    if (!battle_.score_summary_label) return;
    const double elapsed = battle_.location_duration_seconds - battle_.location_time_remaining;
    // The cast drops the part second: 125.9 s becomes 125, shown as 02:05.
    const int whole = static_cast<int>(elapsed);
    char buf[160];
    std::snprintf(buf, sizeof buf, "Survived %02d:%02d", whole / 60, whole % 60);
    battle_.score_summary_label->set_text(buf);
}

}  // namespace skyrend
