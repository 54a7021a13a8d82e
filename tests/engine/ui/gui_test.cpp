// The UI's event dispatch: what the pointer hits, hover, presses, pointer filters, touch as the
// pointer, keyboard focus, and events that stop once handled.
#include "engine/ui/gui.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/node2d.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/text_field.h"
#include "ui_test_support.h"

namespace engine {
namespace {

using namespace ui_test;

/// Counts what reaches the game after the UI.
class GameListener : public Node {
public:
    GameListener() : Node("Game") {}
    void _unhandled_input(InputEvent& e) override { unhandled.push_back(e.type); }
    std::vector<InputEventType> unhandled;
};

/// A control that records the events it receives and optionally keeps them.
class Probe : public Control {
public:
    explicit Probe(std::string name, bool take = false) : Control(std::move(name)), take_(take) {}
    void _gui_input(InputEvent& e) override {
        received.push_back(e);
        if (take_) e.set_handled();
    }
    std::vector<InputEvent> received;

private:
    bool take_;
};

using GuiTest = UiTest;

// Hello: a button pressed with the pointer reports it once.
TEST_F(GuiTest, ButtonClickedWithThePointer) {
    auto& ok = screen->create_child<Button>("Ok", "OK");
    ok.set_rect({100, 100, 200, 50});
    gui.layout();
    int presses = 0;
    ok.pressed.connect(*screen, [&] { ++presses; });

    click({150, 120});
    EXPECT_EQ(presses, 1);
}

TEST_F(GuiTest, ButtonPressesOnlyWhenPressAndReleaseLandOnIt) {
    auto& ok = screen->create_child<Button>("Ok", "OK");
    ok.set_rect({100, 100, 200, 50});
    gui.layout();
    int presses = 0;
    ok.pressed.connect(*screen, [&] { ++presses; });

    // Pressed on it, dragged off, released outside: no press.
    push(motion({150, 120}));
    push(button({150, 120}, true));
    EXPECT_TRUE(ok.is_pressing());
    push(motion({400, 400}));
    EXPECT_EQ(ok.draw_state(), ButtonState::normal);
    push(button({400, 400}, false));
    EXPECT_EQ(presses, 0);
    EXPECT_FALSE(ok.is_pressing());

    // Pressed outside, released on it: no press either.
    push(motion({400, 400}));
    push(button({400, 400}, true));
    push(motion({150, 120}));
    push(button({150, 120}, false));
    EXPECT_EQ(presses, 0);

    // Dragged off and back before the release: a press.
    push(button({150, 120}, true));
    push(motion({400, 400}));
    push(motion({160, 125}));
    EXPECT_EQ(ok.draw_state(), ButtonState::pressed);
    push(button({160, 125}, false));
    EXPECT_EQ(presses, 1);

    // The right button does nothing; a disabled button ignores presses.
    push(button({150, 120}, true, 3));
    push(button({150, 120}, false, 3));
    ok.set_disabled(true);
    click({150, 120});
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(ok.draw_state(), ButtonState::disabled);
}

TEST_F(GuiTest, HoverEntersAndExitsOnce) {
    auto& a = screen->create_child<Button>("A");
    a.set_rect({0, 0, 100, 100});
    auto& b = screen->create_child<Button>("B");
    b.set_rect({100, 0, 100, 100});
    gui.layout();
    std::vector<std::string> log;
    a.pointer_entered.connect(*screen, [&] { log.push_back("enter A"); });
    a.pointer_exited.connect(*screen, [&] { log.push_back("exit A"); });
    b.pointer_entered.connect(*screen, [&] { log.push_back("enter B"); });
    b.pointer_exited.connect(*screen, [&] { log.push_back("exit B"); });

    push(motion({10, 10}));
    push(motion({20, 20}));  // still on A: nothing new
    EXPECT_TRUE(a.is_hovered());
    EXPECT_EQ(a.draw_state(), ButtonState::hover);
    push(motion({150, 10}));
    push(motion({500, 500}));
    EXPECT_EQ(log, (std::vector<std::string>{"enter A", "exit A", "enter B", "exit B"}));
    EXPECT_EQ(gui.hovered(), nullptr);
}

TEST_F(GuiTest, HoverSoundAttachedTwicePlaysOncePerEntry) {
    auto& b = screen->create_child<Button>("B");
    b.set_rect({0, 0, 100, 100});
    gui.layout();
    int sounds = 0;
    for (int i = 0; i < 2; ++i) b.pointer_entered.connect(*screen, "hover_sfx", [&] { ++sounds; });
    push(motion({10, 10}));
    push(motion({500, 10}));
    push(motion({10, 10}));
    EXPECT_EQ(sounds, 2);
}

TEST_F(GuiTest, HidingTheHoveredControlExitsIt) {
    auto& b = screen->create_child<Button>("B");
    b.set_rect({0, 0, 100, 100});
    gui.layout();
    int exits = 0;
    b.pointer_exited.connect(*screen, [&] { ++exits; });
    push(motion({10, 10}));
    b.hide();
    gui.layout();
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(b.is_hovered());
}

TEST_F(GuiTest, TopMostControlTakesThePointer) {
    // Later siblings draw over earlier ones; z index over tree order; screen layers over the
    // battlefield whatever their place in the tree.
    auto& layer = screen->create_child<CanvasLayer>("Overlay", 5);
    auto& on_layer = layer.create_child<Probe>("OnLayer");
    on_layer.set_rect({0, 0, 50, 50});
    auto& raised = screen->create_child<Probe>("Raised");
    raised.set_rect({0, 0, 100, 100});
    raised.set_z_index(2);
    auto& later = screen->create_child<Probe>("Later");
    later.set_rect({0, 0, 100, 100});
    auto& last = screen->create_child<Probe>("Last");
    last.set_rect({0, 0, 200, 200});
    gui.layout();

    EXPECT_EQ(gui.control_at({10, 10}), &on_layer);
    EXPECT_EQ(gui.control_at({60, 60}), &raised);
    EXPECT_EQ(gui.control_at({150, 150}), &last);
    layer.hide();
    EXPECT_EQ(gui.control_at({10, 10}), &raised);
    raised.hide();
    EXPECT_EQ(gui.control_at({10, 10}), &last);
    EXPECT_EQ(gui.control_at({300, 300}), nullptr);
}

TEST_F(GuiTest, ScaledAndOffsetControlsAreHitWhereTheyAreDrawn) {
    auto& layer = screen->create_child<CanvasLayer>("Shifted", 1);
    layer.set_offset({100, 0});
    auto& p = layer.create_child<Probe>("P");
    p.set_rect({0, 0, 100, 100});
    p.set_pivot_offset({50, 50});
    p.set_scale({2, 2});  // about its centre: covers -50..150, then shifted by 100
    gui.layout();
    EXPECT_EQ(p.position(), Vec2(0, 0));
    EXPECT_EQ(gui.control_at({60, 10}), &p);
    EXPECT_EQ(gui.control_at({240, 140}), &p);
    EXPECT_EQ(gui.control_at({240, 160}), nullptr);
    EXPECT_EQ(gui.control_at({40, 10}), nullptr);
}

TEST_F(GuiTest, PointerFiltersStopPassAndIgnore) {
    // An outer stop control holds a pass control that holds the one on top.
    auto& outer = screen->create_child<Probe>("Outer");
    outer.set_rect({0, 0, 300, 300});
    auto& middle = outer.create_child<Probe>("Middle");
    middle.set_rect({0, 0, 200, 200});
    middle.set_pointer_filter(PointerFilter::pass);
    auto& top = middle.create_child<Probe>("Top");
    top.set_rect({0, 0, 100, 100});
    auto& game = tree.root().create_child<GameListener>();
    gui.layout();

    struct Case {
        PointerFilter top_filter;
        std::size_t top_gets, middle_gets, outer_gets;
    };
    const Case cases[] = {
        {PointerFilter::stop, 1, 0, 0},    // kept by the top control
        {PointerFilter::pass, 1, 1, 1},    // passed up to the first stop
        {PointerFilter::ignore, 0, 1, 1},  // skipped: the one behind gets it
    };
    for (const Case& c : cases) {
        top.received.clear();
        middle.received.clear();
        outer.received.clear();
        top.set_pointer_filter(c.top_filter);
        EXPECT_TRUE(push(button({50, 50}, true)));
        push(button({50, 50}, false));
        EXPECT_EQ(top.received.size(), c.top_gets * 2);
        EXPECT_EQ(middle.received.size(), c.middle_gets * 2);
        EXPECT_EQ(outer.received.size(), c.outer_gets * 2);
    }
    // Positions arrive in each control's own frame.
    middle.set_position({20, 30});
    gui.layout();
    middle.received.clear();
    push(button({70, 80}, true));
    ASSERT_FALSE(middle.received.empty());
    EXPECT_EQ(middle.received.back().position, Vec2(50, 50));
    EXPECT_TRUE(game.unhandled.empty());
}

TEST_F(GuiTest, HandledEventsGoNoFurtherAndOthersReachTheGame) {
    auto& game = tree.root().create_child<GameListener>();
    auto& keeper = screen->create_child<Probe>("Keeper", /*take=*/true);
    keeper.set_rect({0, 0, 100, 100});
    keeper.set_pointer_filter(PointerFilter::pass);
    auto& passer = screen->create_child<Probe>("Passer");
    passer.set_rect({200, 0, 100, 100});
    passer.set_pointer_filter(PointerFilter::pass);
    gui.layout();

    EXPECT_TRUE(push(button({50, 50}, true)));   // taken by the control: not the game's
    push(button({50, 50}, false));
    EXPECT_FALSE(push(button({250, 50}, true)));  // passed by every control: the game's
    EXPECT_FALSE(push(button({250, 50}, false)));
    EXPECT_FALSE(push(button({500, 500}, true)));  // on no control at all
    EXPECT_EQ(game.unhandled.size(), 3u);
    EXPECT_EQ(passer.received.size(), 2u);
}

TEST_F(GuiTest, ClippedChildrenAreNotHitOutsideTheirClip) {
    auto& window = screen->create_child<Control>("Window");
    window.set_rect({0, 0, 100, 100});
    window.set_pointer_filter(PointerFilter::ignore);
    window.set_clip_contents(true);
    auto& wide = window.create_child<Probe>("Wide");
    wide.set_rect({0, 0, 300, 50});
    gui.layout();
    EXPECT_EQ(gui.control_at({50, 10}), &wide);
    EXPECT_EQ(gui.control_at({150, 10}), nullptr);
}

TEST_F(GuiTest, AFingerActsAsThePointerWhileNoOtherHoldsAPress) {
    auto& ok = screen->create_child<Button>("Ok");
    ok.set_rect({0, 0, 100, 100});
    gui.layout();
    int presses = 0, entries = 0;
    ok.pressed.connect(*screen, [&] { ++presses; });
    ok.pointer_entered.connect(*screen, [&] { ++entries; });

    EXPECT_TRUE(push(touch({50, 50}, true)));
    EXPECT_TRUE(push(touch({50, 50}, false)));
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(entries, 1);
    EXPECT_FALSE(ok.is_hovered());  // a lifted finger hovers nothing

    // A thumb resting on nothing (the battle's fire button) leaves the button to a second finger.
    EXPECT_FALSE(push(touch({500, 500}, true, 0)));
    EXPECT_TRUE(push(touch({50, 50}, true, 1)));
    EXPECT_TRUE(push(touch({50, 50}, false, 1)));
    EXPECT_EQ(presses, 2);

    // While one finger holds the button, another is the game's, and cannot release it.
    EXPECT_TRUE(push(touch({50, 50}, true, 1)));
    EXPECT_FALSE(push(touch({50, 50}, true, 2)));
    EXPECT_FALSE(push(touch({50, 50}, false, 2)));
    EXPECT_TRUE(ok.is_pressing());
    EXPECT_TRUE(push(touch({50, 50}, false, 1)));
    EXPECT_EQ(presses, 3);
}

TEST_F(GuiTest, TouchHandledBeforeTheUiNeverPressesAButton) {
    /// The battle's touch layer takes touches in its own input hook, before the UI.
    class TouchLayer : public Node {
    public:
        void _input(InputEvent& e) override {
            if (e.type == InputEventType::touch) e.set_handled();
        }
    };
    tree.root().create_child<TouchLayer>();
    auto& ok = screen->create_child<Button>("Ok");
    ok.set_rect({0, 0, 100, 100});
    gui.layout();
    int presses = 0;
    ok.pressed.connect(*screen, [&] { ++presses; });
    push(touch({50, 50}, true));
    push(touch({50, 50}, false));
    EXPECT_EQ(presses, 0);
}

TEST_F(GuiTest, FocusedButtonTakesEnterButNeverTheFireKey) {
    auto& ok = screen->create_child<Button>("Ok");
    ok.set_rect({0, 0, 100, 100});
    auto& game = tree.root().create_child<GameListener>();
    gui.layout();
    int presses = 0;
    ok.pressed.connect(*screen, [&] { ++presses; });

    EXPECT_FALSE(push(key(Key::enter)));  // nothing focused: the game's
    ok.grab_focus();
    EXPECT_TRUE(ok.has_focus());
    EXPECT_TRUE(push(key(Key::enter)));
    EXPECT_TRUE(push(key(Key::pad_a)));
    EXPECT_FALSE(push(key(Key::space)));  // the battle's fire key presses nothing
    EXPECT_FALSE(push(key(Key::escape)));  // not a button's key: still the game's
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(game.unhandled.size(), 3u);

    // Hidden, it loses the focus.
    ok.hide();
    gui.layout();
    EXPECT_FALSE(ok.has_focus());
    EXPECT_FALSE(push(key(Key::enter)));
    EXPECT_EQ(presses, 2);
}

TEST_F(GuiTest, ClickingGivesFocusToControlsThatTakeIt) {
    auto& a = screen->create_child<Button>("A");
    a.set_rect({0, 0, 100, 100});
    auto& plain = screen->create_child<Probe>("Plain");
    plain.set_rect({200, 0, 100, 100});
    gui.layout();
    click({50, 50});
    EXPECT_EQ(gui.focused(), &a);
    click({250, 50});  // focus mode none: the focus stays
    EXPECT_EQ(gui.focused(), &a);
    plain.grab_focus();
    EXPECT_EQ(gui.focused(), &a);
}

TEST_F(GuiTest, AControlFreedWhilePressedIsForgotten) {
    auto& ok = screen->create_child<Button>("Ok");
    ok.set_rect({0, 0, 100, 100});
    gui.layout();
    ok.pressed.connect(*screen, [&] { ok.queue_free(); });
    push(button({50, 50}, true));
    screen->remove_child(ok).reset();  // gone while held
    EXPECT_EQ(gui.pressed_control(), nullptr);
    EXPECT_FALSE(push(button({50, 50}, false)));
    EXPECT_FALSE(push(motion({60, 60})));
}

TEST_F(GuiTest, ToolTipShowsAfterThePointerRests) {
    auto& marker = screen->create_child<Button>("Marker", "1");
    marker.set_rect({100, 100, 36, 36});
    marker.set_tooltip_text("Border - OPEN - Best 0");
    gui.set_tooltip_delay(0.5);
    gui.layout();
    push(motion({110, 110}));
    tree.step(0.3);
    EXPECT_EQ(gui.tooltip_label(), nullptr);
    tree.step(0.3);
    ASSERT_NE(gui.tooltip_label(), nullptr);
    EXPECT_EQ(gui.tooltip_label()->text(), "Border - OPEN - Best 0");
    push(motion({600, 600}));
    tree.step(0.1);
    EXPECT_EQ(gui.tooltip_label(), nullptr);
}

TEST_F(GuiTest, TextInputHookFollowsTheFocus) {
    std::vector<bool> calls;
    gui.set_text_input_hook([&](bool on) { calls.push_back(on); });
    auto& b = screen->create_child<Button>("B");
    b.grab_focus();
    b.release_focus();
    EXPECT_TRUE(calls.empty());  // buttons take no typed text
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

using namespace ui_test;
using GuiHeldKeyTest = UiTest;

// A screen or overlay opening (focus given by code) while keys are held: their repeats neither
// move the new focus nor press it, their release is swallowed, and only a fresh press counts.
TEST_F(GuiHeldKeyTest, KeysHeldWhenTheFocusIsGivenByCodeDoNothingUntilPressedAgain) {
    auto& first = screen->create_child<Button>("First");
    first.set_rect({0, 0, 100, 50});
    auto& second = screen->create_child<Button>("Second");
    second.set_rect({200, 0, 100, 50});
    gui.layout();
    int first_presses = 0;
    first.pressed.connect(*screen, [&] { ++first_presses; });

    tree.input().apply(key(Key::right));  // held in "the battle", which took their presses
    tree.input().apply(key(Key::pad_a));
    first.grab_focus();
    EXPECT_TRUE(gui.is_key_ignored(Key::right));
    EXPECT_TRUE(gui.is_key_ignored(Key::pad_a));
    EXPECT_FALSE(gui.is_key_ignored(Key::left));

    struct Case {
        InputEvent event;
        const char* what;
    };
    const Case stale[] = {
        {key(Key::right, true, true), "a repeat of the held arrow"},
        {key(Key::right, true, true), "another repeat"},
        {key(Key::right, false), "its release"},
        {key(Key::pad_a, false), "the held A let go"},
    };
    for (const Case& c : stale) {
        EXPECT_TRUE(push(c.event)) << c.what << " is used up";
        EXPECT_EQ(gui.focused(), &first) << c.what;
    }
    EXPECT_EQ(first_presses, 0);
    EXPECT_FALSE(gui.is_key_ignored(Key::right)) << "let go: forgotten";

    push(key(Key::right));
    EXPECT_EQ(gui.focused(), &second) << "pressed again, the arrow moves the focus";
    push(key(Key::left));
    push(key(Key::pad_a));
    EXPECT_EQ(first_presses, 1) << "pressed again, A presses";
}

TEST_F(GuiHeldKeyTest, AFreshPressCountsEvenWhenTheReleaseWasNeverSeen) {
    auto& a = screen->create_child<Button>("A");
    a.set_rect({0, 0, 100, 50});
    gui.layout();
    int presses = 0;
    a.pressed.connect(*screen, [&] { ++presses; });
    tree.input().apply(key(Key::enter));
    a.grab_focus();
    EXPECT_TRUE(gui.is_key_ignored(Key::enter));
    tree.input().release_all();  // the window lost the keys
    push(key(Key::enter));
    EXPECT_EQ(presses, 1);
}

TEST_F(GuiHeldKeyTest, KeysMovingTheFocusThemselvesStayLive) {
    // Holding Down to run through a list: the repeats that follow a move are the player's own.
    std::vector<Button*> list;
    for (int i = 0; i < 4; ++i) {
        auto& b = screen->create_child<Button>("B" + std::to_string(i));
        b.set_rect({0, 60.0 * i, 100, 50});
        list.push_back(&b);
    }
    gui.layout();
    list[0]->grab_focus();
    push(key(Key::down));
    push(key(Key::down, true, true));
    push(key(Key::down, true, true));
    EXPECT_EQ(gui.focused(), list[3]);
}

// One control lit at a time: the pointer on a button takes the focus there (no focus look), and
// keys moving the focus put the hover out until the pointer moves again.
TEST_F(GuiHeldKeyTest, HoverAndFocusNeverLightTwoButtons) {
    auto& a = screen->create_child<Button>("A");
    a.set_rect({0, 0, 100, 50});
    auto& b = screen->create_child<Button>("B");
    b.set_rect({0, 100, 100, 50});
    gui.layout();
    int a_presses = 0, b_presses = 0;
    a.pressed.connect(*screen, [&] { ++a_presses; });
    b.pressed.connect(*screen, [&] { ++b_presses; });

    a.grab_focus();
    EXPECT_TRUE(gui.focus_visible());
    push(motion({50, 125}));  // the window gains the mouse: the pointer rests on B
    gui.layout();
    EXPECT_EQ(gui.hovered(), nullptr) << "a resting pointer takes nothing from the keys";
    EXPECT_EQ(gui.focused(), &a);
    push(motion({50, 125}));
    EXPECT_EQ(gui.hovered(), nullptr) << "nor a report of no movement";
    push(motion({51, 126}));  // moved on B
    EXPECT_EQ(gui.hovered(), &b);
    EXPECT_EQ(gui.focused(), &b) << "the pointer takes the focus with it";
    EXPECT_FALSE(gui.focus_visible()) << "and shows no focus look beside the hover";
    push(key(Key::enter));
    EXPECT_EQ(b_presses, 1) << "Enter acts on the lit button";

    push(key(Key::up));
    EXPECT_EQ(gui.focused(), &a);
    EXPECT_TRUE(gui.focus_visible());
    EXPECT_EQ(gui.hovered(), nullptr) << "the key's focus puts the hover out";
    EXPECT_EQ(b.draw_state(), ButtonState::normal);
    gui.layout();  // a frame passes with the pointer still resting on B
    EXPECT_EQ(gui.hovered(), nullptr);
    push(key(Key::enter));
    EXPECT_EQ(a_presses, 1);

    push(motion({53, 127}));  // the pointer moves again
    EXPECT_EQ(gui.hovered(), &b);
    EXPECT_EQ(gui.focused(), &b);
}

TEST_F(GuiHeldKeyTest, AButtonLaidOutUnderAMovedPointerTakesTheFocusFromTheFirstOne) {
    // A screen's first frame: its first button focused by code, the pointer moved before the
    // layout gave the buttons their places.
    auto& first = screen->create_child<Button>("First");
    auto& under = screen->create_child<Button>("Under");
    first.grab_focus();
    push(motion({50, 120}));
    push(motion({50, 125}));
    EXPECT_EQ(gui.hovered(), nullptr) << "nothing there yet";
    first.set_rect({0, 0, 100, 50});
    under.set_rect({0, 100, 100, 50});
    gui.layout();
    EXPECT_EQ(gui.hovered(), &under);
    EXPECT_EQ(gui.focused(), &under) << "one lit: the hovered one";
    EXPECT_FALSE(gui.focus_visible());
}

TEST_F(GuiHeldKeyTest, TheHoverLeavesAFieldBeingTypedInItsFocus) {
    auto& field = screen->create_child<TextField>("Name");
    field.set_rect({0, 0, 200, 40});
    auto& ok = screen->create_child<Button>("Ok");
    ok.set_rect({0, 100, 100, 50});
    gui.layout();
    field.grab_focus();
    push(motion({50, 120}));
    push(motion({50, 125}));
    EXPECT_EQ(gui.hovered(), &ok);
    EXPECT_EQ(gui.focused(), &field);
}

}  // namespace
}  // namespace engine
