#pragma once
// Nodes: the building blocks of every scene.
//
//   auto& hud = scene.create_child<Node>("Hud");
//   auto& label = hud.add_child(std::make_unique<MyLabel>());   // returns the new child
//   scene.get_node_as<MyLabel>("Hud/MyLabel");                    // path look-up
//   label.queue_free();                                            // gone at the end of the frame
//
// Lifecycle: adding a node to a node that is inside the tree calls `_enter_tree` (parents
// first) and then, once per node, `_ready` (children first). Each frame the tree calls
// `_process(dt)` on every node the world pause does not freeze, parents before children.
// A freed node takes its children, timers, tweens, routines and signal connections with it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/input.h"
#include "engine/core/weak_ref.h"

namespace engine {

class SceneTree;
class Tween;
class Routine;

/// How the world pause treats a node.
enum class ProcessMode {
    inherit,   ///< as the parent (the root is pausable)
    pausable,  ///< frozen while the world is paused
    always,    ///< runs during the world pause too
};

/// For timers and tweens: whether they go on during the world pause whatever their owner does.
enum class RunsDuringPause : bool { no = false, yes = true };

/// Kinds of node (bits of `Node::kind_bits`).
inline constexpr std::uint8_t NODE_KIND_NODE2D = 1;        ///< a Node2D (a canvas item)
inline constexpr std::uint8_t NODE_KIND_CANVAS_LAYER = 2;  ///< a CanvasLayer
inline constexpr std::uint8_t NODE_KIND_CONTROL = 4;       ///< a UI Control (also a Node2D)
inline constexpr std::uint8_t NODE_KIND_CONTAINER = 8;     ///< a UI Container (also a Control)
inline constexpr std::uint8_t NODE_KIND_COLLISION_SHAPE = 16;  ///< a physics CollisionShape (also a Node2D)

class Node {
public:
    explicit Node(std::string name = "Node");
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }

    /// Non-owning; null for the root and for detached nodes.
    Node* parent() const { return parent_; }
    /// The tree this node is in, or null.
    SceneTree* tree() const { return tree_; }
    bool is_inside_tree() const { return tree_ != nullptr; }

    // --- children -----------------------------------------------------------------------
    /// Takes ownership and returns the child; enters the tree at once when this node is in it.
    template <class T>
    T& add_child(std::unique_ptr<T> child) {
        T& ref = *child;
        add_child_node(std::unique_ptr<Node>(std::move(child)));
        return ref;
    }
    /// Makes a child of type T from the arguments and adds it.
    template <class T, class... Args>
    T& create_child(Args&&... args) {
        return add_child(std::make_unique<T>(std::forward<Args>(args)...));
    }
    void add_child_node(std::unique_ptr<Node> child);
    /// Detaches a child at once and hands it back (it leaves the tree). Prefer `queue_free`.
    std::unique_ptr<Node> remove_child(Node& child);
    /// Moves a child to another place among its siblings (drawing and processing order).
    void move_child(Node& child, std::size_t index);

    const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
    std::size_t child_count() const { return children_.size(); }
    Node* child(std::size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
    /// The index of this node among its parent's children (0 without a parent).
    std::size_t index_in_parent() const;

    /// The direct child with this name, or null.
    Node* find_child(std::string_view name) const;
    /// A node by relative path ("Hud/ScoreLabel", ".." for the parent), or null.
    Node* get_node(std::string_view path) const;
    template <class T>
    T* get_node_as(std::string_view path) const {
        return dynamic_cast<T*>(get_node(path));
    }
    /// True when `other` is this node or lies below it.
    bool is_ancestor_of(const Node& other) const;

    // --- lifetime -----------------------------------------------------------------------
    /// Removes this node (and its subtree) at the end of the frame; safe to call twice.
    void queue_free();
    bool is_queued_for_deletion() const { return queued_for_deletion_; }

    /// What the engine's node classes a node is built from, as NODE_KIND_* bits set by their
    /// constructors: the per-frame walks (layout, drawing) test these instead of dynamic_cast.
    std::uint8_t kind_bits() const { return kind_bits_; }
    bool is_kind(std::uint8_t bits) const { return (kind_bits_ & bits) == bits; }

    template <class T = Node>
    WeakRef<T> weak_ref() {
        return WeakRef<T>(life_, dynamic_cast<T*>(this));
    }
    const std::shared_ptr<NodeLife>& life() const { return life_; }

    // --- world pause --------------------------------------------------------------------
    ProcessMode process_mode() const { return process_mode_; }
    void set_process_mode(ProcessMode mode) { process_mode_ = mode; }
    /// The mode after resolving `inherit` up the tree.
    ProcessMode effective_process_mode() const;
    /// True when the node is in the tree and the world pause does not freeze it.
    bool can_process() const;

    // --- clocks owned by this node (they die with it) -----------------------------------
    /// A tween that advances while this node can process (or always, with RunsDuringPause::yes).
    std::shared_ptr<Tween> create_tween(RunsDuringPause during_pause = RunsDuringPause::no);
    /// Calls `fn` once after `seconds` of this node's time (or of real frame time during the pause).
    void start_timer(double seconds, std::function<void()> fn,
                     RunsDuringPause during_pause = RunsDuringPause::no);
    /// Starts a timed sequence; it runs at once up to its first wait and is destroyed with this node.
    void start_routine(Routine routine);
    /// Runs `fn` at the end of this frame if this node still exists then.
    void call_deferred(std::function<void()> fn);

    // --- hooks --------------------------------------------------------------------------
    virtual void _enter_tree() {}
    /// Once, after this node and its children have entered the tree.
    virtual void _ready() {}
    virtual void _exit_tree() {}
    /// Every frame the node can process; dt in seconds.
    virtual void _process(double /*dt*/) {}
    /// Every input event, deepest and last nodes first; set `handled` to stop it.
    virtual void _input(InputEvent& /*event*/) {}
    /// Input that neither `_input` nor a UI control took.
    virtual void _unhandled_input(InputEvent& /*event*/) {}

    /// For the constructors of engine node classes: adds NODE_KIND_* bits.
    void _add_kind_bits(std::uint8_t bits) { kind_bits_ |= bits; }

private:
    friend class SceneTree;
    void _propagate_enter_tree(SceneTree* tree);
    void _propagate_ready();
    void _propagate_exit_tree();

    std::string name_;
    Node* parent_ = nullptr;
    SceneTree* tree_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    std::shared_ptr<NodeLife> life_;
    ProcessMode process_mode_ = ProcessMode::inherit;
    bool queued_for_deletion_ = false;
    bool ready_done_ = false;
    std::uint8_t kind_bits_ = 0;
};

}  // namespace engine
