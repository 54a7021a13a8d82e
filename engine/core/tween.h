#pragma once
// Tweens: values animated over time through setter callbacks, step after step.
//
//   auto tw = node.create_tween(RunsDuringPause::yes);
//   tw->value(1.3, 1.0, 0.18, [&](double s) { label.set_scale({s, s}); }, Ease::back_out);
//   tw->parallel().value(1.0, 0.0, 0.5, [&](double a) { label.set_alpha(a); }).delay(0.6);
//   tw->callback([&] { label.hide(); });
//
// Tweeners run one after the other; `parallel()` makes the next one join the step before it
// (or `set_parallel()` all of them). Time left over at the end of a step carries into the next,
// so chained steps add up exactly. A tween belongs to its node and dies with it.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/easing.h"
#include "engine/core/weak_ref.h"

namespace engine {

class Tween {
public:
    using Setter = std::function<void(double)>;

    /// Calls `set` with the eased progress 0 → 1 over `duration` seconds.
    Tween& track(double duration, Setter set, Ease curve = Ease::linear);
    /// Calls `set` with a value going from `from` to `to` over `duration` seconds.
    Tween& value(double from, double to, double duration, Setter set, Ease curve = Ease::linear);
    /// A pause of `seconds` in the sequence.
    Tween& interval(double seconds);
    /// Calls `fn` once when the sequence reaches it.
    Tween& callback(std::function<void()> fn);
    /// The next tweener joins the step of the previous one.
    Tween& parallel();
    /// Every tweener added from now on joins one step.
    Tween& set_parallel(bool on = true);
    /// Delays the last added tweener within its step, seconds.
    Tween& delay(double seconds);
    /// Plays the whole sequence this many times; 0 loops forever.
    Tween& set_loops(int loops);
    /// Called once when the tween has played to its end (not when killed).
    Tween& on_finished(std::function<void()> fn);

    /// Stops at once; no further setter or callback runs.
    void kill() { killed_ = true; }
    bool is_running() const { return !killed_ && !finished_; }
    bool is_finished() const { return finished_; }
    /// Total length of one pass, seconds.
    double duration() const;

    /// Advances by dt seconds. Called by the tree; tests may call it directly.
    void advance(double dt);

    // Set by the tree.
    std::shared_ptr<NodeLife> owner;
    bool runs_during_pause = false;
    /// Seconds added to the first advance (a tween started by a timer that fired late).
    double head_start = 0.0;

private:
    struct Tweener {
        double delay = 0.0;
        double duration = 0.0;
        Setter set;                   ///< eased progress
        std::function<void()> call;   ///< for callbacks
        Ease curve = Ease::linear;
        bool done = false;
    };
    struct Step {
        std::vector<Tweener> tweeners;
        double length() const;
    };
    Tweener& add(Tweener t);
    void reset_step(Step& s);
    bool run_step(Step& s, double time);  ///< applies `time` into the step; true when complete

    std::vector<Step> steps_;
    std::size_t current_ = 0;
    double step_time_ = 0.0;
    int loops_ = 1;
    int loops_done_ = 0;
    bool join_next_ = false;
    bool all_parallel_ = false;
    bool killed_ = false;
    bool finished_ = false;
    bool started_ = false;
    std::vector<std::function<void()>> on_finished_;
};

}  // namespace engine
