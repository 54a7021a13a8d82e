#pragma once
// The autopilot's players: three human skill levels, each a row of limits in one table, and the
// two fixed strategies the balance tool measures against (doing nothing, and sweeping the
// barrel blind with fire held).
//
//   const AutopilotPlan* plan = find_autopilot_plan("average");   // null for an unknown name
//   Autopilot pilot(*plan, seed);
#include <span>
#include <string_view>

namespace skyrend {

/// How a player works the fire key.
enum class FireStyle {
    hold,    ///< holds fire whenever the barrel is roughly on something, and a while after
    bursts,  ///< short bursts while on target, with pauses between them
    aimed,   ///< one shell at a time, the next once the last one should have arrived
};

/// What a skilled player shoots first.
struct TargetPriorities {
    bool bombs_first = false;              ///< a falling bomb before anything else
    bool troopers_before_landing = false;  ///< falling paratroopers before aircraft
};

/// The human limits of one skill level. Angles in degrees, times in seconds.
struct AutopilotSkill {
    double reaction_seconds = 0.3;      ///< a new enemy is noticed this long after it shows
    double switch_seconds = 0.2;        ///< pause before turning toward a newly chosen target
    double aim_error_degrees = 1.0;     ///< spread of the aim point, redrawn every wobble
    double aim_wobble_seconds = 0.6;    ///< how long one aim error lasts
    double lead_fraction = 1.0;         ///< 0 aims at the target, 1 leads it exactly
    double fire_tolerance_degrees = 2.0;///< fires when the barrel is this close to the aim
    double retarget_seconds = 0.5;      ///< how often the choice of target is reconsidered
    FireStyle fire = FireStyle::bursts;
    double burst_seconds = 0.4;         ///< bursts: length of one
    double burst_pause_seconds = 0.2;   ///< bursts: rest between two
    double hold_after_seconds = 0.0;    ///< hold: keeps firing this long after losing aim
    TargetPriorities priorities;
};

/// Who is at the controls.
enum class AutopilotStrategy {
    skill,  ///< a human of a skill level
    idle,   ///< presses nothing
    sweep,  ///< swings the barrel end to end with fire held, never looking
};

struct AutopilotPlan {
    std::string_view name;
    AutopilotStrategy strategy = AutopilotStrategy::skill;
    AutopilotSkill skill;
};

/// Every plan, skills first (novice, average, expert), then the fixed strategies.
std::span<const AutopilotPlan> autopilot_plans();
/// The plan of a name ("novice", "average", "expert", "idle", "sweep"); null when unknown.
const AutopilotPlan* find_autopilot_plan(std::string_view name);

}  // namespace skyrend
