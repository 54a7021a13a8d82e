// The main menu with the keyboard alone: the focus moves down the buttons, Enter opens a column,
// options change from the keyboard, and Escape comes back to the button that led there.
#include <gtest/gtest.h>

#include "engine/files/ini.h"
#include "game/systems/campaign_state.h"
#include "game/systems/options_manager.h"
#include "tests/game/ui/main_menu_fixture.h"

namespace {

using engine::Key;
using skyrend_test::MainMenuTest;

// Each key press acts on whatever holds the focus, so the presses form one chain: the button
// checked after one press is the starting point of the next. The ASSERTs on the focus stop the
// test where a following Enter or Left would act on the wrong control and make the later failures
// misleading.
TEST_F(MainMenuTest, EveryColumnWorksFromTheKeyboardAndEscapeBacksOut) {
    skyrend::CampaignState::new_game("KEYS");  // "MAP" enabled, "NEW GAME" asks first
    skyrend::MainMenu& m = open_menu();
    step();
    EXPECT_EQ(gui().focused(), m.map_button) << "with a campaign, the way back into it is ready at once";
    EXPECT_TRUE(gui().focus_visible());
    press_key(Key::up);
    EXPECT_EQ(gui().focused(), m.new_game_button);
    press_key(Key::down);
    press_key(Key::down);
    EXPECT_EQ(gui().focused(), m.daily_button);
    press_key(Key::down);
    ASSERT_EQ(gui().focused(), m.options_button);
    press_key(Key::space);
    EXPECT_EQ(visible_columns(), std::vector<std::string>{"Menu"}) << "Space is the fire key, never a button's";
    press_key(Key::enter);
    step();
    EXPECT_EQ(visible_columns(), std::vector<std::string>{"OptionsMenu"});

    ASSERT_EQ(gui().focused(), m.fullscreen_check_box) << "an opened column starts on its first control";
    const bool was_fullscreen = m.fullscreen_check_box->checked();
    press_key(Key::enter);
    EXPECT_NE(m.fullscreen_check_box->checked(), was_fullscreen);
    EXPECT_EQ(skyrend::OptionsManager::instance()->fullscreen_enabled, !was_fullscreen);
    press_key(Key::down);
    press_key(Key::down);
    ASSERT_EQ(gui().focused(), m.music_slider);
    // No options file was written, so the slider starts at its default of 100, and one press of
    // Left takes off one step of 5: 100 - 5 = 95.
    press_key(Key::left);
    EXPECT_EQ(m.music_label->text(), "MUSIC 95%");
    EXPECT_EQ(gui().focused(), m.music_slider) << "Left and Right change the slider, not the focus";

    press_key(Key::escape);
    step();
    EXPECT_EQ(visible_columns(), std::vector<std::string>{"Menu"});
    EXPECT_EQ(gui().focused(), m.options_button);

    // From OPTIONS the three presses pass the daily button and MAP and end on NEW GAME, the
    // reverse of the way down. A campaign exists here, so Enter opens the confirmation first and
    // not the name dialog.
    press_key(Key::up);
    press_key(Key::up);
    press_key(Key::up);
    press_key(Key::enter);
    step();
    EXPECT_EQ(visible_columns(), std::vector<std::string>{"NewGameConfirmMenu"});
    EXPECT_EQ(gui().focused(), m.new_game_cancel_button) << "the harmless answer is the ready one";
    press_key(Key::pad_b);  // the gamepad's B backs out too
    step();
    EXPECT_EQ(visible_columns(), std::vector<std::string>{"Menu"});
    EXPECT_EQ(gui().focused(), m.new_game_button);
}

TEST_F(MainMenuTest, AltEnterAndF11ToggleFullScreenAndStoreIt) {
    skyrend::MainMenu& m = open_menu();
    step();
    const bool start = skyrend::OptionsManager::instance()->fullscreen_enabled;
    // NEW GAME takes the focus and gets a counter on its signal, so an Enter that slipped past the
    // window shortcut would show up as a press.
    m.new_game_button->grab_focus();
    int presses = 0;
    m.new_game_button->pressed.connect(m, [&] { ++presses; });

    // Alt has to stay down while Enter is pressed, so its press and its release are pushed
    // separately around press_key(). One event object serves for both; its handled flag is cleared
    // in between so that the release does not arrive already marked as handled.
    engine::InputEvent alt;
    alt.type = engine::InputEventType::key;
    alt.key = Key::alt;
    alt.pressed = true;
    tree().push_input(alt);
    press_key(Key::enter);
    alt.pressed = false;
    alt.handled = false;
    tree().push_input(alt);
    EXPECT_EQ(presses, 0) << "Alt+Enter is the window's, not the focused button's";
    EXPECT_EQ(skyrend::OptionsManager::instance()->fullscreen_enabled, !start);
    EXPECT_EQ(window.mode, start ? engine::WindowMode::windowed : engine::WindowMode::fullscreen);
    // The file is read back from disk, because the option in the running service would have the
    // new value even if nothing had been saved.
    const auto saved = engine::parse_ini(read_save("options.cfg"));
    ASSERT_TRUE(saved);
    const engine::IniValue* stored = saved.file->find("video", "fullscreen_enabled");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(engine::ini_to_bool(*stored, start), !start) << "stored like the option";

    // The second toggle undoes the first, so the option and the window return to their starting
    // values, whichever those were. The expected window modes are therefore swapped against the
    // check after Alt+Enter.
    press_key(Key::f11);
    EXPECT_EQ(skyrend::OptionsManager::instance()->fullscreen_enabled, start);
    EXPECT_EQ(window.mode, start ? engine::WindowMode::fullscreen : engine::WindowMode::windowed);
    m._on_options_pressed();
    EXPECT_EQ(m.fullscreen_check_box->checked(), start) << "the option shows the window as it is";
}

}  // namespace

namespace {

using engine::Key;
using skyrend_test::MainMenuTest;

// A fresh menu takes Enter (or A) at once: without a campaign NEW GAME is ready and opens the
// name dialog with the field focused; with one, MAP is ready.
TEST_F(MainMenuTest, EnterWorksOnAFreshMenuWithoutAnArrowFirst) {
    struct Case {
        const char* what;
        bool has_save;
        Key key;
    };
    for (const Case c : {Case{"no campaign, Enter", false, Key::enter}, Case{"no campaign, A", false, Key::pad_a},
                         Case{"a campaign, Enter", true, Key::enter}}) {
        SCOPED_TRACE(c.what);
        // The campaign state is static and outlives the menu of the previous case, so it is reset
        // before a save is made or left out; otherwise the result would depend on the order of the
        // cases.
        skyrend::CampaignState::reset();
        if (c.has_save) skyrend::CampaignState::new_game("KEYS");
        skyrend::MainMenu& m = open_menu();
        step();
        ASSERT_EQ(gui().focused(), c.has_save ? m.map_button : m.new_game_button);
        press_key(c.key);
        step();
        if (c.has_save) {
            EXPECT_EQ(scene_name(), "MapMenu");
        } else {
            EXPECT_EQ(visible_columns(), std::vector<std::string>{"PlayerNameMenu"});
            EXPECT_EQ(gui().focused(), m.player_name_input);
        }
    }
}

}  // namespace
