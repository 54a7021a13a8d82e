/*
 * Switches a shape off or on, deferred inside the tree, and finds its area by casting the parent
 * node.
 */
#include "engine/physics/collision_shape.h"

#include "engine/physics/collision_area.h"

namespace engine {

void CollisionShape::set_disabled(bool disabled) {
    if (!is_inside_tree()) {
        disabled_ = disabled;
        return;
    }
    call_deferred([this, disabled] { disabled_ = disabled; });
}

CollisionArea* CollisionShape::area() const { return dynamic_cast<CollisionArea*>(parent()); }

}  // namespace engine
