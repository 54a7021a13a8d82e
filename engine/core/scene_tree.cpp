#include "engine/core/scene_tree.h"

#include <algorithm>

#include "engine/core/log.h"

namespace engine {

// [SECTION] registry and instance
namespace {
std::map<std::string, SceneFactory>& scene_registry() {
    static std::map<std::string, SceneFactory> registry;
    return registry;
}
SceneTree* g_instance = nullptr;
}  // namespace

SceneTree* SceneTree::instance() { return g_instance; }

void SceneTree::register_scene(const std::string& name, SceneFactory factory) {
    scene_registry()[name] = std::move(factory);
}

void SceneTree::unregister_all_scenes() { scene_registry().clear(); }

bool SceneTree::has_scene(const std::string& name) { return scene_registry().count(name) > 0; }

std::unique_ptr<Node> SceneTree::instantiate(const std::string& name) {
    auto it = scene_registry().find(name);
    if (it == scene_registry().end()) return nullptr;
    return it->second();
}

SceneTree::SceneTree() : root_(std::make_unique<Node>("root")), previous_instance_(g_instance) {
    g_instance = this;
    root_->_propagate_enter_tree(this);
    root_->_propagate_ready();
}

SceneTree::~SceneTree() {
    // Routines first: their frames may hold tweens and refer to nodes.
    routines_.clear();
    timers_.clear();
    tweens_.clear();
    deferred_.clear();
    if (root_) root_->_propagate_exit_tree();
    root_.reset();
    if (g_instance == this) g_instance = previous_instance_;
}

// [SECTION] scenes
bool SceneTree::change_scene(const std::string& name) {
    if (!has_scene(name)) {
        log_warning("Unknown scene: " + name);
        return false;
    }
    pending_scene_ = name;
    pending_reload_ = false;
    return true;
}

void SceneTree::reload_current_scene() {
    if (current_scene_name_.empty()) return;
    pending_scene_.clear();
    pending_reload_ = true;
}

Node& SceneTree::set_current_scene(std::unique_ptr<Node> scene, std::string name) {
    swap_scene(std::move(scene), std::move(name));
    return *current_scene_;
}

void SceneTree::swap_scene(std::unique_ptr<Node> scene, std::string name) {
    if (current_scene_) {
        std::unique_ptr<Node> old = root_->remove_child(*current_scene_);
        current_scene_ = nullptr;
        old.reset();  // the whole previous scene goes, with its clocks (they see a dead owner)
    }
    current_scene_name_ = std::move(name);
    if (scene) current_scene_ = &root_->add_child(std::move(scene));
}

// [SECTION] frame
void SceneTree::step(double dt) {
    run_hooks(FramePhase::before_step, dt);
    ++frame_;
    time_ += dt;
    process_node(*root_, true, dt);
    run_hooks(FramePhase::after_process, dt);
    advance_timers(dt);
    advance_tweens(dt);
    run_hooks(FramePhase::after_clocks, dt);
    end_of_frame();
    run_hooks(FramePhase::end, dt);
    input_.end_frame();
}

void SceneTree::process_node(Node& node, bool parent_can, double dt) {
    if (node.queued_for_deletion_) return;
    bool can = parent_can;
    if (node.process_mode_ == ProcessMode::always) can = true;
    else if (node.process_mode_ == ProcessMode::pausable) can = !paused_;
    else if (&node == root_.get()) can = !paused_;
    if (can) node._process(dt);
    // Index loop: children added while processing are processed in this frame too.
    for (std::size_t i = 0; i < node.children_.size(); ++i) process_node(*node.children_[i], can, dt);
}

bool SceneTree::clock_runs(const std::shared_ptr<NodeLife>& owner, bool during_pause) const {
    if (!owner || !owner->node) return false;
    if (during_pause || !paused_) return true;
    return owner->node->can_process();
}

void SceneTree::add_frame_hook(FramePhase phase, std::function<void(double)> hook) {
    hooks_[phase].push_back(std::move(hook));
}

void SceneTree::run_hooks(FramePhase phase, double dt) {
    auto it = hooks_.find(phase);
    if (it == hooks_.end()) return;
    for (std::size_t i = 0; i < it->second.size(); ++i) it->second[i](dt);
}

// [SECTION] clocks
std::shared_ptr<Tween> SceneTree::create_tween(Node& owner, RunsDuringPause during_pause) {
    auto tween = std::make_shared<Tween>();
    tween->owner = owner.life();
    tween->runs_during_pause = during_pause == RunsDuringPause::yes;
    // A tween started by a late timer starts that much earlier, so chained waits add up exactly.
    tween->head_start = overshoot_;
    tweens_.push_back(tween);
    return tween;
}

void SceneTree::start_timer(const std::shared_ptr<NodeLife>& owner, double seconds,
                            std::function<void()> fn, RunsDuringPause during_pause) {
    // A wait below zero (or not a number) is no wait: it must not hand its lateness on as a head
    // start of an age to what it starts.
    const double wait = seconds > 0.0 ? seconds : 0.0;
    timers_.push_back({owner, wait - overshoot_, std::move(fn), during_pause == RunsDuringPause::yes});
}

void SceneTree::start_routine(Node& owner, Routine routine) {
    if (!routine.valid()) return;
    auto& p = routine.handle().promise();
    p.owner = owner.life();
    p.tree = this;
    auto handle = routine.handle();
    routines_.push_back({owner.life(), std::move(routine)});
    handle.resume();
}

void SceneTree::call_deferred(Node& owner, std::function<void()> fn) {
    deferred_.push_back({owner.life(), std::move(fn)});
}

void SceneTree::queue_free(Node& node) { to_free_.push_back(node.weak_ref()); }

void SceneTree::advance_timers(double dt) {
    // Timers started while firing wait for the next frame.
    const std::size_t count = timers_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Timer& t = timers_[i];
        if (!t.fn) continue;
        if (!t.owner || !t.owner->node) {
            t.fn = nullptr;
            continue;
        }
        if (!clock_runs(t.owner, t.during_pause)) continue;
        t.time_left -= dt;
        if (t.time_left > 1e-9) continue;
        auto fn = std::move(t.fn);
        t.fn = nullptr;
        overshoot_ = -std::min(0.0, t.time_left);
        fn();
        overshoot_ = 0.0;
    }
    std::erase_if(timers_, [](const Timer& t) { return !t.fn; });
}

void SceneTree::advance_tweens(double dt) {
    const std::size_t count = tweens_.size();
    for (std::size_t i = 0; i < count; ++i) {
        auto tween = tweens_[i];  // a setter may create tweens and grow the list
        if (!tween->owner || !tween->owner->node) {
            tween->kill();
            continue;
        }
        if (!clock_runs(tween->owner, tween->runs_during_pause)) continue;
        tween->advance(dt);
    }
    std::erase_if(tweens_, [](const std::shared_ptr<Tween>& t) { return !t->is_running(); });
}

void SceneTree::end_of_frame() {
    // Deferred calls may queue more deferred calls: those run now too.
    for (std::size_t i = 0; i < deferred_.size(); ++i) {
        auto d = std::move(deferred_[i]);
        if (d.owner && d.owner->node && d.fn) d.fn();
    }
    deferred_.clear();

    // Frees (a node may have been freed with its parent already).
    // Swapped with a kept buffer, so neither list gives up its capacity and a quiet frame that
    // frees a node allocates nothing; frees queued while these go wait for the next frame.
    freeing_.swap(to_free_);
    for (auto& ref : freeing_) {
        Node* n = ref.get();
        if (!n) continue;
        if (n == current_scene_) current_scene_ = nullptr;
        if (Node* parent = n->parent()) {
            std::unique_ptr<Node> owned = parent->remove_child(*n);
            owned.reset();
        }
    }
    freeing_.clear();

    // Routines that ended, or whose owner is gone: destroyed, never resumed.
    std::erase_if(routines_, [](const RoutineEntry& r) {
        return !r.owner || !r.owner->node || r.routine.done();
    });

    if (pending_reload_ || !pending_scene_.empty()) {
        const std::string name = pending_reload_ ? current_scene_name_ : pending_scene_;
        pending_reload_ = false;
        pending_scene_.clear();
        swap_scene(nullptr, "");
        std::erase_if(routines_, [](const RoutineEntry& r) { return !r.owner || !r.owner->node; });
        swap_scene(instantiate(name), name);
    }
}

// [SECTION] input
void SceneTree::push_input(InputEvent& event) {
    if (input_tap_) input_tap_(event);
    input_.apply(event);
    input_node(*root_, event, false);
    if (!event.handled && gui_input_) gui_input_(event);
    if (!event.handled) input_node(*root_, event, true);
}

void SceneTree::input_node(Node& node, InputEvent& e, bool unhandled) {
    // Last children first, then the node: what is drawn on top hears first.
    for (std::size_t i = node.children_.size(); i-- > 0;) {
        if (e.handled) return;
        if (i < node.children_.size()) input_node(*node.children_[i], e, unhandled);
    }
    if (e.handled || node.queued_for_deletion_ || !node.can_process()) return;
    if (unhandled) node._unhandled_input(e);
    else node._input(e);
}

// [SECTION] routine waits
namespace detail {
void schedule_resume(Routine::promise_type& p, coro::coroutine_handle<> h, double seconds,
                     RunsDuringPause during_pause) {
    SceneTree* tree = p.tree ? p.tree : SceneTree::instance();
    if (!tree || !p.owner) return;
    auto life = p.owner;
    tree->start_timer(life, seconds, [h, life]() mutable {
        if (life->node) h.resume();
    }, during_pause);
}
}  // namespace detail

bool WaitTween::await_ready() const noexcept { return !tween || !tween->is_running(); }

void WaitTween::await_suspend(Routine::Handle h) const {
    auto life = h.promise().owner;
    tween->on_finished([h, life]() mutable {
        if (life && life->node) h.resume();
    });
}

}  // namespace engine
