#pragma once
// Gamepads through SDL's game controller API, as one more source of the engine's input: the
// d-pad arrives as the arrow keys (so it aims and walks every menu as they do), A, B, Start and
// the right trigger as keys of their own (Key::pad_a, pad_b, pad_start, pad_fire; X, Y, the
// shoulders, the left trigger, Back and the stick clicks as pad_x … pad_r3), and the left
// stick's sideways deflection, past a dead zone and rescaled to 0..1 beyond it, as the input
// state's aim axis. The left stick pushed well over to a side is also a key of its own
// (Key::pad_stick_left …), which menus take as the arrow that way. Controllers can come and go
// at any time.
//
//   GamepadInput pads;
//   pads.start("/home/me/.local/share/skyrend/gamecontrollerdb.txt");  // SDL's built-in
//                                                                       // mappings plus these
//   while (SDL_PollEvent(&e)) pads.handle(e, tree.input(), [&](InputEvent ev) { tree.push_input(ev); });
//   pads.rumble(0.6, 120);                                              // every open controller
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "engine/core/input.h"

namespace engine {

/// Stick deflection (0..1) below which the stick counts as centred.
inline constexpr double STICK_DEAD_ZONE = 0.25;
/// Trigger travel (0..1) past which the right trigger counts as pressed, and back below which
/// it counts as released (a little lower, so a trigger held near the point does not chatter).
inline constexpr double TRIGGER_PRESS = 0.5;
inline constexpr double TRIGGER_RELEASE = 0.35;
/// Stick deflection (0..1) past which the left stick counts as pushed to a side for the menus
/// (Key::pad_stick_*), and back below which it counts as let go.
inline constexpr double STICK_PUSH = 0.6;
inline constexpr double STICK_RELEASE = 0.4;

/// A stick axis (−1..1) with the dead zone taken off and the rest rescaled to −1..1.
double apply_dead_zone(double value, double dead_zone = STICK_DEAD_ZONE);

class GamepadInput {
public:
    GamepadInput();
    ~GamepadInput();
    GamepadInput(const GamepadInput&) = delete;
    GamepadInput& operator=(const GamepadInput&) = delete;

    /// Adds the mappings in `mapping_file` when it exists (empty: none) to SDL's built-in ones
    /// and opens every controller already plugged in. The game controller subsystem must be up.
    void start(const std::string& mapping_file);
    /// Takes the SDL events that concern controllers (true), turning them into engine events
    /// handed to `emit` and the aim axis of `state`; false for every other event.
    bool handle(const SDL_Event& event, InputState& state, const std::function<void(InputEvent)>& emit);
    /// Rumbles every open controller at `strength` 0..1 for `duration_ms`; false when none could.
    bool rumble(double strength, int duration_ms);
    /// Controllers open now.
    int count() const { return static_cast<int>(pads_.size()); }

private:
    struct Pad;
    void _open(int device_index);
    void _close(SDL_JoystickID id, InputState& state, const std::function<void(InputEvent)>& emit);
    Pad* _find(SDL_JoystickID id);
    static void _key(Pad& pad, Key key, bool down, const std::function<void(InputEvent)>& emit);

    std::vector<std::unique_ptr<Pad>> pads_;
};

}  // namespace engine
