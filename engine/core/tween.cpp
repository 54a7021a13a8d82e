/*
 * Plays a list of steps, each a group of tweeners that share one clock. The builder methods append
 * tweeners through `add`, which decides whether a new step opens. `advance` then adds time to the
 * current step, lets `run_step` apply it, and moves on with the remainder, so one call can cross
 * several steps. Progress lives in `current_`, `step_time_` and the tweeners' `done` flags.
 */
#include "engine/core/tween.h"

#include <algorithm>

namespace engine {

double Tween::Step::length() const {
    double l = 0.0;
    for (const auto& t : tweeners) l = std::max(l, t.delay + t.duration);
    return l;
}

// A new step opens unless joining was asked for; the first tweener opens one regardless.
// `join_next_` is used up here, so `parallel()` affects a single tweener.
Tween::Tweener& Tween::add(Tweener t) {
    if (steps_.empty() || !(join_next_ || all_parallel_)) steps_.emplace_back();
    join_next_ = false;
    steps_.back().tweeners.push_back(std::move(t));
    return steps_.back().tweeners.back();
}

Tween& Tween::track(double duration, Setter set, Ease curve) {
    Tweener t;
    t.duration = std::max(0.0, duration);
    t.set = std::move(set);
    t.curve = curve;
    add(std::move(t));
    return *this;
}

Tween& Tween::value(double from, double to, double duration, Setter set, Ease curve) {
    return track(duration, [from, to, set = std::move(set)](double p) { set(from + (to - from) * p); },
                 curve);
}

Tween& Tween::interval(double seconds) {
    Tweener t;
    t.duration = std::max(0.0, seconds);
    add(std::move(t));
    return *this;
}

Tween& Tween::callback(std::function<void()> fn) {
    Tweener t;
    t.call = std::move(fn);
    add(std::move(t));
    return *this;
}

Tween& Tween::parallel() {
    join_next_ = true;
    return *this;
}

Tween& Tween::set_parallel(bool on) {
    all_parallel_ = on;
    return *this;
}

// Counts towards the step's length: a 0.5 s tweener delayed by 0.6 s makes its step last at least
// 1.1 s.
Tween& Tween::delay(double seconds) {
    if (!steps_.empty() && !steps_.back().tweeners.empty())
        steps_.back().tweeners.back().delay = std::max(0.0, seconds);
    return *this;
}

// A negative count becomes 0, which means endless.
Tween& Tween::set_loops(int loops) {
    loops_ = std::max(0, loops);
    return *this;
}

Tween& Tween::on_finished(std::function<void()> fn) {
    on_finished_.push_back(std::move(fn));
    return *this;
}

double Tween::duration() const {
    double d = 0.0;
    for (const auto& s : steps_) d += s.length();
    return d;
}

void Tween::reset_step(Step& s) {
    for (auto& t : s.tweeners) t.done = false;
}

bool Tween::run_step(Step& s, double time) {
    bool complete = true;
    for (auto& t : s.tweeners) {
        if (killed_) return false;
        if (t.done) continue;
        if (time < t.delay) {
            complete = false;
            continue;
        }
        const double local = time - t.delay;
        if (t.call) {
            // Marked first, as a longer neighbour may keep this step open and bring it back here
            // next frame.
            t.done = true;
            t.call();
            continue;
        }
        const bool ends = local >= t.duration;
        // The last call passes exactly 1.0 however late the frame is, and a zero duration never
        // divides.
        if (t.set) t.set(ease(t.curve, t.duration > 0.0 ? (ends ? 1.0 : local / t.duration) : 1.0));
        if (ends) t.done = true;
        else complete = false;
    }
    return complete;
}

void Tween::advance(double dt) {
    if (!is_running()) return;
    dt += head_start;
    head_start = 0.0;
    if (steps_.empty()) {
        finished_ = true;
        for (auto& fn : on_finished_) fn();
        return;
    }
    started_ = true;
    step_time_ += dt;
    // Guards a sequence of zero length that loops forever.
    int empty_passes = 0;
    while (is_running()) {
        Step& step = steps_[current_];
        const double length = step.length();
        if (!run_step(step, step_time_)) return;
        // With 0.20 s on a 0.18 s step, 0.02 s goes to the next one.
        step_time_ -= length;
        if (step_time_ < 0.0) step_time_ = 0.0;
        ++current_;
        if (current_ < steps_.size()) continue;
        ++loops_done_;
        if (loops_ != 0 && loops_done_ >= loops_) {
            finished_ = true;
            // Moved out first, so a callback that registers another does not disturb this loop.
            auto callbacks = std::move(on_finished_);
            for (auto& fn : callbacks) fn();
            return;
        }
        if (duration() <= 0.0 && ++empty_passes > 1) return;
        current_ = 0;
        for (auto& s : steps_) reset_step(s);
    }
}

}  // namespace engine
