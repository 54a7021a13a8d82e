#pragma once
// What the game adds to the engine before its first scene: every scene it knows, and the
// services that outlive scenes.
namespace engine {
class SceneTree;
}

namespace skyrend {

/// Registers every scene of the game by the name the game uses.
void register_game_scenes();
/// The UI, the options and audio service and the UI font, on a new tree.
void install_game_services(engine::SceneTree& tree);

}  // namespace skyrend
