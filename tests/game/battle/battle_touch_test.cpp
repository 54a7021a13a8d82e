// The on-screen touch controls, finger by finger, and the overlay buttons' set-up, on a real
// battle with the real turret stepped headless at 1/60 s.
#include "game/battle/battle_touch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "engine/core/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/gui.h"
#include "engine/ui/panel.h"
#include "game/player/turret.h"
#include "game/scenes/battle_scene.h"
#include "game/scenes/combatant_scenes_player.h"
#include "game/battle/battle_controller.h"
#include "game/systems/options_manager.h"
#include "game/systems/ui_style.h"
#include "tests/game/systems/store_fixture.h"

namespace {

using engine::Vec2;
using skyrend::BattleController;
using skyrend::TouchAction;
// A fixed step keeps the runs repeatable; the loops below count in these steps, so 1000 of them
// are about 16.7 simulated seconds.
constexpr double DT = 1.0 / 60.0;

// Centres of the four buttons, and a point on no button.
constexpr Vec2 PAUSE{80, 634};
// The button's rectangle starts at (164, 544) and is 136 on a side, so its centre is 164 + 68 =
// 232 across and 544 + 68 = 612 down.
constexpr Vec2 FIRE{232, 612};
constexpr Vec2 LEFT{968, 612};
constexpr Vec2 RIGHT{1140, 612};
constexpr Vec2 SKY{640, 300};

// Counts the touch events that nothing before it took: "the rest of the game".
struct UnhandledTouches : engine::Node {
    UnhandledTouches() : engine::Node("UnhandledTouches") {}
    int seen = 0;
    // Counts without marking the event handled, so send() still reports false for a touch that got
    // this far. Other event types are ignored, so they can't upset the totals.
    void _unhandled_input(engine::InputEvent& e) override {
        if (e.type == engine::InputEventType::touch || e.type == engine::InputEventType::touch_drag) ++seen;
    }
};

// Fixture that runs a whole battle without a window. SetUp() registers the scenes, start_battle()
// builds the tree and plays out the countdown, and down(), drag() and up() push touches through
// the tree's real input path. Tests then read the result in the touch counters, the turret's
// inputs and the probe.
class BattleTouchTest : public skyrend_test::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // An empty node stands in for the main menu, so a change to that scene needs nothing more
        // than a name that resolves.
        engine::SceneTree::register_scene("MainMenu", [] { return std::make_unique<engine::Node>("MainMenu"); });
        skyrend::register_player_combatant_scenes();
        skyrend::register_battle_scene();
        // Long gaps between aircraft keep the sky empty: nothing here needs enemies.
        write_game_ini("[gameplay]\nlocation_duration_seconds = 60.0\n[aircraft_spawner]\nspawn_interval = 1000.0\n");
    }

    /// A battle with the touch option as given, its opening countdown already over.
    void start_battle(bool touch_option = true) {
        // Order matters here: the Gui and the touch option are in place before the battle scene is
        // created, so the battle starts with the option already set.
        tree_ = std::make_unique<engine::SceneTree>();
        engine::Gui::install(*tree_);
        skyrend::install_options_manager(*tree_).set_touch_controls_enabled(touch_option);
        tree_->set_current_scene(engine::SceneTree::instantiate("Main"), "Main");
        // The scene owns the probe; the raw pointer is good only while this tree and its battle
        // exist.
        probe_ = &battle().create_child<UnhandledTouches>();
        // The step limit turns a countdown that never ends into a failed assertion instead of a
        // hang.
        for (int i = 0; i < 1000 && battle().countdown_active; ++i) tree_->step(DT);
        // A failed ASSERT in a helper leaves only the helper, so the calling test would still run
        // on.
        ASSERT_FALSE(battle().countdown_active);
    }
    // Dereferences the cast at once, so it may be called only while a battle is the current scene.
    // touch() and turret() depend on it too.
    BattleController& battle() { return *tree_->current_scene_as<BattleController>(); }
    skyrend::BattleTouch& touch() { return battle().touch; }
    skyrend::Turret& turret() { return *dynamic_cast<skyrend::Turret*>(battle().turret); }

    /// Sends a raw touch event; true when something took it.
    bool send(engine::InputEventType type, int finger, Vec2 at, bool pressed) {
        // The event is a local that the tree marks while dispatching, so the answer can be read as
        // soon as push_input() returns.
        engine::InputEvent e;
        e.type = type;
        e.finger = finger;
        e.position = at;
        e.pressed = pressed;
        tree_->push_input(e);
        return e.handled;
    }
    bool down(int finger, Vec2 at) { return send(engine::InputEventType::touch, finger, at, true); }
    // The position defaults to empty sky because a release is matched by its finger, not by where
    // it happens.
    bool up(int finger, Vec2 at = SKY) { return send(engine::InputEventType::touch, finger, at, false); }
    bool drag(int finger, Vec2 to) { return send(engine::InputEventType::touch_drag, finger, to, false); }

    std::unique_ptr<engine::SceneTree> tree_;
    // Stays null in a test that builds its own tree instead of calling start_battle().
    UnhandledTouches* probe_ = nullptr;
};

TEST_F(BattleTouchTest, RegionsAreTestedHalfOpenOnTheFourButtons) {
    start_battle();
    struct Case {
        Vec2 point;
        std::optional<TouchAction> action;
    };
    // The left and top edges belong to a button, the right and bottom edges do not. For pause, x =
    // 36 and 123.9 hit but 124 misses; for the button at the left, x = 1035.9 hits and 1036
    // misses. The point (900, 680) misses because 544 + 136 = 680 is already past the bottom edge.
    const Case cases[] = {
        {{36, 586}, TouchAction::pause},       {{123.9, 673.9}, TouchAction::pause},
        {{124, 600}, std::nullopt},            {{80, 674}, std::nullopt},
        {{35.9, 600}, std::nullopt},
        {{164, 544}, TouchAction::fire},       {{900, 680}, std::nullopt},
        {{1035.9, 600}, TouchAction::left},    {{1036, 600}, std::nullopt},
        {{1072, 544}, TouchAction::right},     {{1208, 600}, std::nullopt},
        {{1100, 543.9}, std::nullopt},         {SKY, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(touch()._touch_action_at(c.point), c.action) << c.point.x << ", " << c.point.y;
}

// Aim comes from how many fingers hold each side, not from the last event. Two on left and none on
// right give -1; lifting one leaves a count of 1 and still -1; lifting the other gives 0. One
// finger on each side also gives 0.
TEST_F(BattleTouchTest, AimFollowsEveryFingerOnTheAimingButtons) {
    start_battle();
    EXPECT_TRUE(down(0, LEFT));
    EXPECT_TRUE(down(1, LEFT + Vec2{20, 0}));
    EXPECT_TRUE(up(0));
    EXPECT_EQ(touch().touch_left_count, 1);
    EXPECT_DOUBLE_EQ(turret().touch_aim_input, -1.0) << "the second finger still holds left";
    EXPECT_TRUE(up(1));
    EXPECT_DOUBLE_EQ(turret().touch_aim_input, 0.0);

    down(2, LEFT);
    down(3, RIGHT);
    EXPECT_DOUBLE_EQ(turret().touch_aim_input, 0.0) << "left and right together cancel";
    up(3);
    EXPECT_DOUBLE_EQ(turret().touch_aim_input, -1.0);

    const double before = turret().barrel_angle();
    // The touch only sets the aim input; the barrel moves when the turret is stepped.
    tree_->step(DT);
    EXPECT_LT(turret().barrel_angle(), before) << "the turret turns left on the touch aim";
}

TEST_F(BattleTouchTest, AnAimingFingerSlidesFromLeftToRightAndKeepsAimingOffTheButtons) {
    start_battle();
    down(0, LEFT);
    // This lands on (998, 622), still inside the left button, so the finger is counted once and
    // the aim stays -1.
    EXPECT_TRUE(drag(0, LEFT + Vec2{30, 10}));
    EXPECT_DOUBLE_EQ(turret().touch_aim_input, -1.0);
    EXPECT_TRUE(drag(0, RIGHT));
    EXPECT_DOUBLE_EQ(turret().touch_aim_input, 1.0) << "right at once, without lifting";
    EXPECT_EQ(touch().touch_left_count, 0);
    EXPECT_EQ(touch().touch_right_count, 1);
    // This point is on no button, yet the drag is still taken and right stays held, so a thumb
    // that drifts off doesn't stop the turret.
    EXPECT_TRUE(drag(0, {1260, 400}));
    EXPECT_TRUE(drag(0, FIRE)) << "fire is not an aiming button: nothing changes";
    EXPECT_DOUBLE_EQ(turret().touch_aim_input, 1.0);
    EXPECT_EQ(touch().touch_active_actions.at(0), TouchAction::right);
    EXPECT_EQ(touch().touch_fire_count, 0);
    EXPECT_TRUE(up(0, SKY)) << "the release belongs to the finger, wherever it is";
    EXPECT_DOUBLE_EQ(turret().touch_aim_input, 0.0);
    // Touches that the controls take must not reach the rest of the game as well.
    EXPECT_EQ(probe_->seen, 0);
}

// Unlike an aiming finger, a firing finger keeps its action wherever it slides. Firing ends only
// when the last finger holding it lifts.
TEST_F(BattleTouchTest, AFireFingerSlidingOntoLeftKeepsFiringAndDoesNotAim) {
    start_battle();
    EXPECT_TRUE(down(0, FIRE));
    EXPECT_TRUE(turret().touch_fire_pressed);
    EXPECT_TRUE(drag(0, LEFT));
    EXPECT_TRUE(turret().touch_fire_pressed);
    EXPECT_DOUBLE_EQ(turret().touch_aim_input, 0.0);
    EXPECT_EQ(touch().touch_left_count, 0);
    down(1, FIRE);
    up(0);
    EXPECT_TRUE(turret().touch_fire_pressed) << "another finger still holds fire";
    up(1);
    EXPECT_FALSE(turret().touch_fire_pressed);
}

TEST_F(BattleTouchTest, ATouchThatStartsOnEmptyScreenGoesOnToTheGame) {
    start_battle();
    EXPECT_FALSE(down(0, SKY));
    EXPECT_FALSE(drag(0, LEFT)) << "sliding onto a button later takes nothing";
    EXPECT_FALSE(up(0, LEFT));
    // One each for the press, the drag and the release: where the press lands decides who gets the
    // whole gesture.
    EXPECT_EQ(probe_->seen, 3);
    EXPECT_EQ(touch().touch_left_count, 0);
    EXPECT_DOUBLE_EQ(turret().touch_aim_input, 0.0);
    EXPECT_TRUE(touch().touch_active_actions.empty());
}

TEST_F(BattleTouchTest, CountsNeverGoBelowZero) {
    start_battle();
    EXPECT_FALSE(up(4, LEFT)) << "a finger that holds nothing is not ours";
    // Calls the counter directly, past the per-finger bookkeeping, to force releases that no press
    // came before.
    for (TouchAction action : {TouchAction::fire, TouchAction::left, TouchAction::right})
        touch()._set_touch_action_active(action, false);
    EXPECT_EQ(touch().touch_fire_count, 0);
    EXPECT_EQ(touch().touch_left_count, 0);
    EXPECT_EQ(touch().touch_right_count, 0);
    down(0, LEFT);
    // Had the count dropped to -1, this press would only bring it back to 0 and the turret would
    // not aim.
    EXPECT_DOUBLE_EQ(turret().touch_aim_input, -1.0) << "one release too many did not eat this press";

    // A press from a finger whose release went missing lets go of what it held first.
    down(0, FIRE);
    EXPECT_EQ(touch().touch_left_count, 0);
    EXPECT_DOUBLE_EQ(turret().touch_aim_input, 0.0);
    up(0);
    EXPECT_EQ(touch().touch_fire_count, 0);
    EXPECT_FALSE(turret().touch_fire_pressed);
}

TEST_F(BattleTouchTest, ThePauseButtonOpensThePauseMenuAndReleasesEveryFinger) {
    start_battle();
    down(0, FIRE);
    down(1, RIGHT);
    // Makes sure the later hidden state is a real change, not one that held from the start.
    ASSERT_TRUE(touch().is_visible());
    EXPECT_TRUE(down(2, PAUSE));
    EXPECT_TRUE(battle().paused_by_menu);
    EXPECT_FALSE(touch().is_visible());
    EXPECT_FALSE(turret().touch_fire_pressed);
    EXPECT_DOUBLE_EQ(turret().touch_aim_input, 0.0);
    // Both the finger map and the counters must be emptied. A finger left in the map, or a count
    // left above zero, would keep the turret firing or turning after the pause.
    EXPECT_TRUE(touch().touch_active_actions.empty());
    EXPECT_EQ(touch().touch_fire_count + touch().touch_left_count + touch().touch_right_count, 0);
    EXPECT_FALSE(down(3, FIRE)) << "a hidden layer takes nothing";
    EXPECT_EQ(touch().touch_fire_count, 0);

    // The resume banner brings the controls back only once the world runs again.
    battle().pause_continue_button->pressed.emit();
    EXPECT_FALSE(touch().is_visible());
    // The tree stays paused for a while after CONTINUE, so it is stepped until that ends, for at
    // most 600 steps or 10 simulated seconds.
    for (int i = 0; i < 600 && tree_->paused(); ++i) tree_->step(DT);
    EXPECT_TRUE(touch().is_visible());
}

TEST_F(BattleTouchTest, TheLayerHidesDuringTheCountdownAndAfterTheEnd) {
    // Builds the tree by hand because start_battle() would run past the countdown, which is the
    // state under test.
    tree_ = std::make_unique<engine::SceneTree>();
    engine::Gui::install(*tree_);
    skyrend::install_options_manager(*tree_).set_touch_controls_enabled(true);
    tree_->set_current_scene(engine::SceneTree::instantiate("Main"), "Main");
    ASSERT_NE(touch().touch_controls_layer, nullptr);
    EXPECT_EQ(touch().touch_controls_layer->name(), "TouchControls");
    // The layer has to keep processing while the tree is paused.
    EXPECT_EQ(touch().touch_controls_layer->process_mode(), engine::ProcessMode::always);
    EXPECT_FALSE(touch().is_visible()) << "the countdown hides it";
    EXPECT_FALSE(down(0, FIRE));
    for (int i = 0; i < 1000 && battle().countdown_active; ++i) tree_->step(DT);
    EXPECT_TRUE(touch().is_visible());
    down(0, LEFT);
    // Calls the defeat handler directly while finger 0 still holds left, so the hiding must also
    // let go of that finger.
    battle().on_turret_destroyed();
    EXPECT_FALSE(touch().is_visible()) << "the defeat hides it";
    EXPECT_DOUBLE_EQ(turret().touch_aim_input, 0.0);
    EXPECT_FALSE(down(1, PAUSE));
    EXPECT_FALSE(battle().paused_by_menu);
}

TEST_F(BattleTouchTest, WithTheOptionOffTheLayerNeverShowsAndTakesNothing) {
    start_battle(/*touch_option=*/false);
    EXPECT_FALSE(touch().is_visible());
    // Asking for the layer must not override the player's option.
    touch().set_visible(true);
    EXPECT_FALSE(touch().is_visible());
    EXPECT_FALSE(down(0, LEFT));
    EXPECT_FALSE(down(1, FIRE));
    EXPECT_EQ(touch().touch_left_count + touch().touch_fire_count, 0);
    EXPECT_DOUBLE_EQ(turret().touch_aim_input, 0.0);
    EXPECT_FALSE(turret().touch_fire_pressed);
    // Only the two presses were sent, and both went on to the game.
    EXPECT_EQ(probe_->seen, 2);
}

// A finger needs 44 CSS px; a phone on its side (844 x 390) shows the picture at 390 / 720.
TEST_F(BattleTouchTest, EveryTouchButtonIsAFingerWideOnAPhoneOnItsSide) {
    start_battle();
    // At this scale, about 0.542, a button needs roughly 81.2 picture pixels on its shorter side.
    // A side of 88 gives about 47.7 and one of 136 about 73.7.
    const double scale = 390.0 / 720.0;
    for (const char* name : {"PauseButton", "FireButton", "LeftButton", "RightButton"}) {
        auto* button = touch().touch_controls_layer->get_node_as<engine::Button>(name);
        ASSERT_NE(button, nullptr) << name;
        const engine::Rect2 r = button->rect();
        EXPECT_GE(std::min(r.size.x, r.size.y) * scale, 44.0) << name;
    }
}

TEST_F(BattleTouchTest, TouchButtonsAreDrawingsWithTheirOwnLook) {
    start_battle();
    auto* fire = touch().touch_controls_layer->get_node_as<engine::Button>("FireButton");
    auto* pause = touch().touch_controls_layer->get_node_as<engine::Button>("PauseButton");
    ASSERT_NE(fire, nullptr);
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(fire->text(), "FIRE");
    EXPECT_EQ(fire->rect(), engine::Rect2(164, 544, 136, 136));
    // The button only draws. Touches are matched to regions by the touch code, so the widget must
    // not take the pointer or the focus itself.
    EXPECT_EQ(fire->pointer_filter(), engine::PointerFilter::ignore);
    EXPECT_EQ(fire->focus_mode(), engine::FocusMode::none);
    EXPECT_EQ(fire->style(engine::ButtonState::hover), nullptr) << "the look does not change when touched";
    const engine::BoxStyle& ring = *fire->style(engine::ButtonState::normal);
    // Half of the 136 side, which rounds the square into a circle.
    EXPECT_EQ(ring.corner_radius, engine::BoxCorners::all(68.0));
    EXPECT_EQ(ring.corner_detail, 16);
    EXPECT_EQ(ring.border_width, engine::BoxSides::all(5.0));
    EXPECT_NEAR(ring.bg_color.a, 0.08, 1e-9);
    EXPECT_NEAR(ring.border_color.a, 0.42, 1e-9);
    EXPECT_EQ(ring.shadow_offset, Vec2(0.0, 3.0));
    EXPECT_EQ(pause->style(engine::ButtonState::normal)->corner_radius, engine::BoxCorners::all(0.0));
    EXPECT_EQ(pause->text_style().size, 30);
    EXPECT_EQ(fire->text_style().size, 26);
    EXPECT_EQ(fire->text_style().outline_size, 3);
}

TEST_F(BattleTouchTest, OverlayButtonsRunDuringThePauseWithTheBattlesLook) {
    start_battle();
    BattleController& b = battle();
    for (engine::Button* button : {b.continue_button, b.exit_button, b.restart_button, b.main_menu_button,
                                   b.pause_continue_button, b.pause_main_menu_button, b.pause_exit_button}) {
        ASSERT_NE(button, nullptr);
        // These buttons are used while the tree is paused, when a node with the default mode would
        // not run.
        EXPECT_EQ(button->process_mode(), engine::ProcessMode::always) << button->name();
        EXPECT_EQ(button->text_style().size, skyrend::UiStyle::BUTTON_FONT_SIZE) << button->name();
        ASSERT_NE(button->style(engine::ButtonState::pressed), nullptr) << button->name();
        EXPECT_EQ(button->style(engine::ButtonState::disabled), nullptr) << button->name();
    }
    // The end-of-battle buttons stay hidden while the battle is running.
    for (engine::Button* button : {b.continue_button, b.exit_button, b.restart_button, b.main_menu_button})
        EXPECT_FALSE(button->visible()) << button->name();
    EXPECT_EQ(b.overlay->process_mode(), engine::ProcessMode::always);
    EXPECT_EQ(b.pause_overlay->process_mode(), engine::ProcessMode::always);
    ASSERT_TRUE(b.pause_panel->style().has_value());
    EXPECT_EQ(b.pause_panel->style()->bg_color, skyrend::UiStyle::PANEL_BG);
    ASSERT_TRUE(b.overlay_panel->style().has_value());
}

}  // namespace

// A finger still down from before the pause must not block the menu. Finger 0 presses fire and
// never lifts, finger 2 opens the menu and lifts, and finger 1 then taps CONTINUE with both its
// press and its release taken.
TEST_F(BattleTouchTest, AThumbRestingOnFireLeavesThePauseMenuToAnotherFinger) {
    start_battle();
    ASSERT_TRUE(down(0, FIRE));
    ASSERT_TRUE(down(2, PAUSE));
    ASSERT_TRUE(battle().paused_by_menu);
    up(2, PAUSE);
    tree_->step(DT);  // the overlay is laid out
    // Finger 0 still rests where FIRE was; finger 1 taps CONTINUE.
    const Vec2 at = battle().pause_continue_button->global_rect().center();
    EXPECT_TRUE(down(1, at));
    EXPECT_TRUE(up(1, at));
    EXPECT_FALSE(battle().paused_by_menu) << "CONTINUE answers any finger";
}
