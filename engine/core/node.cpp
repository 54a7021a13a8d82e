/*
 * Keeps the node hierarchy: ownership of children, the parent and tree pointers, and the enter,
 * ready and exit passes that follow a change. A parent owns its children through unique_ptr, while
 * parent_ and tree_ are plain back pointers that add_child_node and remove_child keep in step.
 * Timers, tweens, routines and deferred calls are handed on to the SceneTree, the node's own or
 * else the current instance.
 */
#include "engine/core/node.h"

#include <algorithm>
#include <cassert>

#include "engine/core/routine.h"
#include "engine/core/scene_tree.h"

namespace engine {

namespace detail {
std::shared_ptr<NodeLife> node_life_of(const Node& owner) { return owner.life(); }
}  // namespace detail

Node::Node(std::string name) : name_(std::move(name)), life_(std::make_shared<NodeLife>()) {
    life_->node = this;
}

Node::~Node() {
    // Cleared before the children go, so code run by their destructors already finds no node
    // through this life record.
    life_->node = nullptr;
    // Children go last-first, each while its parent still exists.
    while (!children_.empty()) children_.pop_back();
}

void Node::add_child_node(std::unique_ptr<Node> child) {
    assert(child && child->parent_ == nullptr);
    if (!child) return;
    Node& ref = *child;
    ref.parent_ = this;
    children_.push_back(std::move(child));
    // The whole subtree enters before its first _ready runs, so a _ready hook can count on its
    // descendants having a tree.
    if (tree_) {
        ref._propagate_enter_tree(tree_);
        ref._propagate_ready();
    }
}

std::unique_ptr<Node> Node::remove_child(Node& child) {
    auto it = std::find_if(children_.begin(), children_.end(),
                           [&](const auto& c) { return c.get() == &child; });
    if (it == children_.end()) return nullptr;
    // Leaves the tree while still linked to its parent, so _exit_tree can still look upwards.
    if (child.tree_) child._propagate_exit_tree();
    std::unique_ptr<Node> out = std::move(*it);
    children_.erase(it);
    out->parent_ = nullptr;
    return out;
}

void Node::move_child(Node& child, std::size_t index) {
    auto it = std::find_if(children_.begin(), children_.end(),
                           [&](const auto& c) { return c.get() == &child; });
    if (it == children_.end()) return;
    std::unique_ptr<Node> owned = std::move(*it);
    children_.erase(it);
    // The limit is taken after the erase, so index counts places among the other siblings: with A,
    // B, C, moving A to 1 gives B, A, C, and moving it to 9 gives B, C, A.
    index = std::min(index, children_.size());
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), std::move(owned));
}

std::size_t Node::index_in_parent() const {
    if (!parent_) return 0;
    for (std::size_t i = 0; i < parent_->children_.size(); ++i)
        if (parent_->children_[i].get() == this) return i;
    return 0;
}

Node* Node::find_child(std::string_view name) const {
    for (const auto& c : children_)
        if (c->name_ == name) return c.get();
    return nullptr;
}

Node* Node::get_node(std::string_view path) const {
    const Node* at = this;
    // Takes one path part per turn: "../Hud" steps to the parent, then to its child Hud. Empty
    // parts and "." stay put, so an empty path yields this node; a failed step makes the result
    // null.
    while (!path.empty() && at) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (part == "..") at = at->parent_;
        else if (!part.empty() && part != ".") at = at->find_child(part);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Node*>(at);
}

bool Node::is_ancestor_of(const Node& other) const {
    for (const Node* n = &other; n; n = n->parent_)
        if (n == this) return true;
    return false;
}

void Node::queue_free() {
    if (queued_for_deletion_) return;
    queued_for_deletion_ = true;
    if (SceneTree* t = tree_ ? tree_ : SceneTree::instance()) t->queue_free(*this);
}

ProcessMode Node::effective_process_mode() const {
    for (const Node* n = this; n; n = n->parent_)
        if (n->process_mode_ != ProcessMode::inherit) return n->process_mode_;
    return ProcessMode::pausable;
}

bool Node::can_process() const {
    if (!tree_) return false;
    return !tree_->paused() || effective_process_mode() == ProcessMode::always;
}

std::shared_ptr<Tween> Node::create_tween(RunsDuringPause during_pause) {
    SceneTree* t = tree_ ? tree_ : SceneTree::instance();
    if (!t) return std::make_shared<Tween>();  // never advanced: there is no clock
    return t->create_tween(*this, during_pause);
}

void Node::start_timer(double seconds, std::function<void()> fn, RunsDuringPause during_pause) {
    if (SceneTree* t = tree_ ? tree_ : SceneTree::instance())
        t->start_timer(life_, seconds, std::move(fn), during_pause);
}

void Node::start_routine(Routine routine) {
    if (SceneTree* t = tree_ ? tree_ : SceneTree::instance()) t->start_routine(*this, std::move(routine));
}

void Node::call_deferred(std::function<void()> fn) {
    if (SceneTree* t = tree_ ? tree_ : SceneTree::instance()) t->call_deferred(*this, std::move(fn));
}

void Node::_propagate_enter_tree(SceneTree* tree) {
    tree_ = tree;
    _enter_tree();
    // Index loop: a child may add siblings while entering.
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->_propagate_enter_tree(tree);
}

void Node::_propagate_ready() {
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->_propagate_ready();
    // ready_done_ is never reset, so a node removed and added again gets no second _ready. The
    // tree_ test skips a node that a child's _ready has taken out of the tree.
    if (!ready_done_ && tree_) {
        ready_done_ = true;
        _ready();
    }
}

void Node::_propagate_exit_tree() {
    // The reverse of entering: last child first, children before their parent, and tree_ is
    // cleared only after the hook so _exit_tree can still use it.
    for (std::size_t i = children_.size(); i-- > 0;) children_[i]->_propagate_exit_tree();
    _exit_tree();
    tree_ = nullptr;
}

}  // namespace engine
