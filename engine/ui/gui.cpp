#include "engine/ui/gui.h"

#include <algorithm>
#include <map>

#include "engine/core/node2d.h"
#include "engine/core/scene_tree.h"
#include "engine/render/renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/control.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"

// Contents:
//   [SECTION] install and registry
//   [SECTION] controls in drawing order, and hit testing
//   [SECTION] events
//   [SECTION] hover and focus
//   [SECTION] layout pass
//   [SECTION] tool tips

namespace engine {

// [SECTION] install and registry

namespace {
std::map<const SceneTree*, Gui*>& registry() {
    static std::map<const SceneTree*, Gui*> guis;
    return guis;
}
}  // namespace

Gui& Gui::install(SceneTree& tree) {
    if (Gui* existing = of(&tree)) return *existing;
    // The tree owns the UI through its handler and frame hook; both go with the tree.
    std::shared_ptr<Gui> gui(new Gui(tree));
    registry()[&tree] = gui.get();
    tree.set_gui_input_handler([gui](InputEvent& e) { gui->handle_input(e); });
    tree.add_frame_hook(FramePhase::end, [gui](double dt) {
        gui->layout();
        gui->_update_tooltip(dt);
    });
    return *gui;
}

Gui* Gui::of(const SceneTree* tree) {
    if (!tree) return nullptr;
    auto it = registry().find(tree);
    return it == registry().end() ? nullptr : it->second;
}

Gui::Gui(SceneTree& tree)
    : tree_(tree), screen_size_{static_cast<double>(LOGICAL_WIDTH), static_cast<double>(LOGICAL_HEIGHT)} {}

Gui::~Gui() {
    auto it = registry().find(&tree_);
    if (it != registry().end() && it->second == this) registry().erase(it);
}

Vec2 ui_screen_size(const SceneTree* tree) {
    if (const Gui* gui = Gui::of(tree)) return gui->screen_size();
    return {static_cast<double>(LOGICAL_WIDTH), static_cast<double>(LOGICAL_HEIGHT)};
}

// [SECTION] controls in drawing order, and hit testing

namespace {

/// A visible control with what orders its drawing, as the draw pass orders it: screen layer
/// number, then canvas (the battlefield first, then screen layers in tree order), z index, tree
/// order (kept by the stable sort).
struct Drawn {
    Control* control;
    int layer;
    int canvas;
    int z;
    int clip;  ///< innermost clipping ancestor in `clips`, or -1
};
struct ClipLink {
    const Control* control;
    int parent;
};
struct Walk {
    std::vector<Drawn>& out;
    std::vector<ClipLink>& clips;
    int canvases = 1;
};

void collect(Node& node, int layer, int canvas, int z, int clip, Walk& w) {
    for (const auto& child : node.children()) {
        Node* n = child.get();
        if (n->is_queued_for_deletion()) continue;
        if (auto* cl = dynamic_cast<CanvasLayer*>(n)) {
            if (cl->visible()) collect(*cl, cl->layer(), w.canvases++, 0, -1, w);
            continue;
        }
        int child_z = z;
        int inner_clip = clip;
        if (auto* n2 = dynamic_cast<Node2D*>(n)) {
            if (!n2->visible()) continue;  // a hidden node hides its whole subtree
            child_z = n2->z_as_relative() ? z + n2->z_index() : n2->z_index();
            if (auto* c = dynamic_cast<Control*>(n2)) {
                w.out.push_back({c, layer, canvas, child_z, clip});
                if (c->clip_contents()) {
                    w.clips.push_back({c, clip});
                    inner_clip = static_cast<int>(w.clips.size()) - 1;
                }
            }
        }
        collect(*n, layer, canvas, child_z, inner_clip, w);
    }
}

Vec2 to_local(const Control& c, Vec2 screen_point) {
    return c.screen_transform().affine_inverse().xform(screen_point);
}

}  // namespace

Control* Gui::control_at(Vec2 p) const {
    thread_local std::vector<Drawn> drawn;
    thread_local std::vector<ClipLink> clips;
    drawn.clear();
    clips.clear();
    Walk walk{drawn, clips};
    collect(tree_.root(), 0, 0, 0, -1, walk);
    std::stable_sort(drawn.begin(), drawn.end(), [](const Drawn& a, const Drawn& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.canvas != b.canvas) return a.canvas < b.canvas;
        return a.z < b.z;
    });
    for (auto it = drawn.rbegin(); it != drawn.rend(); ++it) {
        Control& c = *it->control;
        if (c.pointer_filter() == PointerFilter::ignore) continue;
        bool inside_clips = true;
        for (int k = it->clip; k >= 0 && inside_clips; k = clips[static_cast<std::size_t>(k)].parent) {
            const Control& clipper = *clips[static_cast<std::size_t>(k)].control;
            inside_clips = Rect2({}, clipper.size()).has_point(to_local(clipper, p));
        }
        if (inside_clips && c._has_point(to_local(c, p))) return &c;
    }
    return nullptr;
}

// [SECTION] events

namespace {
bool _is_disabled_button(const Control& c) {
    const auto* b = dynamic_cast<const Button*>(&c);
    return b && b->disabled();
}
}  // namespace

void Gui::handle_input(InputEvent& e) {
    switch (e.type) {
        case InputEventType::pointer_motion: _pointer_motion(e); break;
        case InputEventType::pointer_button: _pointer_button(e); break;
        case InputEventType::pointer_wheel: _pointer_wheel(e); break;
        case InputEventType::touch:
        case InputEventType::touch_drag: _touch(e); break;
        case InputEventType::key:
            if (ignored_keys_[static_cast<std::size_t>(e.key)]) {
                // Held from before the focus moved: its repeats and its release do nothing here.
                // A fresh press (there was a release we never saw) counts again.
                if (e.pressed && !e.echo) {
                    ignored_keys_[static_cast<std::size_t>(e.key)] = false;
                } else {
                    if (!e.pressed) ignored_keys_[static_cast<std::size_t>(e.key)] = false;
                    e.handled = true;
                    return;
                }
            }
            _key_or_text(e);
            break;
        case InputEventType::text: _key_or_text(e); break;
        case InputEventType::window_hidden: ignored_keys_.fill(false); break;
    }
}

void Gui::_deliver(Control& target, InputEvent& e) {
    // Up from the target through the controls it sits in, while they let the event pass. The
    // wheel goes on past controls that stop it until one uses it (a list of buttons scrolls).
    const bool bubbles = e.type == InputEventType::pointer_wheel;
    bool stopped = false;
    WeakRef<Node> at = target.weak_ref<Node>();
    while (Node* n = at.get()) {
        if (dynamic_cast<CanvasLayer*>(n)) return;
        WeakRef<Node> up = n->parent() ? n->parent()->weak_ref<Node>() : WeakRef<Node>();
        auto* c = dynamic_cast<Control*>(n);
        if (c && c->pointer_filter() != PointerFilter::ignore) {
            InputEvent local = e;
            local.handled = false;
            local.position = to_local(*c, e.position);
            const PointerFilter filter = c->pointer_filter();
            c->gui_input.emit(local);
            if (!local.handled && at.get()) c->_gui_input(local);
            if (local.handled || !at.get()) {
                e.handled = true;
                return;
            }
            if (filter == PointerFilter::stop) {
                stopped = true;
                if (!bubbles) break;
            }
        }
        at = up;
    }
    if (stopped) e.handled = true;
}

void Gui::_pointer_motion(InputEvent& e) {
    // While keys or code hold the focus, the pointer's first report (the window gaining the
    // mouse, with the pointer resting wherever it was) or a report of no movement lights nothing:
    // a keyboard player's pointer left over a button must not take the focus from the first one.
    const bool moved = pointer_known_ && e.position != pointer_;
    pointer_ = e.position;
    pointer_known_ = true;
    if (hover_out_ && !moved && !pressed_.get()) return;
    if (!tooltip_owner_.get()) rest_time_ = 0.0;
    Control* pressed = pressed_.get();
    if (pressed && pressed->is_inside_tree()) {
        // While a press is held its control has the pointer, and hovers only while under it.
        _set_hovered(control_at(pointer_) == pressed ? pressed : nullptr);
        _deliver(*pressed, e);
        return;
    }
    pressed_.reset();
    hover_out_ = false;
    Control* hit = control_at(pointer_);
    _set_hovered(hit);
    const WeakRef<Control> alive = hit ? hit->weak_ref<Control>() : WeakRef<Control>();
    _pointer_takes_focus(hit);
    if (Control* still = alive.get()) _deliver(*still, e);
}

void Gui::_pointer_button(InputEvent& e) {
    pointer_ = e.position;
    pointer_known_ = true;
    _hide_tooltip();
    Control* pressed = pressed_.get();
    if (pressed && !pressed->is_inside_tree()) {
        pressed_.reset();
        pressed = nullptr;
    }
    if (e.pressed) {
        if (pressed) {  // another button while one is held: same control
            _deliver(*pressed, e);
            return;
        }
        Control* hit = control_at(pointer_);
        _set_hovered(hit);
        if (!hit) return;
        pressed_ = hit->weak_ref<Control>();
        pressed_button_ = e.button;
        if (hit->focus_mode() != FocusMode::none) _focus(hit, true);  // shows no focus look
        if (Control* still = pressed_.get()) _deliver(*still, e);
        return;
    }
    if (pressed) {
        if (e.button == pressed_button_) pressed_.reset();
        _deliver(*pressed, e);
        if (!pressed_.get()) _refresh_hover();
        return;
    }
    if (Control* hit = control_at(pointer_)) _deliver(*hit, e);
}

void Gui::_pointer_wheel(InputEvent& e) {
    if (pointer_known_) e.position = pointer_;
    if (Control* hit = control_at(e.position)) _deliver(*hit, e);
}

void Gui::_touch(InputEvent& e) {
    // Any finger acts as the pointer while no other finger holds a press: a thumb resting on
    // the battle's fire button must not leave the overlay's buttons dead.
    if (pointer_finger_ >= 0 && e.finger != pointer_finger_) return;
    if (pointer_finger_ < 0 && !(e.type == InputEventType::touch && e.pressed)) return;
    InputEvent motion;
    motion.type = InputEventType::pointer_motion;
    motion.position = e.position;
    _pointer_motion(motion);
    if (e.type == InputEventType::touch_drag) {
        if (motion.handled) e.handled = true;
        return;
    }
    InputEvent button;
    button.type = InputEventType::pointer_button;
    button.button = 1;
    button.pressed = e.pressed;
    button.position = e.position;
    _pointer_button(button);
    if (button.handled) e.handled = true;
    pointer_finger_ = e.pressed && pressed_.get() ? e.finger : -1;
    if (pointer_finger_ < 0) {  // a lifted finger (or one on nothing) leaves nothing hovered
        _set_hovered(nullptr);
        pointer_known_ = false;
    }
}

void Gui::_key_or_text(InputEvent& e) {
    if (Control* f = focused()) {
        WeakRef<Control> alive = f->weak_ref<Control>();
        InputEvent local = e;
        local.handled = false;
        f->gui_input.emit(local);
        if (!local.handled && alive.get()) f->_gui_input(local);
        if (local.handled) e.handled = true;
    }
    if (!e.handled) _navigate_focus(e);  // focus_navigation.cpp
}

// [SECTION] hover and focus


Control* Gui::hovered() const { return hovered_.get(); }
Control* Gui::pressed_control() const { return pressed_.get(); }

void Gui::_set_hovered(Control* control) {
    Control* old = hovered_.get();
    if (old == control) return;
    hovered_ = control ? control->weak_ref<Control>() : WeakRef<Control>();
    rest_time_ = 0.0;
    _hide_tooltip();
    if (old) old->_set_hovered(false);
    if (control && hovered_.get() == control) control->_set_hovered(true);
}

void Gui::_put_hover_out() {
    hover_out_ = true;
    _set_hovered(nullptr);
}

void Gui::_pointer_takes_focus(Control* hit) {
    // The pointer on a control that takes focus takes the focus with it, so Enter and a click
    // both act on the one control that is lit. A field being typed in keeps its focus.
    if (!hit || hit == focused() || hit->focus_mode() != FocusMode::all || _is_disabled_button(*hit)) return;
    const Control* f = focused();
    if (!(f && f->_wants_text_input())) _focus(hit, true);
}

void Gui::_refresh_hover() {
    if (Control* pressed = pressed_.get(); pressed && pressed->is_inside_tree()) return;
    if (hover_out_) return;
    if (pointer_known_) {
        // Controls laid out (or moved) under a pointer that has moved since the focus was last
        // given by keys or code: what comes under it is lit, and takes the focus, as by motion.
        Control* hit = control_at(pointer_);
        const bool changed = hit != hovered_.get();
        _set_hovered(hit);
        if (changed) _pointer_takes_focus(hit);
        return;
    }
    Control* h = hovered_.get();
    if (h && (!h->is_inside_tree() || !h->is_visible_in_tree())) _set_hovered(nullptr);
}

Control* Gui::focused() const {
    Control* c = focused_.get();
    if (!c || !c->is_inside_tree() || c->tree() != &tree_ || c->is_queued_for_deletion() ||
        !c->is_visible_in_tree() || c->focus_mode() == FocusMode::none)
        return nullptr;
    return c;
}

void Gui::ignore_held_keys() {
    for (std::size_t k = 0; k < ignored_keys_.size(); ++k)
        ignored_keys_[k] = tree_.input().is_pressed(static_cast<Key>(k));
}

void Gui::set_focus(Control* control) {
    if (control && (control->focus_mode() == FocusMode::none || control->tree() != &tree_)) return;
    if (control) ignore_held_keys();  // a control given the focus; clearing it holds nothing back
    _focus(control, false);
}

void Gui::_focus(Control* control, bool by_pointer) {
    if (control && (control->focus_mode() == FocusMode::none || control->tree() != &tree_)) return;
    focus_visible_ = control != nullptr && !by_pointer;
    if (!by_pointer && control) _put_hover_out();
    Control* old = focused_.get();
    if (old == control) return;
    focused_ = control ? control->weak_ref<Control>() : WeakRef<Control>();
    if (old) {
        old->_focus_exited();
        old->focus_exited.emit();
    }
    if (control && focused_.get() == control) {
        control->_focus_entered();
        control->focus_entered.emit();
    }
    const Control* now = focused_.get();
    const bool wants_text = now && now->_wants_text_input();
    if (wants_text != text_input_on_) {
        text_input_on_ = wants_text;
        if (text_input_hook_) text_input_hook_(wants_text);
    }
}

void Gui::_check_focus() {
    // A focused control that was hidden, left the tree or stopped taking focus loses it.
    if (focused_.get() && !focused()) set_focus(nullptr);
    if (!focused_.get() && text_input_on_) {
        text_input_on_ = false;
        if (text_input_hook_) text_input_hook_(false);
    }
}

// [SECTION] layout pass

namespace {
/// Lays out every control, hidden ones too: the game reads the sizes of panels it has built
/// but not shown yet. Node kinds are told by their kind bits, not dynamic_cast.
void layout_node(Node& node, bool in_container) {
    const std::uint8_t kind = node.kind_bits();
    bool children_in_container = false;
    if (kind & NODE_KIND_CONTROL) {
        auto& c = static_cast<Control&>(node);
        if (!in_container) c._apply_anchors();
        c._layout_children();
        children_in_container = (kind & NODE_KIND_CONTAINER) != 0;
    }
    for (std::size_t i = 0; i < node.children().size(); ++i) {
        Node& child = *node.children()[i];
        if (child.is_queued_for_deletion()) continue;
        layout_node(child, children_in_container && child.is_kind(NODE_KIND_CONTROL));
    }
}
}  // namespace

namespace {
bool g_layout_requested = false;
constexpr int MAX_LAYOUT_PASSES = 4;  // wrapped text inside wrapped text settles in a few
}  // namespace

void request_layout_pass() { g_layout_requested = true; }

void Gui::layout() {
    for (int pass = 0; pass < MAX_LAYOUT_PASSES; ++pass) {
        g_layout_requested = false;
        layout_node(tree_.root(), false);
        if (!g_layout_requested) break;
    }
    _check_focus();
    _refresh_hover();
}

// [SECTION] tool tips

namespace {
BoxStyle tooltip_box() {
    BoxStyle s;
    s.bg_color = Color::from_bytes(20, 22, 32, 235);
    s.border_width = BoxSides::all(2);
    s.border_color = Color::from_bytes(255, 229, 106);
    s.content_margin = {8, 4, 8, 4};
    return s;
}
}  // namespace

const Label* Gui::tooltip_label() const {
    CanvasLayer* layer = tooltip_layer_.get();
    if (!layer || !layer->visible() || !tooltip_owner_.get()) return nullptr;
    return layer->get_node_as<Label>("Tooltip/Text");
}

void Gui::_hide_tooltip() {
    tooltip_owner_.reset();
    if (CanvasLayer* layer = tooltip_layer_.get()) layer->hide();
}

void Gui::_update_tooltip(double dt) {
    Control* h = hovered();
    if (!h || h->tooltip_text().empty() || !pointer_known_) {
        _hide_tooltip();
        return;
    }
    if (tooltip_owner_.get() == h) return;
    rest_time_ += dt;
    if (rest_time_ < tooltip_delay_) return;

    CanvasLayer* layer = tooltip_layer_.get();
    if (!layer) {
        layer = &tree_.root().create_child<CanvasLayer>("TooltipLayer", 1024);
        auto& panel = layer->create_child<PanelBox>("Tooltip", tooltip_box());
        panel.set_pointer_filter(PointerFilter::ignore);
        panel.create_child<Label>("Text");
        tooltip_layer_ = layer->weak_ref<CanvasLayer>();
    }
    auto* panel = layer->get_node_as<PanelBox>("Tooltip");
    auto* label = layer->get_node_as<Label>("Tooltip/Text");
    if (!panel || !label) return;
    const Theme* theme = h->find_theme();
    panel->set_theme(theme ? std::make_shared<const Theme>(*theme) : nullptr);
    label->set_text(h->tooltip_text());
    const Vec2 size = panel->combined_minimum_size();
    Vec2 at = pointer_ + Vec2{12.0, 18.0};
    at.x = std::clamp(at.x, 0.0, std::max(0.0, screen_size_.x - size.x));
    at.y = std::clamp(at.y, 0.0, std::max(0.0, screen_size_.y - size.y));
    panel->set_rect({at, size});
    layout_node(*layer, false);
    layer->show();
    tooltip_owner_ = h->weak_ref<Control>();
}

}  // namespace engine
