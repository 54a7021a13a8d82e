#pragma once
// Typed signals. Every connection belongs to an owner node and vanishes with it.
//
//   Signal<int> score_changed;
//   score_changed.connect(hud, [&hud](int s) { hud.show(s); });            // tied to hud
//   score_changed.connect(hud, "pop", [&hud](int) { hud.pop(); });         // once per (owner, tag)
//   score_changed.emit(10);
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/weak_ref.h"

namespace engine {

namespace detail {
/// The owner's liveness token (defined in node.cpp, so signals need not include node.h).
std::shared_ptr<NodeLife> node_life_of(const Node& owner);
}  // namespace detail

template <class... Args>
class Signal {
public:
    using Callback = std::function<void(Args...)>;

    /// Calls `fn` on every emit while `owner` lives.
    void connect(const Node& owner, Callback fn) { connect(owner, std::string(), std::move(fn)); }

    /// As above; a second connect with the same owner and non-empty tag does nothing.
    void connect(const Node& owner, std::string tag, Callback fn) {
        auto life = detail::node_life_of(owner);
        if (!tag.empty() && is_connected(owner, tag)) return;
        slots_.push_back({std::move(life), std::move(tag), std::move(fn), false});
    }

    /// Calls `fn` on the next emit only.
    void connect_once(const Node& owner, Callback fn) {
        slots_.push_back({detail::node_life_of(owner), std::string(), std::move(fn), true});
    }

    bool is_connected(const Node& owner, const std::string& tag) const {
        const auto life = detail::node_life_of(owner);
        for (const auto& s : slots_)
            if (s.owner == life && s.tag == tag && s.fn) return true;
        return false;
    }

    /// Removes every connection of `owner` (with `tag`, when one is given).
    void disconnect(const Node& owner, const std::string& tag = std::string()) {
        const auto life = detail::node_life_of(owner);
        for (auto& s : slots_)
            if (s.owner == life && (tag.empty() || s.tag == tag)) s.fn = nullptr;
    }
    void disconnect_all() {
        for (auto& s : slots_) s.fn = nullptr;
    }

    /// Calls every live connection in connection order. Connections made during the emit wait
    /// for the next one; a connection whose owner died is dropped.
    void emit(Args... args) {
        ++emitting_;
        const std::size_t count = slots_.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (!slots_[i].fn || !slots_[i].owner || !slots_[i].owner->node) continue;
            Callback fn = slots_[i].once ? std::move(slots_[i].fn) : slots_[i].fn;
            if (slots_[i].once) slots_[i].fn = nullptr;
            fn(args...);
        }
        --emitting_;
        if (emitting_ == 0) compact();
    }

    /// Live connections.
    std::size_t connection_count() const {
        std::size_t n = 0;
        for (const auto& s : slots_)
            if (s.fn && s.owner && s.owner->node) ++n;
        return n;
    }

private:
    struct Slot {
        std::shared_ptr<NodeLife> owner;
        std::string tag;
        Callback fn;
        bool once;
    };
    void compact() {
        std::erase_if(slots_, [](const Slot& s) { return !s.fn || !s.owner || !s.owner->node; });
    }
    std::vector<Slot> slots_;
    int emitting_ = 0;
};

}  // namespace engine
