#pragma once
// Routines: timed sequences written as C++20 coroutines.
//
//   Routine Battle::_run_countdown() {
//       for (const auto& step : STEPS) {
//           show(step);
//           co_await wait_seconds(step.seconds, RunsDuringPause::yes);
//       }
//       co_await _show_banner("DEFEND!");   // a routine can wait for another routine
//       begin();
//   }
//   start_routine(_run_countdown());
//
// A routine belongs to the node that started it: once that node is gone the routine is
// destroyed and never resumed. A routine awaited by another shares its owner.
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "engine/core/coroutine.h"
#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "engine/core/weak_ref.h"

namespace engine {

class SceneTree;
class Tween;

class Routine {
public:
    struct promise_type;
    using Handle = coro::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        coro::coroutine_handle<> await_suspend(Handle h) noexcept {
            h.promise().done = true;
            if (auto c = h.promise().continuation) return c;
            return coro::noop_coroutine();
        }
        void await_resume() noexcept {}
    };

    struct promise_type {
        std::shared_ptr<NodeLife> owner;
        SceneTree* tree = nullptr;
        RunsDuringPause during_pause = RunsDuringPause::no;
        coro::coroutine_handle<> continuation;
        bool done = false;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }
    };

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    ~Routine() { destroy(); }

    bool valid() const { return static_cast<bool>(handle_); }
    bool done() const { return !handle_ || handle_.promise().done; }
    Handle handle() const { return handle_; }

    // Awaiting a routine from another runs it with the same owner and resumes when it ends.
    bool await_ready() const noexcept { return done(); }
    template <class P>
    coro::coroutine_handle<> await_suspend(coro::coroutine_handle<P> parent) noexcept {
        auto& p = handle_.promise();
        p.owner = parent.promise().owner;
        p.tree = parent.promise().tree;
        p.during_pause = parent.promise().during_pause;
        p.continuation = parent;
        return handle_;
    }
    void await_resume() const noexcept {}

private:
    void destroy() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

namespace detail {
/// Resumes `h` after `seconds`, if its owner still lives (defined in scene_tree.cpp).
void schedule_resume(Routine::promise_type& p, coro::coroutine_handle<> h, double seconds,
                     RunsDuringPause during_pause);
}  // namespace detail

/// `co_await wait_seconds(0.78, RunsDuringPause::yes)`: waits on the game clock.
struct WaitSeconds {
    double seconds;
    RunsDuringPause during_pause;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        detail::schedule_resume(h.promise(), h, seconds, during_pause);
    }
    void await_resume() const noexcept {}
};
inline WaitSeconds wait_seconds(double seconds, RunsDuringPause during_pause = RunsDuringPause::no) {
    return {seconds, during_pause};
}

/// `co_await wait_tween(tween)`: waits until the tween has played to its end.
struct WaitTween {
    std::shared_ptr<Tween> tween;
    bool await_ready() const noexcept;
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
inline WaitTween wait_tween(std::shared_ptr<Tween> tween) { return {std::move(tween)}; }

/// `co_await wait_signal(button.pressed)`: waits for the next emit of a signal without arguments.
template <class... Args>
struct WaitSignal {
    Signal<Args...>& signal;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        auto life = h.promise().owner;
        Node* owner = life ? life->node : nullptr;
        if (!owner) return;  // an orphan routine never resumes
        signal.connect_once(*owner, [h, life](Args...) mutable {
            if (life->node) h.resume();
        });
    }
    void await_resume() const noexcept {}
};
template <class... Args>
WaitSignal<Args...> wait_signal(Signal<Args...>& signal) {
    return {signal};
}

}  // namespace engine
