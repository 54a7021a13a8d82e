#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/scene_tree.h"
#include "engine/physics/collision_area.h"
#include "engine/physics/collision_shape.h"
#include "engine/physics/overlap.h"

// Contents
//   [worlds]   one world per scene tree, kept alive by the tree's frame hook
//   [areas]    joining and leaving
//   [pass]     gather shapes, sort and sweep, exact tests, new overlaps, delivery

namespace engine {
namespace {

constexpr std::uint64_t pair_key(std::uint32_t detector, std::uint32_t target) {
    return (std::uint64_t{detector} << 32) | target;
}
constexpr std::uint32_t detector_of(std::uint64_t key) { return static_cast<std::uint32_t>(key >> 32); }
constexpr std::uint32_t target_of(std::uint64_t key) { return static_cast<std::uint32_t>(key); }

/// Freed itself or inside a freed subtree: gone at the end of this frame.
bool is_leaving(const Node& node) {
    for (const Node* n = &node; n; n = n->parent())
        if (n->is_queued_for_deletion()) return true;
    return false;
}

bool is_finite(const Rect2& r) {
    return std::isfinite(r.position.x) && std::isfinite(r.position.y) && std::isfinite(r.size.x) &&
           std::isfinite(r.size.y);
}

}  // namespace

// [worlds] -------------------------------------------------------------------------------------

std::shared_ptr<PhysicsWorld> PhysicsWorld::_shared_of(SceneTree& tree) {
    // The tree's frame hook holds the only strong reference, so a world dies with its tree and
    // a later tree at the same address finds an expired entry and gets a new world.
    static std::vector<std::pair<const SceneTree*, std::weak_ptr<PhysicsWorld>>> worlds;
    std::erase_if(worlds, [](const auto& entry) { return entry.second.expired(); });
    for (const auto& [owner, world] : worlds)
        if (owner == &tree) return world.lock();
    auto world = std::make_shared<PhysicsWorld>();
    tree.add_frame_hook(FramePhase::after_clocks, [world](double) { world->step(); });
    worlds.emplace_back(&tree, world);
    return world;
}

PhysicsWorld& PhysicsWorld::of(SceneTree& tree) { return *_shared_of(tree); }

// [areas] --------------------------------------------------------------------------------------

std::uint32_t PhysicsWorld::_register(CollisionArea& area) {
    std::uint32_t slot;
    if (!free_slots_.empty()) {
        slot = free_slots_.back();
        free_slots_.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    slots_[slot].area = &area;
    slots_[slot].joined = ++joins_;
    ++area_count_;
    return slot;
}

void PhysicsWorld::_unregister(CollisionArea& area) {
    const std::uint32_t slot = area.slot_;
    if (slot >= slots_.size() || slots_[slot].area != &area) return;
    slots_[slot] = Slot{nullptr, slots_[slot].generation + 1};
    free_slots_.push_back(slot);
    --area_count_;
    std::erase_if(overlaps_, [slot](std::uint64_t key) { return detector_of(key) == slot || target_of(key) == slot; });
}

CollisionArea* PhysicsWorld::_live(std::uint32_t slot, std::uint32_t generation) const {
    if (slot >= slots_.size() || slots_[slot].generation != generation) return nullptr;
    return slots_[slot].area;
}

bool PhysicsWorld::is_overlapping(const CollisionArea& detector, const CollisionArea& target) const {
    const std::uint32_t d = detector.slot_, t = target.slot_;
    if (d >= slots_.size() || t >= slots_.size()) return false;
    if (slots_[d].area != &detector || slots_[t].area != &target) return false;
    return std::binary_search(overlaps_.begin(), overlaps_.end(), pair_key(d, t));
}

// [pass] ---------------------------------------------------------------------------------------

void PhysicsWorld::step() {
    if (stepping_) return;
    stepping_ = true;
    _gather_proxies();
    _find_overlaps();
    _collect_events();
    // Handlers may free, detach or add areas: each event looks its two areas up again by slot and
    // generation, so one whose area has gone is skipped. Settings changes wait for the frame's end.
    for (std::size_t i = 0; i < events_.size(); ++i) {
        const Event e = events_[i];
        CollisionArea* detector = _live(e.detector, e.detector_generation);
        CollisionArea* target = _live(e.target, e.target_generation);
        if (detector && target) detector->area_entered.emit(*target);
    }
    events_.clear();
    stepping_ = false;
}

void PhysicsWorld::_gather_proxies() {
    proxies_.clear();
    for (std::uint32_t i = 0; i < slots_.size(); ++i) {
        Slot& s = slots_[i];
        if (!s.area) continue;
        const CollisionArea& area = *s.area;
        const bool leaving = is_leaving(area);
        const bool runs = area.can_process();
        s.layer = area.layer_;
        s.mask = area.mask_;
        s.detecting = !leaving && area.monitoring_ && runs;
        s.frozen = !leaving && area.monitoring_ && !runs;
        s.detectable = !leaving && area.monitorable_;
        if (!(s.detecting && s.mask) && !(s.detectable && s.layer)) continue;

        const Transform2D base = area.global_transform();
        const CanvasLayer* space = area.canvas_layer();
        for (const auto& child : area.children()) {
            const auto* node = dynamic_cast<const CollisionShape*>(child.get());
            if (!node || node->disabled() || !node->shape()) continue;
            const Transform2D xform = base * node->transform();
            const Rect2 box = shape_bounds(*node->shape(), xform);
            if (!is_finite(box)) continue;
            proxies_.push_back({box, xform, &*node->shape(), i, space});
        }
    }
}

void PhysicsWorld::_find_overlaps() {
    current_.clear();
    std::sort(proxies_.begin(), proxies_.end(),
              [](const Proxy& a, const Proxy& b) { return a.box.position.x < b.box.position.x; });
    const auto notices = [this](std::uint32_t detector, std::uint32_t target) {
        const Slot& d = slots_[detector];
        const Slot& t = slots_[target];
        return d.detecting && t.detectable && (d.mask & t.layer) != 0;
    };
    for (std::size_t i = 0; i < proxies_.size(); ++i) {
        const Proxy& p = proxies_[i];
        const double right = p.box.end().x + OVERLAP_TOLERANCE;
        for (std::size_t j = i + 1; j < proxies_.size() && proxies_[j].box.position.x <= right; ++j) {
            const Proxy& q = proxies_[j];
            if (q.slot == p.slot || q.space != p.space) continue;
            if (q.box.position.y > p.box.end().y + OVERLAP_TOLERANCE ||
                p.box.position.y > q.box.end().y + OVERLAP_TOLERANCE)
                continue;
            const bool pq = notices(p.slot, q.slot);
            const bool qp = notices(q.slot, p.slot);
            if (!pq && !qp) continue;
            if (!shapes_overlap(*p.shape, p.xform, *q.shape, q.xform)) continue;
            if (pq) current_.push_back(pair_key(p.slot, q.slot));
            if (qp) current_.push_back(pair_key(q.slot, p.slot));
        }
    }
    // An area held by the world pause does not look, and keeps what it had seen.
    for (const std::uint64_t key : overlaps_)
        if (slots_[detector_of(key)].frozen) current_.push_back(key);
    std::sort(current_.begin(), current_.end());
    current_.erase(std::unique(current_.begin(), current_.end()), current_.end());
}

void PhysicsWorld::_collect_events() {
    events_.clear();
    auto old = overlaps_.begin();
    for (const std::uint64_t key : current_) {
        while (old != overlaps_.end() && *old < key) ++old;
        if (old != overlaps_.end() && *old == key) continue;
        const std::uint32_t d = detector_of(key), t = target_of(key);
        events_.push_back({slots_[d].joined, slots_[t].joined, d, slots_[d].generation, t, slots_[t].generation});
    }
    overlaps_.swap(current_);
    std::sort(events_.begin(), events_.end(), [](const Event& a, const Event& b) {
        return a.detector_joined != b.detector_joined ? a.detector_joined < b.detector_joined
                                                      : a.target_joined < b.target_joined;
    });
}

}  // namespace engine
