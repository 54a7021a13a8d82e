// The menus laid out for a phone: on a phone on its side (844 × 390 CSS px, the 1280 × 720
// picture shown at 390 / 720 of its size) every control a finger presses is at least 44 CSS px
// each way, every text has capitals at least 9 CSS px high, and nothing is off the screen, cut
// off or lying on another target — on every menu screen and overlay, measured from the live
// layout as the player would see it. The desktop layout keeps its sizes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/files/paths.h"
#include "engine/render/font.h"
#include "engine/ui/ui_report.h"
#include "game/battle/battle_controller.h"
#include "game/game_setup.h"
#include "game/systems/campaign_state.h"
#include "game/systems/how_to_play.h"
#include "game/systems/menu_layout.h"
#include "game/ui/campaign_complete_menu.h"
#include "game/ui/main_menu.h"
#include "game/ui/map_menu.h"
#include "tests/game/ui/menu_fixture.h"

namespace skyrend_test {
namespace {

using engine::UiReportItem;
using skyrend::MenuLayout;
using skyrend::MenuLayoutKind;

// A phone on its side, 844 × 390 CSS px: the picture's height fills the 390.
constexpr double PHONE_CSS_PER_PIXEL = 390.0 / 720.0;
// At 390 / 720 a picture pixel is about 0.54 CSS px, so a target needs 81.3 picture pixels: 82
// gives 44.4 CSS px and passes, 81 gives 43.9 and fails.
constexpr double MIN_TARGET_CSS = 44.0;
// This works out to about 16.6 picture pixels, held against the height of the capitals and not the
// font size, which is a larger number.
constexpr double MIN_TEXT_CSS = 9.0;
// The origin is zero, which lets inside_screen() compare a right or bottom edge with the size
// directly.
constexpr engine::Rect2 SCREEN{{0.0, 0.0}, {1280.0, 720.0}};

// In a battle only its overlays are menus: the HUD, the countdown and the floating scores of
// the battlefield stay as they are.
bool battle_hud(const UiReportItem& item) {
    // The slash matters: without it "MainMenu/..." would match too, and the main menu would be
    // skipped as if it were a battlefield.
    if (!item.path.starts_with("Main/")) return false;
    // A battle overlay missing from this list counts as HUD and goes unmeasured, so a new overlay
    // has to be added here.
    for (const char* overlay : {"Main/Overlay/", "Main/PauseOverlay/", "Main/PauseOptionsOverlay/",
                                "Main/QuitConfirmOverlay/", "Main/HelpOverlay/"})
        if (item.path.starts_with(overlay)) return false;
    return true;
}

// Half a pixel of slack absorbs fractional layout positions: a right edge at 1280.4 is inside, one
// at 1280.6 is not.
bool inside_screen(const engine::Rect2& r) {
    return r.position.x >= SCREEN.position.x - 0.5 && r.position.y >= SCREEN.position.y - 0.5 &&
           r.position.x + r.size.x <= SCREEN.size.x + 0.5 && r.position.y + r.size.y <= SCREEN.size.y + 0.5;
}

// The width and height of the shared area, negative when the two lie apart. Both must exceed one
// pixel, so neighbours that touch, or spans of 0 to 100 and 99 to 200 (w = 1), do not count.
bool overlap(const engine::Rect2& a, const engine::Rect2& b) {
    const double w = std::min(a.position.x + a.size.x, b.position.x + b.size.x) - std::max(a.position.x, b.position.x);
    const double h = std::min(a.position.y + a.size.y, b.position.y + b.size.y) - std::max(a.position.y, b.position.y);
    return w > 1.0 && h > 1.0;
}

// One row of the parameter table. The name ends up in the test's name, so it must be unique and
// made of letters, digits or underscores.
struct PhoneScreen {
    const char* name;
    // Writing "class" here also declares PhoneLayoutTest, which is defined further down and uses
    // this struct as its parameter.
    std::function<void(class PhoneLayoutTest&)> open;
};

// The helpers are public because the lambdas of the table, which stand outside the class, call
// them; what comes from MenuTest is protected.
class PhoneLayoutTest : public MenuTest, public ::testing::WithParamInterface<PhoneScreen> {
public:
    void SetUp() override {
        // The base set-up goes first so that the pack chosen below is the one in force when a
        // scene opens.
        MenuTest::SetUp();
        // The game's own pack: its font, its locations and their names, as a player sees them.
        engine::set_pack_dir(SKYREND_SOURCE_PACK_DIR);
        engine::set_default_font_path("pack://assets/fonts/jersey_10.ttf");
        skyrend::register_game_scenes();
        // The layout kind is global and must be set before a scene is built.
        MenuLayout::set(MenuLayoutKind::phone);
    }
    void TearDown() override {
        // The tree goes first, while the layout it was built for is still set. The reset after it
        // keeps the phone layout from leaking into the desktop tests of the same program.
        MenuTest::TearDown();
        MenuLayout::reset();
        engine::set_default_font_path("");
    }

    // The reference points into the current tree: the next open_scene() or TearDown() ends its
    // life.
    skyrend::MainMenu& main_menu() {
        skyrend::MainMenu* menu = open_scene<skyrend::MainMenu>("MainMenu");
        step(2);
        return *menu;
    }
    skyrend::MapMenu& map(bool campaign = true) {
        // The campaign has to exist before the scene is built. Its 23-character name puts the
        // "fits its box" check under strain.
        if (campaign) skyrend::CampaignState::new_game("A VERY LONG PLAYER NAME");
        skyrend::MapMenu* menu = open_scene<skyrend::MapMenu>("MapMenu");
        step(2);
        return *menu;
    }
    skyrend::BattleController& battle() {
        skyrend::CampaignState::new_game("TESTER");
        auto* b = open_scene<skyrend::BattleController>("Main");
        step(2);
        return *b;
    }
    skyrend::CampaignCompleteMenu& campaign_complete() {
        auto* done = open_scene<skyrend::CampaignCompleteMenu>("CampaignCompleteMenu");
        step(2);
        return *done;
    }
    // Lets the table's lambdas reach the protected step(). Frames are simulated at 1/60 s: 30 of
    // them are half a second of game time, without any real waiting.
    void settle(int frames = 30) { step(frames); }

    std::vector<UiReportItem> report() { return engine::report_visible_ui(tree()); }
};

const PhoneScreen PHONE_SCREENS[] = {
    {"MainMenu", [](PhoneLayoutTest& t) { t.main_menu(); }},
    {"Options", [](PhoneLayoutTest& t) { t.main_menu()._on_options_pressed(); }},
    {"Credits", [](PhoneLayoutTest& t) { t.main_menu()._on_credits_pressed(); }},
    {"NameEntry", [](PhoneLayoutTest& t) { t.main_menu()._show_player_name_dialog(); }},
    {"NewGameConfirmation",
     [](PhoneLayoutTest& t) {
         // With a campaign already there, NEW GAME asks before replacing it; without one it would
         // go straight to the name entry.
         skyrend::CampaignState::new_game("TESTER");
         t.main_menu()._on_new_game_pressed();
     }},
    {"HowToPlay", [](PhoneLayoutTest& t) { t.main_menu()._open_help(skyrend::HelpPage::how_to_play); }},
    {"Controls", [](PhoneLayoutTest& t) { t.main_menu()._open_controls(); }},
    {"UpdateNotice",
     [](PhoneLayoutTest& t) {
         t.main_menu()._show_version_notice_overlay("UPDATE AVAILABLE", "VERSION 0.3.0 IS AVAILABLE.\nYOU CAN GO ON PLAYING.",
                                                    "https://example.org/");
     }},
    {"UpdateRequired",
     [](PhoneLayoutTest& t) {
         t.main_menu()._show_version_blocking_overlay("UPDATE REQUIRED", "VERSION 0.3.0 OR NEWER IS REQUIRED.",
                                                      "https://example.org/");
     }},
    {"Map", [](PhoneLayoutTest& t) { t.map(); }},
    {"MapCampaignTable", [](PhoneLayoutTest& t) {
         skyrend::MapMenu& map = t.map();
         // The tables start hidden on a phone, so one toggle shows this one.
         map._toggle_table(map.campaign_panel);
     }},
    {"MapScoresTable", [](PhoneLayoutTest& t) {
         skyrend::MapMenu& map = t.map();
         map._toggle_table(map.leaderboard_panel);
     }},
    {"MapOnlineTableWithWatch",
     [](PhoneLayoutTest& t) {
         skyrend::MapMenu& map = t.map();
         // The service's table: a verified best whose replay it holds (a WATCH button), one verified.
         map._fill_leaderboard_panel(nlohmann::json::parse(R"({"ok":true,"levels":[
             {"level_id":"zelenka_fields","player_name":"Bo","score":1500,"verified":true,"has_replay":true,"submission_id":7},
             {"level_id":"brodno_crossing","player_name":"Cy","score":90,"verified":true,"has_replay":false,"submission_id":8}]})"));
         map._toggle_table(map.leaderboard_panel);
     }},
    {"LocationPopup", [](PhoneLayoutTest& t) { t.map()._show_location_popup(1); }},
    {"Pause", [](PhoneLayoutTest& t) { t.battle()._open_pause_menu(); }},
    {"PauseOptions",
     [](PhoneLayoutTest& t) {
         skyrend::BattleController& b = t.battle();
         b._open_pause_menu();
         // The pause menu gets two frames of its own before the next overlay is opened from it.
         t.settle(2);
         b._open_pause_options();
     }},
    {"PauseHowToPlay",
     [](PhoneLayoutTest& t) {
         skyrend::BattleController& b = t.battle();
         b._open_pause_menu();
         t.settle(2);
         b._open_help(skyrend::HelpPage::how_to_play);
     }},
    {"QuitQuestion",
     [](PhoneLayoutTest& t) {
         skyrend::BattleController& b = t.battle();
         b._open_pause_menu();
         t.settle(2);
         b._ask_quit_to_desktop();
     }},
    {"Defeat",
     [](PhoneLayoutTest& t) {
         skyrend::BattleController& b = t.battle();
         b.stats.aircraft_destroyed = 14;
         // Counted back from the location's own duration, so 72 seconds have been played whatever
         // that duration is.
         b.location_time_remaining = b.location_duration_seconds - 72.0;
         // The game-over sequence is a routine that advances with the frames; 240 of them give it
         // four seconds to bring up its overlay.
         b.start_routine(b._trigger_game_over());
         t.settle(240);
     }},
    {"Victory",
     [](PhoneLayoutTest& t) {
         skyrend::BattleController& b = t.battle();
         for (int i = 0; i < 12; ++i) b.stats._register_score_breakdown("helicopter", 10);
         for (int i = 0; i < 5; ++i) b.stats._register_score_breakdown("paratrooper", 5);
         // The victory sequence takes longer: 1200 frames are 20 simulated seconds. Measuring
         // sooner could miss rows not yet revealed.
         b.start_routine(b._trigger_victory());
         t.settle(1200);  // the banner, then the whole reveal
     }},
    {"CampaignComplete",
     [](PhoneLayoutTest& t) {
         t.campaign_complete();
         t.settle(30);
     }},
    {"CampaignCredits",
     [](PhoneLayoutTest& t) {
         t.campaign_complete()._show_credits();
     }},
};

// Runs once for each row of PHONE_SCREENS. The checks are EXPECTs, so one run lists all the faulty
// items of a screen and not just the first.
TEST_P(PhoneLayoutTest, EveryTargetIsFingerSizedAndEveryTextReadableOnAPhoneOnItsSide) {
    GetParam().open(*this);
    // Several openers end right on the call that shows an overlay; these frames lay it out before
    // it is measured.
    settle(4);
    // The list must stay alive and unchanged, because targets keeps pointers into it.
    const std::vector<UiReportItem> items = report();
    std::vector<const UiReportItem*> targets;
    int texts = 0;
    for (const UiReportItem& item : items) {
        const engine::Rect2& r = item.rect;
        if (battle_hud(item)) continue;
        if (item.kind == UiReportItem::Kind::target) {
            if (!item.reachable) continue;  // under a pop-up or overlay: no finger reaches it
            targets.push_back(&item);
            // The shorter side decides: the desktop's 280 x 50 button would be 27.1 CSS px high
            // here and fail, however wide it is.
            EXPECT_GE(std::min(r.size.x, r.size.y) * PHONE_CSS_PER_PIXEL, MIN_TARGET_CSS)
                << item.path << " \"" << item.text << "\" is " << r.size.x << " x " << r.size.y;
            EXPECT_TRUE(inside_screen(r)) << item.path << " is off the screen";
        } else {
            ++texts;
            // Capitals 16 px high come to 8.7 CSS px and fail, 17 px to 9.2 and pass. Unlike
            // targets, texts are measured whether or not something covers them.
            EXPECT_GE(item.text_height * PHONE_CSS_PER_PIXEL, MIN_TEXT_CSS)
                << item.path << " \"" << item.text << "\" has capitals " << item.text_height << " px high";
            EXPECT_FALSE(item.cut_off) << item.path << " \"" << item.text << "\" does not fit its box";
            EXPECT_TRUE(inside_screen(r)) << item.path << " \"" << item.text << "\" is off the screen";
        }
    }
    // Without these two checks an empty report would pass, having nothing to measure.
    EXPECT_FALSE(targets.empty()) << "nothing to press on " << GetParam().name;
    EXPECT_GT(texts, 0);
    // Starting j after i compares each pair once and no target with itself. Covered targets were
    // left out above, so buttons under an overlay do not clash with those on it.
    for (std::size_t i = 0; i < targets.size(); ++i)
        for (std::size_t j = i + 1; j < targets.size(); ++j)
            EXPECT_FALSE(overlap(targets[i]->rect, targets[j]->rect)) << targets[i]->path << " lies on " << targets[j]->path;
}

// The row's name replaces the default index, so a failure reads ".../LocationPopup" and not a
// number.
INSTANTIATE_TEST_SUITE_P(Screens, PhoneLayoutTest, ::testing::ValuesIn(PHONE_SCREENS),
                         [](const auto& info) { return std::string(info.param.name); });

// --- how the phone's map tables take turns -------------------------------------------------

class PhoneMapTest : public PhoneLayoutTest {};

// A plain TEST_F on a parameterised fixture: it has no parameter, so GetParam() must not be called
// here.
TEST_F(PhoneMapTest, TheTablesTakeTurnsAndBackClosesTheOpenOneBeforeLeaving) {
    // The "this->" is needed because the new variable already hides the function of the same name
    // in its own initialiser.
    skyrend::MapMenu& map = this->map();
    // The desktop map has no such buttons and leaves the pointers null, so the test stops here
    // before clicking through one.
    ASSERT_NE(map.campaign_table_button, nullptr);
    ASSERT_NE(map.scores_table_button, nullptr);
    EXPECT_FALSE(map.campaign_panel->visible());
    EXPECT_FALSE(map.leaderboard_panel->visible());

    click(*map.campaign_table_button);
    EXPECT_TRUE(map.campaign_panel->visible());
    EXPECT_FALSE(map.leaderboard_panel->visible());
    // A tap on the table where a marker lies under it goes no further.
    click_at(map.markers[1]);
    EXPECT_FALSE(map.location_popup->visible());

    // Opening the second table closes the first without a separate click.
    click(*map.scores_table_button);
    EXPECT_FALSE(map.campaign_panel->visible());
    EXPECT_TRUE(map.leaderboard_panel->visible());

    // The first BACK is spent on the open table; the second finds none open and leaves for the
    // main menu.
    click(*map.back_button);
    EXPECT_EQ(scene_name(), "MapMenu");
    EXPECT_FALSE(map.leaderboard_panel->visible());
    click(*map.back_button);
    EXPECT_EQ(scene_name(), "MainMenu");
}

// --- the desktop keeps its look ------------------------------------------------------------

class DesktopLayoutTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        skyrend::register_game_scenes();
    }
};

TEST_F(DesktopLayoutTest, TheDesktopMenusKeepTheirSizesAndPlaces) {
    // The sizes below hold for the desktop alone, so a layout left over from another test ends
    // this one at once.
    ASSERT_EQ(MenuLayout::kind(), MenuLayoutKind::desktop);
    skyrend::MainMenu* menu = open_scene<skyrend::MainMenu>("MainMenu");
    step(2);
    const engine::Rect2 new_game = menu->new_game_button->global_rect();
    EXPECT_EQ(new_game.size, (engine::Vec2{280.0, 50.0}));
    EXPECT_EQ(menu->menu->line_count(), 1);
    menu->_on_options_pressed();
    step();
    EXPECT_EQ(menu->options_menu->line_count(), 1);

    skyrend::CampaignState::new_game("TESTER");
    // Opening the map replaces the whole tree, so menu must not be used from here on.
    skyrend::MapMenu* map = open_scene<skyrend::MapMenu>("MapMenu");
    step(2);
    // Centred: 500 + 280 + 500 = 1280.
    EXPECT_EQ(map->back_button->global_rect(), (engine::Rect2{{500.0, 640.0}, {280.0, 50.0}}));
    EXPECT_EQ(map->marker_buttons.at(1)->global_rect().size, (engine::Vec2{36.0, 36.0}));
    // Both tables fit side by side here, so there are no buttons for switching between them.
    EXPECT_EQ(map->campaign_table_button, nullptr);
    EXPECT_TRUE(map->campaign_panel->visible());
    EXPECT_TRUE(map->leaderboard_panel->visible());
    EXPECT_EQ(map->campaign_panel->global_rect(), (engine::Rect2{{24.0, 96.0}, {330.0, 548.0}}));
}

TEST(MenuLayoutTest, HelpersRaiseSizesOnlyOnAPhone) {
    // There is no fixture to restore the global layout, so the test resets it before and after its
    // own use.
    MenuLayout::reset();
    EXPECT_EQ(MenuLayout::text_size(16), 16);
    EXPECT_EQ(MenuLayout::target_size({280.0, 50.0}), (engine::Vec2{280.0, 50.0}));
    MenuLayout::set(MenuLayoutKind::phone);
    // The helpers apply a minimum and do not scale: 16 is raised to it, while 48 is above it and
    // stays. In the same way only the height of 280 x 50 changes below.
    EXPECT_EQ(MenuLayout::text_size(16), skyrend::PHONE_MENU_METRICS.min_text_size);
    EXPECT_EQ(MenuLayout::text_size(48), 48);
    EXPECT_EQ(MenuLayout::target_size({280.0, 50.0}), (engine::Vec2{280.0, skyrend::PHONE_MENU_METRICS.min_target}));
    MenuLayout::reset();
    EXPECT_EQ(MenuLayout::parse("phone"), MenuLayoutKind::phone);
    EXPECT_EQ(MenuLayout::parse("desktop"), MenuLayoutKind::desktop);
    // An unknown name is reported as no value, which leaves the choice of a fallback to the
    // caller.
    EXPECT_EQ(MenuLayout::parse("tablet"), std::nullopt);
}

}  // namespace
}  // namespace skyrend_test
