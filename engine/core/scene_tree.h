#pragma once
// The scene tree: the root, the current scene, the world pause and the frame.
//
//   SceneTree tree;
//   SceneTree::register_scene("Main", [] { return make_battle(); });
//   tree.change_scene("Main");           // takes effect at the end of the frame
//   while (!tree.quit_requested()) tree.step(1.0 / 60.0);
//
// One frame (`step`), in this order:
//   0. frame hooks of the `before_step` phase, as if run just before `step` (a replay hands the
//      battle its recorded input here, or, being recorded, notes the gamepad's aim);
//   1. `_process(dt)` on every node the world pause does not freeze, in tree order;
//   2. timers, then tweens, then routines woken by them;
//   3. frame hooks of the `after_clocks` phase (collision areas report new overlaps);
//   4. end of frame: deferred calls, frees, then a scene change, reload or quit;
//   5. frame hooks of the `end` phase (UI layout).
// Input is delivered before `step` with `push_input`; drawing happens after it.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/input.h"
#include "engine/core/node.h"
#include "engine/core/routine.h"
#include "engine/core/tween.h"

namespace engine {

using SceneFactory = std::function<std::unique_ptr<Node>()>;

enum class FramePhase { before_step, after_process, after_clocks, end };

class SceneTree {
public:
    SceneTree();
    ~SceneTree();
    SceneTree(const SceneTree&) = delete;
    SceneTree& operator=(const SceneTree&) = delete;

    /// The tree most recently created that still exists (the game has one).
    static SceneTree* instance();

    Node& root() { return *root_; }

    // --- scenes -------------------------------------------------------------------------
    /// Registers a scene builder under the name the game uses ("Main", "scenes/effects/Explosion").
    static void register_scene(const std::string& name, SceneFactory factory);
    /// Forgets every registered scene, so that the next registrations are the only ones (tests
    /// that share one process start from none, as a fresh program does).
    static void unregister_all_scenes();
    static bool has_scene(const std::string& name);
    /// Builds a registered scene (for instancing parts such as effects); null if unknown.
    static std::unique_ptr<Node> instantiate(const std::string& name);

    /// Replaces the current scene at the end of the frame; false (and a warning) if unknown.
    bool change_scene(const std::string& name);
    /// Builds the current scene afresh at the end of the frame.
    void reload_current_scene();
    /// Makes `scene` the current scene now (start-up and tests).
    Node& set_current_scene(std::unique_ptr<Node> scene, std::string name = "");
    Node* current_scene() const { return current_scene_; }
    template <class T>
    T* current_scene_as() const {
        return dynamic_cast<T*>(current_scene_);
    }
    const std::string& current_scene_name() const { return current_scene_name_; }

    void quit() { quit_requested_ = true; }
    bool quit_requested() const { return quit_requested_; }

    // --- world pause --------------------------------------------------------------------
    void set_paused(bool paused) { paused_ = paused; }
    bool paused() const { return paused_; }

    // --- frame --------------------------------------------------------------------------
    /// Runs one frame of dt seconds.
    void step(double dt);
    /// Frames run so far.
    std::uint64_t frame() const { return frame_; }
    /// Game time so far, seconds (sum of dt).
    double time() const { return time_; }

    /// Registers work for a phase of every frame; it lasts as long as the tree.
    void add_frame_hook(FramePhase phase, std::function<void(double)> hook);

    // --- input --------------------------------------------------------------------------
    InputState& input() { return input_; }
    const InputState& input() const { return input_; }
    /// Delivers an event: `_input` on every node (last first), then the UI handler,
    /// then `_unhandled_input`; stops once the event is handled.
    void push_input(InputEvent& event);
    /// The UI controls' event handler (set by the UI module).
    /// Sees (and may adjust) every event first, before the tree applies it: a replay being
    /// recorded keeps each event as the file will hold it. One tap; empty removes it.
    void set_input_tap(std::function<void(InputEvent&)> tap) { input_tap_ = std::move(tap); }
    void set_gui_input_handler(std::function<void(InputEvent&)> handler) { gui_input_ = std::move(handler); }

    // --- clocks (used through Node) -----------------------------------------------------
    std::shared_ptr<Tween> create_tween(Node& owner, RunsDuringPause during_pause);
    void start_timer(const std::shared_ptr<NodeLife>& owner, double seconds, std::function<void()> fn,
                     RunsDuringPause during_pause);
    void start_routine(Node& owner, Routine routine);
    void call_deferred(Node& owner, std::function<void()> fn);
    void queue_free(Node& node);

    /// Live timers, tweens and routines (for tests).
    std::size_t timer_count() const { return timers_.size(); }
    std::size_t tween_count() const { return tweens_.size(); }
    std::size_t routine_count() const { return routines_.size(); }

private:
    struct Timer {
        std::shared_ptr<NodeLife> owner;
        double time_left;
        std::function<void()> fn;
        bool during_pause;
    };
    struct Deferred {
        std::shared_ptr<NodeLife> owner;
        std::function<void()> fn;
    };

    bool clock_runs(const std::shared_ptr<NodeLife>& owner, bool during_pause) const;
    void process_node(Node& node, bool parent_can, double dt);
    void input_node(Node& node, InputEvent& e, bool unhandled);
    void advance_timers(double dt);
    void advance_tweens(double dt);
    void end_of_frame();
    void run_hooks(FramePhase phase, double dt);
    void swap_scene(std::unique_ptr<Node> scene, std::string name);

    std::unique_ptr<Node> root_;
    Node* current_scene_ = nullptr;
    std::string current_scene_name_;
    std::string pending_scene_;
    bool pending_reload_ = false;
    bool quit_requested_ = false;
    bool paused_ = false;
    std::uint64_t frame_ = 0;
    double time_ = 0.0;
    /// How late the timer that is firing now is; clocks started from its callback start that much earlier.
    double overshoot_ = 0.0;

    InputState input_;
    std::function<void(InputEvent&)> gui_input_;
    std::function<void(InputEvent&)> input_tap_;
    std::vector<Timer> timers_;
    std::vector<std::shared_ptr<Tween>> tweens_;
    struct RoutineEntry {
        std::shared_ptr<NodeLife> owner;
        Routine routine;
    };
    std::vector<RoutineEntry> routines_;
    std::vector<Deferred> deferred_;
    std::vector<WeakRef<Node>> to_free_;
    std::vector<WeakRef<Node>> freeing_;  ///< the frees being done at the end of a frame
    std::map<FramePhase, std::vector<std::function<void(double)>>> hooks_;
    SceneTree* previous_instance_ = nullptr;
};

}  // namespace engine
