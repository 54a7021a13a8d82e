#pragma once
// Plays battles as separate processes of the game (`skyrend --headless --no-draw --autoplay`),
// as many at once as asked, each with its own save folder and report file: nothing is shared
// between two battles.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/autopilot/battle_report.h"

/// One battle to play.
struct BattleJob {
    int location = 1;
    std::string strategy;     ///< an autopilot plan's name
    std::uint64_t seed = 1;
};

/// A played battle: its report, or why there is none.
struct BattleOutcome {
    BattleJob job;
    std::optional<skyrend::BattleReport> report;
    std::string error;        ///< empty when the report is there
};

struct RunnerSettings {
    std::string game_path;        ///< the skyrend executable
    std::string pack_dir;         ///< passed on as --pack-dir when not empty
    std::string difficulty;       ///< passed on as --difficulty when not empty
    std::string work_dir;         ///< per-battle folders go here (created and removed)
    int jobs = 1;                 ///< battles at once
    double timeout_seconds = 300; ///< a battle still running then is killed and counted as failed
};

/// Plays every job; `progress(done, total)` after each one. Outcomes in the order of `jobs`.
std::vector<BattleOutcome> run_battles(const std::vector<BattleJob>& jobs, const RunnerSettings& settings,
                                       const std::function<void(std::size_t, std::size_t)>& progress);
