// Timers, tweens, easing and routines: the game's clocks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/easing.h"
#include "engine/core/random.h"
#include "engine/core/routine.h"
#include "engine/core/scene_tree.h"

using namespace engine;

namespace {
constexpr double DT = 1.0 / 60.0;

void run_for(SceneTree& tree, double seconds, double dt = DT) {
    const int frames = static_cast<int>(std::lround(seconds / dt));
    for (int i = 0; i < frames; ++i) tree.step(dt);
}
}  // namespace

TEST(Easing, KnownValues) {
    struct Case { Ease e; double t; double expected; };
    const Case cases[] = {
        {Ease::linear, 0.25, 0.25},
        {Ease::quad_out, 0.5, 0.75},
        {Ease::quad_in, 0.5, 0.25},
        {Ease::sine_in, 0.5, 1.0 - std::cos(PI / 4.0)},
        {Ease::sine_out, 0.5, std::sin(PI / 4.0)},
        {Ease::sine_in_out, 0.25, 0.5 * (1.0 - std::cos(PI / 4.0))},
        {Ease::back_out, 0.0, 0.0},
        {Ease::back_out, 1.0, 1.0},
        {Ease::quad_out, 2.0, 1.0},  // clamped
    };
    for (const auto& c : cases) EXPECT_NEAR(ease(c.e, c.t), c.expected, 1e-12);
    double peak = 0.0;
    for (int i = 0; i <= 100; ++i) peak = std::max(peak, ease(Ease::back_out, i / 100.0));
    EXPECT_GT(peak, 1.05) << "back out overshoots";
}

TEST(Tween, SequenceAndParallelTiming) {
    Tween tw;
    std::vector<std::string> events;
    double a = -1, b = -1;
    tw.value(0, 10, 1.0, [&](double v) { a = v; });
    tw.parallel().value(0, 1, 0.5, [&](double v) { b = v; }).delay(0.25);
    tw.callback([&] { events.push_back("after first step"); });
    tw.interval(0.5);
    tw.callback([&] { events.push_back("end"); });
    EXPECT_DOUBLE_EQ(tw.duration(), 1.5);

    tw.advance(0.25);
    EXPECT_DOUBLE_EQ(a, 2.5);
    EXPECT_DOUBLE_EQ(b, 0.0);
    tw.advance(0.5);
    EXPECT_DOUBLE_EQ(b, 1.0);
    EXPECT_TRUE(events.empty());
    tw.advance(0.3);  // 1.05: first step done, 0.05 carried into the interval
    EXPECT_DOUBLE_EQ(a, 10.0);
    EXPECT_EQ(events, std::vector<std::string>{"after first step"});
    tw.advance(0.44);
    EXPECT_EQ(events.size(), 1u);
    EXPECT_TRUE(tw.is_running());
    tw.advance(0.02);
    EXPECT_EQ(events.back(), "end");
    EXPECT_TRUE(tw.is_finished());
}

TEST(Tween, LoopsAndKill) {
    Tween tw;
    int calls = 0;
    tw.interval(0.1).callback([&] { ++calls; }).set_loops(3);
    tw.advance(0.35);
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(tw.is_finished());

    Tween forever;
    int ticks = 0;
    forever.interval(0.1).callback([&] { ++ticks; }).set_loops(0);
    forever.advance(1.05);
    EXPECT_EQ(ticks, 10);
    forever.kill();
    forever.advance(1.0);
    EXPECT_EQ(ticks, 10);
}

TEST(Clocks, TimerAndTweenDuringPauseFollowTheirMark) {
    SceneTree tree;
    auto& world = tree.root().create_child<Node>("World");
    world.set_process_mode(ProcessMode::pausable);
    int frozen = 0, running = 0;
    world.start_timer(0.1, [&] { ++frozen; });
    world.start_timer(0.1, [&] { ++running; }, RunsDuringPause::yes);
    double tween_value = 0.0;
    world.create_tween(RunsDuringPause::yes)->value(0, 1, 0.2, [&](double v) { tween_value = v; });
    tree.set_paused(true);
    run_for(tree, 0.5);
    EXPECT_EQ(frozen, 0);
    EXPECT_EQ(running, 1);
    EXPECT_DOUBLE_EQ(tween_value, 1.0);
    tree.set_paused(false);
    run_for(tree, 0.2);
    EXPECT_EQ(frozen, 1);
}

namespace {
struct Countdown : Node {
    explicit Countdown(std::string n = "Countdown") : Node(std::move(n)) {}
    std::vector<std::pair<std::string, double>> shown;
    bool began = false;
    Routine run() {
        const std::pair<const char*, double> steps[] = {{"3", 0.78}, {"2", 0.78}, {"1", 0.78}, {"DEFEND", 0.72}};
        for (const auto& [text, seconds] : steps) {
            shown.emplace_back(text, tree()->time());
            co_await wait_seconds(seconds, RunsDuringPause::yes);
        }
        co_await banner();
        began = true;
    }
    Routine banner() {
        shown.emplace_back("banner", tree()->time());
        co_await wait_seconds(0.5, RunsDuringPause::yes);
    }
};
}  // namespace

TEST(Routine, ChainedWaitsAddUpExactlyAndNestedRoutinesResumeTheCaller) {
    SceneTree tree;
    auto& c = tree.root().create_child<Countdown>("Countdown");
    tree.set_paused(true);
    c.start_routine(c.run());
    ASSERT_EQ(c.shown.size(), 1u) << "a routine runs at once up to its first wait";
    int frames = 0;
    while (!c.began && frames < 1000) {
        tree.step(DT);
        ++frames;
    }
    // 3.06 s of steps and a 0.5 s banner: the end falls in the first frame at or after 3.56 s.
    EXPECT_EQ(frames, static_cast<int>(std::ceil(3.56 / DT - 1e-6)));
    ASSERT_EQ(c.shown.size(), 5u);
    EXPECT_NEAR(c.shown[4].second, 3.06, DT);
    tree.step(DT);
    EXPECT_EQ(tree.routine_count(), 0u) << "a finished routine is reaped";
}

TEST(Routine, DiesWithItsNodeAndIsNeverResumed) {
    SceneTree tree;
    auto& c = tree.root().create_child<Countdown>("Countdown");
    c.start_routine(c.run());
    auto ref = c.weak_ref<Countdown>();
    run_for(tree, 0.5);
    c.queue_free();
    tree.step(DT);
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_EQ(tree.routine_count(), 0u);
    run_for(tree, 5.0);  // would crash (ASan) if the routine touched its freed node
    EXPECT_EQ(tree.timer_count(), 0u);
}

TEST(Routine, WaitsForSignalsAndTweens) {
    SceneTree tree;
    struct Waiter : Node {
        Signal<> go;
        int stage = 0;
        Routine run() {
            co_await wait_signal(go);
            stage = 1;
            auto tw = create_tween();
            tw->interval(0.3);
            co_await wait_tween(tw);
            stage = 2;
        }
    };
    auto& w = tree.root().create_child<Waiter>();
    w.start_routine(w.run());
    run_for(tree, 1.0);
    EXPECT_EQ(w.stage, 0);
    w.go.emit();
    EXPECT_EQ(w.stage, 1);
    run_for(tree, 0.2);
    EXPECT_EQ(w.stage, 1);
    run_for(tree, 0.15);
    EXPECT_EQ(w.stage, 2);
}

TEST(Signal, SameOwnerAndTagConnectsOnceAndEmitIsSafeAgainstChanges) {
    SceneTree tree;
    auto& owner = tree.root().create_child<Node>("Owner");
    Signal<int> s;
    int total = 0;
    s.connect(owner, "hover", [&](int v) { total += v; });
    s.connect(owner, "hover", [&](int v) { total += 100 * v; });
    s.connect(owner, [&](int) { s.connect(owner, [&](int v) { total += 1000 * v; }); });
    s.emit(1);
    EXPECT_EQ(total, 1) << "second tagged connect ignored; one made during emit waits";
    s.emit(1);
    EXPECT_EQ(total, 1 + 1 + 1000);
    s.disconnect(owner);
    s.emit(1);
    EXPECT_EQ(total, 1002);
}

// Callbacks run where they are stored: one that cuts itself, connects many more (growing the
// list) or emits again must still find its own captures alive until it returns (ASan checks it).
TEST(Signal, ACallbackOutlivesItsOwnDisconnectAndConnectsMadeWhileItRuns) {
    SceneTree tree;
    auto& owner = tree.root().create_child<Node>("Owner");
    auto& other = tree.root().create_child<Node>("Other");
    auto& third = tree.root().create_child<Node>("Third");
    Signal<int> s;
    std::vector<int> seen;
    const std::string tag(64, 'x');  // a capture too big for std::function's inline room
    s.connect(owner, [&, tag](int v) {
        s.disconnect(owner);
        for (int i = 0; i < 32; ++i) s.connect(other, [&seen](int w) { seen.push_back(w); });
        seen.push_back(static_cast<int>(tag.size()) + v);  // the capture, after the cut
    });
    s.connect_once(third, [&, tag](int v) {
        if (v == 1) s.emit(2);  // nested: this once-only connection does not run again
        seen.push_back(static_cast<int>(tag.size()) * 10 + v);
    });
    s.emit(1);
    EXPECT_EQ(seen, (std::vector<int>{65, 641}));
    EXPECT_EQ(s.connection_count(), 32u);
    seen.clear();
    s.emit(3);
    EXPECT_EQ(seen, std::vector<int>(32, 3));
}

TEST(Random, FixedSeedReproducesAndRangesAreInclusive) {
    Rng::set_global_seed(42);
    Rng a = Rng::fresh();
    Rng::set_global_seed(42);
    Rng b = Rng::fresh();
    bool saw_lo = false, saw_hi = false;
    for (int i = 0; i < 2000; ++i) {
        const auto va = a.randi_range(1, 3);
        EXPECT_EQ(va, b.randi_range(1, 3));
        EXPECT_GE(va, 1);
        EXPECT_LE(va, 3);
        saw_lo |= va == 1;
        saw_hi |= va == 3;
        const double f = a.randf_range(-0.5, 0.5);
        b.randf_range(-0.5, 0.5);
        EXPECT_GE(f, -0.5);
        EXPECT_LE(f, 0.5);
    }
    EXPECT_TRUE(saw_lo && saw_hi);
}

TEST(Routine, TweenBuiltAfterALateTimerKeepsItsSteps) {
    // A routine resumed by a timer that fired late builds a tween: it must still play in full.
    SceneTree tree;
    struct Shower : Node {
        double alpha = -1.0;
        Routine run() {
            co_await wait_seconds(0.05);  // fires late at 1/60 s frames
            auto tw = create_tween();
            tw->value(0.0, 1.0, 0.1, [this](double a) { alpha = a; });
        }
    };
    auto& s = tree.root().create_child<Shower>();
    s.start_routine(s.run());
    run_for(tree, 0.1);
    EXPECT_GT(s.alpha, 0.0);
    run_for(tree, 0.2);
    EXPECT_DOUBLE_EQ(s.alpha, 1.0);
}

// A wait below zero (a game.ini display time of -1e308, say) is a wait of nothing: it fires on
// the next frame, and what it starts gets no head start of that age, so a looping tween started
// there plays from its beginning instead of looping through 1e308 seconds in one frame.
TEST(Clocks, ANegativeOrMissingWaitIsNoWaitAndGivesNoHeadStart) {
    for (const double seconds : {-1e308, -1.0, -0.0, std::nan("")}) {
        SCOPED_TRACE(seconds);
        SceneTree tree;
        auto& owner = tree.root().create_child<Node>("Owner");
        int ticks = 0;
        bool fired = false;
        owner.start_timer(seconds, [&] {
            fired = true;
            owner.create_tween()->interval(0.1).callback([&] { ++ticks; }).set_loops(0);
        });
        tree.step(DT);
        EXPECT_TRUE(fired);
        run_for(tree, 0.35);  // the loop's ticks at 0.1, 0.2 and 0.3 s
        EXPECT_EQ(ticks, 3);
    }
}
