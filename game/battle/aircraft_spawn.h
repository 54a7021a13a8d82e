#pragma once
// What the spawner hands a new aircraft, and what it asks of an aircraft type's look.
#include <functional>
#include <string>

#include "engine/core/node2d.h"
#include "engine/math/vec2.h"

namespace skyrend {

/// The eleven things an aircraft is set up with, in the order the aircraft takes them.
struct AircraftSpawn {
    engine::Vec2 position;
    engine::Vec2 direction{1.0, 0.0};
    double speed = 100.0;                   ///< px/s, the difficulty already applied
    double drop_interval = 1.5;             ///< s
    engine::Node* paratrooper_parent = nullptr;
    engine::Node2D* target = nullptr;       ///< the turret
    std::string type_section = "aircraft_helicopter";
    double ground_y = 618.0;
    std::function<void(const std::string& side)> on_landed;
    std::function<void(engine::Vec2 position, engine::Vec2 direction, const std::string& type)> on_aircraft_destroyed;
    std::function<void(engine::Vec2 position)> on_paratrooper_destroyed;
};

/// One frame of a type's sprite sheet (zero when the sheet does not load), its scale and offset.
struct AircraftTypeLook {
    engine::Vec2 frame_size;
    double sprite_scale = 1.0;
    engine::Vec2 sprite_offset;
};

/// The look of an aircraft type section, as the aircraft itself would show it.
AircraftTypeLook aircraft_type_look(const std::string& section);

/// Creates an aircraft from the scene `scenes/enemies/Aircraft` in `container` (following the
/// container's pause behaviour) and sets it up; nothing when the scene is not there.
void spawn_aircraft_into(engine::Node& container, const AircraftSpawn& spawn);

}  // namespace skyrend
