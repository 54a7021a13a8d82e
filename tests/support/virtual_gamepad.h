#pragma once
// A virtual gamepad (SDL's virtual joystick) for tests: the game controller subsystem must be up.
#include <SDL.h>

namespace skyrend_test {

/// Plugs in a virtual controller with every button and axis of a standard gamepad; its device
/// index, or −1 (SDL's error says why). `rumble` (may be null) hears its vibration requests.
inline int attach_virtual_gamepad(int (*rumble)(void*, Uint16, Uint16) = nullptr, void* userdata = nullptr) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Test Pad";
    desc.userdata = userdata;
    desc.Rumble = rumble;
    return SDL_JoystickAttachVirtualEx(&desc);
}

}  // namespace skyrend_test
