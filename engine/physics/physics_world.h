#pragma once
// PhysicsWorld: the overlap pass of one scene tree. It is made on the first area that enters the
// tree, hooks itself into the tree's frame after the process step and the clocks, and lives as
// long as the tree. Game code only meets it through CollisionArea; tests may ask it questions.
//
//   SceneTree tree;
//   auto& a = tree.root().create_child<CollisionArea>("A");   // joins PhysicsWorld::of(tree)
//   tree.step(1.0 / 60.0);                                    // the pass runs inside the frame
//
// Each pass: every area's enabled shapes are placed by their full transforms and sorted along x
// (sort and sweep over their bounding boxes); pairs whose boxes meet and whose layers and masks
// match get the exact shape test; overlaps that were not there in the previous pass fire
// `area_entered`, detectors in the order they joined the world, then their targets likewise. Buffers are kept from frame to frame, so a steady frame allocates nothing.
// Areas under different screen layers live in different spaces and never overlap.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/rect.h"
#include "engine/math/transform2d.h"
#include "engine/physics/shapes.h"

namespace engine {

class CanvasLayer;
class CollisionArea;
class SceneTree;

class PhysicsWorld {
public:
    /// Use `of`; a world made directly is not hooked into any frame.
    PhysicsWorld() = default;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// The world of `tree`, made and hooked into its frame on first use; lives as long as the tree.
    static PhysicsWorld& of(SceneTree& tree);

    /// Runs one overlap pass and delivers its events; the tree calls it once a frame.
    /// A call made from inside an event handler does nothing.
    void step();

    /// Areas currently in the world.
    std::size_t area_count() const { return area_count_; }
    /// True when `detector` noticed `target` overlapping it in the latest pass.
    bool is_overlapping(const CollisionArea& detector, const CollisionArea& target) const;

private:
    friend class CollisionArea;
    static std::shared_ptr<PhysicsWorld> _shared_of(SceneTree& tree);
    std::uint32_t _register(CollisionArea& area);
    void _unregister(CollisionArea& area);

    struct Slot {
        CollisionArea* area = nullptr;  ///< non-owning; cleared when the area leaves the tree
        std::uint32_t generation = 0;   ///< bumped on every reuse, so stale events find nothing
        std::uint64_t joined = 0;       ///< when the area joined: events go out in joining order
        // Settings in force for the pass being run.
        std::uint32_t layer = 0;
        std::uint32_t mask = 0;
        bool detecting = false;    ///< monitoring and not frozen
        bool frozen = false;       ///< monitoring but held by the world pause: keeps its overlaps
        bool detectable = false;   ///< monitorable and not freed
    };
    struct Proxy {
        Rect2 box;
        Transform2D xform;
        const Shape* shape;  ///< points into a CollisionShape; valid during the pass only
        std::uint32_t slot;
        const CanvasLayer* space;
    };
    struct Event {
        std::uint64_t detector_joined, target_joined;
        std::uint32_t detector, detector_generation, target, target_generation;
    };

    CollisionArea* _live(std::uint32_t slot, std::uint32_t generation) const;
    void _gather_proxies();
    void _find_overlaps();
    struct CellRange {
        int c0, c1, r0, r1;  ///< first and last column and row, inclusive
    };
    void _build_target_grid();
    void _find_overlaps_of(const Proxy& detector);
    CellRange _cells_of(const Rect2& box) const;
    void _collect_events();

    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_slots_;
    std::size_t area_count_ = 0;
    std::uint64_t joins_ = 0;
    std::vector<Proxy> proxies_;
    // The broad phase: proxies that can be seen, bucketed into a uniform grid of cells, and the
    // proxies that look visit only the cells they cover (all scratch, reused every pass).
    std::vector<std::uint32_t> detector_proxies_;
    std::vector<std::uint32_t> target_proxies_;
    std::vector<std::uint32_t> cell_starts_;    ///< per cell, where its entries begin in cell_entries_
    std::vector<std::uint32_t> cell_entries_;   ///< target proxy indices, cell after cell
    std::vector<std::uint32_t> cell_cursor_;
    std::array<int, 32> plane_of_bit_{};          ///< per layer bit, its plane of cells or −1
    std::size_t cells_per_plane_ = 0;
    std::uint32_t watched_layers_ = 0;            ///< every detector's mask together
    Vec2 grid_origin_;
    Rect2 grid_bounds_;  ///< every target's grown box lies inside
    double cell_size_ = 64.0;
    int grid_columns_ = 0;
    int grid_rows_ = 0;
    std::vector<std::uint64_t> overlaps_;  ///< sorted keys detector << 32 | target, as of the latest pass
    std::vector<std::uint64_t> current_;   ///< scratch for the pass being run
    std::vector<Event> events_;
    bool stepping_ = false;
};

}  // namespace engine
