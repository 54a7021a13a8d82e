/*
 * Draws a node tree in two steps. A recursive walk first flattens visible nodes into a list,
 * working out each one's transform, colour, z and clip from its parent's state. The list is then
 * sorted and each node's _draw runs with the canvas set up for it. Positions stay relative to a
 * canvas (the battlefield or one CanvasLayer) until drawing, because the camera that places the
 * battlefield may only turn up during the walk.
 */
#include "engine/render/draw_tree.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/node2d.h"
#include "engine/core/scene_tree.h"
#include "engine/math/color.h"
#include "engine/render/camera.h"
#include "engine/render/canvas.h"
#include "engine/render/renderer.h"

namespace engine {

namespace {

constexpr int BATTLEFIELD = 0;  // canvas index of the battlefield; screen layers follow

struct DrawItem {
    int layer;
    int canvas;
    int z;
    // Position in the walk, unique per item, so sorting gives one fixed result and a parent draws
    // before its children at equal z.
    int order;
    Node2D* node;
    Transform2D transform;  ///< node to its canvas
    Color color;
    int clip;               ///< index into Pass::clips, or -1
};

struct Clip {
    Rect2 rect;  ///< in its canvas's coordinates
    int canvas;
};

struct WalkState {
    int layer = 0;
    int canvas = BATTLEFIELD;
    int z = 0;
    Transform2D transform;
    Color modulate = Color::white();
    int clip = -1;
};

// Scratch kept from frame to frame, so a frame's pass allocates nothing once warmed up.
struct Pass {
    std::vector<DrawItem> items;
    std::vector<Clip> clips;
    std::vector<Transform2D> canvas_transforms;
    Camera2D* camera = nullptr;
    int order = 0;

    void reset() {
        items.clear();
        clips.clear();
        canvas_transforms.clear();
        canvas_transforms.emplace_back();  // the battlefield, set once the camera is known
        camera = nullptr;
        order = 0;
    }
};

// Axis-aligned box around the transformed rectangle: a 10x4 rectangle at the origin, turned a
// quarter so x points along y, gives position (-4, 0) and size (4, 10).
Rect2 bounds_of(const Transform2D& t, const Rect2& r) {
    const Vec2 p = r.position, s = r.size;
    const Vec2 corners[4] = {p, {p.x + s.x, p.y}, p + s, {p.x, p.y + s.y}};
    Vec2 lo = t.xform(corners[0]), hi = lo;
    for (const Vec2 c : corners) {
        const Vec2 q = t.xform(c);
        lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)};
        hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
    }
    return {lo, hi - lo};
}

Rect2 intersection(const Rect2& a, const Rect2& b) {
    const Vec2 lo{std::max(a.position.x, b.position.x), std::max(a.position.y, b.position.y)};
    const Vec2 hi{std::min(a.end().x, b.end().x), std::min(a.end().y, b.end().y)};
    // Rectangles that don't overlap give zero size, not a negative one: spans 0..10 and 20..30
    // give lo 20, hi 10, width 0.
    return {lo, {std::max(0.0, hi.x - lo.x), std::max(0.0, hi.y - lo.y)}};
}

void walk(Node& node, const WalkState& parent, Pass& pass) {
    WalkState state = parent;
    if (auto* layer = dynamic_cast<CanvasLayer*>(&node)) {
        if (!layer->visible()) return;
        // A layer starts afresh: transform, colour, z and clip from the nodes above it don't carry
        // over.
        state = WalkState{};
        state.layer = layer->layer();
        state.canvas = static_cast<int>(pass.canvas_transforms.size());
        pass.canvas_transforms.push_back(Transform2D({1, 0}, {0, 1}, layer->offset()));
    } else if (auto* item = dynamic_cast<Node2D*>(&node)) {
        // Checked before visibility, so a hidden current camera still counts, though one below a
        // hidden parent is never reached. The first found wins.
        if (!pass.camera && state.canvas == BATTLEFIELD) {
            if (auto* camera = dynamic_cast<Camera2D*>(item); camera && camera->is_current()) {
                pass.camera = camera;
            }
        }
        if (!item->visible()) return;
        state.transform = parent.transform * item->transform();
        // With parent z 2 and z_index 3, relative gives 5 and absolute gives 3.
        state.z = item->z_as_relative() ? parent.z + item->z_index() : item->z_index();
        state.modulate = parent.modulate * item->modulate();
        // Added before the clip below is made, so a clipping node is not cut by its own rectangle.
        // self_modulate tints this item without reaching its children.
        pass.items.push_back({state.layer, state.canvas, state.z, pass.order++, item, state.transform,
                              state.modulate * item->self_modulate(), state.clip});
        if (auto* clipper = dynamic_cast<ClipsChildren*>(item)) {
            if (const auto rect = clipper->children_clip_rect()) {
                Rect2 bounds = bounds_of(state.transform, *rect);
                // Already narrowed by the enclosing clip, so drawing needs just one pushed clip at
                // a time.
                if (parent.clip >= 0) bounds = intersection(bounds, pass.clips[static_cast<std::size_t>(parent.clip)].rect);
                state.clip = static_cast<int>(pass.clips.size());
                pass.clips.push_back({bounds, state.canvas});
            }
        }
    }
    for (const auto& child : node.children()) walk(*child, state, pass);
}

}  // namespace

void draw_subtree(Node& root, Canvas& canvas, const Transform2D& battlefield_view) {
    // One scratch pass per nesting depth: a node may draw another subtree (an icon view) from
    // its own _draw.
    thread_local std::vector<std::unique_ptr<Pass>> passes;
    thread_local std::size_t depth = 0;
    if (passes.size() <= depth) passes.push_back(std::make_unique<Pass>());
    Pass& pass = *passes[depth];
    struct DepthGuard {
        std::size_t& d;
        ~DepthGuard() { --d; }
    } guard{++depth};
    pass.reset();
    walk(root, WalkState{}, pass);
    pass.canvas_transforms[BATTLEFIELD] = pass.camera ? pass.camera->view_transform() : battlefield_view;

    std::sort(pass.items.begin(), pass.items.end(), [](const DrawItem& a, const DrawItem& b) {
        // Negative layers fall behind the battlefield; a CanvasLayer on layer 0 lands in front,
        // its canvas index being higher.
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.canvas != b.canvas) return a.canvas < b.canvas;
        if (a.z != b.z) return a.z < b.z;
        return a.order < b.order;
    });

    int current_clip = -1;
    for (const DrawItem& item : pass.items) {
        if (item.clip != current_clip) {
            if (current_clip >= 0) canvas.pop_clip();
            if (item.clip >= 0) {
                const Clip& clip = pass.clips[static_cast<std::size_t>(item.clip)];
                // Clip rectangles are in canvas coordinates, so the item's own transform must not
                // apply here.
                canvas.set_transform(pass.canvas_transforms[static_cast<std::size_t>(clip.canvas)]);
                canvas.push_clip(clip.rect);
            }
            current_clip = item.clip;
        }
        canvas.set_transform(pass.canvas_transforms[static_cast<std::size_t>(item.canvas)] * item.transform);
        canvas.set_modulate(item.color);
        item.node->_draw(canvas);
    }
    if (current_clip >= 0) canvas.pop_clip();
    // Leaves identity and white, not the caller's earlier settings.
    canvas.set_transform(Transform2D());
    canvas.set_modulate(Color::white());
    canvas.flush();
}

void draw_tree(SceneTree& tree, Renderer& renderer) {
    draw_subtree(tree.root(), renderer.canvas());
}

}  // namespace engine
