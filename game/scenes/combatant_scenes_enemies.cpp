/*
 * Builds paratroopers and aircraft as nodes with a hitbox and sprites, and registers both builders
 * so that instantiating a scene by name yields a fresh one. The sprites get no texture here.
 * Registration has to come before the first spawn, since the aircraft spawner asks for its scene
 * by name.
 */
#include "game/scenes/combatant_scenes_enemies.h"

#include "engine/core/scene_tree.h"
#include "engine/physics/collision_shape.h"
#include "engine/render/polygon_node.h"
#include "engine/render/sprite.h"

namespace skyrend {

std::unique_ptr<Paratrooper> make_paratrooper() {
    auto trooper = std::make_unique<Paratrooper>();
    auto& hitbox = trooper->create_child<engine::CollisionShape>("CollisionShape", engine::RectangleShape{{28.0, 54.0}});
    // Moves the hitbox 9 up from the trooper's origin.
    hitbox.set_position({0.0, -9.0});
    trooper->create_child<engine::Sprite>("Shadow").hide();  // drawn under the soldier
    trooper->create_child<engine::Sprite>("Sprite");
    trooper->create_child<engine::PolygonNode>("FireDebugPoint").hide();
    return trooper;
}

std::unique_ptr<Aircraft> make_aircraft() {
    auto aircraft = std::make_unique<Aircraft>();
    aircraft->create_child<engine::CollisionShape>("CollisionShape", engine::RectangleShape{{76.0, 28.0}});
    aircraft->create_child<engine::Sprite>("Sprite");
    return aircraft;
}

void register_enemy_scenes() {
    engine::SceneTree::register_scene(Paratrooper::SCENE_NAME, [] { return make_paratrooper(); });
    engine::SceneTree::register_scene(Aircraft::SCENE_NAME, [] { return make_aircraft(); });
}

}  // namespace skyrend
