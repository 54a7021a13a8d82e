#pragma once
// The balance table: the played battles gathered per location and strategy, printed as a text
// table, written as CSV, and checked against the pacing targets.
#include <string>
#include <vector>

#include "app/balance/balance_runner.h"

/// Mean and spread of one measure over a cell's battles.
struct Spread {
    double mean = 0.0;
    double sd = 0.0;   ///< sample standard deviation; 0 for fewer than two values
    double min = 0.0;
    double max = 0.0;
};

/// One location × strategy.
struct BalanceCell {
    int location = 1;
    std::string location_name;
    std::string strategy;
    int runs = 0;                 ///< battles with a report
    int failed = 0;               ///< battles without one
    double win_percent = 0.0;
    Spread score;
    double hull_percent = 0.0;
    double accuracy_percent = 0.0;
    double landings = 0.0;
    double battle_seconds = 0.0;
    double clear_out_seconds = 0.0;  ///< mean over the won battles
    double threats = 0.0;
    double empty_sky_percent = 0.0;
    double streak_tier_percent = 0.0;  ///< battles with at least one streak call
    double best_streak = 0.0;
    double first_enemy_max_seconds = 0.0;  ///< the slowest first aircraft after DEFEND! over the runs
    double early_empty_sky_percent = 0.0;  ///< empty sky after the first 5 s, mean over the runs
    int max_height_cluster = 0;            ///< the tightest line of aircraft seen in any run
};

/// Cells in the order of `locations` × `strategies`.
std::vector<BalanceCell> gather_cells(const std::vector<BattleOutcome>& outcomes, const std::vector<int>& locations,
                                      const std::vector<std::string>& strategies,
                                      const std::vector<std::string>& location_names);

/// The table, one block per location.
std::string format_table(const std::vector<BalanceCell>& cells);
/// A header line and one line per cell.
std::string format_csv(const std::vector<BalanceCell>& cells);

/// One pacing target and how the table stands against it.
struct TargetCheck {
    std::string text;  ///< what the target asks, with the measured figures
    bool met = false;
};
/// The targets the table can judge (cells it lacks are skipped).
/// The pacing targets; `relaxed` asks RELAXED's instead at the last location (the average
/// player wins it at least half the time, where NORMAL asks that it stays a wall).
std::vector<TargetCheck> check_targets(const std::vector<BalanceCell>& cells, bool relaxed = false);
