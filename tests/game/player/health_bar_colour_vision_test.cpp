// The health bar as players with colour blindness see it: screenshots of the turret at each
// damage stage from the offscreen renderer, put through the protanopia, deuteranopia and
// tritanopia simulations; every stage and the empty segment stay apart by lightness or shape.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/files/paths.h"
#include "engine/render/color_rect.h"
#include "engine/render/draw_tree.h"
#include "engine/render/pixel_image.h"
#include "engine/render/renderer.h"
#include "game/player/turret.h"
#include "game/player/turret_visuals.h"
#include "tests/game/projectiles/combatant_scene_fixture.h"
#include "tests/support/colour_vision.h"

namespace {

using skyrend::Turret;
using skyrend_test::ColourVision;
using skyrend_test::LuminanceBlock;

constexpr engine::Vec2 TURRET_AT{640.0, 646.0};

struct Shot {
    engine::PixelImage image;
    engine::Rect2 first_lit;  ///< the leftmost segment's fill, screen pixels
    engine::Rect2 last;       ///< the rightmost segment's fill (empty below full health)
};

class HealthBarColourVisionTest : public skyrend_test::CombatantTest {
protected:
    void SetUp() override {
        CombatantTest::SetUp();
        // The shipped bar, colours and all.
        engine::set_pack_dir(SKYREND_SOURCE_PACK_DIR);
        skyrend::GameConfig::reset();
    }

    /// The turret at `health` of 100 on black, drawn offscreen; also written as a PNG to the
    /// save folder (and to $SKYREND_TEST_SHOTS when set, to look at).
    std::optional<Shot> shoot(double health, const std::string& name) {
        use_plain_scene();
        Turret& turret = spawn<Turret>(skyrend::TURRET_SCENE);
        turret.set_position(TURRET_AT);
        turret.take_damage(100.0 - health);
        step(30);  // past the damage flash
        if (!renderer) renderer = engine::Renderer::create_offscreen();
        if (!renderer) return std::nullopt;
        renderer->clear(engine::Color::black());
        engine::draw_tree(*tree, *renderer);
        auto image = renderer->read_pixels();
        if (!image) return std::nullopt;
        EXPECT_TRUE(engine::save_png(*image, (save_dir() / (name + ".png")).string()));
        if (const char* keep = std::getenv("SKYREND_TEST_SHOTS"))
            (void)engine::save_png(*image, (std::filesystem::path(keep) / (name + ".png")).string());
        const auto& fills = turret.visuals().health_bar_segment_fills;
        if (fills.size() < 2 || !fills.front().get() || !fills.back().get()) return std::nullopt;
        const auto rect_of = [](const engine::ColorRect& fill) {
            return engine::Rect2{fill.global_position(), fill.size()};
        };
        Shot shot{std::move(*image), rect_of(*fills.front().get()), rect_of(*fills.back().get())};
        turret.queue_free();
        step();
        return shot;
    }

    std::unique_ptr<engine::Renderer> renderer;
};

TEST_F(HealthBarColourVisionTest, EveryStageAndTheEmptySegmentStayApartForEveryColourVision) {
    // Health for stages 0 to 3 (75 % and up, 50 %, 25 %, below).
    constexpr std::array<double, 4> HEALTH = {100.0, 60.0, 40.0, 15.0};
    std::array<Shot, 4> shots;
    for (std::size_t s = 0; s < HEALTH.size(); ++s) {
        auto shot = shoot(HEALTH[s], "health_stage_" + std::to_string(s));
        ASSERT_TRUE(shot) << "no offscreen picture";
        shots[s] = std::move(*shot);
    }
    const char* names[] = {"stage 0", "stage 1", "stage 2", "stage 3", "empty"};
    for (ColourVision vision : {ColourVision::normal, ColourVision::protanopia, ColourVision::deuteranopia,
                                ColourVision::tritanopia}) {
        SCOPED_TRACE(skyrend_test::colour_vision_name(vision));
        std::array<LuminanceBlock, 5> seen;
        for (std::size_t s = 0; s < 4; ++s) seen[s] = skyrend_test::luminance_block(shots[s].image, shots[s].first_lit, vision);
        seen[4] = skyrend_test::luminance_block(shots[3].image, shots[3].last, vision);
        for (std::size_t a = 0; a < seen.size(); ++a)
            for (std::size_t b = a + 1; b < seen.size(); ++b)
                EXPECT_TRUE(skyrend_test::tell_apart(seen[a], seen[b]))
                    << names[a] << " against " << names[b] << ": " << skyrend_test::describe(seen[a], seen[b]);
    }
}

// The check has teeth: the bar's colours alone, as plain blocks, run together for some players.
TEST_F(HealthBarColourVisionTest, TheStageColoursAloneWouldNotDo) {
    const char* keys[] = {"health_bar_high_color", "health_bar_mid_color", "health_bar_low_color",
                          "health_bar_critical_color"};
    int confusable_pairs = 0;
    for (ColourVision vision : skyrend_test::COLOUR_BLINDNESS) {
        std::array<LuminanceBlock, 4> plain;
        for (std::size_t s = 0; s < 4; ++s) {
            const engine::Color c = skyrend::GameConfig::color_value("turret", keys[s], "", engine::Color::white());
            engine::PixelImage block{8, 6, {}};
            for (int i = 0; i < 8 * 6; ++i)
                block.rgba.insert(block.rgba.end(), {engine::Color::to_byte(c.r), engine::Color::to_byte(c.g),
                                                      engine::Color::to_byte(c.b), 255});
            plain[s] = skyrend_test::luminance_block(block, {{0, 0}, {8, 6}}, vision);
        }
        for (std::size_t a = 0; a < 4; ++a)
            for (std::size_t b = a + 1; b < 4; ++b) confusable_pairs += !skyrend_test::tell_apart(plain[a], plain[b]);
    }
    EXPECT_GT(confusable_pairs, 0);
}

}  // namespace
