#pragma once
// Typed signals. Every connection belongs to an owner node and vanishes with it.
//
//   Signal<int> score_changed;
//   score_changed.connect(hud, [&hud](int s) { hud.show(s); });            // tied to hud
//   score_changed.connect(hud, "pop", [&hud](int) { hud.pop(); });         // once per (owner, tag)
//   score_changed.emit(10);
#include <cstddef>
#include <functional>
#include <initializer_list>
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
        _add({std::move(life), std::move(tag), std::move(fn), false});
    }

    /// Calls `fn` on the next emit only.
    void connect_once(const Node& owner, Callback fn) {
        _add({detail::node_life_of(owner), std::string(), std::move(fn), true});
    }

    bool is_connected(const Node& owner, const std::string& tag) const {
        const auto life = detail::node_life_of(owner);
        for (const auto* list : {&slots_, &pending_})
            for (const auto& s : *list)
                if (s.owner == life && s.tag == tag && s.live()) return true;
        return false;
    }

    /// Removes every connection of `owner` (with `tag`, when one is given).
    void disconnect(const Node& owner, const std::string& tag = std::string()) {
        const auto life = detail::node_life_of(owner);
        for (auto* list : {&slots_, &pending_})
            for (auto& s : *list)
                if (s.owner == life && (tag.empty() || s.tag == tag)) _cut(s);
    }
    void disconnect_all() {
        for (auto* list : {&slots_, &pending_})
            for (auto& s : *list) _cut(s);
    }

    /// Calls every live connection in connection order. Connections made during the emit wait
    /// for the next one; a connection whose owner died is dropped.
    ///
    /// Emitting allocates nothing: callbacks run where they are stored. While an emit runs the
    /// slot list never moves (new connections wait in `pending_`) and a cut connection keeps its
    /// callback until the emit is over, so a callback may disconnect itself or anyone else.
    void emit(Args... args) {
        ++emitting_;
        const std::size_t count = slots_.size();
        for (std::size_t i = 0; i < count; ++i) {
            Slot& s = slots_[i];
            if (!s.live() || !s.owner || !s.owner->node) continue;
            if (s.once) s.cut = true;
            s.fn(args...);
        }
        --emitting_;
        if (emitting_ == 0) _compact();
    }

    /// Live connections.
    std::size_t connection_count() const {
        std::size_t n = 0;
        for (const auto* list : {&slots_, &pending_})
            for (const auto& s : *list)
                if (s.live() && s.owner && s.owner->node) ++n;
        return n;
    }

private:
    struct Slot {
        std::shared_ptr<NodeLife> owner;
        std::string tag;
        Callback fn;
        bool once;
        bool cut = false;
        bool live() const { return fn && !cut; }
    };
    void _add(Slot slot) { (emitting_ > 0 ? pending_ : slots_).push_back(std::move(slot)); }
    void _cut(Slot& s) {
        s.cut = true;
        if (emitting_ == 0) s.fn = nullptr;  // outside an emit the captures can go at once
    }
    void _compact() {
        std::erase_if(slots_, [](const Slot& s) { return !s.live() || !s.owner || !s.owner->node; });
        if (pending_.empty()) return;
        for (auto& s : pending_)
            if (s.live()) slots_.push_back(std::move(s));
        pending_.clear();
    }
    std::vector<Slot> slots_;
    std::vector<Slot> pending_;  ///< connected during an emit; they join when it ends
    int emitting_ = 0;
};

}  // namespace engine
