// The scene tree: lifecycle, world pause, end-of-frame frees, scene changes and input order.
#include "engine/core/scene_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/node2d.h"

using namespace engine;

namespace {

// Counts the frames a node was processed in and sums their time steps, so a test can tell a
// skipped frame from one that ran.
struct Counter : Node {
    explicit Counter(std::string n = "Counter") : Node(std::move(n)) {}
    int processed = 0;
    double elapsed = 0.0;
    void _process(double dt) override {
        ++processed;
        elapsed += dt;
    }
};

// Writes each callback with the node's name into a log shared by several nodes, which turns call
// order into a list that can be compared. The log is held by reference, so tests declare it before
// the tree and it outlives the nodes.
struct Recorder : Node {
    Recorder(std::string n, std::vector<std::string>& log) : Node(std::move(n)), log_(log) {}
    void _enter_tree() override { log_.push_back("enter " + name()); }
    void _ready() override { log_.push_back("ready " + name()); }
    void _exit_tree() override { log_.push_back("exit " + name()); }
    void _input(InputEvent& e) override {
        log_.push_back("input " + name());
        // A node consumes the event when stopper equals its own name. The event comes by
        // reference, so the mark is visible to whoever is passing it on.
        if (name() == stopper) e.set_handled();
    }
    void _unhandled_input(InputEvent&) override { log_.push_back("unhandled " + name()); }
    std::string stopper;
    std::vector<std::string>& log_;
};

}  // namespace

TEST(SceneTree, HelloTree) {
    SceneTree tree;
    auto scene = std::make_unique<Node>("Main");
    auto& hud = scene->create_child<Node>("Hud");
    auto& score = hud.create_child<Counter>("ScoreLabel");
    // Ownership moves into the tree, but the nodes themselves stay where they are, so the
    // reference score remains valid.
    tree.set_current_scene(std::move(scene), "Main");

    EXPECT_EQ(tree.current_scene()->get_node("Hud/ScoreLabel"), &score);
    // The first step up reaches Hud and the second reaches Main, the scene's own root.
    EXPECT_EQ(score.get_node("../.."), tree.current_scene());
    EXPECT_EQ(tree.current_scene()->get_node("Hud/Nothing"), nullptr);
    tree.step(0.5);
    tree.step(0.25);
    EXPECT_EQ(score.processed, 2);
    EXPECT_DOUBLE_EQ(score.elapsed, 0.75);
}

TEST(SceneTree, EnterParentsFirstReadyChildrenFirstExitChildrenFirst) {
    std::vector<std::string> log;
    SceneTree tree;
    auto a = std::make_unique<Recorder>("A", log);
    // A is not in a tree yet, so adding B logs nothing. Both nodes enter when A is added to the
    // root below: entering runs from parent to child, and ready runs from child to parent, so a
    // node's children are ready before it is.
    a->create_child<Recorder>("B", log);
    tree.root().add_child(std::move(a));
    EXPECT_EQ(log, (std::vector<std::string>{"enter A", "enter B", "ready B", "ready A"}));
    log.clear();
    // queue_free only queues the node. The exits are logged during the next step, child before
    // parent.
    tree.root().find_child("A")->queue_free();
    EXPECT_TRUE(log.empty()) << "nothing leaves before the end of the frame";
    tree.step(0.016);
    EXPECT_EQ(log, (std::vector<std::string>{"exit B", "exit A"}));
}

TEST(SceneTree, WorldPauseFreezesPausableAndNotAlwaysRunning) {
    SceneTree tree;
    auto& world = tree.root().create_child<Node>("World");
    auto& turret = world.create_child<Counter>("Turret");
    turret.set_process_mode(ProcessMode::pausable);
    auto& controller = tree.root().create_child<Counter>("Controller");
    controller.set_process_mode(ProcessMode::always);
    auto& hud = controller.create_child<Counter>("Hud");  // inherits always

    // Pausing stops the pausable Turret, while Controller and the Hud that inherits its mode go
    // on.
    tree.set_paused(true);
    tree.step(0.1);
    EXPECT_EQ(turret.processed, 0);
    EXPECT_EQ(controller.processed, 1);
    EXPECT_EQ(hud.processed, 1);
    EXPECT_FALSE(turret.can_process());
    tree.set_paused(false);
    tree.step(0.1);
    // One call after two steps: the paused frame is not made up for later.
    EXPECT_EQ(turret.processed, 1);
}

TEST(SceneTree, FreedMidFrameIsGoneAtEndWithItsClocksAndConnections) {
    SceneTree tree;
    auto& emitter = tree.root().create_child<Node>("Emitter");
    auto& victim = tree.root().create_child<Counter>("Victim");
    Signal<> ping;
    int pings = 0, timer_fired = 0;
    double tweened = 0.0;
    ping.connect(victim, [&] { ++pings; });
    // The two steps below add up to 0.2 seconds, past the 0.15 set here, so the timer would fire
    // in the second step if it outlived its node.
    victim.start_timer(0.15, [&] { ++timer_fired; });
    victim.create_tween()->value(0.0, 1.0, 1.0, [&](double v) { tweened = v; });
    // The weak reference reads as null once the node is gone, which lets the test ask about the
    // node without touching freed memory.
    auto ref = victim.weak_ref<Counter>();

    victim.queue_free();
    victim.queue_free();  // twice is harmless
    EXPECT_NE(ref.get(), nullptr) << "still there during the frame";
    tree.step(0.1);
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_EQ(tree.root().find_child("Victim"), nullptr);
    EXPECT_EQ(timer_fired, 0) << "a timer of a freed node never fires";
    // Taken after the first step because the tween may still move during the frame in which its
    // node is freed. What counts is that the value stays the same from here on.
    const double tweened_when_freed = tweened;
    tree.step(0.1);
    // The signal outlives the node it was connected to, so emitting must not reach the lambda
    // bound to the freed node.
    ping.emit();
    EXPECT_EQ(pings, 0);
    EXPECT_EQ(ping.connection_count(), 0u);
    EXPECT_EQ(tree.timer_count(), 0u);
    EXPECT_EQ(tree.tween_count(), 0u);
    EXPECT_DOUBLE_EQ(tweened, tweened_when_freed) << "a tween of a freed node does not advance";
    EXPECT_NE(tree.root().find_child("Emitter"), &victim);
    (void)emitter;
}

TEST(SceneTree, SceneChangeReloadAndQuitWaitForTheEndOfTheFrame) {
    int builds = 0;
    // The registry is static and shared by all trees in the process. The builder runs once for
    // each change or reload that takes effect.
    SceneTree::register_scene("TestMenu", [&] {
        ++builds;
        return std::make_unique<Counter>("TestMenu");
    });
    SceneTree tree;
    EXPECT_TRUE(tree.change_scene("TestMenu"));
    // change_scene has accepted the name, but the current scene stays null until the step ends.
    EXPECT_EQ(tree.current_scene(), nullptr);
    tree.step(0.016);
    ASSERT_NE(tree.current_scene(), nullptr);
    EXPECT_EQ(tree.current_scene_name(), "TestMenu");
    auto first = tree.current_scene()->weak_ref();

    tree.reload_current_scene();
    // The old scene is still current right after the reload request, so code running in it can
    // finish its frame.
    EXPECT_EQ(first.get(), tree.current_scene());
    tree.step(0.016);
    EXPECT_EQ(first.get(), nullptr) << "the old scene is discarded whole";
    EXPECT_NE(tree.current_scene(), nullptr);
    // One build came from the change and one from the reload.
    EXPECT_EQ(builds, 2);

    LogCapture capture;
    // An unknown name is refused at once, with one log message that names it, instead of failing
    // later at the end of the frame.
    EXPECT_FALSE(tree.change_scene("NoSuchScene"));
    EXPECT_EQ(capture.count_containing("NoSuchScene"), 1u);
    tree.quit();
    EXPECT_TRUE(tree.quit_requested());

    // Tests sharing a process forget the scenes (and this one's builder, which holds `builds`).
    SceneTree::unregister_all_scenes();
    EXPECT_FALSE(SceneTree::has_scene("TestMenu"));
    EXPECT_EQ(SceneTree::instantiate("TestMenu"), nullptr);
    EXPECT_FALSE(tree.change_scene("TestMenu"));
}

TEST(SceneTree, InputGoesLastNodesFirstAndStopsWhenHandled) {
    std::vector<std::string> log;
    SceneTree tree;
    auto& a = tree.root().create_child<Recorder>("A", log);
    auto& b = tree.root().create_child<Recorder>("B", log);
    int gui = 0;
    tree.set_gui_input_handler([&](InputEvent&) { ++gui; });
    // Drops the enter and ready lines that were logged when A and B joined the live tree, leaving
    // just the input calls to compare.
    log.clear();
    InputEvent e;
    e.type = InputEventType::touch;
    e.pressed = true;
    tree.push_input(e);
    // Input makes two passes, each starting from the last sibling: first _input on the nodes, then
    // _unhandled_input if nobody handled the event. The GUI handler writes to its own counter, so
    // this list does not show its place between them.
    EXPECT_EQ(log, (std::vector<std::string>{"input B", "input A", "unhandled B", "unhandled A"}));
    EXPECT_EQ(gui, 1);

    log.clear();
    // B comes first and now handles the event, so A, the GUI handler and the whole unhandled pass
    // are skipped.
    b.stopper = "B";
    InputEvent e2;
    e2.type = InputEventType::touch;
    tree.push_input(e2);
    EXPECT_EQ(log, (std::vector<std::string>{"input B"}));
    // gui counts across both events, so 1 is still the call from the first.
    EXPECT_EQ(gui, 1) << "a handled event reaches no UI control";
    (void)a;
}

TEST(SceneTree, KeyStateJustPressedLastsOneFrame) {
    SceneTree tree;
    InputEvent down;
    down.type = InputEventType::key;
    down.key = Key::escape;
    down.pressed = true;
    tree.push_input(down);
    // The key state changes as soon as the event is pushed, before any step.
    EXPECT_TRUE(tree.input().is_just_pressed(Key::escape));
    EXPECT_TRUE(tree.input().is_pressed(Key::escape));
    tree.step(0.016);
    EXPECT_FALSE(tree.input().is_just_pressed(Key::escape));
    // The step clears only the just-pressed state. No release event was pushed, so the key still
    // counts as held.
    EXPECT_TRUE(tree.input().is_pressed(Key::escape));
}

TEST(Node2D, GlobalTransformStopsAtScreenLayerAndComposesMirroring) {
    SceneTree tree;
    auto& field = tree.root().create_child<Node2D>("Field");
    field.set_position({100, 50});
    auto& plane = field.create_child<Node2D>("Plane");
    plane.set_position({10, 0});
    plane.set_scale({-2, 1});
    auto& gun = plane.create_child<Node2D>("Gun");
    gun.set_position({5, 0});
    // Plane sits at 100 + 10 = 110, and its x scale of -2 turns the gun's offset of 5 into -10,
    // which gives 100.
    EXPECT_NEAR(gun.global_position().x, 100 + 10 - 10, 1e-9) << "mirrored parent flips the child";
    EXPECT_NEAR(gun.global_position().y, 50, 1e-9);

    auto& layer = field.create_child<CanvasLayer>("Hud", 5);
    auto& label = layer.create_child<Node2D>("Label");
    label.set_position({3, 4});
    // The layer cuts the chain of transforms, so Field's (100, 50) is not added.
    EXPECT_EQ(label.global_position(), Vec2(3, 4)) << "screen layers ignore the battlefield";
    layer.hide();
    // The label itself was not hidden; visibility in the tree also depends on its ancestors.
    EXPECT_FALSE(label.is_visible_in_tree());
    EXPECT_EQ(label.canvas_layer(), &layer);

    // Setting a global position has to undo the parents' transform. From Plane at (110, 50) with
    // scale (-2, 1), the local position must become (55, -50), since 110 - 2 * 55 = 0 and 50 - 50
    // = 0.
    gun.set_global_position({0, 0});
    EXPECT_NEAR(gun.global_position().x, 0, 1e-9);
    EXPECT_NEAR(gun.global_position().y, 0, 1e-9);
}
