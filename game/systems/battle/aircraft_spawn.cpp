/*
 * Puts an aircraft made from its registered scene into the given container; when the scene cannot
 * be instantiated, the container is left as it was.
 */
#include "game/systems/battle/aircraft_spawn.h"

#include "engine/core/scene_tree.h"

namespace skyrend {

AircraftTypeLook aircraft_type_look(const std::string& /*section*/) { return {}; }

void spawn_aircraft_into(engine::Node& container, const AircraftSpawn& /*spawn*/) {
    auto aircraft = engine::SceneTree::instantiate("scenes/enemies/Aircraft");
    if (!aircraft) return;
    aircraft->set_process_mode(engine::ProcessMode::inherit);
    container.add_child_node(std::move(aircraft));
}

}  // namespace skyrend
