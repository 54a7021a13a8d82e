// The campaign complete screen, driven headless: the campaign statistics summed from the stored
// bests and how they read, the composition and its layers, the medal, the fireworks and the
// buttons with the credits overlay.
#include "game/ui/campaign_complete_menu.h"

#include <gtest/gtest.h>

#include "engine/ui/panel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/scene_tree.h"
#include "engine/platform/platform.h"
#include "engine/ui/gui.h"
#include "game/scenes/menu_scenes_map.h"
#include "game/systems/campaign_state.h"
#include "game/systems/options_manager.h"
#include "game/systems/score_store.h"
#include "game/systems/ui_style_decor.h"
#include "tests/game/ui/menu_fixture.h"

namespace {

using skyrend::CampaignCompleteMenu;
using skyrend::CampaignState;
using skyrend::FireworkParticle;
using skyrend::ScoreStore;


// Drives the campaign's closing screen without a window and checks what it shows and where its
// buttons lead. Each test writes any scores or pack files it needs first and then opens the
// screen, because the statistics and the medal are checked on the freshly opened screen. From
// there the tests read the screen's own controls and spark list, or send clicks and keys and step
// frames. The leaving tests look at the scene tree for a quit request or a change of scene. The
// formatter of percentages is tested alone, without a screen.
class CampaignCompleteMenuTest : public skyrend_test::MenuTest {
protected:
    // The base set-up comes first because the pack folder and scene tree used here belong to it. A
    // bare node stands in for the main menu, so a test can see that the screen was left without
    // building the real menu. Three locations are configured so that the statistics can meet one
    // with no record.
    void SetUp() override {
        MenuTest::SetUp();
        engine::SceneTree::register_scene("MainMenu", [] { return std::make_unique<engine::Node>("MainMenu"); });
        skyrend::register_map_menu_scenes();
        write_game_ini("[campaign]\nlocation_count = 3\n");
    }

    CampaignCompleteMenu& open_screen() { return *open_scene<CampaignCompleteMenu>("CampaignCompleteMenu"); }
};

// ---------------------------------------------------------------------------------------------
// The campaign statistics
// ---------------------------------------------------------------------------------------------

TEST_F(CampaignCompleteMenuTest, StatisticsAreSummedOverTheBestBattleOfEveryLocation) {
    // The records below are stored under a new campaign, before the screen is opened to sum them.
    CampaignState::new_game("Ada");
    // Location 1 improves once: only its best battle counts.
    ASSERT_TRUE(ScoreStore::submit_location_score(
        1, 500, {{"shots_hit", 9}, {"shots_fired", 9}, {"aircraft_destroyed", 1}, {"aircraft_total", 1}}));
    // The higher score replaces the 500 of the first battle together with its counts. If the two
    // battles were added instead, accuracy would read 10 hits of 17 shots rather than 1 of 8.
    ASSERT_TRUE(ScoreStore::submit_location_score(1, 1'000'000,
                                                  {{"shots_hit", 1},
                                                   {"shots_fired", 3},
                                                   {"aircraft_destroyed", 1000},
                                                   {"aircraft_total", 1500},
                                                   {"troopers_destroyed", 0},
                                                   {"troopers_total", 0}}));
    // This battle gives no paratrooper counts at all, and they must add nothing to the sum. One
    // total is passed as the floating value 500.0 and must still read as a whole number in 2,000.
    ASSERT_TRUE(ScoreStore::submit_location_score(
        2, 234'567, {{"shots_hit", 0}, {"shots_fired", 5}, {"aircraft_destroyed", 234}, {"aircraft_total", 500.0}}));
    // Location 3 has no record.

    CampaignCompleteMenu& screen = open_screen();
    // The sums behind these texts are 1,000,000 + 234,567 points, 1 + 0 hits of 3 + 5 shots, and
    // 1,000 + 234 aircraft of 1,500 + 500. Percentages are taken from the sums, not averaged over
    // the locations.
    const std::array<std::pair<std::string, std::string>, 4> expected{{
        {"Final Campaign Score", "1,234,567"},
        {"Accuracy", "13% (1/8)"},                          // 12.5 rounds up
        {"Aircraft Destroyed", "62% (1,234/2,000)"},        // 61.7
        {"Paratroopers Destroyed", "0% (0/0)"},
    }};
    // Four statistics with a name and a value each make eight children. The loop below relies on
    // this count when it indexes them.
    ASSERT_EQ(screen.stats_table->child_count(), 8u);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto* name = dynamic_cast<const engine::Label*>(screen.stats_table->child(2 * i));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(), expected[i].first);
        // Compares pointers, so the stored value labels must be the very controls in the table, at
        // the odd indexes 1, 3, 5 and 7.
        EXPECT_EQ(screen.stat_values[i], screen.stats_table->child(2 * i + 1)) << "name, value, name, value";
        EXPECT_EQ(screen.stat_values[i]->text(), expected[i].second) << expected[i].first;
        EXPECT_EQ(screen.stat_values[i]->h_align(), engine::HAlign::right);
    }
}

TEST_F(CampaignCompleteMenuTest, ANewCampaignWithoutRecordsReadsZeroEverywhere) {
    CampaignCompleteMenu& screen = open_screen();
    // The score is a plain number, so it is checked apart from the three ratios, whose totals of
    // zero must not lead to a division.
    EXPECT_EQ(screen.stat_values[0]->text(), "0");
    for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(screen.stat_values[i]->text(), "0% (0/0)") << i;
}

TEST(CampaignCompleteFormats, PercentValues) {
    struct Percent {
        std::int64_t count, total;
        const char* text;
    };
    // A total of zero or less gives the fixed text 0% (0/0), even when the count is 5. Otherwise
    // the share is rounded to the nearest whole percent, so 2/3 is 66.7 and reads 67, while 1/3
    // reads 33. In the shortened texts Q stands for 10^15: the largest 64-bit value is about
    // 9,223.4 of those, and a hundred times it, as a percentage of 1, is 922,337.2.
    for (const Percent& c : {Percent{0, 0, "0% (0/0)"}, Percent{5, 0, "0% (0/0)"}, Percent{5, -2, "0% (0/0)"},
                             Percent{2, 3, "67% (2/3)"}, Percent{1, 8, "13% (1/8)"}, Percent{1, 3, "33% (1/3)"},
                             Percent{0, 7, "0% (0/7)"}, Percent{12345, 12345, "100% (12,345/12,345)"},
                             // A corrupt save: right or visibly shortened, never a wrapped cast.
                             Percent{INT64_MAX, 1, "922,337.2Q% (9,223.4Q/1)"},
                             Percent{INT64_MIN, 3, "-307,445.7Q% (-9,223.4Q/3)"}}) {
        EXPECT_EQ(skyrend::_format_percent_value(c.count, c.total), c.text) << c.count << "/" << c.total;
    }
}

// ---------------------------------------------------------------------------------------------
// The composition
// ---------------------------------------------------------------------------------------------

TEST_F(CampaignCompleteMenuTest, PanelLayersAndTitleAreSetUpForThisScreen) {
    CampaignCompleteMenu& screen = open_screen();
    // The z indexes checked from here on fix the drawing order: background, fireworks, panel,
    // content, title and, above them all, the credits overlay. Moving one layer past its neighbour
    // would, for instance, let sparks cover the statistics.
    EXPECT_EQ(screen.get_node_as<engine::Control>("Background")->z_index(), -10);
    EXPECT_EQ(screen.fireworks_layer->z_index(), 0);
    // The layer must let the pointer through, so that it never takes a click meant for a button.
    EXPECT_EQ(screen.fireworks_layer->pointer_filter(), engine::PointerFilter::ignore);
    EXPECT_EQ(screen.completion_panel->z_index(), 1);
    EXPECT_EQ(screen.completion_content->z_index(), 12);
    EXPECT_EQ(screen.credits_overlay->z_index(), 200);
    EXPECT_FALSE(screen.credits_overlay->visible());
    ASSERT_NE(screen.title, nullptr);
    EXPECT_EQ(screen.title->z_index(), 20);
    EXPECT_NEAR(screen.title->glow_countdown(), 10.0, 1e-9);

    // The panel stands 26 pixels beyond its content on every side.
    const engine::Rect2 content = screen.completion_content->global_rect();
    // With the content 548 wide and centred on 640 it runs from 366 to 914, so the panel must run
    // from 340 to 940.
    const engine::Rect2 panel = screen.completion_panel->global_rect();
    EXPECT_DOUBLE_EQ(content.size.x, 548.0);
    EXPECT_DOUBLE_EQ(content.center().x, 640.0);
    EXPECT_DOUBLE_EQ(panel.position.x, content.position.x - 26.0);
    EXPECT_DOUBLE_EQ(panel.position.y, content.position.y - 26.0);
    EXPECT_DOUBLE_EQ(panel.end().x, content.end().x + 26.0);
    EXPECT_DOUBLE_EQ(panel.end().y, content.end().y + 26.0);

    for (const engine::Button* button : {screen.main_menu_button, screen.credits_button, screen.exit_button}) {
        EXPECT_EQ(button->size(), engine::Vec2(172.0, 50.0)) << button->text();
        // A null style means that no look of its own is set for the disabled state.
        EXPECT_EQ(button->style(engine::ButtonState::disabled), nullptr) << "three looks only";
    }
}

TEST_F(CampaignCompleteMenuTest, TheMedalStandsBesideItsTextOrTheTextStandsAlone) {
    {
        // The test pack has no medal picture at this point, so the row holds the text as its
        // single child. The braces keep this reference from being used once the screen is opened
        // again.
        CampaignCompleteMenu& screen = open_screen();
        EXPECT_EQ(screen.medal, nullptr);
        ASSERT_EQ(screen.medal_label->parent()->child_count(), 1u);
        EXPECT_EQ(screen.medal_label->text(), "DEFENDER MEDAL - Korvania stands defended.");
        EXPECT_EQ(log.count_containing("Could not load"), 0u) << "this screen loads in silence";
    }
    std::filesystem::create_directories(pack_.path() / "sprites");
    std::filesystem::copy_file(std::filesystem::path(SKYREND_SOURCE_PACK_DIR) / "sprites" / "medal.png",
                               pack_.path() / "sprites" / "medal.png");
    // The picture was absent when the screen first opened, so the cache is emptied to make the
    // second opening look at the folder afresh.
    engine::clear_texture_cache();
    CampaignCompleteMenu& screen = open_screen();
    ASSERT_NE(screen.medal, nullptr);
    EXPECT_EQ(screen.medal->parent(), screen.medal_label->parent());
    EXPECT_EQ(screen.medal->size(), engine::Vec2(76.0, 84.0));
    // Medal and text sit side by side, 10 apart, centred in the row.
    const engine::Rect2 row = dynamic_cast<engine::Control*>(screen.medal->parent())->global_rect();
    const engine::Rect2 medal = screen.medal->global_rect();
    const engine::Rect2 text = screen.medal_label->global_rect();
    EXPECT_DOUBLE_EQ(text.position.x - medal.end().x, 10.0);
    // Equal gaps to the left of the medal and to the right of the text mean the pair is centred.
    // The tolerance of one pixel leaves room for rounding to whole pixels.
    EXPECT_NEAR(medal.position.x - row.position.x, row.end().x - text.end().x, 1.0);
}

// ---------------------------------------------------------------------------------------------
// Fireworks
// ---------------------------------------------------------------------------------------------

TEST_F(CampaignCompleteMenuTest, OpensWithFiveBurstsThenKeepsTheSkyBusyWithinItsLimit) {
    CampaignCompleteMenu& screen = open_screen();
    // A reference to the screen's live list, so the checks after each step see the current sparks.
    const auto& sparks = screen.firework_particles;
    // Each of the five bursts throws 24 to 34 sparks, which makes 120 to 170 in all.
    EXPECT_GE(sparks.size(), 5u * 24u);
    EXPECT_LE(sparks.size(), 5u * 34u);
    EXPECT_DOUBLE_EQ(screen.firework_cooldown, 0.55);
    for (const FireworkParticle& p : sparks) {
        bool at_an_opening_centre = false;
        // Exact equality holds because no spark has moved yet. A frame stepped before this loop
        // would break the check.
        for (const engine::Vec2 c : skyrend::fireworks::OPENING_BURSTS) at_an_opening_centre |= p.position == c;
        EXPECT_TRUE(at_an_opening_centre);
        // The full life is the same for all the opening sparks, while the life left to each starts
        // somewhere between 0.95 and 1.45 s.
        EXPECT_DOUBLE_EQ(p.max_life, 1.45);
        EXPECT_GE(p.life, 0.95);
        EXPECT_LE(p.life, 1.45);
        EXPECT_GE(p.size, 3);
        EXPECT_LE(p.size, 6);
        const double speed = std::hypot(p.velocity.x, p.velocity.y);
        // The small allowance covers rounding when the speed is worked out again from its two
        // components.
        EXPECT_GE(speed, 56.0 - 1e-9);
        EXPECT_LE(speed, 138.0 + 1e-9);
    }

    // One frame: gravity adds 36 px/s² × dt to every spark's fall, then it moves by its velocity.
    const FireworkParticle before = sparks.front();
    // The spark was copied beforehand because this step changes the list in place. With at least
    // 0.95 s to live it survives the frame and is still at the front.
    step();
    const FireworkParticle& after = sparks.front();
    EXPECT_NEAR(after.velocity.y, before.velocity.y + 36.0 * DT, 1e-9);
    // Uses the velocity after gravity was added, so the order of the two updates matters: moving
    // first would leave the spark short by 36 × dt².
    EXPECT_NEAR(after.position.y, before.position.y + after.velocity.y * DT, 1e-9);
    EXPECT_NEAR(after.life, before.life - DT, 1e-12);

    // Every opening spark is gone after 1.45 s; random bursts keep coming, never past 214 sparks.
    std::size_t most = 0;
    int bursts_seen = 0;
    std::size_t last = sparks.size();
    for (int frame = 0; frame < 20 * 60; ++frame) {
        step();
        most = std::max(most, sparks.size());
        // A burst is recognised by the list growing within a frame. One hidden by as many sparks
        // expiring in the same frame goes uncounted, so the total can only be too low, which suits
        // the lower bound below.
        if (sparks.size() > last) ++bursts_seen;
        last = sparks.size();
        EXPECT_LE(screen.firework_cooldown, 0.95);
    }
    // The limit is checked before a burst, not after it: 180 living sparks still allow one more,
    // and 180 + 34 is 214.
    EXPECT_LE(most, 214u);
    EXPECT_GE(bursts_seen, 20) << "a burst every 0.45 to 0.95 s";
    for (const FireworkParticle& p : sparks) EXPECT_GT(p.life, 0.0) << "spent sparks are removed";
}

TEST_F(CampaignCompleteMenuTest, NoBurstStartsWhileMoreThan180SparksAreAlive) {
    CampaignCompleteMenu& screen = open_screen();
    auto& sparks = screen.firework_particles;
    const FireworkParticle spark{{640, 300}, {}, engine::Color::white(), 1.0, 1.45, 4};
    // One spark above the threshold, so the burst must be refused whole and the list left as it
    // was. Calling the burst directly shows that the limit is kept there and not just by the
    // timer.
    sparks.assign(181, spark);
    screen._fire_burst_at({640, 170});
    EXPECT_EQ(sparks.size(), 181u);

    // Exactly at the threshold a burst is still allowed.
    sparks.assign(180, spark);
    screen._fire_burst_at({640, 170});
    EXPECT_GE(sparks.size(), 180u + 24u);
    EXPECT_LE(sparks.size(), 180u + 34u);
    // One burst, one colour from the palette.
    const engine::Color colour = sparks.back().color;
    // The last spark belongs to the new burst, since new sparks are appended behind the 180 white
    // ones.
    bool in_palette = false;
    for (const engine::Color c : skyrend::fireworks::PALETTE) in_palette |= c == colour;
    EXPECT_TRUE(in_palette);
    // Starts at index 180 to pass over the sparks put there by the test.
    for (std::size_t i = 180; i < sparks.size(); ++i) EXPECT_EQ(sparks[i].color, colour);
}

// ---------------------------------------------------------------------------------------------
// Buttons and the credits overlay
// ---------------------------------------------------------------------------------------------

TEST_F(CampaignCompleteMenuTest, CreditsCoverTheScreenUntilBack) {
    CampaignCompleteMenu& screen = open_screen();
    click(*screen.credits_button);
    ASSERT_TRUE(screen.credits_overlay->visible());
    // Looked up by path, so renaming a node between the overlay and this label breaks the test.
    const auto* text = screen.credits_overlay->get_node_as<engine::Label>("Panel/Content/CreditsText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::count(text->text().begin(), text->text().end(), '\n'), 4) << "five lines";
    const auto* panel = screen.credits_overlay->get_node_as<engine::Panel>("Panel");
    ASSERT_TRUE(panel && panel->style());
    EXPECT_EQ(panel->style()->bg_color.a, 1.0) << "opaque: the statistics never show through the credits";

    // The button is still there and would switch to the main menu, so an unchanged scene proves
    // that the overlay took the click.
    click(*screen.main_menu_button);  // beneath the overlay
    EXPECT_EQ(tree_->current_scene_name(), "CampaignCompleteMenu");

    click(*screen.credits_back_button);
    EXPECT_FALSE(screen.credits_overlay->visible());
}

// Escape and the gamepad's B close the credits like BACK; the focus goes onto the overlay with
// them and comes back to CREDITS, never left on a button beneath the overlay.
TEST_F(CampaignCompleteMenuTest, EscapeAndTheGamepadsBCloseTheCreditsAndTheFocusFollows) {
    // Each key gets a newly opened screen, so the second pass doesn't inherit focus or overlay
    // state from the first.
    for (const engine::Key back : {engine::Key::escape, engine::Key::pad_b}) {
        SCOPED_TRACE(back == engine::Key::escape ? "Escape" : "B");
        CampaignCompleteMenu& screen = open_screen();
        step();
        // The credits are opened from the keyboard here, with the focus on CREDITS, since that is
        // the button it must come back to.
        screen.credits_button->grab_focus();
        press_key(engine::Key::enter);
        step();
        ASSERT_TRUE(screen.credits_overlay->visible());
        EXPECT_EQ(gui().focused(), screen.credits_back_button) << "the focus is on the overlay";
        // Tab and the arrows could each carry the focus to a neighbour, so after every one of them
        // it must still be on BACK.
        for (const engine::Key move : {engine::Key::tab, engine::Key::up, engine::Key::left, engine::Key::down}) {
            press_key(move);
            step();
            EXPECT_EQ(gui().focused(), screen.credits_back_button) << "nothing beneath the overlay is reachable";
        }
        press_key(back);
        step();
        EXPECT_FALSE(screen.credits_overlay->visible());
        EXPECT_EQ(gui().focused(), screen.credits_button);
        EXPECT_EQ(tree_->current_scene_name(), "CampaignCompleteMenu") << "the back key closed only the credits";
        press_key(back);  // with the credits closed the key does nothing here
        step();
        EXPECT_EQ(tree_->current_scene_name(), "CampaignCompleteMenu");
        EXPECT_FALSE(screen.credits_overlay->visible());
    }
}

TEST_F(CampaignCompleteMenuTest, BackOnTheCreditsReturnsTheFocusToCredits) {
    CampaignCompleteMenu& screen = open_screen();
    step();
    // Opened and closed with the pointer this time: the focus has to move in the same way, and
    // without a further step.
    click(*screen.credits_button);
    EXPECT_EQ(gui().focused(), screen.credits_back_button);
    click(*screen.credits_back_button);
    EXPECT_FALSE(screen.credits_overlay->visible());
    EXPECT_EQ(gui().focused(), screen.credits_button);
}

TEST_F(CampaignCompleteMenuTest, MainMenuAndExitLeaveTheScreen) {
    CampaignCompleteMenu& exit_screen = open_screen();
    click(*exit_screen.exit_button);
    // Quitting is just a request noted in the tree, so the test can open the screen again
    // afterwards for the other button.
    EXPECT_TRUE(tree_->quit_requested());

    CampaignCompleteMenu& screen = open_screen();
    click(*screen.main_menu_button);
    EXPECT_EQ(tree_->current_scene_name(), "MainMenu");
}

// In a browser tab, which cannot close itself, EXIT goes back to the main menu instead.
TEST_F(CampaignCompleteMenuTest, ExitLeadsToTheMainMenuWhereTheGameCannotEndItself) {
    // The override is set through a free function and not on the screen, so it is cleared straight
    // after the click to keep it from reaching other tests.
    engine::set_can_quit_override(false);
    CampaignCompleteMenu& screen = open_screen();
    click(*screen.exit_button);
    engine::set_can_quit_override(std::nullopt);
    EXPECT_FALSE(tree_->quit_requested());
    EXPECT_EQ(tree_->current_scene_name(), "MainMenu");
}

}  // namespace
