#pragma once
// CollisionArea: a node that notices when other areas start to overlap it.
//
//   auto& shell = scene.create_child<CollisionArea>("Bullet");
//   shell.create_child<CollisionShape>("CollisionShape", CircleShape{4.0});
//   shell.set_collision_layer(0);          // nothing needs to notice shells
//   shell.set_collision_mask(0b0110);      // shells notice layers 2 and 3 (aircraft, paratroopers)
//   shell.area_entered.connect(shell, [&](CollisionArea& target) { /* hit it */ });
//
// An area A notices an area B when A is monitoring and not frozen by the world pause, B is
// monitorable, A's mask shares a bit with B's layer and some enabled shape of A overlaps some
// enabled shape of B (touching counts). `area_entered` fires once when that starts, in the
// overlap pass after the frame's process and clocks; it fires again only after they have parted.
// A frozen area keeps what it overlapped: on resuming, only overlaps that are new fire.
//
// Changes to layers, masks, monitoring and shape disabling made inside the tree take effect at
// the end of the frame, so a handler can switch an area off without cutting short the pass it
// is in. Free areas with queue_free(): an area freed during the pass still receives and causes
// this pass's remaining events (handlers guard with a flag); an area already freed when the pass
// begins takes no part in it. Destroying an area at once from inside its own handler is not allowed.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/node2d.h"
#include "engine/core/signal.h"

namespace engine {

class CollisionShape;
class PhysicsWorld;

class CollisionArea : public Node2D {
public:
    explicit CollisionArea(std::string name = "CollisionArea") : Node2D(std::move(name)) {}
    ~CollisionArea() override;

    /// Fired on this area with the other area when it starts to overlap; the reference is valid during the call only.
    Signal<CollisionArea&> area_entered;

    // --- layers and masks (bit 0 is layer 1) -------------------------------------------
    /// Layers this area is on, as others see it; the value in force.
    std::uint32_t collision_layer() const { return layer_; }
    /// Layers this area looks for; the value in force.
    std::uint32_t collision_mask() const { return mask_; }
    /// Deferred to the end of the frame while inside the tree.
    void set_collision_layer(std::uint32_t bits);
    /// Deferred to the end of the frame while inside the tree.
    void set_collision_mask(std::uint32_t bits);
    /// Layer `number` from 1 to 32 in force; false outside that range.
    bool collision_layer_value(int number) const;
    bool collision_mask_value(int number) const;
    /// Turns one layer (1 to 32) on or off, deferred like the setters above; other numbers are ignored.
    void set_collision_layer_value(int number, bool on);
    void set_collision_mask_value(int number, bool on);

    // --- switches ----------------------------------------------------------------------
    /// Whether this area notices others (default true); the value in force.
    bool monitoring() const { return monitoring_; }
    /// Whether others can notice this area (default true); the value in force.
    bool monitorable() const { return monitorable_; }
    /// Deferred to the end of the frame while inside the tree; turning it off forgets current overlaps.
    void set_monitoring(bool on);
    /// Deferred to the end of the frame while inside the tree.
    void set_monitorable(bool on);

    // --- queries -----------------------------------------------------------------------
    /// The first direct CollisionShape child, or null (the hitbox of a one-shape area).
    CollisionShape* first_shape() const;
    /// True when this area noticed `other` overlapping it in the latest overlap pass.
    bool is_overlapping(const CollisionArea& other) const;

    void _enter_tree() override;
    void _exit_tree() override;

private:
    friend class PhysicsWorld;
    void _change_later(std::function<void()> change);
    void _leave_world();

    std::uint32_t layer_ = 1;
    std::uint32_t mask_ = 1;
    bool monitoring_ = true;
    bool monitorable_ = true;
    std::weak_ptr<PhysicsWorld> world_;
    static constexpr std::uint32_t NO_SLOT = ~std::uint32_t{0};
    std::uint32_t slot_ = NO_SLOT;
};

}  // namespace engine
