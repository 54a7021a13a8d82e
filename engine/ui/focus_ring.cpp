#include "engine/ui/focus_ring.h"

#include "engine/core/scene_tree.h"
#include "engine/ui/control.h"
#include "engine/ui/focus_navigation.h"
#include "engine/ui/gui.h"

namespace engine {

void FocusRing::_draw(Canvas& canvas) { gui_._draw_focus_look(canvas); }

// The Gui's focus look and keyboard navigation live here, beside the ring, so gui.cpp keeps only
// the hooks that call them.

void Gui::set_focus_look(FocusLook look) {
    focus_look_ = std::move(look);
    if (!focus_look_ || focus_layer_.get()) return;
    auto& layer = tree_.root().create_child<CanvasLayer>("FocusLayer", FOCUS_RING_LAYER);
    layer.add_child(std::make_unique<FocusRing>(*this));
    focus_layer_ = layer.weak_ref<CanvasLayer>();
}

void Gui::_draw_focus_look(Canvas& canvas) const {
    if (!focus_look_ || !focus_visible()) return;
    focus_look_(canvas, focused()->global_rect());
}

void Gui::_navigate_focus(InputEvent& e) {
    if (e.type != InputEventType::key || !e.pressed) return;
    const auto move = focus_move_for_key(e.key, tree_.input().is_pressed(Key::shift));
    if (!move) return;
    const auto reachable = navigable_controls(*this, tree_.root());
    Control* current = focused();
    Control* target = find_focus_target(reachable, current, *move);
    if (!target) {
        // Nothing further that way: the focus stays, and shows, but the key is still used up.
        if (current) {
            focus_visible_ = true;
            e.handled = true;
        }
        return;
    }
    _focus(target, false);  // keeps the keys held as they are: this one is in use
    e.handled = true;
}

}  // namespace engine
