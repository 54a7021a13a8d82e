#pragma once
// The draw pass: every visible Node2D of the tree, in order.
//
//   draw_tree(tree, renderer);      // after the frame's logic, before present
//
// Order: the battlefield (nodes under no screen layer) is layer 0, drawn through the current
// Camera2D; each CanvasLayer draws its nodes in its `layer` order (below the battlefield when
// negative), offset by the layer's offset and never by the camera; layers with the same number
// draw in tree order. Within a layer nodes draw by z index (relative z adds up the tree) and
// then in tree order. A hidden node hides its subtree; modulate multiplies down the tree and
// self_modulate tints the node alone. A node offering ClipsChildren limits its descendants.
#include <optional>

#include "engine/math/rect.h"
#include "engine/math/transform2d.h"

namespace engine {

class Canvas;
class Node;
class Renderer;
class SceneTree;

/// Offered by a node (a scroll area) whose descendants draw only inside a rectangle.
class ClipsChildren {
public:
    virtual ~ClipsChildren() = default;
    /// The rectangle in the node's own frame; nothing for no clip now.
    virtual std::optional<Rect2> children_clip_rect() const = 0;
};

/// Draws the whole tree with the renderer's own canvas and flushes it.
void draw_tree(SceneTree& tree, Renderer& renderer);

/// Draws the subtree under `root` (root included) on `canvas`, the battlefield through
/// `battlefield_view` unless a current Camera2D is found; then flushes the canvas.
void draw_subtree(Node& root, Canvas& canvas, const Transform2D& battlefield_view = Transform2D());

}  // namespace engine
