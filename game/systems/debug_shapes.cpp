/*
 * Keeps an outline child under each owner in step with its hitbox, and holds the process-wide
 * switch that shows or hides them all. update_collision_shape does the work: it finds the outline
 * by name, hides it while the switch is off, and otherwise creates it on first need and copies
 * place, colour, width and points anew. toggle_enabled only flips the switch, so owners whose
 * frames are frozen change only once refresh_outlines walks the tree.
 */
#include "game/systems/debug_shapes.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <variant>

#include "engine/core/node2d.h"
#include "engine/math/color.h"
#include "engine/math/transform2d.h"
#include "engine/render/polyline_node.h"
#include "game/systems/game_config.h"

namespace skyrend {

namespace {

// Empty until the first toggle; from then on it outranks the configured value.
std::optional<bool> debug_override;
// Read once and kept, so an edit of game.ini does not switch the overlay in a running game.
std::optional<bool> cached_config_enabled;

constexpr engine::Color HITBOX_PINK{1.0, 0.560784, 0.74902, 1.0};

// The shape's transform in the owner's frame: the local transforms from the shape up to (not
// including) the owner, composed. A shape that is not below the owner gives its own transform.
engine::Transform2D transform_relative_to(const engine::CollisionShape& shape, const engine::Node& owner) {
    engine::Transform2D result = shape.transform();
    for (const engine::Node* node = shape.parent(); node != nullptr; node = node->parent()) {
        if (node == &owner) return result;
        // Parents multiply from the left. With plain moves, a shape at (5, 0) under a node at (10,
        // 0) gives (15, 0); the owner's own place is left out, as the outline is its child.
        if (const auto* n2d = dynamic_cast<const engine::Node2D*>(node)) result = n2d->transform() * result;
    }
    return shape.transform();
}

}  // namespace

bool DebugShapes::is_enabled() {
    if (debug_override) return *debug_override;
    if (!cached_config_enabled) cached_config_enabled = GameConfig::bool_value("debug", "debug", false);
    return *cached_config_enabled;
}

bool DebugShapes::toggle_enabled() {
    // The first toggle starts from the configured value: false there becomes true here.
    debug_override = !is_enabled();
    return *debug_override;
}

std::vector<engine::Vec2> DebugShapes::outline_points(const engine::Shape& shape) {
    std::vector<engine::Vec2> points;
    if (const auto* rect = std::get_if<engine::RectangleShape>(&shape)) {
        const double hw = rect->size.x / 2.0, hh = rect->size.y / 2.0;
        // The corners go round the rectangle, so the closed line does not cross itself; a size of
        // 40 × 20 starts at (-20, -10).
        points = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    } else if (const auto* circle = std::get_if<engine::CircleShape>(&shape)) {
        points.reserve(CIRCLE_POINTS);
        // Points lie 15 degrees apart, and the first is not repeated: set_closed joins the ends.
        for (int i = 0; i < CIRCLE_POINTS; ++i) {
            const double a = engine::TAU * i / CIRCLE_POINTS;
            points.push_back({circle->radius * std::cos(a), circle->radius * std::sin(a)});
        }
    }
    return points;
}

void DebugShapes::update_collision_shape(engine::Node* owner, const engine::CollisionShape* shape) {
    if (owner == nullptr || shape == nullptr) return;
    auto* outline = dynamic_cast<engine::PolylineNode*>(owner->find_child(DEBUG_NODE_NAME));
    if (!is_enabled()) {
        // Hidden rather than removed, so switching on again reuses the node.
        if (outline != nullptr) outline->hide();
        return;
    }
    if (outline == nullptr) {
        auto& created = owner->create_child<engine::PolylineNode>(std::string(DEBUG_NODE_NAME));
        created.set_closed(true);
        created.set_z_index(DEBUG_Z_INDEX);
        // Otherwise the owner's own draw order would be added to the outline's.
        created.set_z_as_relative(false);
        outline = &created;
    }
    outline->show();
    const engine::Transform2D place = transform_relative_to(*shape, *owner);
    outline->set_position(place.origin);
    outline->set_rotation(place.get_rotation());
    outline->set_scale(place.get_scale());
    outline->set_color(GameConfig::color_value("debug", "hitbox_color", "#ff8fbf", HITBOX_PINK));
    outline->set_width(std::max(1.0, GameConfig::float_value("debug", "hitbox_width", 2.0)));
    outline->set_points(shape->shape() ? outline_points(*shape->shape()) : std::vector<engine::Vec2>{});
}

void DebugShapes::refresh_outlines(engine::Node& root) {
    // Runs before the children are walked, because the update may add an outline to this very
    // list.
    if (auto* outlined = dynamic_cast<HitboxOutlined*>(&root)) outlined->_update_hitbox_overlay();
    for (const auto& child : root.children()) refresh_outlines(*child);
}

void DebugShapes::reset() {
    debug_override.reset();
    cached_config_enabled.reset();
}

}  // namespace skyrend
