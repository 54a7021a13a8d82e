#pragma once
// Input as the game sees it: events handed down the tree, and the keyboard state.
// The platform layer (engine/input) turns SDL events into these.
#include <array>
#include <cstdint>
#include <string>

#include "engine/math/vec2.h"

namespace engine {

/// The keys the game knows. Anything else arrives as Key::unknown.
enum class Key : std::uint8_t {
    unknown, left, right, up, down, a, d, w, s, r, space, enter, escape, backspace, del, tab,
    home, end, f1, f2, f3, f4, f11, shift, alt,
    // A gamepad's buttons that have no keyboard twin (its d-pad arrives as the arrow keys), and
    // its left stick pushed well over to a side: menus walk with it as with the arrows, while
    // the battle aims with the stick's own deflection.
    pad_a, pad_b, pad_start, pad_fire, pad_stick_left, pad_stick_right, pad_stick_up, pad_stick_down,
    // Added later, so only ever appended: a recorded replay keeps keys by their number. The
    // gamepad's other buttons (pad_lt is the left trigger pulled past its point), then the rest
    // of the keyboard a player may bind a battle action to.
    pad_x, pad_y, pad_lb, pad_rb, pad_lt, pad_back, pad_l3, pad_r3,
    b, c, e, f, g, h, i, j, k, l, m, n, o, p, q, t, u, v, x, y, z,
    num0, num1, num2, num3, num4, num5, num6, num7, num8, num9,
    kp0, kp1, kp2, kp3, kp4, kp5, kp6, kp7, kp8, kp9,
    ctrl, insert, page_up, page_down, comma, period, slash, semicolon, apostrophe,
    left_bracket, right_bracket, minus, equals, backslash, backquote,
    f5, f6, f7, f8, f9, f10, f12,
    count
};

/// A key only a gamepad makes (its d-pad arrives as the arrows, which the keyboard has too).
constexpr bool is_gamepad_key(Key k) {
    return (k >= Key::pad_a && k <= Key::pad_stick_down) || (k >= Key::pad_x && k <= Key::pad_r3);
}
/// A key event counts as the gamepad's when a gamepad made it or only a gamepad has that key.
inline bool is_gamepad_key_event(Key k, bool from_gamepad) { return from_gamepad || is_gamepad_key(k); }

/// Keys that activate the focused button or check box: Enter and the gamepad's A. Never Space,
/// the battle's fire key.
constexpr bool is_confirm_key(Key k) { return k == Key::enter || k == Key::pad_a; }
/// Keys that back out of a menu or overlay: Escape and the gamepad's B.
constexpr bool is_back_key(Key k) { return k == Key::escape || k == Key::pad_b; }
/// The arrow key a menu takes `k` for: the arrows themselves and the left stick's sides.
constexpr Key menu_arrow(Key k) {
    switch (k) {
        case Key::pad_stick_left: return Key::left;
        case Key::pad_stick_right: return Key::right;
        case Key::pad_stick_up: return Key::up;
        case Key::pad_stick_down: return Key::down;
        default: return k;
    }
}

/// The kind of device an event came from (what a screen explains the controls for).
enum class InputDevice : std::uint8_t { keyboard, mouse, touch, gamepad };

enum class InputEventType : std::uint8_t {
    key,            ///< a key went down (`pressed`, `echo` for repeats) or up
    text,           ///< typed text (UTF-8 in `text`)
    pointer_motion, ///< mouse moved; `position` in 1280 × 720 coordinates
    pointer_button, ///< mouse button `button` (1 = left) pressed or released at `position`
    pointer_wheel,  ///< wheel moved by `wheel` (positive: away from the player)
    touch,          ///< finger `finger` pressed or released at `position`
    touch_drag,     ///< finger `finger` moved to `position`
    window_hidden,  ///< the window lost the focus or was minimised (held keys are released)
};

struct InputEvent {
    InputEventType type = InputEventType::key;
    Key key = Key::unknown;
    bool pressed = false;
    bool echo = false;
    bool from_gamepad = false;  ///< a key event made by a gamepad (its d-pad arrives as arrows)
    int button = 0;
    int finger = 0;  ///< touch index, 0 for the first finger down
    Vec2 position;
    Vec2 wheel;
    std::string text;
    bool handled = false;  ///< set by a receiver; the event then goes no further

    void set_handled() { handled = true; }
};

/// Keyboard state for the current frame: held keys and the keys that went down this frame.
class InputState {
public:
    bool is_pressed(Key k) const { return held_[index(k)]; }
    bool is_just_pressed(Key k) const { return just_pressed_[index(k)]; }
    bool is_just_released(Key k) const { return just_released_[index(k)]; }
    /// Held now, or pressed since the last frame and already let go: a tap that began and ended
    /// within one frame's input still counts for that frame (a quick tap on a slow device).
    bool is_down_this_frame(Key k) const { return held_[index(k)] || just_pressed_[index(k)]; }
    /// As `is_down_this_frame`, counting only the presses of one side: the keyboard's
    /// (`gamepad` false) or a gamepad's. A d-pad arrow and the keyboard's arrow are apart here,
    /// so a binding of one leaves the other alone.
    bool is_down_this_frame_on(Key k, bool gamepad) const {
        const auto side = static_cast<std::size_t>(gamepad);
        return side_held_[side][index(k)] || side_just_pressed_[side][index(k)];
    }
    /// Pressed since the last frame on one side (see `is_down_this_frame_on`).
    bool is_just_pressed_on(Key k, bool gamepad) const { return side_just_pressed_[static_cast<std::size_t>(gamepad)][index(k)]; }
    Vec2 pointer_position() const { return pointer_; }
    /// Mouse button `button` (1 left, 2 middle, 3 right) held now, or pressed since the last
    /// frame and already let go (a quick click counts for its frame, as a quick tap does).
    bool is_mouse_down_this_frame(int button) const {
        return valid_button(button) && (mouse_held_[button] || mouse_just_pressed_[button]);
    }
    bool is_mouse_pressed(int button) const { return valid_button(button) && mouse_held_[button]; }
    /// The mouse moved or a mouse button went down since the last frame: the mouse is in use.
    bool pointer_used_this_frame() const { return pointer_used_; }
    /// The device of the last press, motion or stick push (the keyboard before any).
    InputDevice last_device() const { return last_device_; }
    /// Analog aim from a gamepad's stick, −1 (left) .. 1 (right), dead zone already taken off.
    double aim_axis() const { return aim_axis_; }
    void set_aim_axis(double value) {
        aim_axis_ = value;
        if (value != 0.0) last_device_ = InputDevice::gamepad;
    }

    /// Called by the platform layer as events arrive.
    void apply(const InputEvent& e) {
        // Escape is every desktop player's pause key, the mouse player's too: it tells nothing.
        if (e.type == InputEventType::key && e.pressed && e.key != Key::unknown && e.key != Key::escape)
            last_device_ = is_gamepad_key_event(e.key, e.from_gamepad) ? InputDevice::gamepad : InputDevice::keyboard;
        else if (e.type == InputEventType::touch || e.type == InputEventType::touch_drag)
            last_device_ = InputDevice::touch;
        else if (e.type == InputEventType::pointer_motion || (e.type == InputEventType::pointer_button && e.pressed))
            last_device_ = InputDevice::mouse;
        if (e.type == InputEventType::key && !e.echo) {
            const auto i = index(e.key);
            if (e.pressed && !held_[i]) just_pressed_[i] = true;
            if (!e.pressed && held_[i]) just_released_[i] = true;
            held_[i] = e.pressed;
            const auto side = static_cast<std::size_t>(is_gamepad_key_event(e.key, e.from_gamepad));
            if (e.pressed && !side_held_[side][i]) side_just_pressed_[side][i] = true;
            side_held_[side][i] = e.pressed;
        } else if (e.type == InputEventType::pointer_motion || e.type == InputEventType::pointer_button) {
            pointer_ = e.position;
            if (e.type == InputEventType::pointer_motion || e.pressed) pointer_used_ = true;
            if (e.type == InputEventType::pointer_button && valid_button(e.button)) {
                if (e.pressed && !mouse_held_[e.button]) mouse_just_pressed_[e.button] = true;
                mouse_held_[e.button] = e.pressed;
            }
        }
    }
    /// Called once a frame, after the frame has run: "just pressed" lasts one frame.
    void end_frame() {
        just_pressed_.fill(false);
        just_released_.fill(false);
        for (auto& side : side_just_pressed_) side.fill(false);
        mouse_just_pressed_.fill(false);
        pointer_used_ = false;
    }
    /// Forgets every held key (focus lost, scene change in tests).
    void release_all() {
        held_.fill(false);
        for (auto& side : side_held_) side.fill(false);
        mouse_held_.fill(false);
        aim_axis_ = 0.0;
        end_frame();
    }

private:
    static std::size_t index(Key k) { return static_cast<std::size_t>(k); }
    static constexpr int MOUSE_BUTTONS = 6;
    static bool valid_button(int b) { return b > 0 && b < MOUSE_BUTTONS; }
    static constexpr std::size_t N = static_cast<std::size_t>(Key::count);
    std::array<bool, N> held_{};
    std::array<bool, N> just_pressed_{};
    std::array<bool, N> just_released_{};
    std::array<std::array<bool, N>, 2> side_held_{};          ///< [0] the keyboard's, [1] a gamepad's
    std::array<std::array<bool, N>, 2> side_just_pressed_{};
    std::array<bool, MOUSE_BUTTONS> mouse_held_{};
    std::array<bool, MOUSE_BUTTONS> mouse_just_pressed_{};
    bool pointer_used_ = false;
    InputDevice last_device_ = InputDevice::keyboard;
    Vec2 pointer_;
    double aim_axis_ = 0.0;
};

}  // namespace engine
