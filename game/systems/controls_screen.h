#pragma once
// CONTROLS: every action for the keyboard, the mouse, touch and a gamepad, and the place where
// the keyboard's and the gamepad's battle keys are changed. Opened from the options of the main
// menu and from the battle's pause menu, over either.
//
//   auto& controls = parent.add_child(std::make_unique<ControlsScreen>());
//   controls.open();                                        // the first key ready for Enter or A
//   controls.closed.connect(owner, [] { ... });             // BACK, Escape or B
//
// A slot pressed (Enter, A, click or tap) waits for the next fresh key or button: that one goes
// into the slot, unless another action has it or it is a menu key, which the message line says.
// Escape or B leaves the slot as it was; Backspace, Delete or the gamepad's Back empties it
// (each action keeps one key per device); a click or tap anywhere also gives up. Each change,
// and RESET TO DEFAULTS, is saved with the options at once.
#include <array>
#include <optional>

#include "engine/core/input.h"
#include "engine/core/node2d.h"
#include "engine/core/signal.h"
#include "game/systems/control_bindings.h"

namespace engine {
class Button;
class Label;
}  // namespace engine

namespace skyrend {

class ControlsScreen : public engine::CanvasLayer {
public:
    /// Above the battle's overlays and the menus, beside HOW TO PLAY.
    static constexpr int LAYER = 40;
    ControlsScreen();

    /// Shows it with the first slot focused; runs during the world pause.
    void open();
    /// Hides it (giving up a capture) and emits `closed`; nothing when already hidden.
    void close();
    bool is_open() const { return visible(); }
    /// The slot waiting for a key, if any.
    std::optional<BindingPlace> capturing() const { return capture_; }

    /// Emitted once each time it closes.
    engine::Signal<> closed;

    /// The button of one slot (its text: the key, or "-" for none).
    engine::Button* slot_button(BindingPlace place) const;
    engine::Label* title_label = nullptr;
    engine::Label* message_label = nullptr;  ///< what changed, what was refused, what to press
    engine::Label* other_devices_label = nullptr;  ///< mouse, touch and the menus' fixed keys
    engine::Button* reset_button = nullptr;
    engine::Button* back_button = nullptr;

    /// While a slot waits: the key or button for it, and nothing else hears it. Otherwise
    /// Escape and B close the screen; the rest goes to its buttons.
    void _input(engine::InputEvent& event) override;

private:
    void _build_table();
    void _start_capture(BindingPlace place);
    void _capture_key(const engine::InputEvent& event);
    void _end_capture(std::string message);
    void _reset_to_defaults();
    void _refresh();
    void _save() const;

    /// [action][device][slot]
    std::array<std::array<std::array<engine::Button*, BINDING_SLOTS>, 2>, BATTLE_ACTION_COUNT> slots_{};
    std::optional<BindingPlace> capture_;
};

}  // namespace skyrend
