/*
 * Reads an aircraft type's look from the aircraft class itself and builds new aircraft inside a
 * container, set up from one bundle of values.
 */
#include "game/battle/aircraft_spawn.h"

#include "engine/core/scene_tree.h"
#include "game/enemies/aircraft.h"

namespace skyrend {

AircraftTypeLook aircraft_type_look(const std::string& section) {
    return {Aircraft::get_frame_size_for_config(section), Aircraft::get_sprite_scale_for_config(section),
            Aircraft::get_sprite_offset_for_config(section)};
}

void spawn_aircraft_into(engine::Node& container, const AircraftSpawn& spawn) {
    std::unique_ptr<engine::Node> node = engine::SceneTree::instantiate(Aircraft::SCENE_NAME);
    auto* aircraft = dynamic_cast<Aircraft*>(node.get());
    // Covers a missing scene and a node of another type; the unique_ptr frees the latter on
    // return.
    if (!aircraft) return;
    aircraft->set_process_mode(engine::ProcessMode::inherit);  // follows the container's pause
    // Ownership moves to the container here, while the raw pointer stays usable for setup.
    container.add_child_node(std::move(node));
    aircraft->setup(spawn.position, spawn.direction, spawn.speed, spawn.drop_interval, spawn.paratrooper_parent,
                    spawn.target, spawn.type_section, spawn.ground_y, spawn.on_landed, spawn.on_aircraft_destroyed,
                    spawn.on_paratrooper_destroyed);
}

}  // namespace skyrend
