#include "engine/physics/collision_area.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/physics/collision_shape.h"
#include "engine/physics/overlap.h"
#include "engine/physics/physics_world.h"

namespace engine {
namespace {

constexpr double DT = 1.0 / 60.0;

/// Runs a callback in its process step: game code that changes things mid-frame.
class Script : public Node {
public:
    std::function<void()> on_process;
    void _process(double) override {
        if (on_process) on_process();
    }
};

struct AreaSettings {
    std::uint32_t layer = 1;
    std::uint32_t mask = 1;
    Shape shape = RectangleShape{{20, 20}};
    bool monitoring = true;
    bool monitorable = true;
};

/// A battlefield scene, an event log and helpers to place areas in it.
class Field : public ::testing::Test {
protected:
    Field() : scene(static_cast<Node2D&>(tree.set_current_scene(std::make_unique<Node2D>("Scene")))) {}

    CollisionArea& add_area(const std::string& name, Vec2 position, AreaSettings settings = {},
                            Node* parent = nullptr) {
        auto area = std::make_unique<CollisionArea>(name);
        // Set before entering the tree, so in force at once.
        area->set_position(position);
        area->set_collision_layer(settings.layer);
        area->set_collision_mask(settings.mask);
        area->set_monitoring(settings.monitoring);
        area->set_monitorable(settings.monitorable);
        area->create_child<CollisionShape>("CollisionShape", settings.shape);
        CollisionArea& added = (parent ? *parent : static_cast<Node&>(scene)).add_child(std::move(area));
        listen(added);
        return added;
    }

    void listen(CollisionArea& area) {
        area.area_entered.connect(area, [this, &area](CollisionArea& other) {
            log.push_back(area.name() + ">" + other.name());
            if (on_event) on_event(area, other);
        });
    }

    /// One frame; returns the events it delivered and clears the log.
    std::vector<std::string> frame() {
        tree.step(DT);
        return std::exchange(log, {});
    }

    using Log = std::vector<std::string>;
    SceneTree tree;
    Node2D& scene;
    Log log;
    std::function<void(CollisionArea&, CollisionArea&)> on_event;
};

TEST_F(Field, HelloTwoAreasMovingIntoEachOtherReportOnce) {
    CollisionArea& a = add_area("A", {0, 0});
    CollisionArea& b = add_area("B", {100, 0});
    EXPECT_EQ(frame(), Log{});

    b.set_position({15, 0});  // now they overlap by 5 pixels
    EXPECT_EQ(frame(), (Log{"A>B", "B>A"}));
    EXPECT_TRUE(a.is_overlapping(b));
    for (int i = 0; i < 3; ++i) {
        b.set_position({12.0 - i, 1.0 * i});  // still overlapping: nothing new
        EXPECT_EQ(frame(), Log{});
    }

    b.set_position({100, 0});
    EXPECT_EQ(frame(), Log{});
    EXPECT_FALSE(a.is_overlapping(b));
    b.set_position({-19, 0});  // back in from the other side
    EXPECT_EQ(frame(), (Log{"A>B", "B>A"}));
}

TEST_F(Field, LayersMasksAndSwitchesDecideWhoNotices) {
    struct Row {
        std::string name;
        AreaSettings a, b;
        Log expected;
    };
    const std::vector<Row> rows = {
        {"same_layer_both_ways", {1, 1}, {1, 1}, {"A>B", "B>A"}},
        {"one_way_only", {1, 0b10}, {0b10, 0}, {"A>B"}},
        {"mask_misses_layer", {1, 1}, {0b10, 0b10}, {}},
        {"shared_bit_among_many", {0, 0b101}, {0b110, 0}, {"A>B"}},
        {"no_layer_is_invisible", {1, ~0u}, {0, 1}, {"B>A"}},
        {"not_monitorable", {1, 1}, {1, 1, RectangleShape{{20, 20}}, true, false}, {"B>A"}},
        {"not_monitoring", {1, 1, RectangleShape{{20, 20}}, false, true}, {1, 1}, {"B>A"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CollisionArea& a = add_area("A", {0, 0}, row.a);
        CollisionArea& b = add_area("B", {10, 10}, row.b);
        EXPECT_EQ(frame(), row.expected);
        a.queue_free();
        b.queue_free();
        frame();
    }
}

TEST_F(Field, LayerNumbersCountFromOne) {
    CollisionArea& a = add_area("A", {0, 0}, {0, 0});
    a.set_collision_layer_value(1, true);  // in the tree: both changes land at the frame's end, in order
    a.set_collision_layer_value(3, true);
    a.set_collision_mask_value(32, true);
    a.set_collision_mask_value(33, true);  // no such layer: ignored
    EXPECT_EQ(a.collision_layer(), 0u);
    frame();
    EXPECT_EQ(a.collision_layer(), 0b101u);
    EXPECT_TRUE(a.collision_layer_value(3));
    EXPECT_FALSE(a.collision_layer_value(2));
    EXPECT_EQ(a.collision_mask(), 0x80000000u);
    a.set_collision_layer_value(1, false);
    frame();
    EXPECT_EQ(a.collision_layer(), 0b100u);
}

TEST_F(Field, DisabledShapeStillCountsUntilTheFrameEnds) {
    CollisionArea& turret = add_area("Turret", {0, 0});
    CollisionArea& bomb = add_area("Bomb", {100, 0});
    auto& script = scene.create_child<Script>();
    script.on_process = [&] {
        bomb.set_position({5, 0});
        turret.first_shape()->set_disabled(true);  // asked for in the same frame as the touch
    };
    EXPECT_EQ(frame(), (Log{"Turret>Bomb", "Bomb>Turret"})) << "this frame's pass still sees the shape";
    EXPECT_TRUE(turret.first_shape()->disabled());
    script.on_process = nullptr;

    bomb.set_position({100, 0});
    frame();
    bomb.set_position({5, 0});
    EXPECT_EQ(frame(), Log{}) << "a disabled shape touches nothing";
    EXPECT_FALSE(turret.is_overlapping(bomb));

    turret.first_shape()->set_disabled(false);
    frame();  // re-enabled at the end of this frame
    EXPECT_EQ(frame(), (Log{"Turret>Bomb", "Bomb>Turret"}));
}

TEST_F(Field, SwitchingOffInsideAHandlerWaitsForTheFrameEnd) {
    // The destroyed turret drops its layer and mask from inside the handler of the first bomb;
    // the second bomb of the same frame still reaches it, and later bombs do not.
    CollisionArea& turret = add_area("Turret", {0, 0}, {0b10, 0b100});
    add_area("Bomb1", {5, 0}, {0b100, 0b10});
    add_area("Bomb2", {-5, 0}, {0b100, 0b10});
    on_event = [&](CollisionArea& self, CollisionArea&) {
        if (&self != &turret) return;
        turret.set_collision_layer(0);
        turret.set_collision_mask(0);
    };
    EXPECT_EQ(frame(), (Log{"Turret>Bomb1", "Turret>Bomb2", "Bomb1>Turret", "Bomb2>Turret"}));
    EXPECT_EQ(turret.collision_layer(), 0u);
    add_area("Bomb3", {0, 5}, {0b100, 0b10});
    EXPECT_EQ(frame(), Log{});
}

TEST_F(Field, AreaFrozenByThePauseDoesNotDetect) {
    add_area("Shell", {0, 0});
    CollisionArea& hud_probe = add_area("Probe", {0, 0}, {0, 1});  // keeps running in the pause
    hud_probe.set_process_mode(ProcessMode::always);
    CollisionArea& aircraft = add_area("Aircraft", {300, 0});
    EXPECT_EQ(frame(), Log{"Probe>Shell"});

    tree.set_paused(true);
    aircraft.set_position({10, 0});
    EXPECT_EQ(frame(), Log{"Probe>Aircraft"}) << "only the running area looks; a frozen one can still be seen";
    EXPECT_EQ(frame(), Log{});

    tree.set_paused(false);
    EXPECT_EQ(frame(), (Log{"Shell>Aircraft", "Aircraft>Shell"}))
        << "overlaps that began in the pause fire on resuming; the probe saw its own already";
}

TEST_F(Field, OverlapThatLastsThroughThePauseDoesNotFireAgain) {
    add_area("Shell", {0, 0});
    add_area("Aircraft", {10, 0});
    EXPECT_EQ(frame(), (Log{"Shell>Aircraft", "Aircraft>Shell"}));
    tree.set_paused(true);
    frame();
    frame();
    tree.set_paused(false);
    EXPECT_EQ(frame(), Log{});
}

TEST_F(Field, TwoShellsTouchingOneAircraftInOneFrameGiveTwoEvents) {
    constexpr std::uint32_t AIRCRAFT = 0b10, SHELLS = 0b1000;
    CollisionArea& aircraft = add_area("Aircraft", {0, 0}, {AIRCRAFT, SHELLS, RectangleShape{{76, 28}}});
    add_area("Shell1", {-20, 10}, {SHELLS, AIRCRAFT, CircleShape{4}});
    add_area("Shell2", {20, 10}, {SHELLS, AIRCRAFT, CircleShape{4}});
    int kills = 0;
    bool destroyed = false;  // the game's guard against a second hit in the same frame
    on_event = [&](CollisionArea& self, CollisionArea&) {
        if (&self != &aircraft || destroyed) return;
        destroyed = true;
        ++kills;
        aircraft.queue_free();
    };
    EXPECT_EQ(frame(), (Log{"Aircraft>Shell1", "Aircraft>Shell2", "Shell1>Aircraft", "Shell2>Aircraft"}))
        << "the freed aircraft stays in this frame's pass";
    EXPECT_EQ(kills, 1);
    EXPECT_EQ(PhysicsWorld::of(tree).area_count(), 2u);
}

TEST_F(Field, HandlersMayFreeOrDestroyAreasMidPass) {
    CollisionArea& shell = add_area("Shell", {0, 0});
    CollisionArea& target = add_area("Target", {5, 0});
    add_area("Other", {-5, 0});  // overlaps Target as well
    on_event = [&](CollisionArea& self, CollisionArea& with) {
        if (&self != &shell) return;
        if (&with == &target) {
            shell.queue_free();  // itself, at the end of the frame
            target.queue_free();
        } else {
            // Destroyed at once: its own events later in this pass must be skipped, and must not
            // go to a newcomer that takes its place in the world.
            std::unique_ptr<Node> gone = scene.remove_child(with);
            gone.reset();
            add_area("Newcomer", {500, 0});
        }
    };
    // Events go out in the order the areas joined. Once Other is destroyed, Target>Other,
    // Other>Shell and Other>Target are skipped; the freed Target still reports.
    EXPECT_EQ(frame(), (Log{"Shell>Target", "Shell>Other", "Target>Shell"}));
    EXPECT_EQ(PhysicsWorld::of(tree).area_count(), 1u);

    // The freed places serve new areas without stale overlaps, still in joining order.
    add_area("Late", {0, 0});
    add_area("Later", {1, 0});
    EXPECT_EQ(frame(), (Log{"Late>Later", "Later>Late"}));
}

TEST_F(Field, AreaFreedBeforeThePassTakesNoPart) {
    // A shell that expired in its process step must not also score a hit in the same frame.
    CollisionArea& shell = add_area("Shell", {100, 0});
    add_area("Aircraft", {0, 0});
    auto& script = scene.create_child<Script>();
    script.on_process = [&] {
        shell.set_position({0, 0});
        shell.queue_free();
    };
    EXPECT_EQ(frame(), Log{});
}

TEST_F(Field, ShapesFollowTheAreaTransformAndRuntimeResizes) {
    // An aircraft flying left is mirrored as a whole, and so is its hitbox offset.
    CollisionArea& aircraft = add_area("Aircraft", {0, 0}, {1, 1, RectangleShape{{10, 10}}});
    aircraft.set_scale({-1, 1});
    aircraft.first_shape()->set_position({30, 0});
    CollisionArea& right_probe = add_area("Right", {30, 0}, {1, 1, CircleShape{1}});
    add_area("Left", {-30, 0}, {1, 1, CircleShape{1}});
    EXPECT_EQ(frame(), (Log{"Aircraft>Left", "Left>Aircraft"}));

    // A hitbox grown at runtime counts from the next pass on.
    aircraft.first_shape()->rectangle()->size = {130, 10};
    EXPECT_EQ(frame(), (Log{"Aircraft>Right", "Right>Aircraft"}));

    // Several shapes of one area touching one other area still make one event per start.
    right_probe.create_child<CollisionShape>("Second", CircleShape{3});
    right_probe.set_position({200, 0});
    frame();
    right_probe.set_position({30, 0});
    EXPECT_EQ(frame(), (Log{"Aircraft>Right", "Right>Aircraft"}));
}

TEST_F(Field, ScreenLayersAreSeparateSpaces) {
    add_area("Battlefield", {0, 0});
    auto& hud = scene.create_child<CanvasLayer>("Hud");
    add_area("OnHud", {0, 0}, {}, &hud);
    auto& hud_group = hud.create_child<Node2D>("Group");
    add_area("AlsoOnHud", {5, 0}, {}, &hud_group);
    EXPECT_EQ(frame(), (Log{"OnHud>AlsoOnHud", "AlsoOnHud>OnHud"}));
}

TEST(PhysicsWorld, DiesWithItsTreeAndANewTreeStartsClean) {
    for (int round = 0; round < 3; ++round) {
        SceneTree tree;
        auto& scene = tree.set_current_scene(std::make_unique<Node2D>("Scene"));
        auto& a = scene.create_child<CollisionArea>("A");
        a.create_child<CollisionShape>("CollisionShape", RectangleShape{});
        EXPECT_EQ(PhysicsWorld::of(tree).area_count(), 1u);
        int events = 0;
        a.area_entered.connect(a, [&](CollisionArea&) { ++events; });
        auto& b = scene.create_child<CollisionArea>("B");
        b.create_child<CollisionShape>("CollisionShape", RectangleShape{});
        tree.step(DT);
        EXPECT_EQ(events, 1);
        // The areas leave with the tree while its world still stands.
    }
}

TEST(PhysicsWorld, SceneChangeDropsTheOldSceneAreas) {
    SceneTree tree;
    SceneTree::register_scene("physics_test/Empty", [] { return std::make_unique<Node2D>("Empty"); });
    auto& scene = tree.set_current_scene(std::make_unique<Node2D>("Scene"));
    for (int i = 0; i < 5; ++i) {
        auto& a = scene.create_child<CollisionArea>("A" + std::to_string(i));
        a.create_child<CollisionShape>("CollisionShape", CircleShape{});
    }
    tree.step(DT);
    EXPECT_EQ(PhysicsWorld::of(tree).area_count(), 5u);
    ASSERT_TRUE(tree.change_scene("physics_test/Empty"));
    tree.step(DT);
    EXPECT_EQ(PhysicsWorld::of(tree).area_count(), 0u);
}

// The broad phase must find exactly the overlaps that testing every pair would find: crowds in
// one column and one band, rotated and mirrored shapes, big and tiny ones, mixed layers.
TEST_F(Field, EveryOverlapIsFoundAsTestingEveryPairWouldFindIt) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<CollisionArea*> areas;
    for (int i = 0; i < 400; ++i) {
        AreaSettings settings;
        settings.layer = 1u << (i % 3);
        settings.mask = (i % 4 == 0) ? 0u : (1u << ((i + 1) % 3)) | (i % 5 == 0 ? 1u : 0u);
        settings.monitoring = i % 7 != 0;
        const double size = i % 50 == 0 ? 400.0 : 4.0 + unit(rng) * 60.0;
        if (i % 2 == 0) settings.shape = RectangleShape{{size, size * (0.3 + unit(rng))}};
        else settings.shape = CircleShape{size * 0.5};
        // Thirds: a narrow column of shells, a band of aircraft, anywhere.
        Vec2 at{unit(rng) * 1280.0, unit(rng) * 720.0};
        if (i % 3 == 0) at.x = 640.0 + unit(rng) * 8.0;
        if (i % 3 == 1) at.y = 100.0 + unit(rng) * 30.0;
        CollisionArea& area = add_area("A" + std::to_string(i), at, settings);
        area.set_rotation(unit(rng) * 6.28);
        if (i % 5 == 1) area.set_scale({-1.0, 1.0});
        areas.push_back(&area);
    }
    frame();
    const PhysicsWorld& world = PhysicsWorld::of(tree);
    int overlaps = 0;
    for (CollisionArea* d : areas) {
        for (CollisionArea* t : areas) {
            if (d == t) continue;
            const auto* ds = d->get_node_as<CollisionShape>("CollisionShape");
            const auto* ts = t->get_node_as<CollisionShape>("CollisionShape");
            const bool noticed = d->monitoring() && (d->collision_mask() & t->collision_layer()) != 0;
            const bool expected = noticed && shapes_overlap(*ds->shape(), d->global_transform() * ds->transform(),
                                                            *ts->shape(), t->global_transform() * ts->transform());
            EXPECT_EQ(world.is_overlapping(*d, *t), expected) << d->name() << " sees " << t->name();
            overlaps += expected ? 1 : 0;
        }
    }
    EXPECT_GT(overlaps, 200);  // the scene really is crowded
}

}  // namespace
}  // namespace engine
