#include "engine/core/node2d.h"

namespace engine {

Transform2D Node2D::global_transform() const {
    Transform2D t = transform();
    for (const Node* n = parent(); n; n = n->parent()) {
        if (dynamic_cast<const CanvasLayer*>(n)) break;
        if (const auto* p = dynamic_cast<const Node2D*>(n)) t = p->transform() * t;
    }
    return t;
}

void Node2D::set_global_position(Vec2 p) {
    Transform2D parent_xf;
    for (const Node* n = parent(); n; n = n->parent()) {
        if (dynamic_cast<const CanvasLayer*>(n)) break;
        if (const auto* p2 = dynamic_cast<const Node2D*>(n)) {
            parent_xf = p2->global_transform();
            break;
        }
    }
    position_ = parent_xf.affine_inverse().xform(p);
}

bool Node2D::is_visible_in_tree() const {
    if (!visible_) return false;
    for (const Node* n = parent(); n; n = n->parent()) {
        if (const auto* layer = dynamic_cast<const CanvasLayer*>(n)) return layer->visible();
        if (const auto* p = dynamic_cast<const Node2D*>(n); p && !p->visible_) return false;
    }
    return true;
}

int Node2D::effective_z_index() const {
    int z = z_index_;
    if (!z_as_relative_) return z;
    for (const Node* n = parent(); n; n = n->parent()) {
        if (dynamic_cast<const CanvasLayer*>(n)) break;
        if (const auto* p = dynamic_cast<const Node2D*>(n)) {
            z += p->z_index_;
            if (!p->z_as_relative_) break;
        }
    }
    return z;
}

Color Node2D::effective_modulate() const {
    Color c = modulate_ * self_modulate_;
    for (const Node* n = parent(); n; n = n->parent()) {
        if (dynamic_cast<const CanvasLayer*>(n)) break;
        if (const auto* p = dynamic_cast<const Node2D*>(n)) c = c * p->modulate_;
    }
    return c;
}

CanvasLayer* Node2D::canvas_layer() const {
    for (Node* n = parent(); n; n = n->parent())
        if (auto* layer = dynamic_cast<CanvasLayer*>(n)) return layer;
    return nullptr;
}

}  // namespace engine
