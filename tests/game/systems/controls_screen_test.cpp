// CONTROLS in the whole game (headless, SDL's own events): a key or button chosen there is saved
// with the options, read again by the next start and used by the battle and its texts; a
// conflict or a menu key is refused with a message; Escape or B gives up a wait; RESET TO
// DEFAULTS; an old or damaged options file.
#include "game/systems/controls_screen.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "engine/app/application.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/files/ini.h"
#include "engine/files/save_queue.h"
#include "engine/ui/button.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "game/battle/battle_controller.h"
#include "game/player/turret.h"
#include "game/systems/campaign_state.h"
#include "game/systems/control_bindings.h"
#include "game/systems/how_to_play.h"
#include "game/ui/main_menu.h"
#include "tests/support/game_app.h"
#include "tests/support/sdl_events.h"
#include "tests/support/virtual_gamepad.h"

namespace {

using engine::Key;
using skyrend::BattleAction;
using skyrend::BindingDevice;
using skyrend::BindingPlace;
using skyrend::ControlBindings;
using skyrend::ControlBindingTable;
// Each run_frame call advances the game by a sixtieth of a second, so the frames(30) used below is
// half a second of play.
constexpr double DT = 1.0 / 60.0;

// The last number is the slot within the action's row for that device, counted from 0: FIRE_PAD_2
// is the second gamepad slot of fire, after the one that holds pad_a.
constexpr BindingPlace FIRE_KEY{BattleAction::fire, BindingDevice::keyboard, 0};
constexpr BindingPlace FIRE_PAD_2{BattleAction::fire, BindingDevice::gamepad, 1};
constexpr BindingPlace RESTART_KEY{BattleAction::restart, BindingDevice::keyboard, 0};

class ControlsScreenTest : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so the application still exists while the gamepad
    // goes. The joystick is closed before its virtual device is detached. Both checks let a test
    // that plugged in no gamepad pass through.
    void TearDown() override {
        if (joystick_) SDL_JoystickClose(joystick_);
        if (pad_index_ >= 0) SDL_JoystickDetachVirtual(pad_index_);
    }
    // May be called twice in one test: the old application is ended first, and the new one reads
    // what the save folder then holds. An ASSERT leaves just this function, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test itself.
    void start(const std::string& scene) {
        game_.app.reset();
        engine::AppOptions options;
        options.headless = true;
        options.seed = 3;
        ASSERT_TRUE(game_.start(options, scene));
        app_ = game_.app.get();
        frames(2);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) app_->run_frame(DT);
    }
    /// The main menu's OPTIONS, then CONTROLS.
    skyrend::ControlsScreen& open_from_main_menu() {
        // These checks are EXPECTs because googletest's ASSERT macros need a function that returns
        // void.
        auto* menu = app_->tree().current_scene_as<skyrend::MainMenu>();
        EXPECT_NE(menu, nullptr);
        // The buttons' signals are emitted directly, so the way in depends on neither focus nor
        // layout. A frame after each lets the menu react.
        menu->options_button->pressed.emit();
        frames(1);
        menu->controls_button->pressed.emit();
        frames(1);
        EXPECT_NE(menu->controls_screen, nullptr);
        EXPECT_TRUE(menu->controls_screen->is_open());
        return *menu->controls_screen;
    }
    // Looked up afresh on each call, because a restart puts another battle in its place.
    skyrend::BattleController& battle() { return *app_->tree().current_scene_as<skyrend::BattleController>(); }
    engine::Control* focused() { return engine::Gui::of(&app_->tree())->focused(); }

    // Sends one edge and runs one frame. After a call with true the key stays held through later
    // frames until the call with false.
    void key(SDL_Keycode code, bool down) {
        skyrend_test::push_key(code, down);
        frames(1);
    }
    // Two frames in all: the press is handled in one and the release in the next.
    void tap(SDL_Keycode code) {
        key(code, true);
        key(code, false);
    }
    // A click and a touch each reach the game one event a frame, as a real hand's do.
    void click(const engine::Control& control) {
        // The middle of the control: a rectangle at (100, 40) of size (60, 20) gives (130, 50).
        const engine::Vec2 at = control.global_rect().position + control.global_rect().size * 0.5;
        // The motion comes first, so the pointer is already over the control when the button goes
        // down.
        for (const SDL_Event& e : {skyrend_test::mouse_motion_event(at), skyrend_test::mouse_button_event(at, true),
                                   skyrend_test::mouse_button_event(at, false)}) {
            skyrend_test::push(e);
            frames(1);
        }
    }
    void touch(const engine::Control& control) {
        const engine::Vec2 at = control.global_rect().position + control.global_rect().size * 0.5;
        for (const bool down : {true, false}) {
            skyrend_test::push(skyrend_test::finger_event(at, down, 4));
            frames(1);
        }
    }
    // Call it after start, since it runs frames for the application to notice the device. The
    // index and the joystick go into the members at once, so TearDown can release them even when a
    // later check here fails.
    void plug_in_gamepad() {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        pad_index_ = skyrend_test::attach_virtual_gamepad();
        ASSERT_GE(pad_index_, 0) << SDL_GetError();
        joystick_ = SDL_JoystickOpen(pad_index_);
        ASSERT_NE(joystick_, nullptr);
        frames(2);
        ASSERT_EQ(app_->gamepads().count(), 1);
    }
    // SDL reads a virtual button's state when it updates its joysticks, so each change needs its
    // own frame. Set to 1 and back to 0 without one between, the press would go unseen.
    void pad_tap(SDL_GameControllerButton b) {
        SDL_JoystickSetVirtualButton(joystick_, b, 1);
        frames(1);
        SDL_JoystickSetVirtualButton(joystick_, b, 0);
        frames(1);
    }
    /// The options file's `[key_bindings]` entry as it lies on disk.
    std::string saved_entry(const char* entry) {
        // Saves are written from a queue; without this wait the file read below could still be the
        // previous one.
        engine::wait_for_saves();
        const auto file = engine::load_ini_file("save://options.cfg");
        // The two bracketed answers differ, so a failed comparison tells a file that did not load
        // from an entry that is not in it.
        if (!file) return "(no options file)";
        const auto* v = file.file->find("key_bindings", entry);
        return v ? engine::ini_to_text(*v) : "(no entry)";
    }
    // Writes the file directly, past the save queue, and the temporary stream closes it at the end
    // of the statement. Call it before start, which is when the options are read.
    void write_options(const std::string& text) { std::ofstream(game_.save.path() / "options.cfg") << text; }

    // Holds the save folder as well as the application. The folder outlasts game_.app.reset(),
    // which lets a second start read what the first one saved.
    skyrend_test::GameApp game_;
    engine::Application* app_ = nullptr;
    // Minus one means no gamepad; attached devices count from 0, so TearDown tests for 0 or more.
    int pad_index_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

TEST_F(ControlsScreenTest, AKeyChosenByKeysIsSavedReadAtTheNextStartAndFiresInTheBattle) {
    ASSERT_NO_FATAL_FAILURE(start("MainMenu"));
    skyrend::ControlsScreen& screen = open_from_main_menu();
    EXPECT_EQ(focused(), screen.slot_button({BattleAction::turn_left, BindingDevice::keyboard, 0}))
        << "the first key is ready for Enter";
    // Two steps down lead from turn left, past one row, to fire. The check below stops the test if
    // the rows are ever reordered.
    tap(SDLK_DOWN);
    tap(SDLK_DOWN);
    ASSERT_EQ(focused(), screen.slot_button(FIRE_KEY));
    EXPECT_EQ(screen.slot_button(FIRE_KEY)->text(), "SPACE");
    // The tap includes Enter's release, so the wait has to outlast the very key that began it.
    tap(SDLK_RETURN);
    ASSERT_TRUE(screen.capturing());
    EXPECT_EQ(screen.slot_button(FIRE_KEY)->text(), "...");
    tap(SDLK_f);
    EXPECT_FALSE(screen.capturing());
    EXPECT_EQ(screen.slot_button(FIRE_KEY)->text(), "F");
    EXPECT_EQ(screen.message_label->text(), "FIRE: F");
    EXPECT_EQ(saved_entry("fire_keyboard"), "f");
    EXPECT_EQ(saved_entry("turn_left_keyboard"), "left, a") << "every action is written";
    // No wait is going on now, so Escape closes the screen. During a wait the same key just ends
    // the wait.
    tap(SDLK_ESCAPE);
    EXPECT_FALSE(screen.is_open());
    auto* menu = app_->tree().current_scene_as<skyrend::MainMenu>();
    EXPECT_EQ(focused(), menu->controls_button) << "back where it was opened";

    // The next start reads it; the battle fires with F and no longer with Space, and its texts
    // name the keys as bound.
    skyrend::CampaignState::new_game("Ada");
    // Whatever the new game queued reaches the disk before the next application starts and reads
    // it.
    engine::wait_for_saves();
    ASSERT_NO_FATAL_FAILURE(start("Main"));
    EXPECT_EQ(ControlBindings::player().key(FIRE_KEY), Key::f);
    EXPECT_NE(skyrend::how_to_play_text(engine::InputDevice::keyboard).find("F - FIRE"), std::string::npos);
    // Shots are counted once the countdown is over. The limit of 1000 frames, nearly 17 seconds of
    // play, turns a countdown that never ends into a failed check instead of a hang.
    for (int i = 0; i < 1000 && battle().countdown_active; ++i) frames(1);
    const int before = battle().stats.shots_fired;
    // Space and F are held equally long: one frame inside key and 30 more. So if Space gives no
    // shot, the hold was not simply too short.
    key(SDLK_SPACE, true);
    frames(30);
    key(SDLK_SPACE, false);
    EXPECT_EQ(battle().stats.shots_fired, before) << "Space fires no more";
    key(SDLK_f, true);
    frames(30);
    key(SDLK_f, false);
    EXPECT_GT(battle().stats.shots_fired, before);
}

TEST_F(ControlsScreenTest, AConflictOrAMenuKeyIsRefusedWithAMessageAndEscapeGivesUpTheWait) {
    ASSERT_NO_FATAL_FAILURE(start("MainMenu"));
    skyrend::ControlsScreen& screen = open_from_main_menu();
    struct Case {
        const char* what;
        SDL_Keycode key;
        const char* says;
    };
    // Four ways for a wait to end with nothing bound: a key taken by another action, a key kept
    // for the menus, giving up, and emptying the last key. The first relies on A being a default
    // key of turn left.
    const Case cases[] = {
        {"turn left's A", SDLK_a, "A ALREADY TURNS LEFT: CHANGE TURN LEFT FIRST"},
        {"Enter, the menus' choosing key", SDLK_RETURN, "ENTER IS KEPT FOR THE MENUS"},
        {"Escape gives up", SDLK_ESCAPE, "NOTHING CHANGED"},
        {"Backspace cannot empty fire's only key", SDLK_BACKSPACE, "FIRE NEEDS ONE KEY AT LEAST"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before has ended its wait, so each one opens the slot again. As SPACE stays
        // bound throughout, the order of the cases does not matter.
        click(*screen.slot_button(FIRE_KEY));  // the mouse chooses the slot
        ASSERT_TRUE(screen.capturing());
        tap(c.key);
        EXPECT_FALSE(screen.capturing());
        EXPECT_TRUE(screen.is_open()) << "a refusal or Escape in the wait leaves the screen open";
        EXPECT_EQ(screen.message_label->text(), c.says);
        // The button's text and the table in use are checked separately, because a refused key
        // must reach neither.
        EXPECT_EQ(screen.slot_button(FIRE_KEY)->text(), "SPACE");
        EXPECT_EQ(ControlBindings::player().key(FIRE_KEY), Key::space);
    }
}

TEST_F(ControlsScreenTest, TheGamepadRebindsItsOwnButtonsAndResetToDefaultsPutsEveryKeyBack) {
    ASSERT_NO_FATAL_FAILURE(start("MainMenu"));
    ASSERT_NO_FATAL_FAILURE(plug_in_gamepad());
    skyrend::ControlsScreen& screen = open_from_main_menu();
    screen.slot_button(FIRE_PAD_2)->grab_focus();
    // The focused slot is chosen by A, which is also fire's first button. The wait must still be
    // open after A's release.
    pad_tap(SDL_CONTROLLER_BUTTON_A);
    ASSERT_TRUE(screen.capturing());
    EXPECT_NE(screen.message_label->text().find("PRESS A BUTTON FOR FIRE"), std::string::npos);
    tap(SDLK_j);  // the keyboard has no say in a gamepad slot
    EXPECT_EQ(screen.message_label->text(), "PRESS A BUTTON ON THE GAMEPAD");
    pad_tap(SDL_CONTROLLER_BUTTON_A);
    // 32767 is the largest value an SDL axis takes, so the stick goes fully to the right before it
    // returns to the middle.
    SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX, 32767);  // a nudge of the stick
    frames(1);
    SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX, 0);
    frames(1);
    EXPECT_TRUE(screen.capturing()) << "the stick is no answer; the wait goes on";
    pad_tap(SDL_CONTROLLER_BUTTON_X);
    EXPECT_EQ(screen.slot_button(FIRE_PAD_2)->text(), "X");
    // The entry lists the slots in order: pad_a stays first, and pad_x takes the second place.
    EXPECT_EQ(saved_entry("fire_gamepad"), "pad_a, pad_x");
    pad_tap(SDL_CONTROLLER_BUTTON_A);
    pad_tap(SDL_CONTROLLER_BUTTON_B);  // B gives up the wait...
    EXPECT_FALSE(screen.capturing());
    EXPECT_TRUE(screen.is_open());
    EXPECT_EQ(screen.slot_button(FIRE_PAD_2)->text(), "X");

    // Bound directly, not through the screen, so that the reset has a keyboard change to undo as
    // well as the gamepad's X.
    ASSERT_TRUE(ControlBindings::bind(RESTART_KEY, Key::t).ok);
    click(*screen.reset_button);
    // Comparing whole tables covers the actions this test never touched. The checks after it look
    // at the screen and at the file.
    EXPECT_EQ(ControlBindings::player(), ControlBindingTable::defaults());
    EXPECT_EQ(screen.slot_button(FIRE_PAD_2)->text(), "RT");
    EXPECT_EQ(screen.message_label->text(), "EVERY KEY IS BACK TO ITS DEFAULT");
    // The file's pad_fire is the button that the screen shows as RT.
    EXPECT_EQ(saved_entry("fire_gamepad"), "pad_a, pad_fire");
    EXPECT_EQ(saved_entry("restart_keyboard"), "r");
    pad_tap(SDL_CONTROLLER_BUTTON_B);  // ...and closes the screen
    EXPECT_FALSE(screen.is_open());
}

// By touch: a slot tapped waits for a key, a second tap gives up the wait, BACK closes.
TEST_F(ControlsScreenTest, ATouchChoosesASlotGivesUpTheWaitAndLeavesByBack) {
    ASSERT_NO_FATAL_FAILURE(start("MainMenu"));
    skyrend::ControlsScreen& screen = open_from_main_menu();
    touch(*screen.slot_button(FIRE_KEY));
    ASSERT_TRUE(screen.capturing());
    EXPECT_EQ(screen.message_label->text(), "PRESS A KEY FOR FIRE - ESC: CANCEL, BACKSPACE: EMPTY");
    // RESET is touched on purpose. Had the tap also pressed it, the message would say that every
    // key is back to its default; the keys themselves could not tell, as they are the defaults
    // already.
    touch(*screen.reset_button);
    EXPECT_FALSE(screen.capturing());
    EXPECT_EQ(screen.message_label->text(), "NOTHING CHANGED") << "the tap that gave up pressed nothing";
    EXPECT_EQ(screen.slot_button(FIRE_KEY)->text(), "SPACE");
    // Just the one tap was used up by the wait: the next touch presses its button again.
    touch(*screen.back_button);
    EXPECT_FALSE(screen.is_open());
}

// The keyboard's arrow and the d-pad's are apart: Left rebound to J leaves the d-pad turning,
// and a gamepad's fire on X leaves A firing nothing.
TEST_F(ControlsScreenTest, TheBattleHearsTheKeyboardsAndTheGamepadsBindingsApart) {
    // An entry replaces the action's whole list for that device. Turn left loses both Left and A
    // on the keyboard, and fire keeps X alone on the gamepad.
    write_options("[key_bindings]\nturn_left_keyboard = \"j\"\nfire_gamepad = \"pad_x\"\n");
    skyrend::CampaignState::new_game("Ada");
    engine::wait_for_saves();
    ASSERT_NO_FATAL_FAILURE(start("Main"));
    ASSERT_NO_FATAL_FAILURE(plug_in_gamepad());
    for (int i = 0; i < 1000 && battle().countdown_active; ++i) frames(1);
    auto& turret = *dynamic_cast<skyrend::Turret*>(battle().turret);
    // Returns the signed change of the barrel's angle over a hold of about a quarter of a second;
    // turning left makes it negative. The callback gets true to press and false to release.
    const auto turned_by = [&](const std::function<void(bool)>& hold) {
        const double before = turret.barrel_angle();
        hold(true);
        frames(15);
        hold(false);
        frames(1);
        return turret.barrel_angle() - before;
    };
    // An exact zero can be asked for, because an angle that never changed is subtracted from
    // itself.
    EXPECT_DOUBLE_EQ(turned_by([&](bool down) { key(SDLK_LEFT, down); }), 0.0) << "the keyboard's Left is free now";
    EXPECT_LT(turned_by([&](bool down) { key(SDLK_j, down); }), 0.0);
    // Setting a virtual button runs no frame by itself, so the callback adds the one that key runs
    // for the keyboard.
    EXPECT_LT(turned_by([&](bool down) {
                  SDL_JoystickSetVirtualButton(joystick_, SDL_CONTROLLER_BUTTON_DPAD_LEFT, down ? 1 : 0);
                  frames(1);
              }),
              0.0)
        << "the d-pad still turns";
    // The 15 frames after the release are part of the count, so a late shot is not credited to the
    // next button tried.
    const auto shots_by = [&](SDL_GameControllerButton b) {
        const int before = battle().stats.shots_fired;
        SDL_JoystickSetVirtualButton(joystick_, b, 1);
        frames(20);
        SDL_JoystickSetVirtualButton(joystick_, b, 0);
        frames(15);
        return battle().stats.shots_fired - before;
    };
    EXPECT_EQ(shots_by(SDL_CONTROLLER_BUTTON_A), 0);
    EXPECT_GT(shots_by(SDL_CONTROLLER_BUTTON_X), 0);
}

// The result's RESTART names the restart key as bound, and that key restarts.
TEST_F(ControlsScreenTest, TheResultsRestartButtonNamesTheBoundKeyWhichRestarts) {
    write_options("[key_bindings]\nrestart_keyboard = \"t\"\n");
    skyrend::CampaignState::new_game("Ada");
    engine::wait_for_saves();
    ASSERT_NO_FATAL_FAILURE(start("Main"));
    for (int i = 0; i < 1000 && battle().countdown_active; ++i) frames(1);
    skyrend::BattleController* lost = &battle();
    // The loss is brought about through the battle's own handler, with no need to wait for an
    // enemy to destroy the turret.
    lost->on_turret_destroyed();
    // Waits up to 600 frames, ten seconds of play, for the result to show its button.
    for (int i = 0; i < 600 && !lost->restart_button->is_visible_in_tree(); ++i) frames(1);
    frames(60);  // past the result's first moments
    EXPECT_EQ(lost->restart_button->text(), "RESTART (T)");
    tap(SDLK_r);
    // The same address means that the same battle is still the current scene.
    ASSERT_EQ(&battle(), lost) << "R restarts no more";
    EXPECT_TRUE(battle().game_over);
    tap(SDLK_t);
    frames(1);
    // Checked by state and not by address: the old battle may be gone, and a new one could be
    // placed at the same address. For the same reason the old pointer is not used after T.
    EXPECT_FALSE(battle().game_over) << "T fought the location again";
}

// A file from before key bindings loads the defaults unwarned; a damaged entry gives its action
// its default with a log line, and the file's other bindings stand.
TEST_F(ControlsScreenTest, AnOldOptionsFileGivesTheDefaultKeysAndADamagedEntryItsOwnDefault) {
    struct Case {
        const char* what;
        const char* file;
        Key fire;
        Key restart;
        std::size_t warnings;
    };
    // The old file has no key section, which is no reason to warn. In the damaged one fire falls
    // back to Space while restart still reads T, which shows that one bad entry does not spoil its
    // neighbour.
    const Case cases[] = {
        {"an old file", "[audio]\nsfx_volume_percent = 70.0\n[video]\nfullscreen_enabled = false\n", Key::space, Key::r,
         0},
        {"a damaged fire entry", "[key_bindings]\nfire_keyboard = \"nonsense\"\nrestart_keyboard = \"t\"\n", Key::space,
         Key::t, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_options(c.file);
        // Made before start, because the options are read and warned about there. Each case has
        // its own capture, so the counts do not add up.
        engine::LogCapture log;
        ASSERT_NO_FATAL_FAILURE(start("MainMenu"));
        EXPECT_EQ(ControlBindings::player().key(FIRE_KEY), c.fire);
        EXPECT_EQ(ControlBindings::player().key(RESTART_KEY), c.restart);
        EXPECT_EQ(log.count_containing("[key_bindings] fire_keyboard"), c.warnings);
        // The application ends before the next case overwrites options.cfg, so the file never
        // changes under a running game.
        game_.app.reset();
    }
}

}  // namespace
