// DAILY on the main menu: every input device starts today's battle, and the card beside the
// buttons names the day, its location and modifiers, the best today and the streak.
#include <gtest/gtest.h>

#include "game/daily/daily_challenge.h"
#include "game/daily/daily_store.h"
#include "tests/game/ui/main_menu_fixture.h"

namespace {

using engine::Key;
using skyrend_test::MainMenuTest;

// Checks the daily battle's button and card on the main menu under a clock that the test controls.
// The set-up leaves one location and one modifier to draw from, so the card's texts are known
// whatever the day picks. One test opens the menu once per input device and expects the daily
// scene, the other stores results first, opens the menu and then moves the clock on. The start
// time is 20,822 whole days after 1970-01-01, which is 2027-01-04, plus twelve hours.
constexpr std::int64_t JAN_4_2027_NOON = 1'799'020'800 + 12 * 3600;

class MainMenuDailyTest : public MainMenuTest {
protected:
    void SetUp() override {
        MainMenuTest::SetUp();
        // An empty node takes the place of the battle, so starting it shows as a change of scene
        // with no game running.
        engine::SceneTree::register_scene(skyrend::DailyChallenge::SCENE_NAME,
                                          [] { return std::make_unique<engine::Node>("DailyBattle"); });
        write_game_ini(R"(
[campaign]
location_count = 2
[location_2]
name = "Brodno Crossing"
[daily]
locations = "2"
modifiers = "long"
modifiers_per_day = 1
[daily_long]
label = "A longer battle"
gameplay.location_duration_seconds = 180.0
)");
        // Reads the member at each call, so a test moves the time just by changing it.
        skyrend::DailyClock::set([this] { return now; });
    }
    void tap(const engine::Control& control) {
        const engine::Vec2 at = control.global_rect().center();
        // Press and release are sent as separate events of the same finger, with a frame after
        // each, so the button sees a whole tap.
        for (bool pressed : {true, false}) {
            engine::InputEvent e;
            e.type = engine::InputEventType::touch;
            e.finger = 0;
            e.position = at;
            e.pressed = pressed;
            tree().push_input(e);
            step();
        }
    }
    std::int64_t now = JAN_4_2027_NOON;
};

TEST_F(MainMenuDailyTest, EveryDeviceStartsTodaysBattle) {
    const std::function<void(skyrend::MainMenu&)> devices[] = {
        [this](skyrend::MainMenu& m) {  // keyboard: down from the ready button, then Enter
            // Eight presses are the upper limit, so a button that can't be reached fails the scene
            // check instead of looping forever.
            for (int i = 0; i < 8 && gui().focused() != m.daily_button; ++i) press_key(Key::down);
            press_key(Key::enter);
        },
        [this](skyrend::MainMenu& m) {  // gamepad: the stick's down is an arrow, A presses
            for (int i = 0; i < 8 && gui().focused() != m.daily_button; ++i) press_key(Key::down);
            press_key(Key::pad_a);
        },
        [this](skyrend::MainMenu& m) { click(*m.daily_button); },
        [this](skyrend::MainMenu& m) { tap(*m.daily_button); },
    };
    int device = 0;
    for (const auto& press : devices) {
        // Opened anew for each device, because the one before has left the menu.
        skyrend::MainMenu& m = open_menu();
        step();
        ASSERT_NE(m.daily_button, nullptr);
        press(m);
        step();
        EXPECT_EQ(scene_name(), skyrend::DailyChallenge::SCENE_NAME) << "device " << device;
        ++device;
    }
}

TEST_F(MainMenuDailyTest, TheCardNamesTheDayItsRulesTheBestAndTheStreak) {
    (void)skyrend::DailyStore::record(*skyrend::parse_daily_date("2027-01-03"), 40);
    (void)skyrend::DailyStore::record(*skyrend::parse_daily_date("2027-01-04"), 1234);
    skyrend::MainMenu& m = open_menu();
    step();
    ASSERT_NE(m.daily_card, nullptr);
    EXPECT_TRUE(m.daily_card->is_visible_in_tree());
    EXPECT_EQ(m.daily_card->date_label->text(), "DAILY CHALLENGE\n2027-01-04 (UTC)");
    EXPECT_EQ(m.daily_card->location_label->text(), "Brodno Crossing");
    EXPECT_EQ(m.daily_card->modifiers_label->text(), "A longer battle");
    EXPECT_EQ(m.daily_card->best_label->text(), "BEST TODAY 1,234");
    EXPECT_EQ(m.daily_card->streak_label->text(), "STREAK 2 DAYS");

    // Noon plus twelve hours is exactly 00:00 on 5 January, the first second of the new day. The
    // 1,234 points now belong to yesterday, while the streak of 3 and 4 January still counts.
    now += 12 * 3600;  // the menu stays open past midnight (UTC)
    step();
    EXPECT_EQ(m.daily_card->date_label->text(), "DAILY CHALLENGE\n2027-01-05 (UTC)");
    EXPECT_EQ(m.daily_card->best_label->text(), "NOT PLAYED TODAY");
    EXPECT_EQ(m.daily_card->streak_label->text(), "STREAK 2 DAYS") << "still standing: today may be played";

    m._on_options_pressed();
    EXPECT_FALSE(m.daily_card->is_visible_in_tree()) << "only beside the main buttons";
}

}  // namespace
