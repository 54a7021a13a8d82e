// The map's markers as players with colour blindness see them: the map drawn offscreen with a
// freed, an open and a locked location, put through the protanopia, deuteranopia and tritanopia
// simulations; the three states stay apart by lightness or shape at the marker's corner, where
// the freed tick and the locked padlock sit (away from the number, which differs anyway).
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>

#include "engine/render/draw_tree.h"
#include "engine/render/pixel_image.h"
#include "engine/render/renderer.h"
#include "game/scenes/menu_scenes_map.h"
#include "game/systems/campaign_state.h"
#include "game/ui/map_menu.h"
#include "tests/game/ui/menu_fixture.h"
#include "tests/support/colour_vision.h"

namespace {

using skyrend::CampaignState;
using skyrend::MapMenu;
using skyrend_test::ColourVision;

// Three locations on the same plain ground (no map picture), so only the markers differ.
constexpr const char* THREE_STATES =
    "[campaign]\nlocation_count = 3\ninitial_unlocked_count = 1\n"
    "[location_1]\nid = \"alpha\"\nunlocks = \"2\"\nmarker_x = 500.0\nmarker_y = 360.0\n"
    "[location_2]\nid = \"beta\"\nmarker_x = 640.0\nmarker_y = 360.0\n"
    "[location_3]\nid = \"gamma\"\nmarker_x = 780.0\nmarker_y = 360.0\n";

class MapMarkerColourVisionTest : public skyrend_test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        skyrend::register_map_menu_scenes();
    }
};

TEST_F(MapMarkerColourVisionTest, FreedOpenAndLockedStayApartForEveryColourVision) {
    write_game_ini(THREE_STATES);
    CampaignState::new_game("Ada");
    CampaignState::complete_location(1);  // 1 freed, 2 open, 3 locked
    MapMenu& menu = *open_scene<MapMenu>("MapMenu");
    ASSERT_TRUE(CampaignState::is_freed(1) && CampaignState::is_unlocked(2) && !CampaignState::is_unlocked(3));
    step(2);
    auto renderer = engine::Renderer::create_offscreen();
    ASSERT_TRUE(renderer);
    renderer->clear(engine::Color::black());
    engine::draw_tree(tree(), *renderer);
    const auto image = renderer->read_pixels();
    ASSERT_TRUE(image);
    EXPECT_TRUE(engine::save_png(*image, (save_dir() / "map_markers.png").string()));
    if (const char* keep = std::getenv("SKYREND_TEST_SHOTS"))
        (void)engine::save_png(*image, (std::filesystem::path(keep) / "map_markers.png").string());

    // The corner of each marker: its top-right 10 × 9 pixels, clear of the number.
    std::array<engine::Rect2, 3> corners;
    for (int n = 1; n <= 3; ++n) {
        const engine::Rect2 r = menu.marker_buttons.at(n)->global_rect();
        corners[static_cast<std::size_t>(n - 1)] = {{r.position.x + r.size.x - 10.0, r.position.y}, {10.0, 9.0}};
    }
    const char* names[] = {"freed", "open", "locked"};
    for (ColourVision vision : skyrend_test::COLOUR_BLINDNESS) {
        SCOPED_TRACE(skyrend_test::colour_vision_name(vision));
        std::array<skyrend_test::LuminanceBlock, 3> seen;
        for (std::size_t i = 0; i < 3; ++i) seen[i] = skyrend_test::luminance_block(*image, corners[i], vision);
        for (std::size_t a = 0; a < 3; ++a)
            for (std::size_t b = a + 1; b < 3; ++b)
                EXPECT_TRUE(skyrend_test::tell_apart(seen[a], seen[b]))
                    << names[a] << " against " << names[b] << ": " << skyrend_test::describe(seen[a], seen[b]);
    }
}

}  // namespace
