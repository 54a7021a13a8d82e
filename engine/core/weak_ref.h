#pragma once
// Non-owning references to nodes: they read null once the node is gone.
//
//   WeakRef<Aircraft> target = aircraft.weak_ref<Aircraft>();
//   if (Aircraft* a = target.get()) a->stop_dropping();
#include <memory>

namespace engine {

class Node;

/// Shared by a node and every reference to it; `node` turns null in the node's destructor.
struct NodeLife {
    Node* node = nullptr;
};

template <class T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(std::shared_ptr<NodeLife> life, T* ptr) : life_(std::move(life)), ptr_(ptr) {}

    /// The node, or null once it has been destroyed.
    T* get() const { return (life_ && life_->node) ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool expired() const { return get() == nullptr; }
    void reset() { life_.reset(); ptr_ = nullptr; }
    /// True when both refer to the same node (or both are empty).
    bool same_as(const WeakRef& o) const { return life_ == o.life_; }
    const std::shared_ptr<NodeLife>& life() const { return life_; }

    template <class U>
    WeakRef<U> cast() const {
        return WeakRef<U>(life_, dynamic_cast<U*>(get()));
    }

private:
    std::shared_ptr<NodeLife> life_;
    T* ptr_ = nullptr;
};

}  // namespace engine
