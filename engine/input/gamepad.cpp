/*
 * Turns SDL game controller events into engine key events and one shared aim axis, for several
 * controllers at once. start() opens the pads already plugged in, and handle() then opens, closes
 * or looks up a pad for each controller event. Every press and release goes through _key, which
 * checks the pad's held table and emits changes only; the stick and trigger thresholds read that
 * same table. Each pad stores its own aim, and the clamped sum goes to InputState when a left
 * stick moves sideways or a pad is removed.
 */
#include "engine/input/gamepad.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>

#include "engine/core/log.h"

namespace engine {

namespace {

struct ButtonKey {
    SDL_GameControllerButton button;
    Key key;
};
constexpr ButtonKey BUTTONS[] = {
    {SDL_CONTROLLER_BUTTON_A, Key::pad_a},          {SDL_CONTROLLER_BUTTON_B, Key::pad_b},
    {SDL_CONTROLLER_BUTTON_START, Key::pad_start},  {SDL_CONTROLLER_BUTTON_DPAD_UP, Key::up},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, Key::down},   {SDL_CONTROLLER_BUTTON_DPAD_LEFT, Key::left},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, Key::right},
    {SDL_CONTROLLER_BUTTON_X, Key::pad_x},          {SDL_CONTROLLER_BUTTON_Y, Key::pad_y},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, Key::pad_lb}, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, Key::pad_rb},
    {SDL_CONTROLLER_BUTTON_BACK, Key::pad_back},    {SDL_CONTROLLER_BUTTON_LEFTSTICK, Key::pad_l3},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, Key::pad_r3},
};

// Buttons missing from the table give Key::unknown, which handle() drops without emitting
// anything.
Key key_for(Uint8 button) {
    for (const auto& b : BUTTONS)
        if (b.button == button) return b.key;
    return Key::unknown;
}

// The raw range is uneven: -32768 / 32767 lies just below -1, so the clamp is needed.
double axis_fraction(Sint16 value) { return std::clamp(static_cast<double>(value) / 32767.0, -1.0, 1.0); }

}  // namespace

double apply_dead_zone(double value, double dead_zone) {
    const double magnitude = std::abs(value);
    // A dead zone of 1 or more is caught here, before it could make the divisor below zero or
    // negative.
    if (magnitude <= dead_zone || dead_zone >= 1.0) return 0.0;
    // Rescaling makes the output start from 0 at the edge instead of jumping: with a dead zone of
    // 0.25, 0.625 gives 0.375 / 0.75 = 0.5.
    return std::copysign(std::min(1.0, (magnitude - dead_zone) / (1.0 - dead_zone)), value);
}

// Owns the SDL handle and closes it on destruction, so a Pad must not be copied. pads_ holds them
// by unique_ptr, which keeps the pointers from _find valid when the vector grows.
struct GamepadInput::Pad {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID id = -1;
    double aim = 0.0;
    std::array<bool, static_cast<std::size_t>(Key::count)> held{};
    ~Pad() {
        if (controller) SDL_GameControllerClose(controller);
    }
};

// Constructor and destructor are defined here because the unique_ptrs in pads_ need the complete
// Pad, which the header only declares.
GamepadInput::GamepadInput() = default;
GamepadInput::~GamepadInput() = default;

void GamepadInput::start(const std::string& mapping_file) {
    std::error_code error;
    // The error_code overload does not throw, so a path that cannot be examined is simply passed
    // over. Mappings are added before the loop below because SDL_IsGameController recognises
    // devices by them.
    if (!mapping_file.empty() && std::filesystem::is_regular_file(mapping_file, error)) {
        if (SDL_GameControllerAddMappingsFromFile(mapping_file.c_str()) < 0)
            log_warning("Could not read gamepad mappings: " + mapping_file);
    }
    for (int i = 0; i < SDL_NumJoysticks(); ++i) _open(i);
}

GamepadInput::Pad* GamepadInput::_find(SDL_JoystickID id) {
    for (auto& p : pads_)
        if (p->id == id) return p.get();
    return nullptr;
}

void GamepadInput::_open(int device_index) {
    if (!SDL_IsGameController(device_index)) return;
    if (_find(SDL_JoystickGetDeviceInstanceID(device_index))) return;  // added twice: once is enough
    SDL_GameController* controller = SDL_GameControllerOpen(device_index);
    if (!controller) return;
    auto pad = std::make_unique<Pad>();
    pad->controller = controller;
    // The device index is only good for opening. Later events name the pad by this instance id.
    pad->id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    pads_.push_back(std::move(pad));
}

void GamepadInput::_key(Pad& pad, Key key, bool down, const std::function<void(InputEvent)>& emit) {
    auto& held = pad.held[static_cast<std::size_t>(key)];
    // Repeats stop here, so listeners get strictly alternating presses and releases for each key
    // of a pad.
    if (held == down) return;
    held = down;
    InputEvent e;
    e.type = InputEventType::key;
    e.key = key;
    e.pressed = down;
    e.from_gamepad = true;
    emit(e);
}

void GamepadInput::_close(SDL_JoystickID id, InputState& state, const std::function<void(InputEvent)>& emit) {
    auto it = std::find_if(pads_.begin(), pads_.end(), [id](const auto& p) { return p->id == id; });
    if (it == pads_.end()) return;
    // A controller pulled out lets go of everything it held.
    for (std::size_t k = 0; k < (*it)->held.size(); ++k)
        if ((*it)->held[k]) _key(**it, static_cast<Key>(k), false, emit);
    // The releases above need the Pad alive, so it is erased after them. The sum below comes later
    // still, so that the departed stick no longer counts.
    pads_.erase(it);
    double aim = 0.0;
    for (const auto& p : pads_) aim += p->aim;
    state.set_aim_axis(std::clamp(aim, -1.0, 1.0));
}

bool GamepadInput::handle(const SDL_Event& e, InputState& state, const std::function<void(InputEvent)>& emit) {
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED:
            // For this event `which` is a device index; for the others handled here it is an
            // instance id.
            _open(e.cdevice.which);
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            _close(e.cdevice.which, state, emit);
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            Pad* pad = _find(e.cbutton.which);
            const Key key = key_for(e.cbutton.button);
            if (pad && key != Key::unknown) _key(*pad, key, e.type == SDL_CONTROLLERBUTTONDOWN, emit);
            return true;
        }
        case SDL_CONTROLLERAXISMOTION: {
            Pad* pad = _find(e.caxis.which);
            if (!pad) return true;
            const double value = axis_fraction(e.caxis.value);
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX || e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
                // Pushed well over: the menus' arrow that way, with some give before it lets go.
                const bool across = e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX;
                // SDL's vertical axis grows downward, so negative values mean up.
                const Key low = across ? Key::pad_stick_left : Key::pad_stick_up;
                const Key high = across ? Key::pad_stick_right : Key::pad_stick_down;
                // Each side is judged on its own. A stick thrown from -0.8 to 0.8 in one event
                // releases the low key and then presses the high one. Between the two thresholds,
                // at 0.5 for example, a key keeps its state.
                for (const Key side : {low, high}) {
                    const double towards = side == low ? -value : value;
                    const bool held = pad->held[static_cast<std::size_t>(side)];
                    if (!held && towards >= STICK_PUSH) _key(*pad, side, true, emit);
                    if (held && towards <= STICK_RELEASE) _key(*pad, side, false, emit);
                }
            }
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
                pad->aim = apply_dead_zone(value);
                double aim = 0.0;
                // Sticks add up: 0.7 and 0.6 are clamped to 1.0, and opposite pushes cancel out.
                for (const auto& p : pads_) aim += p->aim;
                state.set_aim_axis(std::clamp(aim, -1.0, 1.0));
            } else if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT ||
                       e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT) {
                const Key trigger = e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT ? Key::pad_fire : Key::pad_lt;
                const bool held = pad->held[static_cast<std::size_t>(trigger)];
                if (!held && value >= TRIGGER_PRESS) _key(*pad, trigger, true, emit);
                if (held && value <= TRIGGER_RELEASE) _key(*pad, trigger, false, emit);
            }
            return true;
        }
        default:
            return false;
    }
}

bool GamepadInput::rumble(double strength, int duration_ms) {
    // A negative duration would turn into a huge one in the cast to Uint32.
    if (duration_ms <= 0) return false;
    // Clamped before scaling so the result fits Uint16: 0.6 gives 39321.
    const auto level = static_cast<Uint16>(std::lround(std::clamp(strength, 0.0, 1.0) * 65535.0));
    bool any = false;
    // The rumble call stands left of the "||", so it runs for every pad even after one has
    // succeeded.
    for (const auto& p : pads_)
        any = SDL_GameControllerRumble(p->controller, level, level, static_cast<Uint32>(duration_ms)) == 0 || any;
    return any;
}

}  // namespace engine
