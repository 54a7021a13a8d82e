/*
 * Builds the explosion, floating score, landing dust and shell casing and registers a builder for
 * each under the scene name its class declares. The first two get a child to draw with; the other
 * two are returned as constructed. Instantiating one of these names runs its builder and gives a
 * new node.
 */
#include "game/scenes/effect_scenes.h"

#include "engine/core/scene_tree.h"
#include "engine/render/sprite.h"
#include "engine/ui/label.h"

namespace skyrend {

std::unique_ptr<Explosion> make_explosion() {
    auto explosion = std::make_unique<Explosion>();
    explosion->create_child<engine::Sprite>("Sprite");
    return explosion;
}

std::unique_ptr<FloatingScore> make_floating_score() {
    auto score = std::make_unique<FloatingScore>();
    // A score passing over a control must not catch clicks meant for it.
    score->create_child<engine::Label>("Label").set_pointer_filter(engine::PointerFilter::ignore);
    return score;
}

std::unique_ptr<LandingDust> make_landing_dust() { return std::make_unique<LandingDust>(); }

std::unique_ptr<ShellCasing> make_shell_casing() { return std::make_unique<ShellCasing>(); }

void register_effect_scenes() {
    engine::SceneTree::register_scene(Explosion::SCENE_NAME, [] { return make_explosion(); });
    engine::SceneTree::register_scene(FloatingScore::SCENE_NAME, [] { return make_floating_score(); });
    engine::SceneTree::register_scene(LandingDust::SCENE_NAME, [] { return make_landing_dust(); });
    engine::SceneTree::register_scene(ShellCasing::SCENE_NAME, [] { return make_shell_casing(); });
}

}  // namespace skyrend
