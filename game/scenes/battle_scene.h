#pragma once
// The battle scenes: `Main` (the campaign's) and `DailyBattle` (today's daily challenge), the
// battle controller and the objects it expects by name.
#include <memory>

#include "engine/core/node.h"

namespace skyrend {

/// Builds a fresh battle of the selected location, or (`daily`) today's daily challenge.
std::unique_ptr<engine::Node> make_battle_scene(bool daily = false);
/// Registers `Main` and `DailyBattle` with the scene tree.
void register_battle_scene();

}  // namespace skyrend
