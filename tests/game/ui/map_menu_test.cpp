// The campaign map, driven headless: markers by location state, the pop-up and starting a
// battle, the tables, the preview picture, the highlights after a victory, and the online table
// and offline queue against a leaderboard service on 127.0.0.1.
#include "game/ui/map_menu.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/files/json_file.h"
#include "engine/render/font.h"
#include "engine/render/font.h"
#include "engine/render/text.h"
#include "engine/render/text_fit.h"
#include "engine/ui/gui.h"
#include "game/scenes/menu_scenes_map.h"
#include "game/replay/replay_file.h"
#include "game/replay/replay_session.h"
#include "game/systems/campaign_state.h"
#include "game/systems/leaderboard_client.h"
#include "game/systems/options_manager.h"
#include "game/systems/options_manager.h"
#include "game/systems/relaxed_scores.h"
#include "game/systems/score_store.h"
#include "game/systems/ui_style.h"
#include "tests/engine/net/loopback_server.h"
#include "tests/game/ui/menu_fixture.h"

namespace {

using engine::ButtonState;
using engine::Color;
using skyrend::CampaignState;
using skyrend::MapMenu;
using skyrend::ScoreStore;
using skyrend::UiStyle;


// Three locations, one open at the start; location 1 opens 2 and 3.
constexpr const char* THREE_LOCATIONS =
    "[campaign]\nlocation_count = 3\ninitial_unlocked_count = 1\n"
    "[location_1]\nid = \"alpha\"\nname = \"Alpha\"\npopup_name = \"Alpha - The Border\"\nunlocks = \"2, 3\"\n"
    "marker_x = 300.0\nmarker_y = 400.0\n"
    "[location_2]\nid = \"beta\"\nname = \"Beta\"\nmarker_x = 500.0\nmarker_y = 300.0\n"
    "[location_3]\nid = \"gamma\"\nname = \"Gamma\"\nmarker_x = 700.0\nmarker_y = 200.0\n";

// Compares channel by channel with a tiny tolerance, because the lighter and darker shades are
// worked out in floating point and may differ in the last digits. The text in `what` tells which
// marker and state failed.
void expect_color_near(Color actual, Color expected, const std::string& what) {
    EXPECT_NEAR(actual.r, expected.r, 1e-6) << what;
    EXPECT_NEAR(actual.g, expected.g, 1e-6) << what;
    EXPECT_NEAR(actual.b, expected.b, 1e-6) << what;
    EXPECT_NEAR(actual.a, expected.a, 1e-6) << what;
}

// A cell that is not there gives a text of its own, so that a failed check can be told apart from
// a cell that is there but empty.
std::string cell_text(const engine::Node& row, const char* cell) {
    const auto* label = row.get_node_as<engine::Label>(cell);
    return label ? label->text() : "<no cell>";
}

/// The live rows of a table (rows replaced this frame are left out).
std::vector<const engine::Node*> live_rows(const engine::Column& rows) {
    // The pointers are borrowed from the table and hold only until its rows are replaced or
    // deleted, so they are fetched again after a refill. Rows queued for deletion are still
    // children until then and would otherwise double the count.
    std::vector<const engine::Node*> out;
    for (const auto& row : rows.children())
        if (!row->is_queued_for_deletion()) out.push_back(row.get());
    return out;
}

class MapMenuTest : public skyrend_test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // Empty nodes stand in for the battle and the main menu. They are enough for scene_name()
        // to tell where the map led, without building either of the real scenes.
        engine::SceneTree::register_scene("Main", [] { return std::make_unique<engine::Node>("Main"); });
        engine::SceneTree::register_scene("MainMenu", [] { return std::make_unique<engine::Node>("MainMenu"); });
        skyrend::register_map_menu_scenes();
    }

    /// A new tree with the UI and the options service, showing a freshly built map.
    MapMenu& open_map() { return *open_scene<MapMenu>("MapMenu"); }
    // Looks the map up afresh on each call, which tests need after the tree or the scene may have
    // changed. Without a tree it gives null.
    MapMenu* map() const { return tree_ ? tree_->current_scene_as<MapMenu>() : nullptr; }

    /// True once the map holds no leaderboard client any more (they are made at the end of the
    /// first frame).
    bool clients_gone() const {
        // Before the first frame has ended there are no clients yet, and an answer of true would
        // end a wait before a request was even made.
        if (tree_->frame() == 0) return false;
        // The map is used without a check for null, so this may be called only while the map is
        // the current scene. A wait during which the scene can change has to test the scene's name
        // first.
        for (const auto& child : map()->children())
            if (dynamic_cast<skyrend::LeaderboardClient*>(child.get()) != nullptr) return false;
        return true;
    }
};

// ---------------------------------------------------------------------------------------------
// Markers and the pop-up
// ---------------------------------------------------------------------------------------------

TEST_F(MapMenuTest, LockedLocationsCannotBeStarted) {
    write_game_ini(THREE_LOCATIONS);
    MapMenu& menu = open_map();
    ASSERT_EQ(menu.marker_buttons.size(), 3u);
    EXPECT_FALSE(menu.marker_buttons.at(1)->disabled());
    EXPECT_TRUE(menu.marker_buttons.at(2)->disabled());

    // The counter shows that the disabled marker does not even send its signal, which the closed
    // pop-up alone would not prove.
    int pressed = 0;
    menu.marker_buttons.at(2)->pressed.connect(menu, [&] { ++pressed; });
    click(*menu.marker_buttons.at(2));
    EXPECT_EQ(pressed, 0);
    EXPECT_FALSE(menu.location_popup->visible());
    EXPECT_EQ(scene_name(), "MapMenu");

    // The counter-check: the same kind of click on an open marker does bring up the pop-up, so the
    // silence above comes from the lock and not from a click that missed.
    click(*menu.marker_buttons.at(1));
    EXPECT_TRUE(menu.location_popup->visible());
    EXPECT_EQ(menu.popup_location_id, 1);
}

TEST_F(MapMenuTest, AFreedLocationThatWasNeverUnlockedReadsFreedButStaysLocked) {
    write_game_ini(THREE_LOCATIONS);
    // The save contradicts itself on purpose: location 2 is freed but not unlocked. The two flags
    // are used separately. The lock decides whether the marker can be pressed and how it looks,
    // while the tooltip and the table's state column report it as freed.
    write_save("campaign.cfg",
               "[profile]\nplayer_name = \"Ada\"\ncampaign_data_version = 1\n"
               "[unlocked]\nalpha = true\nbeta = false\ngamma = false\n"
               "[freed]\nalpha = false\nbeta = true\ngamma = false\n");
    MapMenu& menu = open_map();
    const skyrend::MapMarker& beta = *menu.marker_buttons.at(2);
    EXPECT_TRUE(beta.disabled());
    EXPECT_EQ(beta.tooltip_text(), "Beta - FREED - Best 0");
    expect_color_near(beta.style(ButtonState::normal)->border_color, UiStyle::COLOR_DISABLED_BORDER, "locked look");
    // The table's rows count from 0, so child 1 is the row of location 2, while the markers are
    // looked up by location number.
    EXPECT_EQ(cell_text(*menu.campaign_rows->child(1), "Third"), "FREED");
}

TEST_F(MapMenuTest, MarkersLookLikeTheirLocationState) {
    write_game_ini(THREE_LOCATIONS);
    // Gives one location in each state: 1 is freed, 2 is open and 3 is locked.
    write_save("campaign.cfg", "[profile]\nplayer_name = \"Ada\"\ncampaign_data_version = 1\n"
                               "[unlocked]\nalpha = true\nbeta = true\ngamma = false\n"
                               "[freed]\nalpha = true\nbeta = false\ngamma = false\n");
    MapMenu& menu = open_map();

    // The fill and border expected at rest. The hover and pressed fills are worked out from the
    // same fill further down, so they need no columns of their own.
    struct Case {
        int location;
        Color fill;
        Color border;
        bool disabled;
    };
    const Case cases[] = {
        {1, skyrend::map_menu::COLOR_FREED_FILL, UiStyle::COLOR_FREED, false},
        {2, UiStyle::COLOR_PANEL_SOLID, UiStyle::COLOR_GOLD, false},
        {3, UiStyle::COLOR_DISABLED, UiStyle::COLOR_DISABLED_BORDER, true},
    };
    for (const Case& c : cases) {
        const std::string what = "location " + std::to_string(c.location);
        const skyrend::MapMarker& marker = *menu.marker_buttons.at(c.location);
        EXPECT_EQ(marker.disabled(), c.disabled) << what;
        EXPECT_EQ(marker.size(), engine::Vec2(36.0, 36.0)) << what;
        expect_color_near(marker.style(ButtonState::normal)->bg_color, c.fill, what + " normal fill");
        expect_color_near(marker.style(ButtonState::normal)->border_color, c.border, what + " normal border");
        // The disabled style carries the same fill as the normal one, so a marker's state can be
        // read from its colour whether or not it can be pressed.
        expect_color_near(marker.style(ButtonState::disabled)->bg_color, c.fill, what + " disabled fill");
        // Hovering moves each channel 18 percent of the way to white and leaves the alpha alone:
        // 0.5 becomes 0.5 + 0.5 * 0.18 = 0.59.
        const Color lighter{c.fill.r + (1 - c.fill.r) * 0.18, c.fill.g + (1 - c.fill.g) * 0.18,
                            c.fill.b + (1 - c.fill.b) * 0.18, c.fill.a};
        expect_color_near(marker.style(ButtonState::hover)->bg_color, lighter, what + " hover fill");
        expect_color_near(marker.style(ButtonState::hover)->border_color, UiStyle::COLOR_WHITE, what + " hover border");
        // Pressing scales each channel to 85 percent, so 0.5 becomes 0.425, again with the alpha
        // kept.
        const Color darker{c.fill.r * 0.85, c.fill.g * 0.85, c.fill.b * 0.85, c.fill.a};
        expect_color_near(marker.style(ButtonState::pressed)->bg_color, darker, what + " pressed fill");
        expect_color_near(marker.style(ButtonState::pressed)->border_color, UiStyle::COLOR_ORANGE,
                          what + " pressed border");
        EXPECT_EQ(marker.style(ButtonState::normal)->border_width, engine::BoxSides::all(3.0)) << what;
    }
    // Freed and open differ at a glance: fill, border and number, not a shade of one of them.
    const skyrend::MapMarker& freed = *menu.marker_buttons.at(1);
    const skyrend::MapMarker& open = *menu.marker_buttons.at(2);
    // Adds up the differences in red, green and blue, from 0 for equal colours to 3 for black
    // against white. Alpha is left out. The limit of 0.3 amounts to an average of 0.1 per channel.
    const auto apart = [](Color a, Color b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); };
    EXPECT_GT(apart(freed.style(ButtonState::normal)->bg_color, open.style(ButtonState::normal)->bg_color), 0.3);
    EXPECT_GT(apart(freed.style(ButtonState::normal)->border_color, open.style(ButtonState::normal)->border_color), 0.3);
    expect_color_near(freed.text_color(ButtonState::normal).value_or(Color{}), UiStyle::COLOR_FREED, "freed number");
    expect_color_near(open.text_color(ButtonState::normal).value_or(Color{}), UiStyle::COLOR_GOLD, "open number");
}

TEST_F(MapMenuTest, StartSelectsThePopupLocationAndOpensTheBattle) {
    write_game_ini(THREE_LOCATIONS);
    CampaignState::new_game("Ada");
    // Freeing location 1 opens 2 and 3, so the three markers can be pressed. The click on marker 2
    // below therefore fails because of the pop-up covering it and not because of a lock.
    CampaignState::complete_location(1);
    MapMenu& menu = open_map();
    step();

    click(*menu.marker_buttons.at(3));
    ASSERT_TRUE(menu.location_popup->visible());
    EXPECT_EQ(menu.location_popup_title->text(), "LOCATION 03");
    // Location 3 has no popup_name, so the pop-up falls back to its plain name. Location 1 has
    // one, and it is shown in place of "Alpha".
    EXPECT_EQ(menu.location_popup_name->text(), "Gamma");

    // The pop-up covers the screen: the marker of location 2 beneath it cannot be pressed.
    click(*menu.marker_buttons.at(2));
    EXPECT_EQ(menu.popup_location_id, 3);

    click(*menu.popup_cancel_button);
    EXPECT_FALSE(menu.location_popup->visible());
    click(*menu.marker_buttons.at(1));
    EXPECT_EQ(menu.location_popup_name->text(), "Alpha - The Border");
    // Selects another location first, so that the 1 checked below can only come from START taking
    // over the pop-up's location.
    CampaignState::select_location(3);
    click(*menu.popup_start_button);
    EXPECT_EQ(CampaignState::selected_location, 1);
    EXPECT_EQ(scene_name(), "Main");
}

TEST_F(MapMenuTest, PopupNumbersAreClampedToTheCampaign) {
    write_game_ini(THREE_LOCATIONS);
    MapMenu& menu = open_map();
    // Numbers outside the campaign are moved to the nearest valid one: of three locations, 99
    // becomes 3 and 0 becomes 1. The title and the stored number both follow the corrected value.
    menu._show_location_popup(99);
    EXPECT_EQ(menu.popup_location_id, 3);
    EXPECT_EQ(menu.location_popup_title->text(), "LOCATION 03");
    menu._show_location_popup(0);
    EXPECT_EQ(menu.popup_location_id, 1);
}

TEST_F(MapMenuTest, BackReturnsToTheMainMenu) {
    write_game_ini(THREE_LOCATIONS);
    MapMenu& menu = open_map();
    click(*menu.back_button);
    EXPECT_EQ(scene_name(), "MainMenu");
}

TEST_F(MapMenuTest, TheKeyboardAloneStartsABattleAndEscapeBacksOut) {
    write_game_ini(THREE_LOCATIONS);
    CampaignState::complete_location(1);  // unlocks 2 and 3
    MapMenu& menu = open_map();
    engine::Gui& gui = *engine::Gui::of(tree_.get());
    // Sends a full key stroke and then runs a frame, so that focus and scene changes have settled
    // before the next check. The handled flag is cleared before the release, because the same
    // event object is used twice and the press may have set it.
    const auto key = [&](engine::Key k) {
        engine::InputEvent e;
        e.type = engine::InputEventType::key;
        e.key = k;
        e.pressed = true;
        tree_->push_input(e);
        e.pressed = false;
        e.handled = false;
        tree_->push_input(e);
        step();
    };
    // Puts the focus on a known marker, since the map itself would pick the next location to free.
    menu.marker_buttons.at(1)->grab_focus();
    // Markers 2 and 3 lie in the same direction from marker 1 at 300, 400: the steps are 200, -100
    // and 400, -200. Marker 2 is half as far away and wins.
    key(engine::Key::right);  // the nearest marker that way, not the farther 3
    EXPECT_EQ(gui.focused(), menu.marker_buttons.at(2));
    key(engine::Key::enter);
    ASSERT_TRUE(menu.location_popup->visible());
    EXPECT_EQ(gui.focused(), menu.popup_start_button) << "the pop-up opens with START focused";
    EXPECT_TRUE(gui.focus_visible());
    key(engine::Key::escape);
    EXPECT_FALSE(menu.location_popup->visible());
    EXPECT_EQ(gui.focused(), menu.marker_buttons.at(2)) << "the focus goes back to the marker";
    key(engine::Key::enter);
    // START and CANCEL stand side by side. Going right and then left again shows that the arrows
    // move between them while the pop-up is open, and leaves START focused for the Enter that
    // follows.
    key(engine::Key::right);
    EXPECT_EQ(gui.focused(), menu.popup_cancel_button);
    key(engine::Key::left);
    key(engine::Key::enter);
    EXPECT_EQ(scene_name(), "Main");
    EXPECT_EQ(CampaignState::selected_location, 2);
}

TEST_F(MapMenuTest, EscapeWithoutThePopupGoesBackToTheMainMenu) {
    write_game_ini(THREE_LOCATIONS);
    open_map();
    engine::InputEvent e;
    e.type = engine::InputEventType::key;
    // The gamepad's B counts as going back, like Escape. The press alone is enough; no release is
    // sent before the scene is checked.
    e.key = engine::Key::pad_b;
    e.pressed = true;
    tree_->push_input(e);
    step();
    EXPECT_EQ(scene_name(), "MainMenu");
}

// ---------------------------------------------------------------------------------------------
// The preview picture
// ---------------------------------------------------------------------------------------------

TEST_F(MapMenuTest, PreviewShowsTheBattlefieldOrSaysItIsMissing) {
    // The test's own pack gets a copy of one real picture under a neutral name, so loading
    // succeeds for that file and fails for the one that is named but not there.
    std::filesystem::create_directories(pack_.path() / "backgrounds");
    std::filesystem::copy_file(std::filesystem::path(SKYREND_SOURCE_PACK_DIR) / "backgrounds" /
                                   "bg_01_zelenka_fields.png",
                               pack_.path() / "backgrounds" / "field.png");
    // Three kinds of entry: location 1 names a picture that exists, location 2 one that does not,
    // and location 3 leaves it blank and so gets the campaign's default.
    write_game_ini(
        "[campaign]\nlocation_count = 3\ninitial_unlocked_count = 3\n"
        "default_background_image = \"field.png\"\nbackground_directory = \"pack://backgrounds/\"\n"
        "[location_1]\nbackground_image = \"field.png\"\n"
        "[location_2]\nbackground_image = \"missing.png\"\n"
        "[location_3]\nbackground_image = \"\"\n");
    EXPECT_EQ(skyrend::_get_location_background_path(1), "pack://backgrounds/field.png");
    EXPECT_EQ(skyrend::_get_location_background_path(3), "pack://backgrounds/field.png") << "the campaign default";

    MapMenu& menu = open_map();
    for (const int location : {1, 3}) {
        menu._show_location_popup(location);
        EXPECT_TRUE(menu.location_popup_preview->visible()) << location;
        EXPECT_NE(menu.location_popup_preview->texture(), nullptr) << location;
        EXPECT_FALSE(menu.location_popup_empty_preview->visible()) << location;
    }

    // Location 2 follows two locations with a picture, so this also shows that the earlier picture
    // is hidden and does not stay on screen for a location without one.
    menu._show_location_popup(2);
    EXPECT_FALSE(menu.location_popup_preview->visible());
    EXPECT_TRUE(menu.location_popup_empty_preview->visible());
    EXPECT_EQ(menu.location_popup_empty_preview->text(), "BACKGROUND NOT FOUND");
    // The log must name the full path, with the directory already put in front, and must do so
    // once for the one attempt.
    EXPECT_EQ(log.count_containing("Could not load location preview background: pack://backgrounds/missing.png"), 1u);
    EXPECT_FALSE(menu.popup_start_button->disabled());
    // The pop-up was switched by a direct call and no frame has passed since, so the layout is
    // brought up to date before the click needs the button's position.
    engine::Gui::of(tree_.get())->layout();
    // A missing picture does not stop the battle: START still selects the location and opens it.
    click(*menu.popup_start_button);
    EXPECT_EQ(CampaignState::selected_location, 2);
    EXPECT_EQ(scene_name(), "Main");
}

TEST_F(MapMenuTest, PreviewPathRules) {
    struct Case {
        const char* ini;
        const char* path;
    };
    const Case cases[] = {
        {"", ""},
        {"[location_1]\nbackground_image = \"a.png\"\n", "a.png"},
        {"[location_1]\nbackground_image = \"a.png\"\n[campaign]\nbackground_directory = \"pack://bg\"\n",
         "pack://bg/a.png"},
        {"[location_1]\nbackground_image = \"save://mine.png\"\n[campaign]\nbackground_directory = \"pack://bg\"\n",
         "save://mine.png"},
        {"[campaign]\ndefault_background_image = \"pack://d.png\"\n", "pack://d.png"},
    };
    for (const Case& c : cases) {
        // The configuration is rewritten for each case and the path asked for directly; no map is
        // needed, because the function depends on the configuration alone.
        write_game_ini(c.ini);
        EXPECT_EQ(skyrend::_get_location_background_path(1), c.path) << c.ini;
    }
}

// ---------------------------------------------------------------------------------------------
// The tables
// ---------------------------------------------------------------------------------------------

TEST_F(MapMenuTest, TablesShowEveryLocationWithItsStateAndBest) {
    write_game_ini(THREE_LOCATIONS);
    CampaignState::new_game("An Exceedingly Long Name");
    // The best of location 3 comes with details and that of location 1 without. The own-records
    // table shows the first as "62%", rounded from 61.6, and "100%", and the second as dashes.
    ASSERT_TRUE(ScoreStore::submit_location_score(3, 450, nlohmann::json{{"accuracy_percent", 61.6}, {"hull_percent", 100}}));
    ASSERT_TRUE(ScoreStore::submit_location_score(1, 120));
    CampaignState::complete_location(1);
    MapMenu& menu = open_map();

    EXPECT_EQ(menu.progress_label->text(), "1 / 3 DEFENDED - NORMAL");
    EXPECT_EQ(menu.campaign_summary_player_label->text(), "An Exceedingly Long Name");
    EXPECT_EQ(menu.campaign_summary_player_label->size(), engine::Vec2(224.0, 30.0)) << "cut off, never stretched";
    EXPECT_TRUE(menu.campaign_summary_player_label->clip_text());
    // The total adds up the stored bests: 120 for location 1 and 450 for location 3. Location 2
    // has none and counts as 0.
    EXPECT_EQ(menu.campaign_summary_score_label->text(), "570");

    const std::vector<std::array<std::string, 4>> expected = {
        {"01", "Alpha", "FREED", "120"},
        {"02", "Beta", "OPEN", "0"},
        {"03", "Gamma", "OPEN", "450"},
    };
    // Both tables have a row for every location, played or not. The ASSERTs come before the loop
    // because it reaches into the rows by index.
    ASSERT_EQ(menu.campaign_rows->child_count(), expected.size());
    ASSERT_EQ(menu.leaderboard_rows->child_count(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const engine::Node& row = *menu.campaign_rows->child(i);
        EXPECT_EQ(cell_text(row, "Number"), expected[i][0]);
        EXPECT_EQ(cell_text(row, "Location"), expected[i][1]);
        EXPECT_EQ(cell_text(row, "Third"), expected[i][2]);
        EXPECT_EQ(cell_text(row, "Best"), expected[i][3]);
        // Online scores are off here: the right-hand table is the player's own best battles.
        const engine::Node& own = *menu.leaderboard_rows->child(i);
        EXPECT_EQ(cell_text(own, "Number"), expected[i][0]);
        EXPECT_EQ(cell_text(own, "Location"), expected[i][1]);
        EXPECT_EQ(cell_text(own, "Third"), i == 2 ? "62%" : "-") << "the best battle's accuracy";
        EXPECT_EQ(cell_text(own, "Best"), i == 2 ? "100%" : "-") << "and its hull";
    }
    // The marker shows the bare number, while the table pads it to two digits as "03".
    EXPECT_EQ(menu.marker_buttons.at(3)->text(), "3");
    EXPECT_EQ(menu.marker_buttons.at(3)->tooltip_text(), "Gamma - OPEN - Best 450");
    // The configured position is the marker's centre and not its top left corner, so a marker of
    // 36 by 36 at 300, 400 begins at 282, 382.
    EXPECT_EQ(menu.marker_buttons.at(1)->global_rect().center(), engine::Vec2(300.0, 400.0));
    EXPECT_EQ(menu.leaderboard_summary_player_label->text(), "ONLINE SCORES OFF") << "the empty panel says why";
}

// At RELAXED the map says so and shows the RELAXED bests, each marked, never the normal ones;
// freed and locked markers carry their shapes whatever the difficulty.
TEST_F(MapMenuTest, AtRelaxedTheMapSaysSoAndShowsTheRelaxedBestsMarked) {
    write_game_ini(THREE_LOCATIONS);
    CampaignState::new_game("Ada");
    // A normal best of 120 is stored next to a relaxed one of 900 for the same location. If the
    // map mixed the two stores, the total or the first row would show it.
    ASSERT_TRUE(ScoreStore::submit_location_score(1, 120));
    ASSERT_TRUE(skyrend::RelaxedScores::submit_location_score(1, 900));
    ASSERT_TRUE(skyrend::RelaxedScores::submit_location_score(2, 50));
    CampaignState::complete_location(1);
    // The difficulty is written to the options file before the map is opened, because the options
    // service that reads it is built together with the new tree.
    write_save("options.cfg", "[difficulty]\nsetting = \"relaxed\"\n");
    MapMenu& menu = open_map();

    EXPECT_EQ(menu.progress_label->text(), "1 / 3 DEFENDED - RELAXED (R: RELAXED BESTS)");
    // The total is 900 + 50 = 950, without the normal 120. Location 3 has no relaxed best and
    // appears as "R 0" in the table.
    EXPECT_EQ(menu.campaign_summary_score_label->text(), "R 950");
    const std::array<const char*, 3> bests = {"R 900", "R 50", "R 0"};
    for (std::size_t i = 0; i < bests.size(); ++i)
        EXPECT_EQ(cell_text(*menu.campaign_rows->child(i), "Best"), bests[i]) << i;
    EXPECT_EQ(menu.marker_buttons.at(1)->tooltip_text(), "Alpha - FREED - Relaxed best 900");
    EXPECT_NE(menu.marker_buttons.at(1)->get_node("Badge"), nullptr) << "freed: a tick";
    EXPECT_EQ(menu.marker_buttons.at(2)->get_node("Badge"), nullptr) << "open: none";
}

// With the game's type, every cell of both tables fits its column: the whole text in the
// largest size that holds it, or cut at a character with "...", never half a glyph; numbers
// are written out or shortened, never cut.
TEST_F(MapMenuTest, LongNamesAndScoresFitTheirCells) {
    // The checks on fitting need the widths of the font the game really uses, since another one
    // could fit or overflow at different names. The path is global, so it is set back at the end
    // for the tests that follow.
    engine::set_default_font_path(SKYREND_SOURCE_PACK_DIR "/fonts/jersey_10.ttf");  // the game's type
    write_game_ini("[campaign]\nlocation_count = 4\n"
                   "[location_1]\nid = \"a\"\nname = \"Kovengrad Works\"\n"
                   "[location_2]\nid = \"b\"\nname = \"Brodno Crossing\"\n"
                   "[location_3]\nid = \"c\"\nname = \"The Very Long Name Of Somewhere Far Away\"\n"
                   "[location_4]\nid = \"d\"\nname = \"Žaltava Ščepy\"\n");
    // Scores are stored by the locations' ids. Location d is left out to get a best of 0.
    write_save("scores.cfg", "[locations]\na = 123456789\nb = 9999999\nc = 42\n");
    MapMenu& menu = open_map();
    const std::vector<std::string> names{"Kovengrad Works", "Brodno Crossing", "The Very Long Name Of Somewhere Far Away",
                                         "Žaltava Ščepy"};
    // A best of seven digits is still written out with separators. The nine digits of 123456789
    // are too long for the cell and become millions with one decimal: 123.456789 rounds to
    // "123.5M".
    const std::vector<std::string> bests{"123.5M", "9,999,999", "42", "0"};
    for (const engine::Column* table : {menu.campaign_rows, menu.leaderboard_rows}) {
        const auto rows = live_rows(*table);
        ASSERT_EQ(rows.size(), 4u);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            for (const char* name : {"Number", "Location", "Third", "Best"}) {
                const auto* cell = rows[i]->get_node_as<engine::Label>(name);
                ASSERT_NE(cell, nullptr);
                // The width is measured with the cell's own style, including a reduced size, and
                // compared with the width the column reserves for it.
                EXPECT_LE(engine::measure_text(cell->text(), cell->text_style()).x, cell->custom_minimum_size().x)
                    << cell->text();
            }
            const std::string shown = cell_text(*rows[i], "Location");
            // A name is either complete or has "..." in place of its end. For the second form the
            // three dots are taken off, and what is left has to be the beginning of the full name.
            const bool whole = shown == names[i];
            const bool cut = shown.ends_with("...") && names[i].starts_with(shown.substr(0, shown.size() - 3));
            EXPECT_TRUE(whole || cut) << shown;
            // The bests are checked in the campaign's table alone. With online scores off, the
            // other table uses the same column for the hull of the player's best battle.
            if (table == menu.campaign_rows) {
                EXPECT_EQ(cell_text(*rows[i], "Best"), bests[i]);
            }
            // One size for the names of a table: a long one is cut, never set smaller alone.
            EXPECT_EQ(rows[i]->get_node_as<engine::Label>("Location")->style().size,
                      rows[0]->get_node_as<engine::Label>("Location")->style().size)
                << shown;
        }
    }
    EXPECT_EQ(cell_text(*live_rows(*menu.campaign_rows)[0], "Location"), "Kovengrad Works") << "a smaller size first";
    // The third name is too long even at the reduced size and is therefore cut. The fourth shows
    // that letters with accents come through whole.
    EXPECT_TRUE(cell_text(*live_rows(*menu.campaign_rows)[2], "Location").ends_with("..."));
    EXPECT_EQ(cell_text(*live_rows(*menu.campaign_rows)[3], "Location"), "Žaltava Ščepy");
    engine::set_default_font_path("");
}

// The pop-up's location name never runs past its box (it was cut at both ends when centred).
TEST_F(MapMenuTest, ThePopupNameFitsItsBox) {
    engine::set_default_font_path(SKYREND_SOURCE_PACK_DIR "/fonts/jersey_10.ttf");  // the game's type
    write_game_ini("[campaign]\nlocation_count = 3\n"
                   "[location_1]\nid = \"a\"\nname = \"A\"\npopup_name = \"Zelenka Fields\"\n"
                   "[location_2]\nid = \"b\"\nname = \"B\"\npopup_name = \"Brodno Crossing - Bridge on the Brodna\"\n"
                   "[location_3]\nid = \"c\"\nname = \"C\"\n"
                   "popup_name = \"The Very Long Name Of Somewhere Far Away - And Then Some More Of It\"\n");
    MapMenu& menu = open_map();
    const engine::Label& name = *menu.location_popup_name;
    // Measures the text and size the label has at the moment of the call, so the same helper
    // serves after each switch to another location.
    const auto shown_width = [&] { return engine::measure_text(name.text(), name.text_style()).x; };
    // The three names grow in length and take the three ways out in turn: the full size, then a
    // smaller size with the whole text, then a cut with "..." once shrinking no longer helps.
    menu._show_location_popup(1);
    EXPECT_EQ(name.text(), "Zelenka Fields");
    EXPECT_EQ(name.text_style().size, skyrend::map_menu::POPUP_NAME_FONT_SIZE) << "a short name keeps the full size";
    menu._show_location_popup(2);
    EXPECT_EQ(name.text(), "Brodno Crossing - Bridge on the Brodna") << "a smaller size before any cut";
    EXPECT_LE(shown_width(), name.custom_minimum_size().x);
    menu._show_location_popup(3);
    EXPECT_TRUE(name.text().ends_with("...")) << name.text();
    EXPECT_LE(shown_width(), name.custom_minimum_size().x);
    engine::set_default_font_path("");
}

// The "n / m DEFENDED" line keeps clear of the title's plate (its outline) above it: even their
// whole line boxes (taller than the letters) do not touch.
TEST_F(MapMenuTest, TheProgressLineKeepsClearOfTheTitlePlate) {
    engine::set_default_font_path(SKYREND_SOURCE_PACK_DIR "/fonts/jersey_10.ttf");  // the game's type
    write_game_ini(THREE_LOCATIONS);
    MapMenu& menu = open_map();
    const auto* title = menu.get_node_as<engine::Label>("Header");
    ASSERT_NE(title, nullptr);
    // Gives the top and the bottom of what a label draws: the text centred in its rectangle, with
    // the outline added at both ends. A text 30 high with an outline of 4 and its middle at 100
    // reaches from 81 to 119.
    const auto drawn_box = [](const engine::Label& label) {
        const engine::Vec2 text = engine::measure_text(label.text(), label.text_style());
        const double middle = label.global_rect().center().y;
        const double outline = label.style().outline_size;
        return std::pair{middle - text.y / 2.0 - outline, middle + text.y / 2.0 + outline};
    };
    // The top of the progress line less the bottom of the title: zero means they touch, and a
    // negative value would mean they overlap.
    EXPECT_GE(drawn_box(*menu.progress_label).first - drawn_box(*title).second, 0.0);
    EXPECT_LE(drawn_box(*menu.progress_label).second, 140.0) << "still part of the header";
    engine::set_default_font_path("");
}

TEST_F(MapMenuTest, MarkersWithoutPositionsStackAtTheScreenCentre) {
    write_game_ini("[campaign]\nlocation_count = 4\n");
    MapMenu& menu = open_map();
    ASSERT_EQ(menu.marker_buttons.size(), 4u);
    for (const auto& [location, marker] : menu.marker_buttons) {
        // Without coordinates a marker goes to the centre of the screen at 640, 360. Half its size
        // of 36 is 18, so its corner lies at 622, 342, the same for each of the four.
        EXPECT_EQ(marker->global_rect(), engine::Rect2(622.0, 342.0, 36.0, 36.0)) << location;
    }
}

TEST_F(MapMenuTest, TenLocationsFitTheTablesAndElevenScroll) {
    for (const int count : {10, 11}) {
        write_game_ini("[campaign]\nlocation_count = " + std::to_string(count) + "\n");
        // The number of locations changes between the two rounds, so the campaign state of the
        // first round is dropped before the second map is built.
        CampaignState::reset();
        MapMenu& menu = open_map();
        // Rows are 28 high with gaps of 8 between them. Ten rows need 280 + 72 = 352 and do not
        // scroll; eleven need 308 + 80 = 388 and do. The visible height of the campaign's table
        // must therefore be at least 352 and less than 388.
        EXPECT_EQ(menu.campaign_rows->combined_minimum_size().y, count * 28.0 + (count - 1) * 8.0) << count;
        if (count == 10) {
            EXPECT_EQ(menu.campaign_scroll->max_scroll(), 0.0);
            EXPECT_EQ(menu.leaderboard_scroll->max_scroll(), 0.0);
        } else {
            EXPECT_GT(menu.campaign_scroll->max_scroll(), 0.0);
            EXPECT_GT(menu.leaderboard_scroll->max_scroll(), 0.0);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Highlights after a victory
// ---------------------------------------------------------------------------------------------

TEST_F(MapMenuTest, TheFreedLocationAndItsNewUnlocksPulseOnceAfterTheVictory) {
    // Location 1 opens 3, 4 and 5, and names 2, which is open already.
    write_game_ini("[campaign]\nlocation_count = 5\ninitial_unlocked_count = 2\n"
                   "[location_1]\nunlocks = \"3,4,5,2\"\n");
    // Two locations are open from the start, so freeing location 1 newly opens 3, 4 and 5.
    // Location 2 is listed as well but gains nothing by it.
    CampaignState::new_game("Ada");
    CampaignState::complete_location(1);
    MapMenu& menu = open_map();
    auto& markers = menu.marker_buttons;
    for (const auto& [n, marker] : markers) EXPECT_EQ(marker->z_index(), 0) << "nothing before the first frame ends";

    step();  // the highlights start at the end of the first frame
    // The world is paused for the whole of the tracking below, so a highlight that stopped with
    // the world would never come back to rest and would fail the time checks.
    tree_->set_paused(true);  // and play on through the world pause
    // The highlighted markers are raised to layer 20, so that they are drawn over their neighbours
    // while they grow.
    EXPECT_EQ(markers.at(1)->z_index(), 20);
    EXPECT_EQ(markers.at(2)->z_index(), 0) << "already open: no pulse";
    for (const int n : {3, 4, 5}) {
        EXPECT_EQ(markers.at(n)->z_index(), 20) << n;
        // Newly opened locations get an orange border in place of the gold one of a location that
        // was open before, so the news can be seen without the movement too.
        expect_color_near(markers.at(n)->style(ButtonState::normal)->border_color, UiStyle::COLOR_ORANGE,
                          "new look " + std::to_string(n));
        expect_color_near(markers.at(n)->style(ButtonState::hover)->bg_color, UiStyle::COLOR_PANEL_HOVER,
                          "new hover " + std::to_string(n));
    }
    // Half of the marker's 36 by 36, so that scaling happens around its centre and the marker does
    // not drift away from its place on the map.
    EXPECT_EQ(markers.at(1)->pivot_offset(), engine::Vec2(18.0, 18.0));

    // Track the freed marker's largest scale and the unlocked ones' all frame by frame.
    double freed_peak = 1.0;
    double unlock_peak = 1.0;
    int frames = 0;
    // A negative time means that the marker has not come to rest yet.
    double freed_done_at = -1.0;
    double unlock_done_at = -1.0;
    // A marker is at rest when both its scale and its tint are back at their exact starting
    // values, so a pulse that ended slightly off would never count as finished.
    const auto at_rest = [](const engine::Control& m) {
        return m.scale() == engine::Vec2(1.0, 1.0) && m.modulate() == Color::white();
    };
    // At 60 frames a second, 200 frames are about 3.3 seconds, well past the later of the two
    // expected ends at 2.26.
    while (frames < 200) {
        step();
        ++frames;
        freed_peak = std::max(freed_peak, markers.at(1)->scale().x);
        unlock_peak = std::max(unlock_peak, markers.at(4)->scale().x);
        EXPECT_EQ(markers.at(3)->scale(), markers.at(5)->scale()) << "unlocks pulse together";
        const double t = frames * DT;
        // The first frame at rest is kept and later ones are ignored. A pulse that came back to
        // rest between two beats would therefore be recorded too early and fail the check on its
        // length.
        if (freed_done_at < 0 && at_rest(*markers.at(1))) freed_done_at = t;
        if (unlock_done_at < 0 && at_rest(*markers.at(4))) unlock_done_at = t;
        if (frames == 6) {  // 0.1 s: the freed marker has just flashed green
            expect_color_near(markers.at(1)->modulate(), UiStyle::COLOR_FREED, "freed flash");
        }
    }
    // The scale is sampled once a frame and can miss the very top of the curve, so the peaks are
    // checked against limits and not against exact values. The upper limit of 1.4 keeps the unlock
    // pulse from overshooting.
    EXPECT_GT(freed_peak, 1.35);
    EXPECT_GT(unlock_peak, 1.28);
    EXPECT_LT(unlock_peak, 1.4);
    // Two frames of tolerance, about 0.03 seconds, cover the fact that an end is noticed only at
    // the next frame.
    EXPECT_NEAR(freed_done_at, 1.74, 2 * DT);
    EXPECT_NEAR(unlock_done_at, 2.26, 2 * DT);
    EXPECT_EQ(markers.at(1)->z_index(), 20) << "keeps its layer";
    expect_color_near(markers.at(4)->style(ButtonState::normal)->border_color, UiStyle::COLOR_ORANGE,
                      "the new look stays");

    // The next visit plays nothing.
    tree_->set_paused(false);
    // The news of the victory is used up by the first map that shows it. The new tree also ends
    // the life of the markers tracked above, so they must not be touched from here on.
    MapMenu& again = open_map();
    step(3);
    for (const auto& [n, marker] : again.marker_buttons) EXPECT_EQ(marker->z_index(), 0) << n;
}

// ---------------------------------------------------------------------------------------------
// The online table and the offline queue
// ---------------------------------------------------------------------------------------------

/// A leaderboard service on 127.0.0.1 answering fetches with `table` and accepting submissions.
class FakeLeaderboard {
public:
    // The route handlers capture this object and run on the server's threads, so it has to stay in
    // place for as long as the server runs. The status and table for fetches are fixed at
    // construction and are read without a lock, while the replay answer can change later and is
    // guarded.
    explicit FakeLeaderboard(int fetch_status = 200, std::string table = R"({"ok":true})")
        : fetch_status_(fetch_status), table_(std::move(table)), server_([this](httplib::Server& routes) {
              routes.set_keep_alive_max_count(1);
              routes.Get("/leaderboard.php", [this](const httplib::Request&, httplib::Response& response) {
                  ++fetches;
                  response.status = fetch_status_;
                  response.set_content(table_, "application/json");
              });
              routes.Get("/replay.php", [this](const httplib::Request& request, httplib::Response& response) {
                  // The lock covers both the list of requests and the answer, so a request sees
                  // the status and the body of the same answer_replays() call.
                  std::lock_guard lock(mutex_);
                  replay_queries_.push_back(request.get_param_value("submission_id"));
                  response.status = replay_status_;
                  response.set_content(replay_body_, "application/json");
              });
              routes.Post("/submit-score.php", [this](const httplib::Request& request, httplib::Response& response) {
                  {
                      // The inner block ends the lock as soon as the body is stored; the reply
                      // itself uses nothing shared.
                      std::lock_guard lock(mutex_);
                      submitted_.push_back(request.body);
                  }
                  response.set_content(R"({"ok":true})", "application/json");
              });
          }) {}

    // Returns a complete configuration section to append to a campaign's text. The address comes
    // from the running server, so the service has to exist before the game's configuration is
    // written.
    std::string ini(const std::string& key = "test-key", bool enabled = true) const {
        return std::string("[leaderboard]\nenabled = ") + (enabled ? "true" : "false") + "\napi_key = \"" + key +
               "\"\napi_base_url = \"" + server_.url("/") + "\"\n";
    }
    std::vector<std::string> submitted() const {
        // The list is copied while the lock is held, so the caller can look through it while
        // further requests arrive.
        std::lock_guard lock(mutex_);
        return submitted_;
    }
    /// What replay.php answers from now on.
    void answer_replays(int status, std::string body) {
        std::lock_guard lock(mutex_);
        replay_status_ = status;
        replay_body_ = std::move(body);
    }
    /// The submission_id of each replay.php request so far.
    std::vector<std::string> replay_queries() const {
        std::lock_guard lock(mutex_);
        return replay_queries_;
    }
    std::atomic<int> fetches{0};

private:
    int fetch_status_;
    std::string table_;
    // Mutable, because the getters are const and still have to lock.
    mutable std::mutex mutex_;
    std::vector<std::string> submitted_;
    // Until a test sets another answer, the service behaves as if it held no replay at all.
    int replay_status_ = 404;
    std::string replay_body_ = R"({"ok":false,"error":"submission_id: no replay is kept for this submission"})";
    std::vector<std::string> replay_queries_;
    // Declared last on purpose: members are built in order and destroyed in reverse, so the mutex,
    // lists and answers exist before the server can take a request and are still there while it
    // shuts down.
    engine::test::LoopbackServer server_;
};

constexpr const char* ONE_PENDING = R"([{"submission_id":"c-alpha-1-7","level_id":"alpha","score":10}])";

TEST_F(MapMenuTest, FillsTheLeaderboardAndSendsTheQueueWhenOnline) {
    // The answer mixes good entries with ones to be skipped: an id this campaign does not have, a
    // bare number where an object belongs, and an empty id. An empty name, a long score and a
    // second entry for alpha test how the usable ones are shown.
    const FakeLeaderboard service(200, R"({"ok":true,
        "global_best":{"player_name":"Ace","score":4321.0},
        "levels":[
            {"level_id":"alpha","player_name":"Bo","score":120},
            {"level_id":"elsewhere","player_name":"Zed","score":999},
            {"level_id":"beta","player_name":"","score":123456789},
            5,
            {"level_id":"","player_name":"Nobody","score":1},
            {"level_id":"alpha","player_name":"Cy","score":150}
        ]})");
    write_game_ini(std::string(THREE_LOCATIONS) + service.ini());
    write_save("pending_scores.json", ONE_PENDING);
    MapMenu& menu = open_map();

    ASSERT_TRUE(step_until([&] { return clients_gone(); }));
    // One visit makes one fetch, even though the queue is sent in the same visit.
    EXPECT_EQ(service.fetches.load(), 1);
    EXPECT_EQ(menu.leaderboard_summary_player_label->text(), "Ace");
    // The service sent 4321.0, which is shown as a whole number with a separator.
    EXPECT_EQ(menu.leaderboard_summary_score_label->text(), "4,321");
    const std::vector<std::array<std::string, 4>> expected = {
        {"01", "Alpha", "Cy", "150"},  // the later entry for an id wins
        {"02", "Beta", "-", "123.5M"}, // an empty name shows "-"; a long score is shortened
        {"03", "Gamma", "-", "0"},     // no entry
    };
    // The rows built when the map opened have been replaced by those of the answer, and the old
    // ones may still be waiting for deletion.
    const auto rows = live_rows(*menu.leaderboard_rows);
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        for (std::size_t c = 0; c < 4; ++c) {
            static constexpr const char* CELLS[] = {"Number", "Location", "Third", "Best"};
            EXPECT_EQ(cell_text(*rows[i], CELLS[c]), expected[i][c]) << "row " << i << " " << CELLS[c];
        }
    }

    // An answer that says nothing of verified scores or replays (an older service) marks none.
    for (const engine::Node* row : rows) {
        EXPECT_EQ(row->get_node("VerifiedMark"), nullptr);
        EXPECT_EQ(row->get_node("WatchButton"), nullptr);
    }

    ASSERT_EQ(service.submitted().size(), 1u);
    // A body that is not JSON becomes null here, and looking up the field then gives another null.
    // The check fails in that case but nothing is thrown.
    EXPECT_EQ(engine::parse_json(service.submitted()[0]).value_or(nlohmann::json())["submission_id"], "c-alpha-1-7");
    EXPECT_EQ(engine::parse_json(read_save("pending_scores.json")).value_or(nlohmann::json()), nlohmann::json::array());
}

// A service that answers with names of megabytes: each cell shows the name's beginning cut to
// its width with "..." after it, in one ordinary map frame.
TEST_F(MapMenuTest, HugeNamesFromTheServiceAreCutToTheirCells) {
    // Each piece is 11 bytes long and holds one letter of two bytes, so the name also gives the
    // cutting code characters it must not split. The loop stops once 2 MiB are reached.
    std::string huge;
    while (huge.size() < (2u << 20)) huge += "SKY ACE \xc3\x89 ";
    const std::string long_name(100u << 10, 'W');
    // The huge strings are in three different places: the name of the overall best, the name of
    // one location's best, and an id, which has to be compared with the campaign's ids and match
    // none.
    const nlohmann::json table = {
        {"ok", true},
        {"global_best", {{"player_name", huge}, {"score", 10}}},
        {"levels", {{{"level_id", "alpha"}, {"player_name", long_name}, {"score", 5}},
                    {{"level_id", std::string(1u << 20, 'b')}, {"player_name", "Nobody"}, {"score", 1}}}}};
    const FakeLeaderboard service(200, table.dump());
    write_game_ini(std::string(THREE_LOCATIONS) + service.ini());
    // The game's own font, so that the cells measure what they show.
    engine::set_default_font_path(std::string(SKYREND_SOURCE_PACK_DIR) + "/fonts/jersey_10.ttf");
    // The destructor sets the font back however the test ends. A failed ASSERT returns from the
    // middle of the function, and a plain call at the end would then be skipped.
    struct ForgetFont {
        ~ForgetFont() { engine::set_default_font_path(""); }
    } forget_font;
    // Without a loaded font the widths measured below would say nothing about the cells.
    ASSERT_NE(engine::default_font(), nullptr);
    MapMenu& menu = open_map();
    ASSERT_TRUE(step_until([&] { return clients_gone(); }));

    const auto check = [](const engine::Label& cell, const std::string& name) {
        const std::string& shown = cell.text();
        // More than the three dots must be left, so some of the name is still shown. It also makes
        // the subtractions below valid. The ASSERT leaves just this lambda, so the test goes on
        // with the next cell.
        ASSERT_GT(shown.size(), engine::ELLIPSIS.size()) << shown;
        EXPECT_EQ(shown.substr(shown.size() - 3), "...") << "[" << shown << "] " << shown.size();
        const std::string kept = shown.substr(0, shown.size() - 3);
        EXPECT_EQ(name.compare(0, kept.size(), kept), 0) << "the name's own beginning";
        EXPECT_LE(engine::measure_text(shown, cell.text_style()).x, cell.custom_minimum_size().x);
    };
    check(*menu.leaderboard_summary_player_label, huge);
    const auto rows = live_rows(*menu.leaderboard_rows);
    ASSERT_EQ(rows.size(), 3u);
    const auto* alpha = rows[0]->get_node_as<engine::Label>("Third");
    ASSERT_NE(alpha, nullptr);
    check(*alpha, long_name);
    EXPECT_EQ(cell_text(*rows[1], "Third"), "-") << "an id of a megabyte names no location";
}

TEST_F(MapMenuTest, AGlobalBestWithoutANameShowsADash) {
    // The answer has a best without a score and no list of levels. The missing score is shown as
    // 0, and the rows of the table have a dash for the name, as for a location nobody has played.
    const FakeLeaderboard service(200, R"({"ok":true,"global_best":{"player_name":""}})");
    write_game_ini(std::string(THREE_LOCATIONS) + service.ini());
    MapMenu& menu = open_map();
    ASSERT_TRUE(step_until([&] { return clients_gone(); }));
    EXPECT_EQ(menu.leaderboard_summary_player_label->text(), "-");
    EXPECT_EQ(menu.leaderboard_summary_score_label->text(), "0");
    EXPECT_EQ(cell_text(*live_rows(*menu.leaderboard_rows)[0], "Third"), "-");
}

// The online table stays empty, its summary saying why: switched off, or no usable answer.
TEST_F(MapMenuTest, TheLeaderboardStaysEmptyAndSaysWhyWhenOfflineOrRefused) {
    // `fetched` says whether the service should be asked at all. It separates a service that is
    // switched off or has no real key, which is left alone, from one that is asked and gives no
    // usable answer.
    struct Case {
        const char* what;
        int status;
        const char* table;
        bool enabled;
        const char* key;
        bool fetched;
    };
    // The first two cases offer a perfectly good table, so an empty panel shows that it was not
    // asked for. The key of the second has spaces around it, which must not make it pass as a real
    // one. In the case with status 500 the body is good too, and the status alone rejects it.
    const Case cases[] = {
        {"disabled", 200, R"({"ok":true,"global_best":{"player_name":"Ace","score":1}})", false, "test-key", false},
        {"placeholder key", 200, R"({"ok":true,"global_best":{"player_name":"Ace","score":1}})", true,
         "  PUT_YOUR_SERVER_KEY_HERE_NOW ", false},
        {"server error", 500, R"({"ok":true,"global_best":{"player_name":"Ace","score":1}})", true, "test-key", true},
        {"not ok", 200, R"({"ok":false,"global_best":{"player_name":"Ace","score":1}})", true, "test-key", true},
        {"not json", 200, "<html>", true, "test-key", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new service for each case starts its counters at zero, so the numbers below belong to
        // this case.
        const FakeLeaderboard service(c.status, c.table);
        write_game_ini(std::string(THREE_LOCATIONS) + service.ini(c.key, c.enabled));
        write_save("pending_scores.json", ONE_PENDING);
        engine::LogCapture quiet;
        MapMenu& menu = open_map();
        // For a case that should fetch, the wait also asks for the request to have arrived. Where
        // none is expected, waiting for one would run into the time limit, so the clients being
        // gone is enough.
        ASSERT_TRUE(step_until([&] { return clients_gone() && (!c.fetched || service.fetches.load() > 0); }));
        // Two more frames give a late or repeated request the chance to show up before the count
        // is checked.
        step(2);
        EXPECT_EQ(service.fetches.load(), c.fetched ? 1 : 0);
        EXPECT_EQ(menu.leaderboard_summary_player_label->text(), c.fetched ? "OFFLINE" : "ONLINE SCORES OFF");
        EXPECT_EQ(menu.leaderboard_summary_score_label->text(), "");
        for (const engine::Node* row : live_rows(*menu.leaderboard_rows)) {
            // No online table; switched off, the panel holds the player's own records instead.
            EXPECT_EQ(cell_text(*row, "Third"), c.fetched ? "" : "-");
            EXPECT_EQ(cell_text(*row, "Best"), c.fetched ? "" : "-");
        }
        // A refused or broken answer is not reported in the log: the panel already tells the
        // player. The messages let through come from the small test pack and have nothing to do
        // with the service.
        for (const auto& line : quiet.lines()) {
            // This pack has no font, and the service's keys are all it configures.
            const bool expected = line.text.starts_with("Missing game.ini value") ||
                                  line.text.starts_with("Could not load UI font");
            EXPECT_TRUE(expected) << "nothing else is logged: " << line.text;
        }
        // The queue is checked only where the service is off. In the other cases this service
        // still accepts submissions, whatever it answers to a fetch, so the queue may be sent.
        if (!c.fetched) {
            EXPECT_TRUE(service.submitted().empty()) << "a disabled service receives nothing";
            EXPECT_EQ(engine::parse_json(read_save("pending_scores.json")).value_or(nlohmann::json()).size(), 1u)
                << "the queue stays on disk";
        }
    }
}

}  // namespace

namespace {

// The map opens with the next battle ready for Enter or A: the first open location not yet
// freed, whatever order the markers stand in on the screen (here location 1 is the lowest).
TEST_F(MapMenuTest, TheFocusStartsOnTheNextLocationToFree) {
    struct Case {
        const char* what;
        const char* unlocked;  ///< alpha, beta, gamma
        const char* freed;
        int focused;
    };
    // The fourth case frees 1 and 3 and leaves the gap at 2, so the choice goes by what is still
    // to be freed and not by the last victory. With everything freed there is no next location,
    // and the focus falls back to the first.
    const Case cases[] = {
        {"a fresh campaign", "true, false, false", "false, false, false", 1},
        {"the first one freed", "true, true, true", "true, false, false", 2},
        {"the first two freed", "true, true, true", "true, true, false", 3},
        {"out of order", "true, true, true", "true, false, true", 2},
        {"everything freed", "true, true, true", "true, true, true", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_game_ini(THREE_LOCATIONS);
        // Turns a list such as "true, false, true" into one line for each id: alpha = true, beta =
        // false, gamma = true. It takes the text up to the next comma, strips the leading spaces
        // and goes on with the rest; after the last comma the rest is the whole value.
        const auto flags = [](const char* list) {
            std::string out, names[] = {"alpha", "beta", "gamma"};
            std::string rest = list;
            for (const std::string& name : names) {
                const auto comma = rest.find(',');
                std::string v = rest.substr(0, comma);
                v.erase(0, v.find_first_not_of(' '));
                out += name + " = " + v + "\n";
                rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
            }
            return out;
        };
        CampaignState::reset();  // read this case's save afresh
        write_save("campaign.cfg", std::string("[profile]\nplayer_name = \"Ada\"\ncampaign_data_version = 1\n") +
                                       "[unlocked]\n" + flags(c.unlocked) + "[freed]\n" + flags(c.freed));
        MapMenu& menu = open_map();
        engine::Gui& gui = *engine::Gui::of(tree_.get());
        EXPECT_EQ(gui.focused(), menu.marker_buttons.at(c.focused));
        EXPECT_TRUE(gui.focus_visible());
        engine::InputEvent enter;
        enter.type = engine::InputEventType::key;
        enter.key = engine::Key::enter;
        enter.pressed = true;
        // No frame is run between opening the map and this key, so the focus must already be in
        // place when the map is shown. The press without a release is enough to open the pop-up.
        tree_->push_input(enter);
        EXPECT_TRUE(menu.location_popup->visible()) << "Enter works at once";
        EXPECT_EQ(menu.popup_location_id, c.focused);
        EXPECT_EQ(gui.focused(), menu.popup_start_button);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Verified online bests and watching them
// ---------------------------------------------------------------------------------------------

namespace {

// A table with one best the service verified and holds the replay of, one verified without a
// replay, and one whose fields are of the wrong types (they mark nothing).
constexpr const char* MARKED_TABLE = R"({"ok":true,"levels":[
    {"level_id":"alpha","player_name":"Bo","score":150,"verified":true,"has_replay":true,"submission_id":7},
    {"level_id":"beta","player_name":"Cy","score":90,"verified":true,"has_replay":false,"submission_id":8},
    {"level_id":"gamma","player_name":"Di","score":40,"verified":"true","has_replay":true,"submission_id":"9"}]})";

/// A replay this game can watch (its version and game.ini), or one of another version.
std::string replay_answer(const std::string& game_version) {
    // Builds the smallest replay that can be judged: the header decides whether this game may play
    // it. The digest is taken from the configuration in force at the time of the call, so the
    // case's game.ini has to be written first.
    skyrend::Replay replay;
    replay.header.game_version = game_version;
    replay.header.config_digest = skyrend::ReplaySession::config_digest();
    replay.header.location = 1;
    replay.header.player_name = "Bo";
    replay.end = {.outcome = skyrend::ReplayOutcome::won, .score = 150, .frames = 60, .checksum = 0};
    const std::string bytes = skyrend::encode_replay(replay);
    // The service's base64, written out here so the test does not share the game's decoder.
    static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Three bytes make 24 bits, which are written as four characters of 6 bits. At the end "="
    // fills the places without data: the two bytes of "Bo" give the groups 16, 38 and 60 and so
    // "Qm8=".
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // The cast to unsigned char is needed because a plain char may be negative, and its sign
        // bits would then spill over the other two bytes.
        unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
        text += ALPHABET[(n >> 18) & 63];
        text += ALPHABET[(n >> 12) & 63];
        text += i + 1 < bytes.size() ? ALPHABET[(n >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? ALPHABET[n & 63] : '=';
    }
    return nlohmann::json{{"ok", true}, {"submission_id", 7}, {"replay", text}}.dump();
}

}  // namespace

TEST_F(MapMenuTest, VerifiedBestsAreMarkedAndHeldReplaysGetAWatchButton) {
    const FakeLeaderboard service(200, MARKED_TABLE);
    write_game_ini(std::string(THREE_LOCATIONS) + service.ini());
    MapMenu& menu = open_map();
    ASSERT_TRUE(step_until([&] { return clients_gone(); }));
    step();
    const auto rows = live_rows(*menu.leaderboard_rows);
    ASSERT_EQ(rows.size(), 3u);
    struct Expected {
        bool marked;
        bool watch;
        const char* score;
    };
    // A tick needs the verified field to be a real true, and the button needs a held replay on top
    // of that. The third row has "true" and "9" as strings, so it gets neither, but its score is
    // still shown.
    const Expected expected[] = {{true, true, "150"}, {true, false, "90"}, {false, false, "40"}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_EQ(rows[i]->get_node("VerifiedMark") != nullptr, expected[i].marked);
        const auto* watch = rows[i]->get_node_as<skyrend::WatchOnlineButton>("WatchButton");
        EXPECT_EQ(watch != nullptr, expected[i].watch);
        // The score stays in view either way: on the button, or in its cell.
        EXPECT_EQ(watch ? watch->text() : cell_text(*rows[i], "Best"), expected[i].score);
        // The number is what the button later sends to ask for its replay, so it must be the one
        // of this row's entry.
        if (watch) {
            EXPECT_EQ(watch->submission_id(), 7);
        }
    }
    // The row with both keeps within the scroll area, clear of its bar.
    const auto* row = dynamic_cast<const engine::Control*>(rows[0]);
    ASSERT_NE(row, nullptr);
    // The row with both the mark and the button is the widest case. It has to leave 4 pixels free
    // at the right edge of the scroll area.
    EXPECT_LE(row->size().x, menu.leaderboard_scroll->size().x - 4.0);
}

TEST_F(MapMenuTest, WatchFetchesTheHeldReplayAndEveryFailureSaysWhyAndKeepsTheMap) {
    const std::string version = "0.3.1";
    // The configuration states the game's version, so that one replay can match it and another can
    // differ from it.
    const std::string pack = std::string(THREE_LOCATIONS) + "[game]\ngame_version = \"" + version + "\"\n";
    struct Case {
        const char* what;
        int status;
        std::string body;
        std::string says;  // empty: it plays
    };
    const Case cases[] = {
        {"not kept", 404, R"({"ok":false,"error":"submission_id: no replay is kept for this submission"})",
         std::string(skyrend::LeaderboardClient::REPLAY_NOT_FOUND_TEXT)},
        {"server error", 503, R"({"ok":false,"error":"busy"})",
         std::string(skyrend::LeaderboardClient::REPLAY_UNAVAILABLE_TEXT)},
        {"not base64", 200, R"({"ok":true,"replay":"not base64!"})",
         std::string(skyrend::LeaderboardClient::REPLAY_UNAVAILABLE_TEXT)},
        {"no replay file", 200, R"({"ok":true,"replay":"bm90IGEgcmVwbGF5"})", skyrend::map_menu::DAMAGED_REPLAY_TEXT},
        // A replay's body is made once the case's game.ini is written (the replay names its digest).
        {"another version", 200, "0.0.9", "This replay is from version 0.0.9 of the game"},
        {"watchable", 200, version, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeLeaderboard service(200, MARKED_TABLE);
        write_game_ini(pack + service.ini());
        // Two kinds of body share one field. One that starts with "0." is a version, and a replay
        // of that version is made for it now that the configuration is written; the JSON bodies
        // start with a brace and are sent as they are.
        service.answer_replays(c.status, c.body.starts_with("0.") ? replay_answer(c.body) : c.body);
        engine::LogCapture quiet;
        MapMenu& menu = open_map();
        ASSERT_TRUE(step_until([&] { return clients_gone(); }));
        step();
        auto* watch = live_rows(*menu.leaderboard_rows)[0]->get_node_as<skyrend::WatchOnlineButton>("WatchButton");
        ASSERT_NE(watch, nullptr);
        click(*watch);
        // The order of the two conditions matters: when the replay starts, the map is gone, and
        // clients_gone() would then use a null map. The scene's name is therefore tested first.
        ASSERT_TRUE(step_until([&] { return scene_name() != "MapMenu" || clients_gone(); }));
        step();
        // One click makes one request, for the id of the row that was clicked.
        EXPECT_EQ(service.replay_queries(), std::vector<std::string>{"7"});
        if (c.says.empty()) {
            EXPECT_EQ(scene_name(), "Main");
            EXPECT_TRUE(skyrend::ReplaySession::watching());
            ASSERT_NE(skyrend::ReplaySession::watched(), nullptr);
            EXPECT_EQ(skyrend::ReplaySession::watched()->header.player_name, "Bo");
        } else {
            EXPECT_EQ(scene_name(), "MapMenu");
            EXPECT_FALSE(skyrend::ReplaySession::watching());
            // The map is looked up again, and with an ASSERT, because the lines after it use it
            // directly.
            ASSERT_NE(map(), nullptr);
            EXPECT_TRUE(map()->watch_message_label->visible());
            // Comparing the first 20 characters ties the check to the right message while leaving
            // the end of its wording free.
            EXPECT_NE(map()->watch_message_label->text().find(c.says.substr(0, 20)), std::string::npos)
                << map()->watch_message_label->text();
            // The message goes after a while; the map goes on.
            step(static_cast<int>(skyrend::map_menu::WATCH_MESSAGE_SECONDS * 60) + 2);
            // The step above runs the message's full time at 60 frames a second and two frames
            // more, so the label must have been hidden by now.
            EXPECT_FALSE(map()->watch_message_label->visible());
        }
        EXPECT_TRUE(service.submitted().empty()) << "watching queues nothing";
        // What is being watched is kept in static state and would carry over into the next case or
        // test, so it is ended and cleared here.
        skyrend::ReplaySession::stop_watching();
        skyrend::ReplaySession::reset();
    }
}

TEST_F(MapMenuTest, WatchWithTheServiceGoneSaysOffline) {
    // The configuration text is kept outside the block, while the service lives inside it. After
    // the block the game still has the address, but nothing answers there any more.
    std::string ini;
    {
        FakeLeaderboard service(200, MARKED_TABLE);
        ini = service.ini();
        write_game_ini(std::string(THREE_LOCATIONS) + ini);
        open_map();
        // The table must have arrived while the service was still running, because the button to
        // press comes from its answer.
        ASSERT_TRUE(step_until([&] { return clients_gone(); }));
        step();
    }  // the service stops before WATCH is pressed
    MapMenu& menu = *map();
    auto* watch = live_rows(*menu.leaderboard_rows)[0]->get_node_as<skyrend::WatchOnlineButton>("WatchButton");
    ASSERT_NE(watch, nullptr);
    engine::LogCapture quiet;
    click(*watch);
    // A failed connection can take longer to be noticed than an answer takes to arrive, so this
    // wait is given 15 seconds.
    ASSERT_TRUE(step_until([&] { return clients_gone(); }, std::chrono::seconds(15)));
    EXPECT_EQ(scene_name(), "MapMenu");
    EXPECT_TRUE(menu.watch_message_label->visible());
    // The message begins with OFFLINE, unlike the texts for a replay that is not kept or a service
    // that answers with an error, so the player learns that the connection is the cause.
    EXPECT_TRUE(menu.watch_message_label->text().starts_with("OFFLINE")) << menu.watch_message_label->text();
}
