#pragma once
// Which keys and gamepad buttons drive the battle's actions, and the player's own choice of them.
//
//   if (ControlBindings::is_down(tree.input(), BattleAction::fire)) fire();       // in the battle
//   auto result = ControlBindings::bind({BattleAction::fire, BindingDevice::keyboard, 0}, Key::f);
//   if (!result.ok) show(result.message);                 // "F ALREADY TURNS LEFT" and the like
//   ControlBindings::key_text(BattleAction::restart, InputDevice::keyboard);        // "R"
//
// Four actions (turn left, turn right, fire, restart from a result) have two keyboard keys and
// two gamepad buttons each. The menus never read these: choosing (Enter, A), backing out
// (Escape, B), pausing (Escape, Start) and moving between buttons (arrows, Tab, d-pad, stick)
// are the engine's own keys, and no action may take Escape, Enter, F3, F11, Backspace, Delete,
// B, Start, Back or a stick side, so no binding can ever take a menu's way in or out away.
// Every action keeps at least one key on each device.
//
// The player's choice is kept in the options file's [key_bindings] section (one entry per action
// and device, "turn_left_keyboard = \"left, a\""); an old file without it gives the defaults, a
// damaged entry its own default with a warning. A replay being watched lends its own table for
// as long as it plays (`in_force`), so the battle it shows hears the keys as they were bound.
//
// Contents: actions and places · the table · the store · names and texts.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/input.h"

namespace engine {
class IniFile;
}

namespace skyrend {

// ---------------------------------------------------------------------------------------------
// Actions and places
// ---------------------------------------------------------------------------------------------

enum class BattleAction : std::uint8_t { turn_left, turn_right, fire, restart };
inline constexpr int BATTLE_ACTION_COUNT = 4;
inline constexpr BattleAction BATTLE_ACTIONS[] = {BattleAction::turn_left, BattleAction::turn_right,
                                                  BattleAction::fire, BattleAction::restart};
/// Keys (or buttons) each action can have on one device.
inline constexpr int BINDING_SLOTS = 2;

enum class BindingDevice : std::uint8_t { keyboard, gamepad };
inline constexpr BindingDevice BINDING_DEVICES[] = {BindingDevice::keyboard, BindingDevice::gamepad};

/// One slot of the table: an action's first or second key on one device.
struct BindingPlace {
    BattleAction action = BattleAction::fire;
    BindingDevice device = BindingDevice::keyboard;
    int slot = 0;  ///< 0 .. BINDING_SLOTS − 1
    bool operator==(const BindingPlace&) const = default;
};

/// The options file's key of an action on a device ("turn_left_keyboard").
std::string binding_entry_name(BattleAction action, BindingDevice device);
/// The action as the screens name it ("TURN LEFT").
const char* action_title(BattleAction action);

// ---------------------------------------------------------------------------------------------
// The table
// ---------------------------------------------------------------------------------------------

/// Every action's keys; Key::unknown is an empty slot. A d-pad direction is the arrow key in a
/// gamepad slot.
struct ControlBindingTable {
    using Slots = std::array<engine::Key, BINDING_SLOTS>;
    std::array<std::array<Slots, 2>, BATTLE_ACTION_COUNT> keys{};

    /// Left or A, Right or D, Space, R; the d-pad, A or RT, Y.
    static ControlBindingTable defaults();

    engine::Key key(BindingPlace place) const;
    void set(BindingPlace place, engine::Key key);
    Slots& slots(BattleAction action, BindingDevice device);
    const Slots& slots(BattleAction action, BindingDevice device) const;
    /// The slot holding `key` on `device`, if any.
    std::optional<BindingPlace> find(engine::Key key, BindingDevice device) const;
    bool operator==(const ControlBindingTable&) const = default;
};

/// Why a key cannot go into a slot, as the screen says it; nothing when it can. `key` must be
/// a key of the slot's device, no menu key, and free (held by no other slot on that device).
[[nodiscard]] std::optional<std::string> why_not_bindable(const ControlBindingTable& table, BindingPlace place,
                                                          engine::Key key);
/// A key no action may take on `device` (the menus' and the screen's own keys, the stick).
bool is_reserved_key(engine::Key key, BindingDevice device);
/// A key that `device` makes (the keyboard: no gamepad-only key; a gamepad: its own keys and
/// the d-pad, which arrives as the arrows).
bool is_key_of_device(engine::Key key, BindingDevice device);

// ---------------------------------------------------------------------------------------------
// The store
// ---------------------------------------------------------------------------------------------

struct BindResult {
    bool ok = false;
    std::string message;  ///< what the screen shows: what changed, or why not
};

class ControlBindings {
public:
    /// The player's table, as saved with the options.
    static const ControlBindingTable& player();
    /// The table the battle reads: a watched replay's while one plays, else the player's.
    static const ControlBindingTable& in_force();

    /// Puts `key` into `place` of the player's table (of the lent one while a replay plays:
    /// its battle rebinds as it did when fought, and the player's stays), unless
    /// `why_not_bindable` refuses it. The caller saves the options.
    [[nodiscard]] static BindResult bind(BindingPlace place, engine::Key key);
    /// Empties `place` (as `bind` chooses the table), unless it holds its action's last key on
    /// that device.
    [[nodiscard]] static BindResult clear(BindingPlace place);
    /// The table `bind` changes back to the defaults.
    static void reset_to_defaults();
    /// The player's own table back to the defaults (the options read afresh).
    static void reset_player_to_defaults();

    /// A watched replay's table for the battle (nothing: the player's again).
    static void lend(std::optional<ControlBindingTable> table);
    /// A replay's table is lent: nothing the screen changes is the player's to save.
    static bool is_lent();

    /// The action's key or button held this frame (or tapped within it) under `in_force`.
    static bool is_down(const engine::InputState& input, BattleAction action);
    /// The action's key or button pressed since the last frame under `in_force`.
    static bool is_just_pressed(const engine::InputState& input, BattleAction action);

    /// Reads `[key_bindings]` of the options file over the defaults; a missing section gives
    /// the defaults, a damaged entry its default (logged).
    static void read_options(const engine::IniFile& file);
    /// Writes the player's table into `[key_bindings]`.
    static void write_options(engine::IniFile& file);

    /// Defaults, nothing lent (tests, a new save folder).
    static void reset();
};

// ---------------------------------------------------------------------------------------------
// Names and texts
// ---------------------------------------------------------------------------------------------

/// How the screens name a key of `device`: "SPACE", "LEFT", "F"; a gamepad's "A", "RT",
/// "D-PAD LEFT". Empty for an empty slot.
std::string key_label(engine::Key key, BindingDevice device);
/// The action's keys on `device` in `table`, joined: "LEFT OR A"; "-" when none.
std::string action_keys_text_of(const ControlBindingTable& table, BattleAction action, BindingDevice device);
/// The same under `in_force`.
std::string action_keys_text(BattleAction action, BindingDevice device);
/// The first key of the action for the device the player uses (the gamepad's for a gamepad,
/// the keyboard's otherwise): what a button names, as in "RESTART (R)".
std::string action_key_hint(BattleAction action, engine::InputDevice device);

}  // namespace skyrend
