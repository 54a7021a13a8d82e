#pragma once
// CollisionShape: a hitbox shape placed inside a collision area. Its own position, rotation and
// scale are relative to the area (they compose with the area's full transform, mirroring included).
//
//   auto& hitbox = aircraft.create_child<CollisionShape>("CollisionShape", RectangleShape{{76, 28}});
//   hitbox.set_position({10, 0});               // the hitbox centre within the aircraft
//   if (auto* r = hitbox.rectangle()) r->size = {90, 30};   // resized at once
//   hitbox.set_disabled(true);                  // in force from the end of this frame
#include <optional>
#include <string>

#include "engine/core/node2d.h"
#include "engine/physics/shapes.h"

namespace engine {

class CollisionArea;

class CollisionShape : public Node2D {
public:
    /// A shape node without a shape (it touches nothing until one is set).
    explicit CollisionShape(std::string name = "CollisionShape") : Node2D(std::move(name)) {
        _add_kind_bits(NODE_KIND_COLLISION_SHAPE);
    }
    CollisionShape(std::string name, Shape shape) : Node2D(std::move(name)), shape_(std::move(shape)) {
        _add_kind_bits(NODE_KIND_COLLISION_SHAPE);
    }

    /// The shape this node owns by value, or none.
    const std::optional<Shape>& shape() const { return shape_; }
    /// Replaces the shape; the next overlap pass uses it.
    void set_shape(Shape shape) { shape_ = std::move(shape); }
    void clear_shape() { shape_.reset(); }
    /// The shape as a rectangle, or null; edits through it apply at the next overlap pass.
    RectangleShape* rectangle() { return shape_ ? std::get_if<RectangleShape>(&*shape_) : nullptr; }
    const RectangleShape* rectangle() const { return shape_ ? std::get_if<RectangleShape>(&*shape_) : nullptr; }
    /// The shape as a circle, or null; edits through it apply at the next overlap pass.
    CircleShape* circle() { return shape_ ? std::get_if<CircleShape>(&*shape_) : nullptr; }
    const CircleShape* circle() const { return shape_ ? std::get_if<CircleShape>(&*shape_) : nullptr; }

    /// The value in force: a disabled shape touches nothing.
    bool disabled() const { return disabled_; }
    /// Inside the tree the change takes effect at the end of the frame (never during an overlap
    /// pass); outside it, at once.
    void set_disabled(bool disabled);

    /// The area this shape belongs to (its parent), or null.
    CollisionArea* area() const;

private:
    std::optional<Shape> shape_;
    bool disabled_ = false;
};

}  // namespace engine
