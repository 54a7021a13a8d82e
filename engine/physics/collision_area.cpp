/*
 * Setters go through _change_later, so inside the tree a new layer, mask or switch value waits as
 * a deferred call while the getters still return the old one. Entering the tree registers the area
 * with the tree's shared PhysicsWorld and keeps the slot it gets back; leaving the tree or being
 * destroyed ends that registration. The world is held weakly, so is_overlapping answers false once
 * it has gone.
 */
#include "engine/physics/collision_area.h"

#include "engine/core/scene_tree.h"
#include "engine/physics/collision_shape.h"
#include "engine/physics/physics_world.h"

namespace engine {
namespace {

// Callers check valid_layer first: 3 gives 1 << 2 = 0b100, but 0 or 33 would shift by -1 or 32,
// which is undefined.
std::uint32_t layer_bit(int number) { return std::uint32_t{1} << (number - 1); }
bool valid_layer(int number) { return number >= 1 && number <= 32; }

}  // namespace

CollisionArea::~CollisionArea() { _leave_world(); }

void CollisionArea::_change_later(std::function<void()> change) {
    if (is_inside_tree()) call_deferred(std::move(change));
    else change();
}

void CollisionArea::set_collision_layer(std::uint32_t bits) {
    _change_later([this, bits] { layer_ = bits; });
}

void CollisionArea::set_collision_mask(std::uint32_t bits) {
    _change_later([this, bits] { mask_ = bits; });
}

bool CollisionArea::collision_layer_value(int number) const {
    return valid_layer(number) && (layer_ & layer_bit(number)) != 0;
}

bool CollisionArea::collision_mask_value(int number) const {
    return valid_layer(number) && (mask_ & layer_bit(number)) != 0;
}

void CollisionArea::set_collision_layer_value(int number, bool on) {
    if (!valid_layer(number)) return;
    // The bit is applied to the value in force when the change lands, so several changes in one frame add up.
    _change_later([this, bit = layer_bit(number), on] { layer_ = on ? (layer_ | bit) : (layer_ & ~bit); });
}

void CollisionArea::set_collision_mask_value(int number, bool on) {
    if (!valid_layer(number)) return;
    _change_later([this, bit = layer_bit(number), on] { mask_ = on ? (mask_ | bit) : (mask_ & ~bit); });
}

void CollisionArea::set_monitoring(bool on) {
    _change_later([this, on] { monitoring_ = on; });
}

void CollisionArea::set_monitorable(bool on) {
    _change_later([this, on] { monitorable_ = on; });
}

// Child order decides, and a disabled shape still counts.
CollisionShape* CollisionArea::first_shape() const {
    for (const auto& child : children())
        if (auto* shape = dynamic_cast<CollisionShape*>(child.get())) return shape;
    return nullptr;
}

bool CollisionArea::is_overlapping(const CollisionArea& other) const {
    const auto world = world_.lock();
    return world && world->is_overlapping(*this, other);
}

void CollisionArea::_enter_tree() {
    auto world = PhysicsWorld::_shared_of(*tree());
    slot_ = world->_register(*this);
    world_ = world;
}

void CollisionArea::_exit_tree() { _leave_world(); }

void CollisionArea::_leave_world() {
    // Makes a repeated call return at once, as when the destructor runs after _exit_tree.
    if (slot_ == NO_SLOT) return;
    // The lock fails if the world died first; only the local slot is then reset.
    if (const auto world = world_.lock()) world->_unregister(*this);
    slot_ = NO_SLOT;
    world_.reset();
}

}  // namespace engine
