#pragma once
// A headless battle for combatant tests: a fresh pack and save folder (game.ini written by the
// test), a scene tree whose current scene is a fake battle that records what the combatants
// tell it, the player's scenes registered, and a fixed frame time.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/node2d.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/collision_area.h"
#include "engine/physics/collision_shape.h"
#include "game/scenes/combatant_scenes_player.h"
#include "game/scenes/effect_scenes.h"
#include "game/systems/battle_events.h"
#include "game/systems/collision_layers.h"
#include "game/systems/debug_shapes.h"
#include "tests/game/systems/store_fixture.h"

namespace skyrend_test {

inline constexpr double FRAME = 1.0 / 60.0;

/// One call a combatant made on the battle.
struct BattleCall {
    std::string name;
    std::string text;  ///< score key or haptic kind
    double value = 0.0;
    double value2 = 0.0;
    engine::Vec2 position;
};

/// The root of the test scene, offering every battle operation and recording the calls.
class FakeBattle : public engine::Node2D, public skyrend::BattleEvents {
public:
    FakeBattle() : engine::Node2D("FakeBattle") {}
    std::vector<BattleCall> calls;

    std::size_t count(const std::string& name) const {
        std::size_t n = 0;
        for (const auto& c : calls) n += c.name == name ? 1 : 0;
        return n;
    }
    const BattleCall* last(const std::string& name) const {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->name == name) return &*it;
        return nullptr;
    }

    void on_turret_destroyed() override { record("on_turret_destroyed"); }
    void add_enemy_score(const std::string& key, int amount, engine::Vec2 at) override {
        record("add_enemy_score", key, static_cast<double>(amount), 0.0, at);
    }
    void register_enemy_spawn(const std::string& key) override { record("register_enemy_spawn", key); }
    void register_shot_fired() override { record("register_shot_fired"); }
    void register_shot_hit() override { record("register_shot_hit"); }
    void register_shot_missed() override { record("register_shot_missed"); }
    void flash_damage_vignette(double strength) override { record("flash_damage_vignette", "", strength); }
    void play_camera_shake(double duration, double strength) override {
        record("play_camera_shake", "", duration, strength);
    }
    void request_haptic(const std::string& kind) override { record("request_haptic", kind); }

private:
    void record(std::string name, std::string text = "", double value = 0.0, double value2 = 0.0,
                engine::Vec2 position = {}) {
        calls.push_back(BattleCall{std::move(name), std::move(text), value, value2, position});
    }
};

/// Something shells can hit, on the aircraft layer: counts its hits, and is shot down (freed)
/// by the first one when `dies_on_hit`.
class FakeTarget : public engine::CollisionArea, public skyrend::Shootable {
public:
    FakeTarget(engine::Vec2 at, engine::Vec2 size, bool dies_on_hit = false)
        : engine::CollisionArea("FakeTarget"), dies_on_hit_(dies_on_hit) {
        set_position(at);
        set_collision_layer(skyrend::AIRCRAFT_BIT);
        set_collision_mask(0);
        create_child<engine::CollisionShape>("CollisionShape", engine::RectangleShape{size});
    }
    int hits = 0;
    void hit_by_bullet() override {
        ++hits;
        if (dies_on_hit_) queue_free();
    }

private:
    bool dies_on_hit_;
};

class CombatantTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        skyrend::DebugShapes::reset();
        skyrend::register_player_combatant_scenes();
        skyrend::register_effect_scenes();
        tree = std::make_unique<engine::SceneTree>();
        battle = &dynamic_cast<FakeBattle&>(tree->set_current_scene(std::make_unique<FakeBattle>(), "Test"));
    }
    void TearDown() override {
        tree.reset();
        skyrend::DebugShapes::reset();
        StoreTest::TearDown();
    }

    /// Replaces the fake battle by a plain root: a scene without a controller.
    engine::Node2D& use_plain_scene() {
        battle = nullptr;
        return dynamic_cast<engine::Node2D&>(tree->set_current_scene(std::make_unique<engine::Node2D>("Plain"), "Plain"));
    }

    void step(int frames = 1, double dt = FRAME) {
        for (int i = 0; i < frames; ++i) tree->step(dt);
    }

    /// Instantiates a registered scene as T into the current scene (entering it).
    template <class T>
    T& spawn(const char* scene) {
        std::unique_ptr<engine::Node> node = engine::SceneTree::instantiate(scene);
        T* typed = dynamic_cast<T*>(node.get());
        EXPECT_NE(typed, nullptr) << scene;
        tree->current_scene()->add_child_node(std::move(node));
        return *typed;
    }

    template <class T>
    std::size_t count_in_scene() const {
        std::size_t n = 0;
        for (const auto& child : tree->current_scene()->children()) n += dynamic_cast<T*>(child.get()) ? 1 : 0;
        return n;
    }

    void press(engine::Key key, bool down = true) {
        engine::InputEvent e;
        e.type = engine::InputEventType::key;
        e.key = key;
        e.pressed = down;
        tree->input().apply(e);
    }

    std::unique_ptr<engine::SceneTree> tree;
    FakeBattle* battle = nullptr;
};

}  // namespace skyrend_test
