/*
 * Keeps the keys that trigger each battle action, answers the battle's input queries from them,
 * lets them be changed under rules and carries them to and from the options file. One store holds
 * the player's table and an optional lent one: queries and edits use the lent table while there is
 * one, but the options file is read into and written from the player's. A new binding passes
 * through why_not_bindable; a file entry passes through parse_entry and is then compared with the
 * other actions, under the same device and reserved-key tests. The text helpers turn slots into
 * the words used by the messages and warnings.
 */
#include "game/systems/control_bindings.h"

// Contents: [SECTION] places · table · checks · store · options file · names

#include <algorithm>
#include <cctype>
#include <vector>

#include "engine/core/log.h"
#include "engine/files/ini.h"
#include "engine/input/sdl_input.h"

namespace skyrend {

using engine::Key;

namespace {
constexpr const char* SECTION = "key_bindings";

// The enumerators' values are the subscripts of `keys`: restart on a gamepad is keys[3][1]. An
// enumerator added to either enum needs the matching array dimension to grow.
std::size_t index(BattleAction a) { return static_cast<std::size_t>(a); }
std::size_t index(BindingDevice d) { return static_cast<std::size_t>(d); }
bool is_gamepad(BindingDevice d) { return d == BindingDevice::gamepad; }

// The two tables stand side by side, so lending leaves the player's choice untouched and ending
// the loan needs no restoring.
struct Store {
    ControlBindingTable player = ControlBindingTable::defaults();
    std::optional<ControlBindingTable> lent;
};
Store g_store;

// These words are part of the options file's entry names. Changing one leaves the entry in an
// existing file unfound, and that action then gets its default.
const char* action_name(BattleAction a) {
    switch (a) {
        case BattleAction::turn_left: return "turn_left";
        case BattleAction::turn_right: return "turn_right";
        case BattleAction::fire: return "fire";
        case BattleAction::restart: return "restart";
    }
    return "fire";
}

/// What a sentence says the action does ("F ALREADY FIRES").
const char* action_verb(BattleAction a) {
    switch (a) {
        case BattleAction::turn_left: return "TURNS LEFT";
        case BattleAction::turn_right: return "TURNS RIGHT";
        case BattleAction::fire: return "FIRES";
        case BattleAction::restart: return "RESTARTS";
    }
    return "";
}
}  // namespace

// [SECTION] places
std::string binding_entry_name(BattleAction action, BindingDevice device) {
    // Reading and writing the options both build their entry names here, which keeps the two in
    // step.
    return std::string(action_name(action)) + (is_gamepad(device) ? "_gamepad" : "_keyboard");
}

const char* action_title(BattleAction action) {
    switch (action) {
        case BattleAction::turn_left: return "TURN LEFT";
        case BattleAction::turn_right: return "TURN RIGHT";
        case BattleAction::fire: return "FIRE";
        case BattleAction::restart: return "RESTART";
    }
    return "";
}

// [SECTION] table
ControlBindingTable ControlBindingTable::defaults() {
    // No key may serve two actions on one device here: read_options falls back to this table after
    // a clash and does not check it again.
    ControlBindingTable t;
    using A = BattleAction;
    using D = BindingDevice;
    t.slots(A::turn_left, D::keyboard) = {Key::left, Key::a};
    t.slots(A::turn_right, D::keyboard) = {Key::right, Key::d};
    t.slots(A::fire, D::keyboard) = {Key::space, Key::unknown};
    t.slots(A::restart, D::keyboard) = {Key::r, Key::unknown};
    t.slots(A::turn_left, D::gamepad) = {Key::left, Key::unknown};  // the d-pad
    t.slots(A::turn_right, D::gamepad) = {Key::right, Key::unknown};
    // Both slots are filled, so either button fires; key_label shows pad_fire as "RT".
    t.slots(A::fire, D::gamepad) = {Key::pad_a, Key::pad_fire};
    t.slots(A::restart, D::gamepad) = {Key::pad_y, Key::unknown};
    return t;
}

ControlBindingTable::Slots& ControlBindingTable::slots(BattleAction action, BindingDevice device) {
    return keys[index(action)][index(device)];
}
const ControlBindingTable::Slots& ControlBindingTable::slots(BattleAction action, BindingDevice device) const {
    return keys[index(action)][index(device)];
}

Key ControlBindingTable::key(BindingPlace p) const {
    // A slot outside 0 to 1 reads as empty. Without this test, -1 would become a huge subscript in
    // the cast below.
    if (p.slot < 0 || p.slot >= BINDING_SLOTS) return Key::unknown;
    return slots(p.action, p.device)[static_cast<std::size_t>(p.slot)];
}

// Writes the key without looking for reserved keys or duplicates; bind asks why_not_bindable
// before it comes here.
void ControlBindingTable::set(BindingPlace p, Key key) {
    if (p.slot < 0 || p.slot >= BINDING_SLOTS) return;
    slots(p.action, p.device)[static_cast<std::size_t>(p.slot)] = key;
}

// Searches one device, because Key::left may stand in a keyboard slot as the arrow and in a
// gamepad slot as the d-pad at the same time.
std::optional<BindingPlace> ControlBindingTable::find(Key key, BindingDevice device) const {
    // Empty slots hold Key::unknown, so a search for it would name an empty slot as a holder: with
    // the defaults, fire's second one on the keyboard.
    if (key == Key::unknown) return std::nullopt;
    for (BattleAction a : BATTLE_ACTIONS)
        for (int s = 0; s < BINDING_SLOTS; ++s)
            if (slots(a, device)[static_cast<std::size_t>(s)] == key) return BindingPlace{a, device, s};
    return std::nullopt;
}

// [SECTION] checks
bool is_reserved_key(Key key, BindingDevice device) {
    // Each device has its own list, so a key foreign to the device, such as escape on a gamepad,
    // comes out as not reserved. Callers therefore test is_key_of_device first.
    if (is_gamepad(device)) {
        switch (key) {
            case Key::pad_b:            // backs out of every menu
            case Key::pad_start:        // pauses
            case Key::pad_back:         // empties a slot on the controls screen
            case Key::pad_stick_left:   // the stick aims by itself and walks the menus
            case Key::pad_stick_right:
            case Key::pad_stick_up:
            case Key::pad_stick_down: return true;
            default: return false;
        }
    }
    switch (key) {
        case Key::escape:     // pauses and backs out
        case Key::enter:      // chooses
        case Key::f3:         // hitboxes
        case Key::f11:        // full screen
        case Key::backspace:  // empties a slot on the controls screen
        case Key::del: return true;
        default: return false;
    }
}

bool is_key_of_device(Key key, BindingDevice device) {
    // Refusing the empty-slot value here means bind cannot be used to empty a slot; that goes
    // through clear, which guards the last key.
    if (key == Key::unknown) return false;
    if (is_gamepad(device))
        return engine::is_gamepad_key(key) || key == Key::left || key == Key::right || key == Key::up || key == Key::down;
    return !engine::is_gamepad_key(key);
}

std::optional<std::string> why_not_bindable(const ControlBindingTable& table, BindingPlace place, Key key) {
    const std::string name = key_label(key, place.device);
    if (!is_key_of_device(key, place.device))
        return is_gamepad(place.device) ? std::string("PRESS A BUTTON ON THE GAMEPAD") : std::string("PRESS A KEY");
    if (is_reserved_key(key, place.device)) return name + " IS KEPT FOR THE MENUS";
    // Putting a key where it already is passes. With the default keyboard table, A offered to fire
    // gives "A ALREADY TURNS LEFT: CHANGE TURN LEFT FIRST"; offered to turn left's first slot, it
    // gives just "A ALREADY TURNS LEFT".
    if (const auto held = table.find(key, place.device); held && !(*held == place)) {
        if (held->action == place.action) return name + " ALREADY " + action_verb(place.action);
        return name + " ALREADY " + action_verb(held->action) + ": CHANGE " + action_title(held->action) + " FIRST";
    }
    return std::nullopt;
}

// [SECTION] store
const ControlBindingTable& ControlBindings::player() { return g_store.player; }
// The reference points into the store, so don't keep it across lend or reset, which can end or
// replace the lent table.
const ControlBindingTable& ControlBindings::in_force() { return g_store.lent ? *g_store.lent : g_store.player; }

namespace {
/// What the controls screen changes: the lent table while a replay plays (its recorded presses
/// on the screen rebind as they did when it was fought), else the player's.
ControlBindingTable& editable() { return g_store.lent ? *g_store.lent : g_store.player; }
}  // namespace

bool ControlBindings::is_lent() { return g_store.lent.has_value(); }

BindResult ControlBindings::bind(BindingPlace place, Key key) {
    // The check reads the same table that is changed next, so a key that is free in the lent table
    // can be bound there even if the player's own table uses it.
    if (auto why = why_not_bindable(editable(), place, key)) return {false, *why};
    editable().set(place, key);
    return {true, std::string(action_title(place.action)) + ": " + key_label(key, place.device)};
}

BindResult ControlBindings::clear(BindingPlace place) {
    const auto& slots = editable().slots(place.action, place.device);
    const auto kept = std::count_if(slots.begin(), slots.end(), [](Key k) { return k != Key::unknown; });
    // This comes before the last-key test so that emptying an empty slot succeeds with no message.
    // With fire on {space, unknown}, clearing slot 1 is accepted silently, while clearing slot 0
    // gives "FIRE NEEDS ONE KEY AT LEAST".
    if (editable().key(place) == Key::unknown) return {true, ""};
    if (kept <= 1)
        return {false, std::string(action_title(place.action)) + " NEEDS ONE " +
                           (is_gamepad(place.device) ? "BUTTON" : "KEY") + " AT LEAST"};
    // The other key is not moved up: clearing turn left's first slot leaves {unknown, a}. Code
    // that walks the slots must skip Key::unknown instead of stopping at it.
    editable().set(place, Key::unknown);
    // action_keys_text reads in_force, which picks the same table as editable, so the message
    // shows what is left, as in "TURN LEFT: A".
    return {true, std::string(action_title(place.action)) + ": " + action_keys_text(place.action, place.device)};
}

void ControlBindings::reset_to_defaults() { editable() = ControlBindingTable::defaults(); }

void ControlBindings::reset_player_to_defaults() { g_store.player = ControlBindingTable::defaults(); }

// Loans do not stack: a second table replaces the first, and an empty optional goes straight back
// to the player's.
void ControlBindings::lend(std::optional<ControlBindingTable> table) { g_store.lent = std::move(table); }

// Slots of both devices count, whichever the player is using. The device is passed along with each
// key because Key::left alone cannot tell the arrow from the d-pad.
bool ControlBindings::is_down(const engine::InputState& input, BattleAction action) {
    const ControlBindingTable& t = in_force();
    for (BindingDevice d : BINDING_DEVICES)
        for (Key k : t.slots(action, d))
            if (k != Key::unknown && input.is_down_this_frame_on(k, is_gamepad(d))) return true;
    return false;
}

bool ControlBindings::is_just_pressed(const engine::InputState& input, BattleAction action) {
    const ControlBindingTable& t = in_force();
    for (BindingDevice d : BINDING_DEVICES)
        for (Key k : t.slots(action, d))
            if (k != Key::unknown && input.is_just_pressed_on(k, is_gamepad(d))) return true;
    return false;
}

// Assigning a fresh Store runs its member initialiser again, so the player's table becomes the
// defaults and not a table of empty slots.
void ControlBindings::reset() { g_store = {}; }

// [SECTION] options file
namespace {
// A gamepad's d-pad is kept by its own name, so the file never reads as the keyboard's arrows.
constexpr std::pair<Key, std::string_view> DPAD_NAMES[] = {
    {Key::left, "dpad_left"}, {Key::right, "dpad_right"}, {Key::up, "dpad_up"}, {Key::down, "dpad_down"}};

// Must mirror key_of_file_name, or a saved binding would not be read back as the same key.
std::string file_name_of(Key key, BindingDevice device) {
    if (is_gamepad(device))
        for (const auto& [k, name] : DPAD_NAMES)
            if (k == key) return std::string(name);
    return std::string(engine::key_name(key));
}

std::optional<Key> key_of_file_name(std::string_view name, BindingDevice device) {
    // The d-pad names are tried for a gamepad alone; in a keyboard entry "dpad_left" is left to
    // the engine's own key names.
    if (is_gamepad(device))
        for (const auto& [k, n] : DPAD_NAMES)
            if (n == name) return k;
    const auto key = engine::key_from_name(name);
    // The keyboard's arrows written in a gamepad entry are no d-pad: that entry is damaged.
    if (key && is_gamepad(device) && !engine::is_gamepad_key(*key)) return std::nullopt;
    return key;
}

/// The entry's keys, or the reason it cannot be used.
std::optional<ControlBindingTable::Slots> parse_entry(const engine::IniValue& value, BindingDevice device,
                                                      std::string& why) {
    const auto* text = std::get_if<std::string>(&value);
    if (!text) {
        why = "is not a text";
        return std::nullopt;
    }
    ControlBindingTable::Slots slots{};
    std::size_t used = 0;
    std::string_view rest = *text;
    // For "left, a" the first pass takes "left" and leaves " a", which the second pass trims to
    // "a". A comma at the very end leaves nothing, so the loop stops and the entry is still
    // accepted.
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view part = engine::ini_trim(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        const auto key = key_of_file_name(part, device);
        if (!key || !is_key_of_device(*key, device) || is_reserved_key(*key, device)) {
            why = "names \"" + std::string(part) + "\", which cannot be bound there";
            return std::nullopt;
        }
        // Must come before the write below, since a third key would land beyond the array. It also
        // precedes the duplicate test, so "left, a, left" is reported as too many keys.
        if (used == slots.size()) {
            why = "names more than " + std::to_string(BINDING_SLOTS) + " keys";
            return std::nullopt;
        }
        // Slots not yet filled hold Key::unknown, which is_key_of_device has already refused, so
        // they cannot match here.
        if (std::find(slots.begin(), slots.end(), *key) != slots.end()) {
            why = "names \"" + std::string(part) + "\" twice";
            return std::nullopt;
        }
        slots[used++] = *key;
    }
    // An empty text skips the loop and ends here. Refusing it keeps the rule that an action has at
    // least one key on each device.
    if (used == 0) {
        why = "names no key";
        return std::nullopt;
    }
    return slots;
}

bool shares_a_key(const ControlBindingTable::Slots& a, const ControlBindingTable::Slots& b) {
    // Empty slots must not count: fire and restart both have an empty second keyboard slot by
    // default and would otherwise clash.
    for (Key k : a)
        if (k != Key::unknown && std::find(b.begin(), b.end(), k) != b.end()) return true;
    return false;
}
}  // namespace

// Works on a local table that starts as the defaults and replaces the player's at the end, so an
// entry that is missing or refused needs no repair. A lent table is not touched.
void ControlBindings::read_options(const engine::IniFile& file) {
    const ControlBindingTable defaults = ControlBindingTable::defaults();
    ControlBindingTable table = defaults;
    for (BindingDevice d : BINDING_DEVICES) {
        // New entries are compared with these alone, not with defaults still in the table.
        // Otherwise a file that swaps turn left to "right" and turn right to "left" would fail at
        // its first entry, because turn right still holds its default.
        std::vector<BattleAction> accepted;
        bool clash = false;
        for (BattleAction a : BATTLE_ACTIONS) {
            const std::string entry = binding_entry_name(a, d);
            const engine::IniValue* value = file.find(SECTION, entry);
            if (!value) continue;  // an older file: this action keeps its default
            std::string why;
            auto slots = parse_entry(*value, d, why);
            if (slots) {
                // The earlier action in BATTLE_ACTIONS keeps a key that two entries name; the
                // later one goes back to its default.
                for (BattleAction other : accepted)
                    if (shares_a_key(*slots, table.slots(other, d))) {
                        why = std::string("shares a key with ") + action_name(other);
                        slots.reset();
                        break;
                    }
            }
            if (!slots) {
                engine::log_warning("Options: [key_bindings] " + entry + " " + why + "; " + action_title(a) +
                                    " goes back to " + action_keys_text_of(defaults, a, d) + ".");
                continue;
            }
            table.slots(a, d) = *slots;
            accepted.push_back(a);
        }
        // A default put back beside the file's other choices may meet one of them.
        for (BattleAction a : BATTLE_ACTIONS)
            for (BattleAction b : BATTLE_ACTIONS)
                if (a < b && shares_a_key(table.slots(a, d), table.slots(b, d))) clash = true;
        // If the file gives only fire_keyboard = "a", turn left still has A by default, so the
        // whole keyboard returns to its defaults. The gamepad is judged in its own pass and keeps
        // its choices.
        if (clash) {
            engine::log_warning(std::string("Options: [key_bindings] for the ") + (is_gamepad(d) ? "gamepad" : "keyboard") +
                                " give one key to two actions; they all go back to their defaults.");
            for (BattleAction a : BATTLE_ACTIONS) table.slots(a, d) = defaults.slots(a, d);
        }
    }
    g_store.player = table;
}

// Takes the player's table even while another is lent, so rebinding done during a replay does not
// reach the file.
void ControlBindings::write_options(engine::IniFile& file) {
    for (BindingDevice d : BINDING_DEVICES)
        for (BattleAction a : BATTLE_ACTIONS) {
            std::string keys;
            // Gaps are dropped: {unknown, a} is written as "a" and read back as {a, unknown}. The
            // action keeps its keys, but the slot may change.
            for (Key k : g_store.player.slots(a, d)) {
                if (k == Key::unknown) continue;
                if (!keys.empty()) keys += ", ";
                keys += file_name_of(k, d);
            }
            file.set(SECTION, binding_entry_name(a, d), keys);
        }
}

// [SECTION] names
std::string key_label(Key key, BindingDevice device) {
    if (key == Key::unknown) return {};
    // The gamepad's names come first because its d-pad shares keys with the arrows: Key::left is
    // "D-PAD LEFT" here and "LEFT" for the keyboard. A key not listed falls through to the general
    // naming.
    if (is_gamepad(device)) {
        switch (key) {
            case Key::left: return "D-PAD LEFT";
            case Key::right: return "D-PAD RIGHT";
            case Key::up: return "D-PAD UP";
            case Key::down: return "D-PAD DOWN";
            case Key::pad_a: return "A";
            case Key::pad_b: return "B";
            case Key::pad_x: return "X";
            case Key::pad_y: return "Y";
            case Key::pad_lb: return "LB";
            case Key::pad_rb: return "RB";
            case Key::pad_lt: return "LT";
            case Key::pad_fire: return "RT";
            case Key::pad_start: return "START";
            case Key::pad_back: return "BACK";
            case Key::pad_l3: return "L3";
            case Key::pad_r3: return "R3";
            default: break;
        }
    }
    switch (key) {
        case Key::escape: return "ESC";
        case Key::del: return "DELETE";
        case Key::kp0: case Key::kp1: case Key::kp2: case Key::kp3: case Key::kp4:
        case Key::kp5: case Key::kp6: case Key::kp7: case Key::kp8: case Key::kp9:
            // Relies on kp0 to kp9 being consecutive in Key, so that kp7 minus kp0 gives 7.
            return "KEYPAD " + std::to_string(static_cast<int>(key) - static_cast<int>(Key::kp0));
        default: break;
    }
    std::string name(engine::key_name(key));
    // The cast to unsigned char is needed because std::toupper is undefined for negative values
    // other than EOF.
    for (char& c : name) c = c == '_' ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// Takes the table as an argument so that read_options can name the defaults in a warning while the
// store still holds the previous choice.
std::string action_keys_text_of(const ControlBindingTable& table, BattleAction action, BindingDevice device) {
    std::string text;
    for (Key k : table.slots(action, device)) {
        if (k == Key::unknown) continue;
        if (!text.empty()) text += " OR ";
        text += key_label(k, device);
    }
    return text.empty() ? "-" : text;
}

std::string action_keys_text(BattleAction action, BindingDevice device) {
    return action_keys_text_of(ControlBindings::in_force(), action, device);
}

std::string action_key_hint(BattleAction action, engine::InputDevice device) {
    const BindingDevice d = device == engine::InputDevice::gamepad ? BindingDevice::gamepad : BindingDevice::keyboard;
    // Looks for the first filled slot instead of taking slot 0, which clear may have emptied:
    // {unknown, a} gives "A".
    for (Key k : ControlBindings::in_force().slots(action, d))
        if (k != Key::unknown) return key_label(k, d);
    return {};
}

}  // namespace skyrend
