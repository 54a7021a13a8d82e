#pragma once
// What the map shows of the difficulty: which one is on (beside the progress line), and, while
// RELAXED is on, the RELAXED bests in place of the normal ones, each marked "R ".
#include <cstdint>
#include <string>

#include "game/systems/difficulty.h"

namespace skyrend {

/// Put before a RELAXED best wherever the map shows one.
inline constexpr const char* RELAXED_BEST_MARK = "R ";

/// A best the map shows, and whether it is a RELAXED one.
struct MapBest {
    std::int64_t score = 0;
    bool relaxed = false;
};

/// The difficulty the options have on (NORMAL without the options service).
Difficulty map_difficulty();
/// "NORMAL", or "RELAXED (R: RELAXED BESTS)" while it is on.
std::string map_difficulty_note();
/// "Best" or "Relaxed best", for the markers' tooltips.
const char* map_best_caption();
/// The location's best at the difficulty that is on.
MapBest map_shown_location_best(int location_id);
/// The campaign's total of bests at the difficulty that is on.
MapBest map_shown_total_best();

}  // namespace skyrend
