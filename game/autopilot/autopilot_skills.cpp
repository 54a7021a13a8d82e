#include "game/autopilot/autopilot_skills.h"

#include <array>

namespace skyrend {

namespace {
// The one table of human limits. A novice notices late, aims loosely, barely leads and sprays;
// an average player leads most of the way and fires bursts, saving troopers before they land;
// an expert sees at once, leads exactly, shoots bombs down first and places single shells.
constexpr std::array<AutopilotPlan, 5> PLANS = {{
    {.name = "novice",
     .skill = {.reaction_seconds = 0.6, .switch_seconds = 0.35, .aim_error_degrees = 3.5,
               .aim_wobble_seconds = 0.5, .lead_fraction = 0.45, .fire_tolerance_degrees = 5.0,
               .retarget_seconds = 0.9, .fire = FireStyle::hold, .hold_after_seconds = 0.5,
               .priorities = {}}},
    {.name = "average",
     .skill = {.reaction_seconds = 0.4, .switch_seconds = 0.22, .aim_error_degrees = 1.8,
               .aim_wobble_seconds = 0.6, .lead_fraction = 0.75, .fire_tolerance_degrees = 3.0,
               .retarget_seconds = 0.6, .fire = FireStyle::bursts, .burst_seconds = 0.45,
               .burst_pause_seconds = 0.25,
               .priorities = {.bombs_first = false, .troopers_before_landing = true}}},
    {.name = "expert",
     .skill = {.reaction_seconds = 0.25, .switch_seconds = 0.12, .aim_error_degrees = 1.1,
               .aim_wobble_seconds = 0.8, .lead_fraction = 0.9, .fire_tolerance_degrees = 1.5,
               .retarget_seconds = 0.35, .fire = FireStyle::aimed,
               .priorities = {.bombs_first = true, .troopers_before_landing = true}}},
    {.name = "idle", .strategy = AutopilotStrategy::idle, .skill = {}},
    {.name = "sweep", .strategy = AutopilotStrategy::sweep, .skill = {}},
}};
}  // namespace

std::span<const AutopilotPlan> autopilot_plans() { return PLANS; }

const AutopilotPlan* find_autopilot_plan(std::string_view name) {
    for (const AutopilotPlan& plan : PLANS)
        if (plan.name == name) return &plan;
    return nullptr;
}

}  // namespace skyrend
