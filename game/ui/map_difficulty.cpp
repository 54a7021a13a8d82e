/*
 * Every call asks the options again, so a changed difficulty shows at the next call and nothing is
 * cached here. A ranked difficulty takes its bests from ScoreStore and any other from
 * RelaxedScores; the flag returned with the number tells the caller which store it came from, so
 * it can mark the score.
 */
#include "game/ui/map_difficulty.h"

#include "game/systems/options_manager.h"
#include "game/systems/relaxed_scores.h"
#include "game/systems/score_store.h"

namespace skyrend {

Difficulty map_difficulty() {
    const OptionsManager* options = OptionsManager::instance();
    return options != nullptr ? options->difficulty : Difficulty::normal;
}

std::string map_difficulty_note() {
    if (difficulty_is_ranked(map_difficulty())) return difficulty_label(map_difficulty());
    return std::string(difficulty_label(map_difficulty())) + " (R: RELAXED BESTS)";
}

const char* map_best_caption() { return difficulty_is_ranked(map_difficulty()) ? "Best" : "Relaxed best"; }

MapBest map_shown_location_best(int location_id) {
    if (difficulty_is_ranked(map_difficulty())) return {ScoreStore::get_location_high_score(location_id), false};
    return {RelaxedScores::get_location_high_score(location_id), true};
}

MapBest map_shown_total_best() {
    if (difficulty_is_ranked(map_difficulty())) return {ScoreStore::get_total_score(), false};
    return {RelaxedScores::get_total_score(), true};
}

}  // namespace skyrend
