#pragma once
// The victory preview: one picture of a won battle's result screen with every row of the summary
// table shown and the "NEW BEST SCORE" badge, from statistics staged on the real battle scene.
//
//   CaptureSession session(options, "capture_victory_preview");
//   if (!session.start()) return session.exit_code();
//   return run_victory_preview(session);      // writes VICTORY_PREVIEW_PATH
#include <string_view>

#include "app/capture/capture_session.h"

namespace skyrend {
class BattleController;
}

namespace skyrend::capture {

/// Where the preview is written.
inline constexpr std::string_view VICTORY_PREVIEW_PATH = "pack://screenshots/new_best_badge_preview.png";

/// One staged kind of kill: `kills` awards of `points` each under `score_key`.
struct StagedKills {
    std::string_view score_key;
    int kills = 0;
    int points = 0;
};

/// The kills the preview stages, in the order the table lists them (655 points in all).
inline constexpr StagedKills PREVIEW_KILLS[] = {
    {"helicopter", 22, 10}, {"paratrooper", 31, 5}, {"bomber", 7, 15}, {"bomber_bomb", 7, 20}, {"drone", 5, 7},
};

/// Stops the battle where it stands (world unpaused, no countdown, no spawning, over, no enemies
/// left) and stages the preview's statistics, a turret at 184 of 200 and a new best.
void stage_victory_statistics(BattleController& battle);
/// Shows the result overlay of a victory for the staged statistics, revealed at once.
void show_staged_victory_overlay(BattleController& battle);

/// Runs the preview on a started session: switch to `Main`, settle 12 frames, stage, show,
/// settle 8 frames and save. The tool's exit code: 1 when `Main` cannot be loaded or the
/// picture cannot be written, else 0.
int run_victory_preview(CaptureSession& session);

}  // namespace skyrend::capture
