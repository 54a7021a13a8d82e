#pragma once
// The on-screen controls of a touch screen and the looks of the battle's overlay buttons.
//
// Four drawn buttons (pause, fire, aim left, aim right) sit on their own screen layer,
// `TouchControls`, which runs during the world pause. They are not UI controls: the layer reads
// raw touch events finger by finger before the UI controls see them, so several fingers can
// hold several buttons and an aiming finger can slide from one aiming button to the other. A
// real mouse's left button holds them as one more finger (`MOUSE_FINGER`); the mouse events SDL
// makes up from touches are dropped where SDL's events are read, so a touch counts once.
// What the fingers hold becomes the turret's touch aim (−1, 0 or 1) and touch fire.
//
//   battle.touch._setup();               // start of the battle: the layer and the button looks
//   battle.touch.set_visible(true);      // shown only while the touch option is on
//   battle.touch.touch_left_count;       // fingers holding "left" now
//
// Contents: actions · the helper (state, set-up, visibility, fingers, actions).
#include <map>
#include <optional>
#include <string_view>

#include "engine/core/input.h"
#include "engine/math/rect.h"
#include "engine/math/vec2.h"

namespace engine {
class Button;
class CanvasLayer;
}  // namespace engine

namespace skyrend {

class BattleController;

/// What a touch button does while a finger holds it.
enum class TouchAction { pause, fire, left, right };

/// The action's name: "pause", "fire", "left" or "right".
std::string_view touch_action_name(TouchAction action);

class BattleTouch {
public:
    /// The finger index the mouse's left button holds the buttons as (beyond any real finger).
    static constexpr int MOUSE_FINGER = 64;

    explicit BattleTouch(BattleController& battle) : battle_(battle) {}

    // --- state ----------------------------------------------------------------------------
    /// The layer `TouchControls`, a child of the battle (non-owning; null before `_setup`).
    engine::CanvasLayer* touch_controls_layer = nullptr;
    /// Each action's region in screen pixels (left ≤ x < left + width, likewise for y).
    std::map<TouchAction, engine::Rect2> touch_regions;
    /// The action each finger (by touch index) holds now.
    std::map<int, TouchAction> touch_active_actions;
    int touch_left_count = 0;    ///< fingers holding "left"; never below 0
    int touch_right_count = 0;   ///< fingers holding "right"; never below 0
    int touch_fire_count = 0;    ///< fingers holding "fire"; never below 0

    // --- set-up ---------------------------------------------------------------------------
    /// Start of the battle: styles the seven overlay buttons, sets the overlays up, and builds
    /// the touch layer, visible exactly when the touch option is on.
    void _setup();
    /// The panels' look, the overlays and their buttons running during the pause, the four
    /// result buttons hidden.
    void _setup_overlay_buttons();
    /// The battle's button look (`_apply_button_theme`) on each of the seven overlay buttons.
    void _style_overlay_buttons();
    /// Builds `TouchControls` with its four buttons and registers their regions.
    void _build_touch_controls();

    // --- visibility -----------------------------------------------------------------------
    /// Shows the layer when `visible` and the touch option are both on; hides it otherwise.
    /// Whenever it ends up hidden, every finger is forgotten and the turret's touch input reset.
    void set_visible(bool visible);
    /// True while the layer exists and shows: only then does it take touch events.
    bool is_visible() const;

    // --- fingers --------------------------------------------------------------------------
    /// A raw event from the layer: touches and drags are handled while visible, others ignored.
    void _input(engine::InputEvent& event);
    /// A finger pressed or lifted; marks the event handled when it concerns a touch button.
    void _handle_screen_touch(engine::InputEvent& event);
    /// A finger moved; marks the event handled when the finger holds a touch button.
    void _handle_screen_drag(engine::InputEvent& event);
    /// The first region holding `point`, tested pause, fire, left, right; none when outside all.
    std::optional<TouchAction> _touch_action_at(engine::Vec2 point) const;

    // --- actions --------------------------------------------------------------------------
    /// A finger starts or stops holding `action`.
    void _set_touch_action_active(TouchAction action, bool active);
    /// Hands the turret −1 for any finger on left, +1 for any on right, their sum when both.
    void _update_touch_aim_from_counts();
    /// Forgets every finger, zeroes the counts, releases the turret's touch fire and aim.
    void _clear_touch_control_state();

private:
    void _send_touch_fire() const;

    BattleController& battle_;
};

}  // namespace skyrend
