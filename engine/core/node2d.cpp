/*
 * Works out a Node2D's transform, visibility, draw order and tint as its canvas sees them, by
 * walking up the parent pointers on each call. Plain nodes on the way are passed over, and the
 * walk ends at the nearest CanvasLayer. The static_casts rely on the kind bits that the class
 * constructors set.
 */
#include "engine/core/node2d.h"

namespace engine {

Transform2D Node2D::global_transform() const {
    Transform2D t = transform();
    // Kinds by the flags the node classes set: this runs for every moving thing, every frame.
    for (const Node* n = parent(); n; n = n->parent()) {
        if (n->is_kind(NODE_KIND_CANVAS_LAYER)) break;
        // The ancestor goes on the left, because a point passes through the innermost transform
        // first.
        if (n->is_kind(NODE_KIND_NODE2D)) t = static_cast<const Node2D*>(n)->transform() * t;
    }
    return t;
}

void Node2D::set_global_position(Vec2 p) {
    Transform2D parent_xf;
    for (const Node* n = parent(); n; n = n->parent()) {
        if (n->is_kind(NODE_KIND_CANVAS_LAYER)) break;
        // The nearest Node2D is enough, since its global transform already includes those above
        // it.
        if (n->is_kind(NODE_KIND_NODE2D)) {
            parent_xf = static_cast<const Node2D*>(n)->global_transform();
            break;
        }
    }
    position_ = parent_xf.affine_inverse().xform(p);
}

bool Node2D::is_visible_in_tree() const {
    if (!visible_) return false;
    for (const Node* n = parent(); n; n = n->parent()) {
        if (n->is_kind(NODE_KIND_CANVAS_LAYER)) return static_cast<const CanvasLayer*>(n)->visible();
        if (n->is_kind(NODE_KIND_NODE2D) && !static_cast<const Node2D*>(n)->visible_) return false;
    }
    return true;
}

int Node2D::effective_z_index() const {
    int z = z_index_;
    if (!z_as_relative_) return z;
    for (const Node* n = parent(); n; n = n->parent()) {
        if (n->is_kind(NODE_KIND_CANVAS_LAYER)) break;
        if (n->is_kind(NODE_KIND_NODE2D)) {
            const auto* p = static_cast<const Node2D*>(n);
            // An absolute ancestor still adds its own value before ending the sum: 2 under a
            // relative 3 under an absolute 10 gives 15.
            z += p->z_index_;
            if (!p->z_as_relative_) break;
        }
    }
    return z;
}

Color Node2D::effective_modulate() const {
    Color c = modulate_ * self_modulate_;
    for (const Node* n = parent(); n; n = n->parent()) {
        if (n->is_kind(NODE_KIND_CANVAS_LAYER)) break;
        if (n->is_kind(NODE_KIND_NODE2D)) c = c * static_cast<const Node2D*>(n)->modulate_;
    }
    return c;
}

CanvasLayer* Node2D::canvas_layer() const {
    for (Node* n = parent(); n; n = n->parent())
        if (n->is_kind(NODE_KIND_CANVAS_LAYER)) return static_cast<CanvasLayer*>(n);
    return nullptr;
}

}  // namespace engine
