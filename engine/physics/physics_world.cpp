#include "engine/physics/physics_world.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "engine/core/scene_tree.h"
#include "engine/physics/collision_area.h"
#include "engine/physics/collision_shape.h"
#include "engine/physics/overlap.h"

// Contents
//   [worlds]   one world per scene tree, kept alive by the tree's frame hook
//   [areas]    joining and leaving
//   [pass]     gather shapes, grid broad phase, exact tests, new overlaps, delivery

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
            if (!child->is_kind(NODE_KIND_COLLISION_SHAPE)) continue;
            const auto* node = static_cast<const CollisionShape*>(child.get());
            if (node->disabled() || !node->shape()) continue;
            const Transform2D xform = base * node->transform();
            const Rect2 box = shape_bounds(*node->shape(), xform);
            if (!is_finite(box)) continue;
            proxies_.push_back({box, xform, &*node->shape(), i, space});
        }
    }
}

// The broad phase is a uniform grid of the proxies that can be seen, so the cost follows the
// number of shapes and not their square: a shell tests only what lies in the cells it covers,
// however many shells fly in the same column or aircraft in the same band of sky.
namespace {
constexpr int MAX_GRID_CELLS_PER_SIDE = 128;

/// The cell from 0 to `count` − 1 that a position `cells` cells past the grid's origin falls in;
/// the end cells for anything before or past the grid, and the first for a position that is not
/// a number (a shape somewhere absurd still lands in a cell, and no conversion overflows).
int cell_index(double cells, int count) {
    if (!(cells >= 1.0)) return 0;
    if (cells >= static_cast<double>(count - 1)) return count - 1;
    return static_cast<int>(cells);
}

/// `box` grown by the overlap tolerance on every side.
Rect2 tolerant(const Rect2& box) {
    return {box.position - Vec2{OVERLAP_TOLERANCE, OVERLAP_TOLERANCE},
            box.size + Vec2{2.0 * OVERLAP_TOLERANCE, 2.0 * OVERLAP_TOLERANCE}};
}
}  // namespace

PhysicsWorld::CellRange PhysicsWorld::_cells_of(const Rect2& box) const {
    const auto column = [this](double x) { return cell_index((x - grid_origin_.x) / cell_size_, grid_columns_); };
    const auto row = [this](double y) { return cell_index((y - grid_origin_.y) / cell_size_, grid_rows_); };
    return {column(box.position.x), column(box.end().x), row(box.position.y), row(box.end().y)};
}

void PhysicsWorld::_build_target_grid() {
    // Bounds of everything seen, and a cell about twice the typical target's size.
    double min_x = 1e300, min_y = 1e300, max_x = -1e300, max_y = -1e300, extent = 0.0;
    for (const std::uint32_t t : target_proxies_) {
        const Rect2 box = tolerant(proxies_[t].box);
        min_x = std::min(min_x, box.position.x);
        min_y = std::min(min_y, box.position.y);
        max_x = std::max(max_x, box.end().x);
        max_y = std::max(max_y, box.end().y);
        extent += box.size.x + box.size.y;
    }
    const double span = std::max(max_x - min_x, max_y - min_y);
    cell_size_ = std::max({extent / static_cast<double>(target_proxies_.size()), span / MAX_GRID_CELLS_PER_SIDE, 1.0});
    grid_origin_ = {min_x, min_y};
    grid_bounds_ = {{min_x, min_y}, {max_x - min_x, max_y - min_y}};
    grid_columns_ = cell_index((max_x - min_x) / cell_size_, MAX_GRID_CELLS_PER_SIDE + 1) + 1;
    grid_rows_ = cell_index((max_y - min_y) / cell_size_, MAX_GRID_CELLS_PER_SIDE + 1) + 1;
    grid_columns_ = std::min(grid_columns_, MAX_GRID_CELLS_PER_SIDE + 1);
    grid_rows_ = std::min(grid_rows_, MAX_GRID_CELLS_PER_SIDE + 1);

    // One plane of cells per layer bit that something looks for, so a shell never walks past
    // the other shells in its column: it reads only the planes of the bits in its mask.
    plane_of_bit_.fill(-1);
    int planes = 0;
    for (const std::uint32_t t : target_proxies_) {
        for (std::uint32_t bits = slots_[proxies_[t].slot].layer & watched_layers_; bits; bits &= bits - 1) {
            int& plane = plane_of_bit_[static_cast<std::size_t>(std::countr_zero(bits))];
            if (plane < 0) plane = planes++;
        }
    }
    cells_per_plane_ = static_cast<std::size_t>(grid_columns_) * static_cast<std::size_t>(grid_rows_);
    const std::size_t cells = cells_per_plane_ * static_cast<std::size_t>(planes);

    // Counting sort of the targets into the cells their grown boxes cover, in each of their planes.
    cell_starts_.assign(cells + 1, 0);
    const auto cover = [this](std::uint32_t t, auto&& visit) {
        const CellRange range = _cells_of(tolerant(proxies_[t].box));
        for (std::uint32_t bits = slots_[proxies_[t].slot].layer & watched_layers_; bits; bits &= bits - 1) {
            const auto plane = static_cast<std::size_t>(plane_of_bit_[static_cast<std::size_t>(std::countr_zero(bits))]);
            for (int r = range.r0; r <= range.r1; ++r)
                for (int c = range.c0; c <= range.c1; ++c)
                    visit(plane * cells_per_plane_ + static_cast<std::size_t>(r) * grid_columns_ + c);
        }
    };
    for (const std::uint32_t t : target_proxies_) cover(t, [this](std::size_t cell) { ++cell_starts_[cell + 1]; });
    for (std::size_t i = 1; i <= cells; ++i) cell_starts_[i] += cell_starts_[i - 1];
    cell_entries_.resize(cell_starts_[cells]);
    cell_cursor_.assign(cell_starts_.begin(), cell_starts_.end() - 1);
    for (const std::uint32_t t : target_proxies_)
        cover(t, [this, t](std::size_t cell) { cell_entries_[cell_cursor_[cell]++] = t; });
}

void PhysicsWorld::_find_overlaps_of(const Proxy& d) {
    const Slot& ds = slots_[d.slot];
    const Rect2& box = d.box;
    // Outside the grid nothing can be touched (the cells would clamp it onto the edge ones).
    if (box.end().x < grid_bounds_.position.x || box.position.x > grid_bounds_.end().x ||
        box.end().y < grid_bounds_.position.y || box.position.y > grid_bounds_.end().y)
        return;
    const CellRange range = _cells_of(box);
    for (std::uint32_t bits = ds.mask; bits; bits &= bits - 1) {
        const int plane = plane_of_bit_[static_cast<std::size_t>(std::countr_zero(bits))];
        if (plane < 0) continue;
        for (int r = range.r0; r <= range.r1; ++r) {
            for (int c = range.c0; c <= range.c1; ++c) {
                const std::size_t cell = static_cast<std::size_t>(plane) * cells_per_plane_ +
                                         static_cast<std::size_t>(r) * grid_columns_ + c;
                for (std::uint32_t k = cell_starts_[cell]; k < cell_starts_[cell + 1]; ++k) {
                    const Proxy& t = proxies_[cell_entries_[k]];
                    if (t.slot == d.slot || t.space != d.space) continue;
                    const Rect2 grown = tolerant(t.box);
                    if (grown.position.x > box.end().x || box.position.x > grown.end().x ||
                        grown.position.y > box.end().y || box.position.y > grown.end().y)
                        continue;
                    // A pair sharing several cells is tested once: in the cell of the corner where
                    // the two boxes start to overlap (a pair in two planes is merged afterwards).
                    const Vec2 corner{std::max(box.position.x, grown.position.x), std::max(box.position.y, grown.position.y)};
                    const CellRange home = _cells_of({corner, {}});
                    if (home.r0 != r || home.c0 != c) continue;
                    if (shapes_overlap(*d.shape, d.xform, *t.shape, t.xform)) current_.push_back(pair_key(d.slot, t.slot));
                }
            }
        }
    }
}

void PhysicsWorld::_find_overlaps() {
    current_.clear();
    detector_proxies_.clear();
    target_proxies_.clear();
    watched_layers_ = 0;
    for (std::uint32_t i = 0; i < proxies_.size(); ++i) {
        const Slot& s = slots_[proxies_[i].slot];
        if (s.detecting && s.mask) {
            detector_proxies_.push_back(i);
            watched_layers_ |= s.mask;
        }
    }
    for (std::uint32_t i = 0; i < proxies_.size(); ++i) {
        const Slot& s = slots_[proxies_[i].slot];
        if (s.detectable && (s.layer & watched_layers_)) target_proxies_.push_back(i);  // seen by someone
    }
    if (!detector_proxies_.empty() && !target_proxies_.empty()) {
        _build_target_grid();
        for (const std::uint32_t di : detector_proxies_) _find_overlaps_of(proxies_[di]);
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
