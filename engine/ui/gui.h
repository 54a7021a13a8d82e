#pragma once
// The UI's per-tree service: hands pointer, touch and keyboard events to controls, keeps track
// of hover, the pressed control and the keyboard focus, and lays controls out once a frame.
//
//   SceneTree tree;
//   Gui& gui = Gui::install(tree);    // lives as long as the tree
//   ... build controls under the current scene ...
//   tree.step(dt);                    // the layout pass runs at the end of every frame
//   gui.layout();                     // or at once, e.g. in a test right after building
//
// Pointer events go to the top-most visible control under the pointer that does not ignore
// it (screen layers above the battlefield, later-drawn above earlier), and up through the
// controls it sits in while they let them pass; the wheel goes on past controls that stop it
// until one scrolls, so a list of buttons still scrolls. A press makes that control the
// pressed one: motion and the release go to it wherever the pointer is. A finger that comes
// down while no other finger holds a press acts as the pointer until it lifts; the others are
// left to the game. Keys and typed text go to the focused control; arrows and Tab that it
// leaves unused move the focus (focus_navigation.h), shown by the focus look. A handled
// event goes no further (the game's unhandled-input hooks never see it).
//
// One control is lit at a time: the pointer coming onto a control that takes focus moves the
// focus there (without the focus look), and a focus moved by keys or code puts the hover out
// until the pointer moves again (its first report in a window, made without moving, is no move). Focus given by code (a screen or overlay opening) also makes
// every key held at that moment dead to the UI until it is let go: a key still held from the
// battle neither moves the new focus by its repeats nor presses anything.
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/input.h"
#include "engine/core/weak_ref.h"
#include "engine/math/rect.h"
#include "engine/math/vec2.h"

namespace engine {

class Canvas;
class Control;
class Label;
class Node;
class SceneTree;
class CanvasLayer;

class Gui {
public:
    /// The UI of `tree`, created on first call: becomes the tree's UI input handler and adds the
    /// layout pass (and tool tips) to the end of every frame. Lives as long as the tree.
    static Gui& install(SceneTree& tree);
    /// The UI installed on a tree, or null.
    static Gui* of(const SceneTree* tree);

    ~Gui();
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    /// Delivers one event to the controls; sets `handled` when one took it.
    void handle_input(InputEvent& event);
    /// Sizes and places every control in the tree now (then updates hover and focus).
    void layout();

    /// The top-most control at a screen point that takes the pointer, or null.
    Control* control_at(Vec2 screen_point) const;
    /// Non-owning; null when nothing is hovered.
    Control* hovered() const;
    /// The control that took the last press while its button is held; null otherwise.
    Control* pressed_control() const;
    /// The control with the keyboard focus, or null.
    Control* focused() const;
    /// Moves the focus (null clears it); controls with focus mode none are refused. Focus given
    /// this way (code, keyboard navigation) shows the focus look; a click's does not.
    void set_focus(Control* control);
    /// True while the focused control shows the focus look.
    bool focus_visible() const { return focus_visible_ && focused() != nullptr; }
    /// Every key held now is ignored by the UI (its repeats and its release) until let go; a
    /// fresh press counts again. `set_focus` does this itself.
    void ignore_held_keys();
    /// True while `key` is held from before the focus last moved by code (see above).
    bool is_key_ignored(Key key) const { return ignored_keys_[static_cast<std::size_t>(key)]; }

    /// How the focus looks: called in the draw pass, above every screen, with the focused
    /// control's screen rectangle (the UI style kit sets it once). Null draws nothing.
    using FocusLook = std::function<void(Canvas&, const Rect2&)>;
    void set_focus_look(FocusLook look);

    /// Size of the area top-level controls anchor to, pixels (1280 × 720 at start).
    Vec2 screen_size() const { return screen_size_; }
    void set_screen_size(Vec2 size) { screen_size_ = size; }

    /// Called with true when a control that takes typed text gets the focus and false when it
    /// loses it (the platform shows or hides an on-screen keyboard).
    void set_text_input_hook(std::function<void(bool)> hook) { text_input_hook_ = std::move(hook); }

    /// Seconds the pointer must rest on a control before its tool tip shows (0.5 at start).
    void set_tooltip_delay(double seconds) { tooltip_delay_ = seconds; }
    /// The label showing the current tool tip, or null when none is shown.
    const Label* tooltip_label() const;

    /// For the focus ring: draws the focus look around the focused control, when shown.
    void _draw_focus_look(Canvas& canvas) const;

private:
    explicit Gui(SceneTree& tree);
    void _pointer_motion(InputEvent& e);
    void _pointer_button(InputEvent& e);
    void _pointer_wheel(InputEvent& e);
    void _touch(InputEvent& e);
    void _key_or_text(InputEvent& e);
    void _navigate_focus(InputEvent& e);
    void _focus(Control* control, bool by_pointer);
    void _put_hover_out();
    void _pointer_takes_focus(Control* hit);
    void _deliver(Control& target, InputEvent& e);
    void _set_hovered(Control* control);
    void _refresh_hover();
    void _check_focus();
    void _update_tooltip(double dt);
    void _hide_tooltip();

    SceneTree& tree_;
    Vec2 screen_size_;
    Vec2 pointer_;
    bool pointer_known_ = false;
    WeakRef<Control> hovered_;
    WeakRef<Control> pressed_;
    int pressed_button_ = 0;
    int pointer_finger_ = -1;  ///< the finger holding a press as the pointer, or -1
    WeakRef<Control> focused_;
    bool focus_visible_ = false;
    bool hover_out_ = false;  ///< keys or code moved the focus: no hover until the pointer moves
    std::array<bool, static_cast<std::size_t>(Key::count)> ignored_keys_{};
    FocusLook focus_look_;
    WeakRef<CanvasLayer> focus_layer_;
    std::function<void(bool)> text_input_hook_;
    bool text_input_on_ = false;
    // Tool tips.
    double tooltip_delay_ = 0.5;
    double rest_time_ = 0.0;
    WeakRef<CanvasLayer> tooltip_layer_;
    WeakRef<Control> tooltip_owner_;
};

/// The size top-level controls anchor to in this tree: its UI's screen size, or 1280 × 720.
Vec2 ui_screen_size(const SceneTree* tree);

/// Called by a control whose minimum size changed with the width it was given (wrapped text):
/// the layout pass runs once more so the containers around it make room in the same frame.
void request_layout_pass();

}  // namespace engine
