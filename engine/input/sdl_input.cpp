/*
 * Maps SDL key codes, script names and engine keys to one another, and translates SDL events into
 * engine events. Two constant tables hold the key data, and the lookups scan them in order and
 * return the first match. The translator also remembers which SDL finger holds which small index:
 * a finger down claims a slot, motion looks it up, and a finger up frees it after the event is
 * built. Finger positions are scaled by the logical size, so with the default size a touch at
 * (0.5, 0.5) lands at (640, 360).
 */
#include "engine/input/sdl_input.h"

#include <string>

namespace engine {

namespace {
// One row serves the lookups in both directions, so a key added to the table gains its code and
// its script name together.
struct KeyName {
    Key key;
    SDL_Keycode code;
    const char* name;
};
// Names must be lower case, because key_from_name lowers its input before comparing. Shift, alt
// and ctrl list only their left-hand code; key_from_sdl handles the right-hand ones.
constexpr KeyName KEYS[] = {
    {Key::left, SDLK_LEFT, "left"},       {Key::right, SDLK_RIGHT, "right"},
    {Key::up, SDLK_UP, "up"},             {Key::down, SDLK_DOWN, "down"},
    {Key::a, SDLK_a, "a"},                {Key::d, SDLK_d, "d"},
    {Key::w, SDLK_w, "w"},                {Key::s, SDLK_s, "s"},
    {Key::r, SDLK_r, "r"},                {Key::space, SDLK_SPACE, "space"},
    {Key::enter, SDLK_RETURN, "enter"},   {Key::escape, SDLK_ESCAPE, "escape"},
    {Key::backspace, SDLK_BACKSPACE, "backspace"}, {Key::del, SDLK_DELETE, "delete"},
    {Key::tab, SDLK_TAB, "tab"},          {Key::home, SDLK_HOME, "home"},
    {Key::end, SDLK_END, "end"},          {Key::f1, SDLK_F1, "f1"},
    {Key::f2, SDLK_F2, "f2"},             {Key::f3, SDLK_F3, "f3"},
    {Key::f4, SDLK_F4, "f4"},             {Key::f11, SDLK_F11, "f11"},
    {Key::shift, SDLK_LSHIFT, "shift"},   {Key::alt, SDLK_LALT, "alt"},
    {Key::b, SDLK_b, "b"}, {Key::c, SDLK_c, "c"}, {Key::e, SDLK_e, "e"}, {Key::f, SDLK_f, "f"},
    {Key::g, SDLK_g, "g"}, {Key::h, SDLK_h, "h"}, {Key::i, SDLK_i, "i"}, {Key::j, SDLK_j, "j"},
    {Key::k, SDLK_k, "k"}, {Key::l, SDLK_l, "l"}, {Key::m, SDLK_m, "m"}, {Key::n, SDLK_n, "n"},
    {Key::o, SDLK_o, "o"}, {Key::p, SDLK_p, "p"}, {Key::q, SDLK_q, "q"}, {Key::t, SDLK_t, "t"},
    {Key::u, SDLK_u, "u"}, {Key::v, SDLK_v, "v"}, {Key::x, SDLK_x, "x"}, {Key::y, SDLK_y, "y"},
    {Key::z, SDLK_z, "z"},
    {Key::num0, SDLK_0, "0"}, {Key::num1, SDLK_1, "1"}, {Key::num2, SDLK_2, "2"}, {Key::num3, SDLK_3, "3"},
    {Key::num4, SDLK_4, "4"}, {Key::num5, SDLK_5, "5"}, {Key::num6, SDLK_6, "6"}, {Key::num7, SDLK_7, "7"},
    {Key::num8, SDLK_8, "8"}, {Key::num9, SDLK_9, "9"},
    {Key::kp0, SDLK_KP_0, "keypad_0"}, {Key::kp1, SDLK_KP_1, "keypad_1"}, {Key::kp2, SDLK_KP_2, "keypad_2"},
    {Key::kp3, SDLK_KP_3, "keypad_3"}, {Key::kp4, SDLK_KP_4, "keypad_4"}, {Key::kp5, SDLK_KP_5, "keypad_5"},
    {Key::kp6, SDLK_KP_6, "keypad_6"}, {Key::kp7, SDLK_KP_7, "keypad_7"}, {Key::kp8, SDLK_KP_8, "keypad_8"},
    {Key::kp9, SDLK_KP_9, "keypad_9"},
    {Key::ctrl, SDLK_LCTRL, "ctrl"},      {Key::insert, SDLK_INSERT, "insert"},
    {Key::page_up, SDLK_PAGEUP, "page_up"}, {Key::page_down, SDLK_PAGEDOWN, "page_down"},
    {Key::comma, SDLK_COMMA, "comma"},    {Key::period, SDLK_PERIOD, "period"},
    {Key::slash, SDLK_SLASH, "slash"},    {Key::semicolon, SDLK_SEMICOLON, "semicolon"},
    {Key::apostrophe, SDLK_QUOTE, "apostrophe"}, {Key::left_bracket, SDLK_LEFTBRACKET, "left_bracket"},
    {Key::right_bracket, SDLK_RIGHTBRACKET, "right_bracket"}, {Key::minus, SDLK_MINUS, "minus"},
    {Key::equals, SDLK_EQUALS, "equals"}, {Key::backslash, SDLK_BACKSLASH, "backslash"},
    {Key::backquote, SDLK_BACKQUOTE, "backquote"},
    {Key::f5, SDLK_F5, "f5"}, {Key::f6, SDLK_F6, "f6"}, {Key::f7, SDLK_F7, "f7"}, {Key::f8, SDLK_F8, "f8"},
    {Key::f9, SDLK_F9, "f9"}, {Key::f10, SDLK_F10, "f10"}, {Key::f12, SDLK_F12, "f12"},
};
// Script names of the gamepad's own buttons (no SDL key code).
struct PadName {
    Key key;
    const char* name;
};
// These rows stand apart from KEYS because they have no key code, so sdl_from_key answers
// SDLK_UNKNOWN for them.
constexpr PadName PAD_KEYS[] = {
    {Key::pad_a, "pad_a"}, {Key::pad_b, "pad_b"}, {Key::pad_start, "pad_start"}, {Key::pad_fire, "pad_fire"},
    {Key::pad_stick_left, "pad_stick_left"}, {Key::pad_stick_right, "pad_stick_right"},
    {Key::pad_stick_up, "pad_stick_up"}, {Key::pad_stick_down, "pad_stick_down"},
    {Key::pad_x, "pad_x"}, {Key::pad_y, "pad_y"}, {Key::pad_lb, "pad_lb"}, {Key::pad_rb, "pad_rb"},
    {Key::pad_lt, "pad_lt"}, {Key::pad_back, "pad_back"}, {Key::pad_l3, "pad_l3"}, {Key::pad_r3, "pad_r3"},
};
}  // namespace

// Several physical keys fold into one engine key, so the mapping can't be fully reversed:
// SDLK_RSHIFT becomes Key::shift, which sdl_from_key turns into SDLK_LSHIFT.
Key key_from_sdl(SDL_Keycode code) {
    if (code == SDLK_KP_ENTER) return Key::enter;
    if (code == SDLK_RSHIFT) return Key::shift;
    if (code == SDLK_RALT) return Key::alt;
    if (code == SDLK_RCTRL) return Key::ctrl;
    for (const auto& k : KEYS)
        if (k.code == code) return k.key;
    return Key::unknown;
}

SDL_Keycode sdl_from_key(Key key) {
    for (const auto& k : KEYS)
        if (k.key == key) return k.code;
    return SDLK_UNKNOWN;
}

std::optional<Key> key_from_name(std::string_view name) {
    std::string lower(name);
    // std::tolower is undefined for negative values other than EOF, hence the cast through
    // unsigned char for bytes above 127.
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& k : KEYS)
        if (lower == k.name) return k.key;
    for (const auto& k : PAD_KEYS)
        if (lower == k.name) return k.key;
    // These aliases are only read: key_name gives back "enter" and "escape" for the same keys.
    if (lower == "return") return Key::enter;
    if (lower == "esc") return Key::escape;
    return std::nullopt;
}

// The view points at a string literal in the tables, so it stays valid for the whole run.
std::string_view key_name(Key key) {
    for (const auto& k : KEYS)
        if (k.key == key) return k.name;
    for (const auto& k : PAD_KEYS)
        if (k.key == key) return k.name;
    return {};
}

// Looks for the id among the held fingers first and only then for a free slot; the other order
// could give one finger two slots. With fingers A and B at 0 and 1, lifting A lets a new finger
// take 0 while B stays 1. The result is -1 when the id is unknown and allocate is false, or when
// all ten slots are taken.
int SdlInputTranslator::finger_index(SDL_FingerID id, bool allocate) {
    for (int i = 0; i < MAX_FINGERS; ++i)
        if (fingers_[i] && *fingers_[i] == id) return i;
    if (!allocate) return -1;
    for (int i = 0; i < MAX_FINGERS; ++i)
        if (!fingers_[i]) {
            fingers_[i] = id;
            return i;
        }
    return -1;
}

void SdlInputTranslator::release_finger(SDL_FingerID id) {
    for (auto& f : fingers_)
        if (f && *f == id) f.reset();
}

// Builds one engine event from one SDL event. Callers must pass every finger event through here,
// in order, because the slots change with them.
std::optional<InputEvent> SdlInputTranslator::translate(const SDL_Event& e) {
    InputEvent out;
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            out.type = InputEventType::key;
            // A key outside the table still produces an event, carrying Key::unknown.
            out.key = key_from_sdl(e.key.keysym.sym);
            out.pressed = e.type == SDL_KEYDOWN;
            // SDL marks the key-downs it generates while a key is held; they pass through flagged
            // as echo, so a reader can tell them from the first press.
            out.echo = e.key.repeat != 0;
            return out;
        case SDL_TEXTINPUT:
            out.type = InputEventType::text;
            out.text = e.text.text;
            return out;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return std::nullopt;  // touches arrive as touches
            out.type = InputEventType::pointer_motion;
            out.position = {static_cast<double>(e.motion.x), static_cast<double>(e.motion.y)};
            return out;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // SDL can also report a touch as a mouse button. Without this test one tap would
            // arrive both as a touch and as a click.
            if (e.button.which == SDL_TOUCH_MOUSEID) return std::nullopt;
            out.type = InputEventType::pointer_button;
            // SDL's button number is passed on unchanged; 1 is the left button, the same value a
            // scripted click uses.
            out.button = e.button.button;
            out.pressed = e.type == SDL_MOUSEBUTTONDOWN;
            out.position = {static_cast<double>(e.button.x), static_cast<double>(e.button.y)};
            return out;
        case SDL_MOUSEWHEEL:
            out.type = InputEventType::pointer_wheel;
            // No position: the UI scrolls what lies under the last pointer position.
            out.wheel = {static_cast<double>(e.wheel.x), static_cast<double>(e.wheel.y)};
            return out;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            const bool down = e.type == SDL_FINGERDOWN;
            // Only a finger down may claim a slot. An eleventh finger gets none, so its later
            // motion and lift are dropped here as well.
            const int index = finger_index(e.tfinger.fingerId, down);
            if (index < 0) return std::nullopt;
            out.type = e.type == SDL_FINGERMOTION ? InputEventType::touch_drag : InputEventType::touch;
            out.pressed = e.type != SDL_FINGERUP;
            out.finger = index;
            // 0..1 of the logical area already (SDL's renderer took the letterbox off).
            out.position = {e.tfinger.x * logical_size_.x, e.tfinger.y * logical_size_.y};
            // The slot is freed only now, because the lift event itself still needed the finger's
            // index.
            if (e.type == SDL_FINGERUP) release_finger(e.tfinger.fingerId);
            return out;
        }
        default:
            return std::nullopt;
    }
}

}  // namespace engine
