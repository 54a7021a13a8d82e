#pragma once
// The player's daily challenge record, save://daily.cfg: the best score of each day played (the
// last KEPT_DAYS of them) and the streak of days in a row with a finished daily battle. Written
// through the save thread like every save (atomic); a file that fails to load is kept aside as
// daily.cfg.damaged-<time> when the next result replaces it.
//
//   const bool new_best = DailyStore::record(started_on, score);   // a daily battle ended
//   DailyStore::best_for(DailyClock::today());                      // the menu's "best today"
//   DailyStore::streak(DailyClock::today());                        // 0 once a day is missed
#include <cstdint>
#include <optional>

#include "game/daily/daily_date.h"

namespace skyrend {

class DailyStore {
public:
    static constexpr const char* SAVE_PATH = "save://daily.cfg";
    /// Days whose best is kept; older ones are dropped at the next save.
    static constexpr int KEPT_DAYS = 60;

    /// The best score of the day's finished battles; nothing before the first.
    static std::optional<std::int64_t> best_for(DailyDate day);
    /// Days in a row, up to `today`, each with a finished daily battle; a streak whose last day
    /// is yesterday still stands (today may still be played), one older is 0.
    static int streak(DailyDate today);
    /// Records a battle that ended, for the day it started on; true when it is that day's best
    /// so far (saved then; the streak is saved with the first battle of each day).
    static bool record(DailyDate day, std::int64_t score);
    /// Forgets what was read (tests, a changed save folder).
    static void reset();
};

}  // namespace skyrend
