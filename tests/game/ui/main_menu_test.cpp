// The main menu, driven headless: its columns, the new game with the name dialog, the map
// button, the options and their file, the credits' links, exit, and the offline queue it sends
// when it opens.
#include "game/ui/main_menu.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>

#include "engine/files/json_file.h"
#include "engine/render/pixel_image.h"
#include "game/systems/campaign_state.h"
#include "game/systems/options_manager.h"
#include "game/systems/ui_style.h"
#include "game/systems/ui_style_decor.h"
#include "tests/engine/net/loopback_server.h"
#include "tests/game/ui/main_menu_fixture.h"

namespace {

using skyrend::CampaignState;
using skyrend::MainMenu;
using skyrend::UiStyle;
using skyrend_test::MainMenuTest;

// One stored score is enough for the tests to tell a deleted score file from one that was left
// alone, by its existence or by comparing the whole text.
constexpr const char* SCORES_FILE = "[locations]\nlocation_1 = 120\n";

// A campaign save of this build for the named player.
std::string campaign_save(const std::string& name) {
    // The name is put between the quotes without escaping, so it must not hold a quote or a
    // backslash itself.
    return "[profile]\nplayer_name = \"" + name + "\"\ncampaign_data_version = 1\n";
}

// Turns a colour with channels from 0 to 1 into bytes, to compare it with drawn pixels. lround()
// rounds to the nearest byte, so 0.5 becomes 127.5 and then 128. Nothing is clamped: a channel
// above 1 would wrap round in the cast, for example 1.01 to 258 and then 2.
engine::Rgba8 rgba8(engine::Color c) {
    const auto byte = [](double v) { return static_cast<std::uint8_t>(std::lround(v * 255.0)); };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

// ---------------------------------------------------------------------------------------------
// The screen as it opens
// ---------------------------------------------------------------------------------------------

TEST_F(MainMenuTest, OpensOnTheMainButtonsWithThePanelFittedAroundThem) {
    MainMenu& menu = open_menu();
    EXPECT_EQ(visible_columns(), std::vector<std::string>{"Menu"});
    EXPECT_FALSE(menu.version_blocking_overlay->visible());
    EXPECT_FALSE(menu.version_notice_overlay->visible());
    ASSERT_NE(menu.title, nullptr);
    EXPECT_FALSE(menu.title->letters().empty());

    const engine::Rect2 buttons = menu.menu->global_rect();
    EXPECT_DOUBLE_EQ(buttons.size.x, 280.0);
    ASSERT_EQ(menu.menu->child_count(), 7u);
    EXPECT_EQ(menu.how_to_play_button->parent(), menu.menu) << "the rules, from the first screen";
    // Holds the lower edge of the row before. It starts at the column's top, so the first row is
    // expected right there and the following ones 10 below their predecessor. Seven rows of the
    // minimum height of 50 would take 7 * 50 + 6 * 10 = 410.
    double bottom = buttons.position.y;
    for (const auto& child : menu.menu->children()) {
        const engine::Rect2 r = dynamic_cast<engine::Control&>(*child).global_rect();
        EXPECT_DOUBLE_EQ(r.position.y, child == menu.menu->children().front() ? bottom : bottom + 10.0)
            << child->name() << ": rows 10 apart";
        EXPECT_DOUBLE_EQ(r.size.x, 280.0);
        EXPECT_GE(r.size.y, 50.0);
        bottom = r.end().y;
    }
    // The last row ends exactly where the column ends, so there is no gap left over below the
    // buttons.
    EXPECT_DOUBLE_EQ(bottom, buttons.end().y);
    // The column sits in the middle of the screen, at 640, 360. Half a pixel of tolerance leaves
    // room for a size that does not divide evenly.
    EXPECT_NEAR(buttons.center().x, 640.0, 0.5);
    EXPECT_NEAR(buttons.center().y, 360.0, 0.5);
    const engine::Rect2 panel = menu.main_panel->global_rect();
    // The panel is the column grown by the padding on each side: its left edge moves out by one
    // padding, while its height gains two, one above and one below.
    EXPECT_DOUBLE_EQ(panel.position.x, buttons.position.x - UiStyle::PANEL_PADDING);
    EXPECT_DOUBLE_EQ(panel.size.y, buttons.size.y + 2 * UiStyle::PANEL_PADDING);
}

TEST_F(MainMenuTest, EachColumnShowsAloneAndBackReturnsToTheMainButtons) {
    MainMenu& menu = open_menu();
    // Pairs the method that opens a column with the name of the column it must show, so one loop
    // can check the same rules for the three of them.
    const struct {
        void (MainMenu::*open)();
        const char* shown;
    } cases[] = {
        {&MainMenu::_on_options_pressed, "OptionsMenu"},
        {&MainMenu::_on_credits_pressed, "CreditsMenu"},
        {&MainMenu::_show_player_name_dialog, "PlayerNameMenu"},
    };
    for (const auto& c : cases) {
        (menu.*c.open)();
        // A frame has to pass before the sizes are read, because the panel is fitted to the newly
        // shown column during layout.
        step();
        EXPECT_EQ(visible_columns(), std::vector<std::string>{c.shown});
        engine::Column* column = menu.find_child(c.shown) ? menu.get_node_as<engine::Column>(c.shown) : nullptr;
        ASSERT_NE(column, nullptr);
        EXPECT_NEAR(menu.main_panel->global_rect().size.x, column->global_rect().size.x + 2 * UiStyle::PANEL_PADDING,
                    0.5)
            << c.shown << ": the panel is refitted to the column shown";
        menu._show_main_buttons();
        step();
        EXPECT_EQ(visible_columns(), std::vector<std::string>{"Menu"});
    }
    EXPECT_DOUBLE_EQ(menu.credits_menu->global_rect().size.x, 560.0);
}

// ---------------------------------------------------------------------------------------------
// New game and the name dialog
// ---------------------------------------------------------------------------------------------

TEST_F(MainMenuTest, NameFieldRefusesTheTwentyFifthCharacter) {
    // The first text has 26 letters and 4 digits, and 24 characters remain, up to X. In the second
    // one each letter takes two bytes in UTF-8, so the 24 kept letters are 48 bytes; a limit
    // counted in bytes would have stopped at 12.
    const struct {
        const char* typed;
        const char* kept;
    } cases[] = {
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", "ABCDEFGHIJKLMNOPQRSTUVWX"},
        {"ŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽ", "ŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽ"},  // characters, not bytes
    };
    for (const auto& c : cases) {
        // A new menu for each text gives an empty field to type into. There is no save, so NEW
        // GAME leads straight to the name dialog.
        MainMenu& menu = open_menu();
        menu._on_new_game_pressed();
        step();
        ASSERT_TRUE(menu.player_name_input->has_focus()) << "the dialog focuses the field";
        type(c.typed);
        EXPECT_EQ(menu.player_name_input->text(), c.kept);
    }
}

TEST_F(MainMenuTest, NewGameWithANameStartsACampaignAndGoesToTheMap) {
    write_save("scores.cfg", SCORES_FILE);
    MainMenu& menu = open_menu();
    EXPECT_FALSE(CampaignState::has_save());
    click(*menu.new_game_button);
    EXPECT_EQ(visible_columns(), std::vector<std::string>{"PlayerNameMenu"}) << "no save: straight to the name";
    // The spaces around the name are typed on purpose: the saved name below is "Ada" without them.
    // Enter in the field does the work of the OK button.
    type("  Ada  ");
    press_key(engine::Key::enter);
    step();
    EXPECT_EQ(scene_name(), "MapMenu");
    EXPECT_TRUE(CampaignState::has_save());
    EXPECT_EQ(CampaignState::get_saved_player_name(""), "Ada");
    EXPECT_FALSE(save_exists("scores.cfg")) << "a new game deletes the local scores";
}

TEST_F(MainMenuTest, OkWithAnEmptyNameStartsACampaignForPlayer) {
    MainMenu& menu = open_menu();
    menu._show_player_name_dialog();
    step();
    // The dialog keeps its two buttons in a nested "Buttons" row, so the path has two parts. In
    // the confirmation column the OK button is a direct child and is found by its name alone.
    auto* ok = menu.player_name_menu->get_node_as<engine::Button>("Buttons/OkButton");
    ASSERT_NE(ok, nullptr);
    click(*ok);
    EXPECT_EQ(scene_name(), "MapMenu");
    EXPECT_EQ(CampaignState::get_saved_player_name(""), "PLAYER");
}

TEST_F(MainMenuTest, WithASaveNewGameAsksFirstAndCancelInTheDialogDeletesNothing) {
    write_save("campaign.cfg", campaign_save("Bo"));
    write_save("scores.cfg", SCORES_FILE);
    MainMenu& menu = open_menu();
    click(*menu.new_game_button);
    EXPECT_EQ(visible_columns(), std::vector<std::string>{"NewGameConfirmMenu"});
    // Agreeing here leads no further than the name dialog. The old campaign and its scores must
    // survive until a name is confirmed there, which is what the Cancel below relies on.
    click(*menu.new_game_confirm_menu->get_node_as<engine::Button>("OkButton"));
    EXPECT_EQ(visible_columns(), std::vector<std::string>{"PlayerNameMenu"});
    type("Cy");
    click(*menu.player_name_menu->get_node_as<engine::Button>("Buttons/CancelButton"));
    EXPECT_EQ(visible_columns(), std::vector<std::string>{"Menu"});
    EXPECT_EQ(scene_name(), "MainMenu");
    // Both files are compared as whole texts, so a rewrite with changed contents would be noticed
    // as well as a deletion.
    EXPECT_EQ(read_save("scores.cfg"), SCORES_FILE);
    EXPECT_EQ(read_save("campaign.cfg"), campaign_save("Bo"));

    menu._show_player_name_dialog();
    EXPECT_EQ(menu.player_name_input->text(), "") << "the dialog opens with an empty field";
}

TEST_F(MainMenuTest, MapIsDisabledWithoutASaveAndOpensTheSavedCampaignWithOne) {
    MainMenu& without = open_menu();
    EXPECT_TRUE(without.map_button->disabled());
    click(*without.map_button);
    EXPECT_EQ(scene_name(), "MainMenu");

    write_save("campaign.cfg", campaign_save("Bo"));
    // Opening again builds a new tree with a new menu, which finds the save just written. The
    // reference to the first menu must not be used after this.
    MainMenu& with = open_menu();
    EXPECT_FALSE(with.map_button->disabled());
    click(*with.map_button);
    EXPECT_EQ(scene_name(), "MapMenu");
    EXPECT_EQ(CampaignState::get_player_name(), "Bo");
}

TEST_F(MainMenuTest, ExitQuitsTheGame) {
    MainMenu& menu = open_menu();
    click(*menu.menu->get_node_as<engine::Button>("ExitButton"));
    EXPECT_TRUE(tree().quit_requested());
}

// A browser tab cannot be closed by its page: there the menu shows no EXIT, and the other
// buttons close up as if it had never been there.
TEST_F(MainMenuTest, ExitIsHiddenWhereTheGameCannotEndItself) {
    // The override is global to the process, so it is set before the menu is built and taken back
    // below. Left in place, it would hide EXIT in the second menu and in the tests that follow.
    engine::set_can_quit_override(false);
    MainMenu& menu = open_menu();
    step();
    auto* exit_button = menu.menu->get_node_as<engine::Button>("ExitButton");
    // The button stays in the tree and is merely hidden, so it can still be looked up by name, and
    // its signal can still be sent by hand to check that the handler refuses to quit.
    ASSERT_NE(exit_button, nullptr);
    EXPECT_FALSE(exit_button->is_visible_in_tree());
    exit_button->pressed.emit();  // even if something presses it
    step();
    EXPECT_FALSE(tree().quit_requested());
    // The size is copied now, because the second open_menu() replaces the tree this menu lives in.
    const engine::Vec2 without_exit = menu.menu->combined_minimum_size();
    engine::set_can_quit_override(std::nullopt);

    MainMenu& desktop = open_menu();
    step();
    EXPECT_TRUE(desktop.menu->get_node_as<engine::Button>("ExitButton")->is_visible_in_tree());
    EXPECT_LT(without_exit.y, desktop.menu->combined_minimum_size().y) << "the column is shorter without EXIT";
}

// ---------------------------------------------------------------------------------------------
// Options
// ---------------------------------------------------------------------------------------------

TEST_F(MainMenuTest, OptionsShowTheServiceValuesAndPersistEveryChange) {
    write_save("options.cfg",
               "[audio]\nsfx_volume_percent = 60.0\nmusic_volume_percent = 100.0\n[video]\nfullscreen_enabled = false\n"
               "[controls]\ntouch_controls_enabled = false\n");
    MainMenu& menu = open_menu();
    EXPECT_FALSE(menu.fullscreen_check_box->checked());
    EXPECT_FALSE(menu.touch_controls_check_box->checked());
    EXPECT_DOUBLE_EQ(menu.sfx_slider->value(), 60.0);
    EXPECT_EQ(menu.sfx_label->text(), "SFX 60%");
    EXPECT_EQ(menu.music_label->text(), "MUSIC 100%");

    menu._on_options_pressed();
    step();
    click(*menu.fullscreen_check_box);
    EXPECT_EQ(window.mode, engine::WindowMode::fullscreen) << "the window mode switches at once";
    click(*menu.touch_controls_check_box);

    // Drag the music grabber to where 37 would be: it lands on a step of 5.
    const engine::Rect2 track = menu.music_slider->global_rect();
    // The grabber's centre cannot reach the ends of the track: it stays half a grabber away from
    // both, so its travel is the track's width less one grabber. With a track of 200 and a grabber
    // of 20, the travel is 180 and 37 percent lies at 10 + 66.6 = 76.6.
    const double travel = track.size.x - menu.music_slider->grabber_size().x;
    const double x = track.position.x + menu.music_slider->grabber_size().x * 0.5 + travel * 0.37;
    const double y = track.center().y;
    pointer(engine::InputEventType::pointer_motion, {x, y});
    pointer(engine::InputEventType::pointer_button, {x, y}, true);
    pointer(engine::InputEventType::pointer_button, {x, y}, false);
    step();
    const double music = menu.music_slider->value();
    // 37 lies between the steps 35 and 40. Either is accepted, so the test does not depend on how
    // the pointer position is rounded; the checks after it use the value that was reached.
    EXPECT_TRUE(music == 35.0 || music == 40.0) << music;
    EXPECT_EQ(menu.music_label->text(), "MUSIC " + std::to_string(static_cast<int>(music)) + "%");
    EXPECT_DOUBLE_EQ(skyrend::OptionsManager::instance()->music_volume_percent, music);

    // A new start reads them back from the file.
    MainMenu& again = open_menu();
    EXPECT_TRUE(again.fullscreen_check_box->checked());
    EXPECT_TRUE(again.touch_controls_check_box->checked());
    EXPECT_DOUBLE_EQ(again.music_slider->value(), music);
    // The effects volume was not touched, so its 60 must have survived the saves made for the
    // other options.
    EXPECT_DOUBLE_EQ(again.sfx_slider->value(), 60.0);
}

TEST_F(MainMenuTest, CheckBoxPicturesHaveAGoldFrameAndTheCheckedOneATick) {
    // The return type is deduced as a plain value, so the image is a copy and outlives the
    // temporary icon it was taken from.
    const auto pixels_of = [](bool checked) { return MainMenu::_make_check_box_icon(checked)->pixels(); };
    const engine::PixelImage off = pixels_of(false);
    const engine::PixelImage on = pixels_of(true);
    ASSERT_EQ(off.width, 28);
    ASSERT_EQ(off.height, 28);
    const engine::Rgba8 gold = rgba8(UiStyle::COLOR_GOLD);
    const engine::Rgba8 inside = rgba8(UiStyle::COLOR_PANEL_SOLID);
    // Points on the frame, which is 4 pixels thick: columns and rows 0 to 3 and 24 to 27 of the
    // 28. Both pictures share it, and 4, 4 further down is the first pixel inside.
    for (const auto& [x, y] : {std::pair{0, 0}, {3, 14}, {24, 24}, {27, 5}}) {
        EXPECT_EQ(off.pixel(x, y), gold) << x << "," << y;
        EXPECT_EQ(on.pixel(x, y), gold) << x << "," << y;
    }
    // The tick: (7 + s, 13 + s + t) for s 0..4 and (11 + s, 17 - s + t) for s 0..9, t 0..2.
    for (const auto& [x, y] : {std::pair{7, 13}, {11, 19}, {11, 17}, {20, 8}, {15, 15}}) {
        // The same points are plain ground in the unchecked picture and gold in the checked one.
        // For instance 11, 19 is the short stroke at s = 4, t = 2, and 20, 8 is the end of the
        // long stroke at s = 9, t = 0.
        EXPECT_EQ(off.pixel(x, y), inside) << x << "," << y;
        EXPECT_EQ(on.pixel(x, y), gold) << x << "," << y;
    }
    // Not a cross: the upper left and lower right of the box stay empty.
    for (const auto& [x, y] : {std::pair{8, 8}, {10, 10}, {18, 19}, {20, 18}, {4, 4}})
        EXPECT_EQ(on.pixel(x, y), inside) << x << "," << y;
}

// ---------------------------------------------------------------------------------------------
// Credits
// ---------------------------------------------------------------------------------------------

// Three paragraphs: the makers and their tools, the font and voices, and the game that
// inspired this one, linked to its archive.
TEST_F(MainMenuTest, CreditsHaveThreeParagraphsEndingWithTheInspiration) {
    MainMenu& menu = open_menu();
    const std::string& text = menu.credits_text->text();
    std::vector<std::string> paragraphs;
    // Splits the text at blank lines. For "A\n\nB" the first gap is at 1, so "A" is stored and the
    // search goes on at 3; no further gap is found, and the rest, "B", is stored before the loop
    // ends.
    for (std::size_t from = 0;;) {
        const std::size_t gap = text.find("\n\n", from);
        paragraphs.push_back(text.substr(from, gap == std::string::npos ? std::string::npos : gap - from));
        if (gap == std::string::npos) break;
        from = gap + 2;
    }
    ASSERT_EQ(paragraphs.size(), 3u) << text;
    EXPECT_TRUE(paragraphs[2].starts_with("Inspired by")) << paragraphs[2];
    EXPECT_NE(paragraphs[2].find("[url=https://archive.org/"), std::string::npos) << paragraphs[2];
}

TEST_F(MainMenuTest, ClickingACreditsLinkOpensItsAddress) {
    MainMenu& menu = open_menu();
    menu._on_credits_pressed();
    step();
    const engine::Rect2 area = menu.credits_text->global_rect();
    EXPECT_GE(area.size.y, 242.0);
    // Find the first point on a link, then click it like a player would.
    std::string url;
    engine::Vec2 at;
    // Tries points 4 pixels apart, in the text's own coordinates, and keeps the matching screen
    // position for the click. Both loops stop as soon as a link is found, so the position still
    // belongs to that hit and is not moved on by a later step.
    for (double y = 2; y < area.size.y && url.empty(); y += 4) {
        for (double x = 2; x < area.size.x && url.empty(); x += 4) {
            url = menu.credits_text->link_at({x, y});
            at = area.position + engine::Vec2{x, y};
        }
    }
    ASSERT_FALSE(url.empty()) << "the credits hold links";
    click_at(at);
    EXPECT_EQ(opened, std::vector<std::string>{url});
}

// ---------------------------------------------------------------------------------------------
// The offline queue
// ---------------------------------------------------------------------------------------------

TEST_F(MainMenuTest, OpeningSendsTheScoresWaitingInTheQueue) {
    // The count is raised on the server's thread and read on the test's, hence the atomic.
    std::atomic<int> received{0};
    engine::test::LoopbackServer server([&](httplib::Server& routes) {
        routes.set_keep_alive_max_count(1);
        routes.Post("/submit-score.php", [&](const httplib::Request&, httplib::Response& response) {
            ++received;
            response.set_content(R"({"ok":true})", "application/json");
        });
    });
    write_game_ini("[leaderboard]\nenabled = true\napi_key = \"test-key\"\napi_base_url = \"" + server.url("") + "\"\n");
    write_save("pending_scores.json",
               R"([{"submission_id":"a-1","location_id":"location_1","score":10}])");
    open_menu();
    // A missing client proves nothing by itself, since it is missing as well while no sending has
    // begun. Waiting for the request too makes sure the queue was really sent before it is
    // checked.
    ASSERT_TRUE(step_until([&] { return menu()->find_child("PendingScoresClient") == nullptr && received > 0; }));
    EXPECT_EQ(received.load(), 1);
    // A missing or broken file would be read as null, which differs from an empty list. The check
    // therefore passes only if the queue was written back with nothing in it.
    EXPECT_EQ(engine::parse_json(read_save("pending_scores.json")).value_or(nlohmann::json()), nlohmann::json::array());
}

}  // namespace
