#include "game/battle/battle_touch.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "engine/core/node2d.h"
#include "engine/ui/box_style.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "engine/ui/slider.h"
#include "game/battle/battle_controller.h"
#include "game/systems/options_manager.h"
#include "game/systems/ui_style.h"
#include "game/systems/ui_style_buttons.h"

namespace skyrend {

// [SECTION] the touch buttons

namespace {

using engine::Color;
using engine::Rect2;
using engine::Vec2;

/// Above the HUD (1), below the result and pause overlays (10, 11) and the countdown (20).
constexpr int TOUCH_LAYER = 5;

struct TouchButtonSpec {
    TouchAction action;
    const char* node_name;
    const char* caption;
    Rect2 rect;
    double corner_radius;  ///< 68 on a 136 px button makes it a full circle
    int caption_size;
};

/// In the order regions are tested. The smallest, PAUSE, is 88 px square: on a phone on its side
/// (844 x 390 CSS px, the picture at 0.54) that is still 47 CSS px, over the 44 a finger needs.
constexpr std::array<TouchButtonSpec, 4> TOUCH_BUTTONS{{
    {TouchAction::pause, "PauseButton", "X", {36, 586, 88, 88}, 0.0, 30},
    {TouchAction::fire, "FireButton", "FIRE", {164, 544, 136, 136}, 68.0, 26},
    {TouchAction::left, "LeftButton", "<", {900, 544, 136, 136}, 68.0, 26},
    {TouchAction::right, "RightButton", ">", {1072, 544, 136, 136}, 68.0, 26},
}};

constexpr Color TOUCH_CAPTION = UiStyle::COLOR_GOLD.with_alpha(0.64);
constexpr Color TOUCH_CAPTION_OUTLINE = UiStyle::COLOR_INK.with_alpha(0.58);
constexpr Color TOUCH_FILL = palette_detail::rgb(0x1e1834, 0.08);
constexpr Color TOUCH_BORDER = UiStyle::COLOR_GOLD.with_alpha(0.42);
constexpr Color TOUCH_SHADOW = UiStyle::COLOR_INK.with_alpha(0.34);

engine::BoxStyle touch_button_box(double corner_radius) {
    engine::BoxStyle box;
    box.bg_color = TOUCH_FILL;
    box.border_width = engine::BoxSides::all(5.0);
    box.border_color = TOUCH_BORDER;
    box.corner_radius = engine::BoxCorners::all(corner_radius);
    box.corner_detail = 16;
    box.shadow_color = TOUCH_SHADOW;
    box.shadow_size = 5.0;
    box.shadow_offset = {0.0, 3.0};
    return box;
}

/// A drawing of a button: no pointer, no focus, the same look whatever happens to it.
std::unique_ptr<engine::Button> make_touch_button(const TouchButtonSpec& spec, const engine::FontRef& font) {
    auto button = std::make_unique<engine::Button>(spec.node_name, spec.caption);
    button->set_pointer_filter(engine::PointerFilter::ignore);
    button->set_focus_mode(engine::FocusMode::none);
    // Only the normal look is set: hover and pressed fall back to it.
    button->set_style(engine::ButtonState::normal, touch_button_box(spec.corner_radius));
    button->set_text_color(engine::ButtonState::normal, TOUCH_CAPTION);
    engine::LabelStyle text;
    text.font = font;
    text.size = spec.caption_size;
    text.outline_size = 3;
    text.outline_color = TOUCH_CAPTION_OUTLINE;
    button->set_text_style(std::move(text));
    button->set_rect(spec.rect);
    return button;
}

/// The layer that hears raw touches before the UI controls and hands them to the helper.
class TouchControlsLayer : public engine::CanvasLayer {
public:
    explicit TouchControlsLayer(BattleTouch& touch) : engine::CanvasLayer("TouchControls", TOUCH_LAYER), touch_(touch) {}
    void _input(engine::InputEvent& event) override { touch_._input(event); }

private:
    BattleTouch& touch_;
};

template <class T>
void run_during_pause(T* node) {
    if (node) node->set_process_mode(engine::ProcessMode::always);
}

}  // namespace

std::string_view touch_action_name(TouchAction action) {
    switch (action) {
        case TouchAction::pause: return "pause";
        case TouchAction::fire: return "fire";
        case TouchAction::left: return "left";
        case TouchAction::right: return "right";
    }
    return "";
}

// [SECTION] set-up

void BattleTouch::_setup() {
    _style_overlay_buttons();
    _setup_overlay_buttons();
    _build_touch_controls();
}

void BattleTouch::_style_overlay_buttons() {
    for (engine::Button* button : battle_._overlay_buttons()) skyrend::_apply_button_theme(*button);
    // WATCH REPLAY belongs to the replays; it looks like the result's other buttons.
    if (auto* watch = battle_.get_node_as<engine::Button>("Overlay/WatchReplayButton")) skyrend::_apply_button_theme(*watch);
}

void BattleTouch::_setup_overlay_buttons() {
    if (battle_.overlay_panel) battle_.overlay_panel->set_style(UiStyle::panel_stylebox());
    if (battle_.pause_panel) battle_.pause_panel->set_style(UiStyle::panel_stylebox());
    if (auto* panel = battle_.quit_confirm_overlay ? battle_.quit_confirm_overlay->get_node_as<engine::Panel>("Panel")
                                                   : nullptr)
        panel->set_style(UiStyle::panel_stylebox());
    if (auto* question = battle_.quit_confirm_overlay
                             ? battle_.quit_confirm_overlay->get_node_as<engine::Label>("QuestionLabel")
                             : nullptr)
        question->set_style(UiStyle::_make_medium_label_settings());
    run_during_pause(battle_.overlay);
    run_during_pause(battle_.pause_overlay);
    run_during_pause(battle_.quit_confirm_overlay);
    run_during_pause(battle_.pause_options_overlay);
    if (battle_.pause_options_overlay) {
        if (auto* panel = battle_.pause_options_overlay->get_node_as<engine::Panel>("Panel"))
            panel->set_style(UiStyle::panel_stylebox());
        if (auto* title = battle_.pause_options_overlay->get_node_as<engine::Label>("TitleLabel"))
            title->set_style(UiStyle::_make_medium_label_settings());
        for (engine::Label* label : {battle_.pause_music_label, battle_.pause_sfx_label})
            if (label) label->set_style(UiStyle::_make_small_label_settings(24));
        for (engine::Slider* slider : {battle_.pause_music_slider, battle_.pause_sfx_slider}) {
            if (!slider) continue;
            UiStyle::style_volume_slider(*slider);
            run_during_pause(slider);
        }
    }
    for (engine::Button* button : battle_._overlay_buttons()) run_during_pause(button);
    // The result sequences show the ones each result needs.
    for (engine::Button* button :
         {battle_.continue_button, battle_.exit_button, battle_.restart_button, battle_.main_menu_button})
        if (button) button->set_visible(false);
    // The presses are wired by the battle itself when it finds its objects.
}

void BattleTouch::_build_touch_controls() {
    auto layer = std::make_unique<TouchControlsLayer>(*this);
    layer->set_process_mode(engine::ProcessMode::always);
    const engine::FontRef font = UiStyle::_load_ui_font(UiScreen::battle);
    touch_regions.clear();
    for (const TouchButtonSpec& spec : TOUCH_BUTTONS) {
        layer->add_child(make_touch_button(spec, font));
        touch_regions[spec.action] = spec.rect;
    }
    touch_controls_layer = &battle_.add_child(std::move(layer));
    set_visible(true);  // visible exactly when the option is on
}

// [SECTION] visibility

void BattleTouch::set_visible(bool visible) {
    const OptionsManager* options = OptionsManager::instance();
    const bool shown = visible && options && options->touch_controls_enabled && touch_controls_layer;
    if (touch_controls_layer) touch_controls_layer->set_visible(shown);
    if (!shown) _clear_touch_control_state();
    // While the buttons show, the mouse presses them; otherwise it aims and fires itself.
    if (auto* turret = dynamic_cast<TouchControlled*>(battle_.turret)) turret->set_pointer_controls_enabled(!shown);
}

bool BattleTouch::is_visible() const { return touch_controls_layer && touch_controls_layer->visible(); }

// [SECTION] fingers

void BattleTouch::_input(engine::InputEvent& event) {
    if (!is_visible()) return;
    if (event.type == engine::InputEventType::touch) _handle_screen_touch(event);
    else if (event.type == engine::InputEventType::touch_drag) _handle_screen_drag(event);
    else if (event.type == engine::InputEventType::pointer_button && event.button == 1) {
        // A real mouse's left button works the buttons as one more finger. (SDL's own mouse
        // events made from touches never get here: the touches themselves already did.)
        engine::InputEvent as_finger = event;
        as_finger.type = engine::InputEventType::touch;
        as_finger.finger = MOUSE_FINGER;
        _handle_screen_touch(as_finger);
        if (as_finger.handled) event.set_handled();
    } else if (event.type == engine::InputEventType::pointer_motion && touch_active_actions.count(MOUSE_FINGER)) {
        engine::InputEvent as_drag = event;
        as_drag.type = engine::InputEventType::touch_drag;
        as_drag.finger = MOUSE_FINGER;
        _handle_screen_drag(as_drag);
        if (as_drag.handled) event.set_handled();
    }
}

std::optional<TouchAction> BattleTouch::_touch_action_at(Vec2 point) const {
    for (const TouchButtonSpec& spec : TOUCH_BUTTONS) {
        const auto region = touch_regions.find(spec.action);
        if (region != touch_regions.end() && region->second.has_point(point)) return spec.action;
    }
    return std::nullopt;
}

void BattleTouch::_handle_screen_touch(engine::InputEvent& event) {
    const int finger = event.finger;
    if (event.pressed) {
        // A finger that goes down again without having been lifted (a lost release) lets go of
        // what it held first, so no count is left raised for good.
        if (const auto held = touch_active_actions.find(finger); held != touch_active_actions.end()) {
            const TouchAction stale = held->second;
            touch_active_actions.erase(held);
            _set_touch_action_active(stale, false);
        }
        const std::optional<TouchAction> action = _touch_action_at(event.position);
        if (!action) return;
        touch_active_actions[finger] = *action;
        _set_touch_action_active(*action, true);  // "pause" may clear all of this at once
        event.set_handled();
        return;
    }
    const auto held = touch_active_actions.find(finger);
    if (held == touch_active_actions.end()) return;
    const TouchAction action = held->second;
    touch_active_actions.erase(held);
    _set_touch_action_active(action, false);
    event.set_handled();
}

void BattleTouch::_handle_screen_drag(engine::InputEvent& event) {
    const auto held = touch_active_actions.find(event.finger);
    if (held == touch_active_actions.end()) return;
    event.set_handled();
    const TouchAction old_action = held->second;
    // Fire and pause stay with their finger wherever it goes until it is lifted.
    if (old_action == TouchAction::fire || old_action == TouchAction::pause) return;
    const std::optional<TouchAction> now = _touch_action_at(event.position);
    // An aiming finger that slides off its button keeps aiming.
    if (!now || (*now != TouchAction::left && *now != TouchAction::right)) return;
    if (*now == old_action) return;
    held->second = *now;
    _set_touch_action_active(old_action, false);
    _set_touch_action_active(*now, true);
}

// [SECTION] actions

void BattleTouch::_set_touch_action_active(TouchAction action, bool active) {
    const auto step = [active](int& count) { count = active ? count + 1 : std::max(0, count - 1); };
    switch (action) {
        case TouchAction::pause:
            if (active && !battle_.game_over && !battle_.paused_by_menu) battle_._open_pause_menu();
            return;
        case TouchAction::fire:
            step(touch_fire_count);
            _send_touch_fire();
            return;
        case TouchAction::left:
            step(touch_left_count);
            _update_touch_aim_from_counts();
            return;
        case TouchAction::right:
            step(touch_right_count);
            _update_touch_aim_from_counts();
            return;
    }
}

void BattleTouch::_update_touch_aim_from_counts() {
    double aim = 0.0;
    if (touch_left_count > 0) aim -= 1.0;
    if (touch_right_count > 0) aim += 1.0;
    if (auto* turret = dynamic_cast<TouchControlled*>(battle_.turret)) turret->set_touch_aim_input(aim);
}

void BattleTouch::_send_touch_fire() const {
    if (auto* turret = dynamic_cast<TouchControlled*>(battle_.turret)) turret->set_touch_fire_pressed(touch_fire_count > 0);
}

void BattleTouch::_clear_touch_control_state() {
    touch_active_actions.clear();
    touch_left_count = 0;
    touch_right_count = 0;
    touch_fire_count = 0;
    _send_touch_fire();
    _update_touch_aim_from_counts();
}

}  // namespace skyrend
