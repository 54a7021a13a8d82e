#pragma once
// Turns SDL's events into the engine's input events, in 1280 × 720 coordinates.
//
// Positions are converted exactly once, and by SDL: once SDL_RenderSetLogicalSize is set, the
// renderer's event watch hands mouse positions in logical pixels and finger positions as 0..1 of
// the letterboxed logical area (bars, any window size and high-DPI screens included). The
// translator only scales fingers by the logical size and never maps a position again.
#include <array>
#include <optional>
#include <string_view>

#include <SDL.h>

#include "engine/core/input.h"

namespace engine {

/// The engine key for an SDL key code (Key::unknown for keys the game does not use).
Key key_from_sdl(SDL_Keycode code);
/// The SDL key code for an engine key (for scripted input and tests).
SDL_Keycode sdl_from_key(Key key);
/// The engine key named in a script ("left", "space", "f3", "escape"…); nothing for others.
std::optional<Key> key_from_name(std::string_view name);
/// The name `key_from_name` reads back ("left", "space", "pad_a", "keypad_0"); empty for
/// Key::unknown. Also how the options file keeps a binding.
std::string_view key_name(Key key);

/// Stateful: gives each finger down the lowest free index, so a second finger is 1 while the
/// first is held, and a lifted index is reused.
class SdlInputTranslator {
public:
    /// The logical size touch coordinates (0..1 of the logical area) are scaled to.
    void set_logical_size(Vec2 size) { logical_size_ = size; }

    /// The engine event for an SDL event, or nothing for events the game ignores.
    std::optional<InputEvent> translate(const SDL_Event& e);

private:
    int finger_index(SDL_FingerID id, bool allocate);
    void release_finger(SDL_FingerID id);

    static constexpr int MAX_FINGERS = 10;
    std::array<std::optional<SDL_FingerID>, MAX_FINGERS> fingers_{};
    Vec2 logical_size_{1280, 720};
};

}  // namespace engine
