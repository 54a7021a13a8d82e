// The battle's key bindings: what a slot may take (conflicts, menu keys, the other device, the
// last key of an action), how the options file keeps them, and how an old or damaged file reads.
#include "game/systems/control_bindings.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.h"
#include "engine/files/ini.h"

namespace {

using engine::Key;
using skyrend::BattleAction;
using skyrend::BindingDevice;
using skyrend::BindingPlace;
using skyrend::ControlBindings;
using skyrend::ControlBindingTable;

// The bindings are static, so they are reset before and after each test; otherwise a key bound in
// one test would count as taken in the next.
class ControlBindingsTest : public ::testing::Test {
protected:
    void SetUp() override { ControlBindings::reset(); }
    void TearDown() override { ControlBindings::reset(); }

    // Replaces the player's bindings with those in the text and returns the resulting table. The
    // text must be valid ini: the damaged entries in these tests have bad values, not bad syntax.
    static ControlBindingTable read(const std::string& text) {
        auto parsed = engine::parse_ini(text);
        EXPECT_TRUE(parsed) << text;
        ControlBindings::read_options(*parsed.file);
        return ControlBindings::player();
    }
};

// The last number is the slot: an action has two on each device, 0 for the first and 1 for the
// second.
constexpr BindingPlace FIRE_KEY{BattleAction::fire, BindingDevice::keyboard, 0};
constexpr BindingPlace FIRE_KEY_2{BattleAction::fire, BindingDevice::keyboard, 1};
constexpr BindingPlace FIRE_PAD_2{BattleAction::fire, BindingDevice::gamepad, 1};
constexpr BindingPlace LEFT_KEY_2{BattleAction::turn_left, BindingDevice::keyboard, 1};

TEST_F(ControlBindingsTest, ASlotTakesAFreeKeyOfItsDeviceAndRefusesTheRestSayingWhy) {
    struct Case {
        const char* what;
        BindingPlace place;
        Key key;
        bool taken;
        const char* says;
    };
    // The cases share one table and run in this order, so later rows rely on earlier ones. The
    // first puts fire on F, which is why the second slot then refuses F while the first slot
    // accepts it again. Conflicts are looked for on one device only: Key::left is the d-pad when
    // the place is on the gamepad, where it already turns left, and the keyboard's A does not meet
    // the gamepad's A.
    const Case cases[] = {
        {"a free key", FIRE_KEY, Key::f, true, "FIRE: F"},
        {"another action's key", FIRE_KEY, Key::a, false, "A ALREADY TURNS LEFT: CHANGE TURN LEFT FIRST"},
        {"the action's own other key", FIRE_KEY_2, Key::f, false, "F ALREADY FIRES"},
        {"its own key again", FIRE_KEY, Key::f, true, "FIRE: F"},
        {"Escape", FIRE_KEY, Key::escape, false, "ESC IS KEPT FOR THE MENUS"},
        {"Enter", LEFT_KEY_2, Key::enter, false, "ENTER IS KEPT FOR THE MENUS"},
        {"F11", FIRE_KEY, Key::f11, false, "F11 IS KEPT FOR THE MENUS"},
        {"a gamepad button on the keyboard", FIRE_KEY, Key::pad_x, false, "PRESS A KEY"},
        {"B", FIRE_PAD_2, Key::pad_b, false, "B IS KEPT FOR THE MENUS"},
        {"Start", FIRE_PAD_2, Key::pad_start, false, "START IS KEPT FOR THE MENUS"},
        {"a stick side", FIRE_PAD_2, Key::pad_stick_left, false, "KEPT FOR THE MENUS"},
        {"a keyboard key on the gamepad", FIRE_PAD_2, Key::space, false, "PRESS A BUTTON ON THE GAMEPAD"},
        {"the d-pad's left, the gamepad's turn left", FIRE_PAD_2, Key::left, false, "D-PAD LEFT ALREADY TURNS LEFT"},
        {"X", FIRE_PAD_2, Key::pad_x, true, "FIRE: X"},
        {"the keyboard's A stays apart from the gamepad's A", LEFT_KEY_2, Key::a, true, "TURN LEFT: A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ControlBindingTable before = ControlBindings::player();
        const auto result = ControlBindings::bind(c.place, c.key);
        EXPECT_EQ(result.ok, c.taken);
        // The expected text needs only to be part of the message, so a row can leave out how the
        // key is named.
        EXPECT_NE(result.message.find(c.says), std::string::npos) << result.message;
        if (c.taken) EXPECT_EQ(ControlBindings::player().key(c.place), c.key);
        else EXPECT_EQ(ControlBindings::player(), before) << "a refusal changes nothing";
    }
}

TEST_F(ControlBindingsTest, EmptyingASlotKeepsTheLastKeyOfAnActionAndResetBringsBackTheDefaults) {
    // Turn left starts with Left and A on the keyboard. Emptying the second slot leaves Left
    // alone, so emptying the first is then refused, although the gamepad can still turn left: the
    // last key is counted for each device.
    ASSERT_TRUE(ControlBindings::clear(LEFT_KEY_2).ok) << "Left stays";
    const auto last = ControlBindings::clear({BattleAction::turn_left, BindingDevice::keyboard, 0});
    EXPECT_FALSE(last.ok);
    EXPECT_EQ(last.message, "TURN LEFT NEEDS ONE KEY AT LEAST");
    EXPECT_EQ(ControlBindings::player().key({BattleAction::turn_left, BindingDevice::keyboard, 0}), Key::left);
    // The gamepad has a single button for restart, so this is refused at once, and the message
    // speaks of a button instead of a key.
    const auto pad = ControlBindings::clear({BattleAction::restart, BindingDevice::gamepad, 0});
    EXPECT_EQ(pad.message, "RESTART NEEDS ONE BUTTON AT LEAST");
    ASSERT_TRUE(ControlBindings::bind(FIRE_KEY, Key::f).ok);
    ControlBindings::reset_to_defaults();
    EXPECT_EQ(ControlBindings::player(), ControlBindingTable::defaults());
}

TEST_F(ControlBindingsTest, TheBattleHearsTheBoundKeysOnTheirOwnDeviceAndALentTableOverTheirs) {
    ASSERT_TRUE(ControlBindings::bind(FIRE_KEY, Key::f).ok);
    engine::InputState input;
    // One event is used for the whole test. It stays a key press until pressed is set to false, so
    // only the key changes between the first two calls.
    engine::InputEvent e;
    e.type = engine::InputEventType::key;
    e.pressed = true;
    e.key = Key::space;
    input.apply(e);
    EXPECT_FALSE(ControlBindings::is_down(input, BattleAction::fire)) << "Space no longer fires";
    e.key = Key::f;
    input.apply(e);
    EXPECT_TRUE(ControlBindings::is_down(input, BattleAction::fire));
    EXPECT_TRUE(ControlBindings::is_just_pressed(input, BattleAction::fire));
    // A watched replay's own table rules while it is lent (Space fires, F not); the player's is kept apart.
    ControlBindings::lend(ControlBindingTable::defaults());
    // Both Space and F are down here. The lent table looks at Space, and no new press is needed
    // for it to answer.
    EXPECT_TRUE(ControlBindings::is_down(input, BattleAction::fire)) << "Space is still held";
    e.key = Key::space;
    e.pressed = false;
    input.apply(e);
    input.end_frame();
    // Space has been released and F is still held, so a true answer would mean that the player's
    // table was still being used.
    EXPECT_FALSE(ControlBindings::is_down(input, BattleAction::fire)) << "F is nothing to the lent table";
    EXPECT_EQ(skyrend::action_key_hint(BattleAction::fire, engine::InputDevice::keyboard), "SPACE");
    // An empty value ends the loan, and the hint shows F again because lending never touched the
    // player's own table.
    ControlBindings::lend(std::nullopt);
    EXPECT_EQ(skyrend::action_key_hint(BattleAction::fire, engine::InputDevice::keyboard), "F");
    EXPECT_EQ(skyrend::action_key_hint(BattleAction::restart, engine::InputDevice::gamepad), "Y");
}

TEST_F(ControlBindingsTest, TheOptionsFileKeepsEveryBindingAndReadsItBack) {
    ASSERT_TRUE(ControlBindings::bind(FIRE_KEY, Key::kp0).ok);
    ASSERT_TRUE(ControlBindings::bind(FIRE_KEY_2, Key::f).ok);
    ASSERT_TRUE(ControlBindings::bind({BattleAction::turn_left, BindingDevice::gamepad, 1}, Key::pad_lb).ok);
    // On the gamepad this key is the d-pad's down, so the file must call it dpad_down and not by a
    // keyboard name.
    ASSERT_TRUE(ControlBindings::bind({BattleAction::restart, BindingDevice::gamepad, 0}, Key::down).ok);
    const ControlBindingTable chosen = ControlBindings::player();
    engine::IniFile file;
    ControlBindings::write_options(file);
    const std::string text = engine::format_ini(file);
    // Both slots of an action share one quoted entry, first slot first, with a comma between them.
    EXPECT_NE(text.find("fire_keyboard=\"keypad_0, f\""), std::string::npos) << text;
    EXPECT_NE(text.find("restart_gamepad=\"dpad_down\""), std::string::npos) << text;
    // The chosen bindings are dropped first, so the equal table below can only have come from the
    // text.
    ControlBindings::reset();
    engine::LogCapture log;
    EXPECT_EQ(read(text), chosen);
    EXPECT_EQ(log.warning_count(), 0u);
}

// An options file from before bindings has none: every action keeps its default, unwarned. A
// damaged entry gives its own action its default with a warning; the other entries stand.
TEST_F(ControlBindingsTest, AnOldFileGivesTheDefaultsAndADamagedEntryItsOwnDefaultWithAWarning) {
    {
        engine::LogCapture log;
        EXPECT_EQ(read("[audio]\nsfx_volume_percent = 80.0\n[controls]\nhints_enabled = true\n"),
                  ControlBindingTable::defaults());
        EXPECT_EQ(log.warning_count(), 0u);
    }
    struct Case {
        const char* what;
        const char* entry;
        BattleAction damaged;
        BindingDevice device;
    };
    // Each row spoils one entry in its own way. In the last, restart asks for F, which fire
    // already has from the sound entry, so restart goes back to its default and fire keeps F.
    const Case cases[] = {
        {"not a text", "fire_keyboard = 7", BattleAction::fire, BindingDevice::keyboard},
        {"a name no key has", "fire_keyboard = \"banana\"", BattleAction::fire, BindingDevice::keyboard},
        {"a menu key", "turn_left_keyboard = \"escape\"", BattleAction::turn_left, BindingDevice::keyboard},
        {"three keys", "fire_keyboard = \"f, g, h\"", BattleAction::fire, BindingDevice::keyboard},
        {"one key twice", "fire_keyboard = \"f, f\"", BattleAction::fire, BindingDevice::keyboard},
        {"no key", "restart_keyboard = \"\"", BattleAction::restart, BindingDevice::keyboard},
        {"the keyboard's arrow for the gamepad", "turn_left_gamepad = \"left\"", BattleAction::turn_left,
         BindingDevice::gamepad},
        {"a gamepad button for the keyboard", "fire_keyboard = \"pad_x\"", BattleAction::fire,
         BindingDevice::keyboard},
        {"a key another action has", "restart_keyboard = \"r, f\"", BattleAction::restart, BindingDevice::keyboard},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case, so that the count of exactly one warning covers this case
        // alone.
        engine::LogCapture log;
        // Fire on F (a sound entry), then the damaged one.
        const ControlBindingTable t =
            read(std::string("[key_bindings]\nfire_keyboard = \"f\"\nfire_gamepad = \"pad_x\"\n") + c.entry + "\n");
        const ControlBindingTable defaults = ControlBindingTable::defaults();
        EXPECT_EQ(t.slots(c.damaged, c.device), defaults.slots(c.damaged, c.device));
        // When the damaged entry is fire_keyboard itself, it comes after the sound one in the text
        // and takes its place, so fire goes back to its default and F is not expected.
        if (!(c.damaged == BattleAction::fire && c.device == BindingDevice::keyboard)) {
            EXPECT_EQ(t.key(FIRE_KEY), Key::f) << "the sound entry stands";
        }
        EXPECT_EQ(t.key({BattleAction::fire, BindingDevice::gamepad, 0}), Key::pad_x);
        // The warning has to name the entry, so a player can find it in the file.
        EXPECT_EQ(log.count_containing(skyrend::binding_entry_name(c.damaged, c.device)), 1u);
        EXPECT_EQ(log.warning_count(), 1u);
    }
}

// A default put back can meet a key the file gave another action: that device's bindings all
// go back to the defaults, so no key ever drives two actions.
TEST_F(ControlBindingsTest, ADefaultThatWouldMeetAnotherActionsKeyTakesTheDeviceBackToTheDefaults) {
    engine::LogCapture log;
    // Turn left asks for Space, and fire's unreadable entry sends fire back to its default, which
    // is also Space. Keeping both would let one key do two things, so the whole keyboard returns
    // to its defaults, while the gamepad, which has no clash, keeps X for fire.
    const ControlBindingTable t =
        read("[key_bindings]\nturn_left_keyboard = \"space\"\nfire_keyboard = \"banana\"\nfire_gamepad = \"pad_x\"\n");
    EXPECT_EQ(t.slots(BattleAction::turn_left, BindingDevice::keyboard),
              ControlBindingTable::defaults().slots(BattleAction::turn_left, BindingDevice::keyboard));
    EXPECT_EQ(t.key(FIRE_KEY), Key::space);
    EXPECT_EQ(t.key({BattleAction::fire, BindingDevice::gamepad, 0}), Key::pad_x) << "the gamepad's stand";
    // One for the unreadable entry and one for taking the keyboard back to its defaults.
    EXPECT_EQ(log.warning_count(), 2u);
}

}  // namespace
