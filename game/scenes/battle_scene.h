#pragma once
// The battle scene `Main`: the battle controller and the objects it expects by name.
#include <memory>

#include "engine/core/node.h"

namespace skyrend {

/// Builds a fresh battle of the selected location.
std::unique_ptr<engine::Node> make_battle_scene();
/// Registers `Main` with the scene tree.
void register_battle_scene();

}  // namespace skyrend
