/*
 * Keeps a control's rectangle in two linked forms: offsets measured from anchors in the parent
 * area, and the placed position and size_ that drawing and hit tests use. The position, size and
 * rect setters write both, so a later _apply_anchors starts from the same edges, while
 * set_anchors, set_offsets and set_anchors_preset only store numbers until _apply_anchors runs.
 * The Node2D position underneath includes a correction for the pivot, so rectangle moves go
 * through _place. Hover state, focus held by the tree's Gui, and theme lookups that climb the
 * parents make up the rest.
 */
#include "engine/ui/control.h"

#include <algorithm>

#include "engine/core/scene_tree.h"
#include "engine/ui/gui.h"

namespace engine {

namespace {

Vec2 max_each(Vec2 a, Vec2 b) { return {std::max(a.x, b.x), std::max(a.y, b.y)}; }

// Values are in the order left, top, right, bottom. An equal pair on an axis pins both edges to
// one point, and a differing pair stretches the control between two.
Anchors preset_anchors(LayoutPreset p) {
    switch (p) {
        case LayoutPreset::top_left: return {0, 0, 0, 0};
        case LayoutPreset::top_right: return {1, 0, 1, 0};
        case LayoutPreset::bottom_left: return {0, 1, 0, 1};
        case LayoutPreset::bottom_right: return {1, 1, 1, 1};
        case LayoutPreset::center_left: return {0, 0.5, 0, 0.5};
        case LayoutPreset::center_top: return {0.5, 0, 0.5, 0};
        case LayoutPreset::center_right: return {1, 0.5, 1, 0.5};
        case LayoutPreset::center_bottom: return {0.5, 1, 0.5, 1};
        case LayoutPreset::center: return {0.5, 0.5, 0.5, 0.5};
        case LayoutPreset::left_wide: return {0, 0, 0, 1};
        case LayoutPreset::top_wide: return {0, 0, 1, 0};
        case LayoutPreset::right_wide: return {1, 0, 1, 1};
        case LayoutPreset::bottom_wide: return {0, 1, 1, 1};
        case LayoutPreset::full_rect: return {0, 0, 1, 1};
    }
    return {};
}

/// Anchored at the far edge: grow back; centred: both ways; otherwise forward.
GrowDirection grow_for(double anchor_begin, double anchor_end) {
    // Stretched pairs fall through to end. For top_right, the horizontal pair 1, 1 gives begin and
    // the vertical pair 0, 0 gives end, so growth stays inside the parent's corner.
    if (anchor_begin == anchor_end) {
        if (anchor_begin >= 1.0) return GrowDirection::begin;
        if (anchor_begin > 0.0) return GrowDirection::both;
    }
    return GrowDirection::end;
}

/// Offsets along one axis that put a span of `length` at the anchors, `margin` in from them.
void preset_offsets(double a_begin, double a_end, double length, double margin, double& o_begin,
                    double& o_end) {
    // With length 80 and margin 10 at the far anchor the offsets are -90 and -10, which in a
    // parent 400 wide spans 310 to 390. A stretched axis ignores length, and an anchor strictly
    // between 0 and 1 ignores margin.
    if (a_begin != a_end) {  // stretched between two anchors
        o_begin = margin;
        o_end = -margin;
    } else if (a_begin <= 0.0) {
        o_begin = margin;
        o_end = margin + length;
    } else if (a_begin >= 1.0) {
        o_begin = -margin - length;
        o_end = -margin;
    } else {
        o_begin = -length * 0.5;
        o_end = length * 0.5;
    }
}

/// Grows the span [lo, hi] to at least `min_length` in the given direction.
void grow_span(double& lo, double& hi, double min_length, GrowDirection dir) {
    // The length can be negative when a stretched control's margins exceed its parent; that counts
    // as too short as well. For a span of 100 to 140 and a minimum of 100, end gives 100 to 200,
    // begin 40 to 140 and both 70 to 170.
    const double length = hi - lo;
    if (length >= min_length) return;
    switch (dir) {
        case GrowDirection::end: hi = lo + min_length; break;
        case GrowDirection::begin: lo = hi - min_length; break;
        case GrowDirection::both: {
            const double centre = (lo + hi) * 0.5;
            lo = centre - min_length * 0.5;
            hi = lo + min_length;
            break;
        }
    }
}

}  // namespace

// The kind bit is what as_control and parent_control test before their static_cast. Without it,
// children would measure their anchors against the screen instead of this control.
Control::Control(std::string name) : Node2D(std::move(name)) { _add_kind_bits(NODE_KIND_CONTROL); }

namespace {
/// `node` as a control, or null: told by its kind bits (the layout asks every frame).
const Control* as_control(const Node* node) {
    return node && node->is_kind(NODE_KIND_CONTROL) ? static_cast<const Control*>(node) : nullptr;
}
}  // namespace

Control* parent_control(const Node& node) {
    Node* parent = node.parent();
    return parent && parent->is_kind(NODE_KIND_CONTROL) ? static_cast<Control*>(parent) : nullptr;
}

// --- rectangle ----------------------------------------------------------------------------

Vec2 Control::position() const {
    // Inverse of _place: scale and rotation move the top-left corner away from the Node2D origin,
    // and this takes that shift out. With pivot x 10, scale 2 and rectangle x 100, the node sits
    // at 100 + 10 - 20 = 90, and 90 - 10 + 20 reads back as 100.
    const Transform2D basis = Transform2D::make({}, rotation(), scale());
    return Node2D::position() - pivot_ + basis.basis_xform(pivot_);
}

void Control::_place(Vec2 rect_position) {
    const Transform2D basis = Transform2D::make({}, rotation(), scale());
    Node2D::set_position(rect_position + pivot_ - basis.basis_xform(pivot_));
}

void Control::set_position(Vec2 p) {
    // All four offsets shift by the same amount, so the distance between opposite edges is kept
    // and the next _apply_anchors does not undo the move.
    const Vec2 d = p - position();
    offsets_.left += d.x;
    offsets_.right += d.x;
    offsets_.top += d.y;
    offsets_.bottom += d.y;
    _place(p);
}

void Control::set_size(Vec2 s) {
    const Vec2 ps = parent_area_size();
    const double left = anchors_.left * ps.x + offsets_.left;
    const double top = anchors_.top * ps.y + offsets_.top;
    // The right and bottom offsets record the requested size, while size_ takes at least the
    // minimum. With a parent 400 wide, anchors 0 and 1, a left offset of 10 and a requested width
    // of 200, the right offset becomes 10 + 200 - 400 = -190.
    offsets_.right = left + s.x - anchors_.right * ps.x;
    offsets_.bottom = top + s.y - anchors_.bottom * ps.y;
    _set_size_raw(max_each(s, combined_minimum_size()));
}

void Control::set_rect(const Rect2& r) {
    _update_offsets_from_rect(r);
    _place(r.position);
    _set_size_raw(max_each(r.size, combined_minimum_size()));
}

void Control::set_global_position(Vec2 point) {
    // The point in the parent's frame, found as Node2D would place its origin there.
    const Vec2 keep = position();
    // Node2D does the conversion through the parents by really moving the node, so the old place
    // is restored before set_position. Otherwise set_position would measure its delta from the
    // temporary place and the offsets would miss the move.
    Node2D::set_global_position(point);
    const Vec2 local = Node2D::position();
    _place(keep);
    set_position(local);
}

// Unlike set_rect, this does not raise the size to the minimum, so the caller's rectangle is taken
// as it is.
void Control::_set_rect_exact(const Rect2& r) {
    _update_offsets_from_rect(r);
    _place(r.position);
    _set_size_raw(r.size);
}

void Control::_set_size_raw(Vec2 s) {
    // An unchanged size emits nothing, so repeated layout passes do not fire resized each time.
    // The new size is stored before the signal, so listeners read the current value.
    if (s == size_) return;
    size_ = s;
    resized.emit();
}

// Solves the edge formula of _apply_anchors for the offsets. In a parent 400 wide, a right edge at
// 380 with anchor 1 gives -20; if the parent widens to 500, that edge lands at 480.
void Control::_update_offsets_from_rect(const Rect2& r) {
    const Vec2 ps = parent_area_size();
    offsets_.left = r.position.x - anchors_.left * ps.x;
    offsets_.top = r.position.y - anchors_.top * ps.y;
    offsets_.right = r.position.x + r.size.x - anchors_.right * ps.x;
    offsets_.bottom = r.position.y + r.size.y - anchors_.bottom * ps.y;
}

Transform2D Control::screen_transform() const {
    Transform2D t = global_transform();
    if (const CanvasLayer* layer = canvas_layer()) t.origin += layer->offset();
    return t;
}

Rect2 Control::global_rect() const {
    const Transform2D t = screen_transform();
    // Only two opposite corners are transformed. The min and abs keep the result upright under
    // negative scale: corners at x 100 and 50 give position 50 and width 50.
    const Vec2 a = t.xform({}), b = t.xform(size_);
    return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::abs(b.x - a.x), std::abs(b.y - a.y)}};
}

// --- anchors ------------------------------------------------------------------------------

void Control::set_anchors(const Anchors& anchors) { anchors_ = anchors; }
void Control::set_offsets(const Offsets& offsets) { offsets_ = offsets; }

void Control::set_anchors_preset(LayoutPreset preset) {
    anchors_ = preset_anchors(preset);
    grow_h_ = grow_for(anchors_.left, anchors_.right);
    grow_v_ = grow_for(anchors_.top, anchors_.bottom);
}

void Control::set_anchors_and_offsets_preset(LayoutPreset preset, double margin) {
    // The anchors must be set first, since preset_offsets chooses its case from them.
    set_anchors_preset(preset);
    const Vec2 s = max_each(size_, combined_minimum_size());
    preset_offsets(anchors_.left, anchors_.right, s.x, margin, offsets_.left, offsets_.right);
    preset_offsets(anchors_.top, anchors_.bottom, s.y, margin, offsets_.top, offsets_.bottom);
    _apply_anchors();
}

Vec2 Control::parent_area_size() const {
    // Only the direct parent counts: under a plain node the screen size is used, even if a control
    // sits higher up. A parent's size must be settled before its children's anchors are applied.
    if (const Control* p = parent_control(*this)) return p->size();
    return ui_screen_size(tree());
}

void Control::_apply_anchors() {
    const Vec2 ps = parent_area_size();
    double l = anchors_.left * ps.x + offsets_.left;
    double r = anchors_.right * ps.x + offsets_.right;
    double t = anchors_.top * ps.y + offsets_.top;
    double b = anchors_.bottom * ps.y + offsets_.bottom;
    const Vec2 min = combined_minimum_size();
    // Growth happens after the edges are computed and changes only these local values, so the
    // stored offsets survive and the control can shrink back once its minimum drops.
    grow_span(l, r, min.x, grow_h_);
    grow_span(t, b, min.y, grow_v_);
    _place({l, t});
    _set_size_raw({r - l, b - t});
}

// --- minimum size -------------------------------------------------------------------------

void Control::set_custom_minimum_size(Vec2 size) {
    custom_minimum_size_ = {std::max(0.0, size.x), std::max(0.0, size.y)};
    // Only growth takes effect here, and the offsets stay as they were. A lowered minimum leaves
    // size_ alone until something sets the size again.
    if (size_.x < custom_minimum_size_.x || size_.y < custom_minimum_size_.y)
        _set_size_raw(max_each(size_, custom_minimum_size_));
}

Vec2 Control::combined_minimum_size() const { return max_each(custom_minimum_size_, _get_minimum_size()); }

// --- pivot --------------------------------------------------------------------------------

void Control::set_pivot_offset(Vec2 pivot) {
    // position() depends on the pivot, so the corner is read before the change and placed again
    // after it. set_scale and set_rotation follow the same order for the same reason; reversed,
    // the rectangle would drift.
    const Vec2 p = position();
    pivot_ = pivot;
    _place(p);
}

void Control::set_scale(Vec2 s) {
    const Vec2 p = position();
    Node2D::set_scale(s);
    _place(p);
}

void Control::set_rotation(double radians) {
    const Vec2 p = position();
    Node2D::set_rotation(radians);
    _place(p);
}

// --- pointer and focus --------------------------------------------------------------------

std::optional<Rect2> Control::children_clip_rect() const {
    if (!clip_contents_) return std::nullopt;
    return Rect2({}, size_);
}

bool Control::_has_point(Vec2 local) const { return Rect2({}, size_).has_point(local); }

void Control::_set_hovered(bool hovered) {
    // Repeated calls with the same state do nothing, so hook and signal run once per change. The
    // flag is stored first, so is_hovered() is already right inside both.
    if (hovered == hovered_) return;
    hovered_ = hovered;
    if (hovered) {
        _pointer_entered();
        pointer_entered.emit();
    } else {
        _pointer_exited();
        pointer_exited.emit();
    }
}

void Control::set_focus_mode(FocusMode m) {
    focus_mode_ = m;
    if (m == FocusMode::none) release_focus();
}

void Control::grab_focus() {
    if (Gui* gui = Gui::of(tree())) gui->set_focus(this);
}

bool Control::has_focus() const {
    const Gui* gui = Gui::of(tree());
    return gui && gui->focused() == this;
}

void Control::release_focus() {
    // The has_focus() check keeps this from clearing another control's focus, and it also proves
    // that the Gui exists before it is dereferenced.
    if (has_focus()) Gui::of(tree())->set_focus(nullptr);
}

// --- theme --------------------------------------------------------------------------------

const Theme* Control::find_theme() const {
    // Nodes that are not controls are stepped over, so a theme still reaches controls below a
    // plain node.
    for (const Node* n = this; n; n = n->parent())
        if (const auto* c = as_control(n); c && c->theme_) return c->theme_.get();
    return nullptr;
}

TextStyle Control::resolve_text_style(const LabelStyle& own) const {
    TextStyle s;
    s.font = own.font;
    s.size = own.size;
    std::optional<Color> color = own.color;
    // Each setting comes from the nearest theme that has it.
    for (const Node* n = this; n && (!s.font || s.size <= 0 || !color); n = n->parent()) {
        const auto* c = as_control(n);
        if (!c || !c->theme_) continue;
        if (!s.font) s.font = c->theme_->font;
        if (s.size <= 0) s.size = c->theme_->font_size;
        if (!color) color = c->theme_->font_color;
    }
    if (s.size <= 0) s.size = DEFAULT_FONT_SIZE;
    s.color = color.value_or(Color::white());
    s.outline_size = own.outline_size;
    s.outline_color = own.outline_color;
    s.shadow_color = own.shadow_color;
    s.shadow_offset = own.shadow_offset;
    return s;
}

}  // namespace engine
