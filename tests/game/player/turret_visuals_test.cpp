/*
 * Exercises how the turret looks on the battlefield: damage pictures, segmented health bar,
 * low-health pulse, damage flash, recoil, muzzle flash and wreck. A test typically writes game.ini
 * text, spawns a turret, damages it or fires, steps frames, then compares node state with values
 * worked out by hand. Settings go in before the turret is spawned; later changes are applied with
 * reload_runtime_balance(). Tests that need health at or near zero without losing the turret call
 * use_plain_scene() first. The last group draws the scene tree off screen and compares pixels, so
 * its numbers depend on where the turret stands.
 */
#include "game/player/turret_visuals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/color.h"
#include "engine/render/color_rect.h"
#include "engine/render/draw_tree.h"
#include "engine/render/pixel_image.h"
#include "engine/render/polygon_node.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "game/player/turret.h"
#include "game/systems/ui_style.h"
#include "tests/game/projectiles/combatant_scene_fixture.h"

namespace {

using engine::Color;
using engine::Key;
using engine::Vec2;
using skyrend::Turret;
using skyrend_test::FRAME;

// The pixel coordinates in the on-screen tests are worked out from this spot, so moving it means
// recalculating them. For example, a bar offset of 50 puts the bar's origin at y 646 + 50 = 696.
constexpr Vec2 TURRET_AT{640.0, 646.0};
// Has to stay above SHIPPED_ART, which is built from it: namespace-scope objects in one source
// file are initialised in the order they are written.
const std::string SPRITES = std::string(SKYREND_SOURCE_PACK_DIR) + "/sprites";

// The shipped art's pivots: the dome's centre on the turret's origin, the barrel's trunnion on
// the pivot.
const std::string SHIPPED_ART = "[turret]\nsprite_directory = \"" + SPRITES +
                                "\"\nbase_pivot_y = -10.0\nbarrel_pivot_y = 46.0\n";

// Meant for literals known to parse, because the result is dereferenced at once. Malformed colour
// texts are tested through game.ini instead.
Color hex(const char* text) { return *Color::from_hex(text); }

// For colours that come out of a running fade, where rounding can disturb the last digits. Colours
// that are set outright are compared exactly with EXPECT_EQ.
void expect_color_near(Color actual, Color expected, const char* what = "") {
    EXPECT_NEAR(actual.r, expected.r, 1e-9) << what;
    EXPECT_NEAR(actual.g, expected.g, 1e-9) << what;
    EXPECT_NEAR(actual.b, expected.b, 1e-9) << what;
    EXPECT_NEAR(actual.a, expected.a, 1e-9) << what;
}

// Adds the turret's placement and shortcuts to its visible parts to the combat fixture, which
// supplies the scene tree, the log, key presses and frame stepping.
class TurretVisualsTest : public skyrend_test::CombatantTest {
protected:
    // Call write_game_ini() and use_plain_scene() before this when a test needs them. The
    // reference is to the spawned node; the fixture's scene is what keeps it.
    Turret& place_turret() {
        Turret& turret = spawn<Turret>(skyrend::TURRET_SCENE);
        turret.set_position(TURRET_AT);
        return turret;
    }
    // Comparing a node's texture with this one relies on two loads of the same file giving equal
    // references.
    static engine::TextureRef sprite(const char* file) { return engine::load_texture(SPRITES + "/" + file); }

    /// The segment groups under HealthBar, left to right.
    static std::vector<engine::Node2D*> segments(const Turret& turret) {
        // Collected in child order, which the tests take as left to right, so index i doubles as
        // the segment's place in the row. After a rebuild, step a frame first, or segments due for
        // removal are still found.
        std::vector<engine::Node2D*> found;
        for (const auto& child : turret.health_bar()->children())
            if (child->name().starts_with("Segment")) found.push_back(dynamic_cast<engine::Node2D*>(child.get()));
        return found;
    }
    // Reads the list the visuals keep rather than searching the tree. The geometry test checks
    // that each entry really is a child of its segment group.
    static std::vector<Color> fill_colors(const Turret& turret) {
        std::vector<Color> colors;
        for (const auto& fill : turret.visuals().health_bar_segment_fills) colors.push_back(fill.get()->color());
        return colors;
    }
    // The pulse acts on the bar node as a whole, through its opacity and scale, so these two
    // numbers are enough to tell whether one is running.
    static double bar_alpha(const Turret& turret) { return turret.health_bar()->modulate().a; }
    static double bar_scale(const Turret& turret) { return turret.health_bar()->scale().x; }

    // Draws the tree as it stands without advancing time, so two calls with no step between them
    // differ only by what the test changed. Clearing to black first gives both the same
    // background. Yields nothing when no off-screen renderer can be made, which callers turn into
    // a failed assertion.
    std::optional<engine::PixelImage> render() {
        if (!renderer) renderer = engine::Renderer::create_offscreen();
        if (!renderer) return std::nullopt;
        renderer->clear(Color::black());
        engine::draw_tree(*tree, *renderer);
        return renderer->read_pixels();
    }

    // Made on the first render() and kept for the rest of the test, so tests that only look at
    // nodes never create one.
    std::unique_ptr<engine::Renderer> renderer;
};

// --- damage stages -------------------------------------------------------------------------

struct StageCase {
    double health;  ///< of 100
    int stage;
    const char* base_file;
    // There are only two barrel pictures: stage 0 has its own, and stages 1 to 3 share the second.
    const char* barrel_file;
    const char* bar_color;
};

class TurretStageTest : public TurretVisualsTest, public ::testing::WithParamInterface<StageCase> {};

// Sets the health with a single hit from 100, so a case may skip several stages at once and still
// has to end with the right pictures.
TEST_P(TurretStageTest, HealthPicksTheStagesPicturesAndBarColour) {
    const StageCase& c = GetParam();
    write_game_ini(SHIPPED_ART);
    use_plain_scene();  // so that no health is fatal
    Turret& turret = place_turret();
    turret.take_damage(100.0 - c.health);
    // The free function and the stage remembered by the visuals are checked separately, since the
    // pictures could be stale even when the ratio is classified correctly.
    EXPECT_EQ(skyrend::turret_damage_stage(turret.get_health_ratio()), c.stage);
    EXPECT_EQ(turret.visuals().base_image_stage, c.stage);
    EXPECT_EQ(turret.base_sprite()->texture(), sprite(c.base_file));
    EXPECT_EQ(turret.barrel_sprite()->texture(), sprite(c.barrel_file));
    const std::vector<Color> colors = fill_colors(turret);
    ASSERT_FALSE(colors.empty());
    // The bar has its default 20 segments here, each worth 5 health. Below that the first fill may
    // show the missing colour instead of the stage's, so the check is skipped for the cases at 0
    // and -40.
    if (c.health >= 5.0) {  // at least one segment lit
        EXPECT_EQ(colors.front(), hex(c.bar_color));
    }
}

// The lower stage begins strictly below each boundary.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, TurretStageTest,
    ::testing::Values(StageCase{100.0, 0, "turret_base.png", "turret_barrel.png", "#99e550"},
                      StageCase{75.0, 0, "turret_base.png", "turret_barrel.png", "#99e550"},
                      StageCase{74.99, 1, "turret_base_2.png", "turret_barrel_2.png", "#fbf236"},
                      StageCase{50.0, 1, "turret_base_2.png", "turret_barrel_2.png", "#fbf236"},
                      StageCase{49.99, 2, "turret_base_3.png", "turret_barrel_2.png", "#df7126"},
                      StageCase{25.0, 2, "turret_base_3.png", "turret_barrel_2.png", "#df7126"},
                      StageCase{24.99, 3, "turret_base_4.png", "turret_barrel_2.png", "#d95763"},
                      StageCase{0.0, 3, "turret_base_4.png", "turret_barrel_2.png", "#d95763"},
                      StageCase{-40.0, 3, "turret_base_4.png", "turret_barrel_2.png", "#d95763"}));

// Guards against pictures being swapped on every hit: a texture may change only when the stage
// does.
TEST_F(TurretVisualsTest, PicturesChangeOnlyWhenAHitCrossesAStage) {
    write_game_ini(SHIPPED_ART);
    use_plain_scene();
    Turret& turret = place_turret();
    engine::TextureRef base = turret.base_sprite()->texture();
    engine::TextureRef barrel = turret.barrel_sprite()->texture();
    int base_changes = 0;
    std::vector<double> barrel_changed_at;
    // Nineteen hits of 5 take health from 100 to 5. The base changes at 70, 45 and 20, the first
    // values below 75, 50 and 25, while the barrel changes only at 70.
    for (int hit = 0; hit < 19; ++hit) {
        turret.take_damage(5.0);
        if (turret.base_sprite()->texture() != base) ++base_changes;
        if (turret.barrel_sprite()->texture() != barrel) barrel_changed_at.push_back(turret.health);
        base = turret.base_sprite()->texture();
        barrel = turret.barrel_sprite()->texture();
        step();
    }
    EXPECT_EQ(base_changes, 3);
    EXPECT_EQ(barrel_changed_at, (std::vector<double>{70.0}));  // the first hit below 0.75, once
}

// Base and barrel load independently: with stage 1's base missing, the barrel still moves on to
// its second picture. The stage counts as handled even when the load fails, so further hits within
// it do not log again.
TEST_F(TurretVisualsTest, APictureThatFailsKeepsTheOldOneAndIsNotRetriedWithinItsStage) {
    // SHIPPED_ART ends inside the [turret] section, so keys appended to it belong to the turret.
    write_game_ini(SHIPPED_ART + "base_image_damaged_1 = \"missing_base.png\"\n");
    use_plain_scene();
    Turret& turret = place_turret();
    turret.take_damage(30.0);  // stage 1
    turret.take_damage(10.0);  // still stage 1
    EXPECT_EQ(log.count_containing("Could not load turret base sprite."), 1u);
    EXPECT_EQ(turret.base_sprite()->texture(), sprite("turret_base.png"));
    EXPECT_EQ(turret.barrel_sprite()->texture(), sprite("turret_barrel_2.png"));
    // Health goes from 60 to 40, into stage 2, so a new load is tried and the missing picture is
    // left behind.
    turret.take_damage(20.0);  // stage 2 loads
    EXPECT_EQ(turret.base_sprite()->texture(), sprite("turret_base_3.png"));
    EXPECT_EQ(log.count_containing("Could not load turret base sprite."), 1u);
}

// A sprite's position is its offset minus its pivot times its scale, which keeps the chosen
// picture point in place whatever the scale.
TEST_F(TurretVisualsTest, SpritesAreScaledAndPlacedByTheirPivotAndOffset) {
    write_game_ini("[turret]\nsprite_directory = \"" + SPRITES +
                   "\"\nbase_scale = 2.0\nbase_pivot_x = 3.0\nbase_pivot_y = -10.0\nbase_offset_x = 1.0\n"
                   "base_offset_y = 2.0\nbarrel_scale = 0.5\nbarrel_pivot_y = 46.0\nbarrel_offset_x = -4.0\n");
    Turret& turret = place_turret();
    EXPECT_EQ(turret.base_sprite()->scale(), Vec2(2.0, 2.0));
    // x is 1 - 3 × 2 = -5 and y is 2 + 10 × 2 = 22.
    EXPECT_EQ(turret.base_sprite()->position(), Vec2(-5.0, 22.0));
    EXPECT_EQ(turret.barrel_sprite()->scale(), Vec2(0.5, 0.5));
    // x is the offset alone, -4, and y is 0 - 46 × 0.5 = -23. The rest position has to match,
    // because recoil returns the barrel to it.
    EXPECT_EQ(turret.barrel_sprite()->position(), Vec2(-4.0, -23.0));
    EXPECT_EQ(turret.visuals().barrel_rest_position, Vec2(-4.0, -23.0));

    // A barrel picture that no longer loads keeps its old place and rest position.
    write_game_ini("[turret]\nsprite_directory = \"" + SPRITES + "\"\nbarrel_image = \"gone.png\"\nbarrel_pivot_y = 0.0\n");
    // The new settings also drop the pivot to 0 and the offset and scale to their defaults. None
    // of that may reach the barrel, since the old picture would then be placed by values meant for
    // another.
    turret.reload_runtime_balance();
    EXPECT_EQ(log.count_containing("Could not load turret barrel sprite."), 1u);
    EXPECT_EQ(turret.barrel_sprite()->position(), Vec2(-4.0, -23.0));
    EXPECT_EQ(turret.visuals().barrel_rest_position, Vec2(-4.0, -23.0));
    EXPECT_EQ(turret.barrel_sprite()->texture(), sprite("turret_barrel.png"));
}

// --- health bar ----------------------------------------------------------------------------

TEST_F(TurretVisualsTest, DefaultBarGeometry) {
    write_game_ini("[turret]\nsprite_directory = \"" + SPRITES + "\"\n");
    Turret& turret = place_turret();
    engine::Node2D& bar = *turret.health_bar();
    EXPECT_EQ(bar.position(), Vec2(0.0, 18.0));  // top-centre of the row: −48 + 96 / 2
    EXPECT_FALSE(bar.get_node_as<engine::Node2D>("Fill")->visible());

    // 96 px in 20 cells of 4.8 with a gap of 2: squares of 2.8 and 1-pixel fills (at least 1).
    const auto groups = segments(turret);
    ASSERT_EQ(groups.size(), 20u);
    ASSERT_EQ(turret.visuals().health_bar_segment_fills.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        // Each segment sits in the middle of its cell, so half of the 2-pixel gap, 1 pixel, comes
        // before it. Segment 0 starts at -47 and segment 1 at -42.2.
        EXPECT_NEAR(groups[i]->position().x, -48.0 + i * 4.8 + 1.0, 1e-9) << i;
        EXPECT_EQ(groups[i]->position().y, 0.0);
        auto* edge = groups[i]->get_node_as<engine::ColorRect>("Border");
        ASSERT_NE(edge, nullptr);
        EXPECT_NEAR(edge->size().x, 2.8, 1e-9);
        EXPECT_EQ(edge->size().y, 8.0);
        EXPECT_EQ(edge->color(), hex("#1e1834"));
        const engine::ColorRect* fill = turret.visuals().health_bar_segment_fills[i].get();
        EXPECT_EQ(fill->parent(), groups[i]);
        EXPECT_EQ(fill->position(), Vec2(1.0, 1.0));
        // A 1-pixel border on both sides of a 2.8-pixel square would leave 0.8, which is raised to
        // 1. The height has room: 8 - 2 = 6.
        EXPECT_EQ(fill->size(), Vec2(1.0, 6.0));
    }

    // Frame: padding 5, border 3 (the panel's); the segments draw over both.
    auto* border = bar.get_node_as<engine::ColorRect>("Border");
    auto* background = bar.get_node_as<engine::ColorRect>("Background");
    // Worked outwards from the row, which runs from x -48 and y 0 and is 96 × 8. Padding 5 gives
    // the background at (-53, -5), sized 106 × 18; the border's 3 more give (-56, -8), sized 112 ×
    // 24.
    EXPECT_EQ(border->position(), Vec2(-56.0, -8.0));
    EXPECT_EQ(border->size(), Vec2(112.0, 24.0));
    EXPECT_EQ(border->color(), skyrend::UiStyle::PANEL_BORDER);
    EXPECT_EQ(background->position(), Vec2(-53.0, -5.0));
    EXPECT_EQ(background->size(), Vec2(106.0, 18.0));
    EXPECT_EQ(background->color(), skyrend::UiStyle::PANEL_BG);
    // Later siblings draw on top, so the background must come before the first segment or it would
    // cover the row.
    EXPECT_LT(background->index_in_parent(), groups.front()->index_in_parent());

    // The 24 × 28 shield, as tall as 1.2 × the frame, left of it and centred on it.
    engine::Sprite* shield = turret.visuals().shield_icon();
    ASSERT_NE(shield, nullptr);
    EXPECT_EQ(shield->name(), "ShieldIcon");
    EXPECT_EQ(shield->parent(), &bar);
    EXPECT_TRUE(shield->visible());
    EXPECT_TRUE(shield->centered());
    // The frame is 24 high and the picture 28, so the scale is 24 / 28 × 1.2, about 1.029, and the
    // shield is drawn 28.8 high.
    const double k = 24.0 / 28.0 * 1.2;
    EXPECT_NEAR(shield->scale().x, k, 1e-12);
    EXPECT_NEAR(shield->scale().y, k, 1e-12);
    // From the frame's left edge at -56, go 8 pixels further left, then half the scaled width,
    // about 12.3, because the sprite is centred. That ends near -76.3.
    EXPECT_NEAR(shield->position().x, -56.0 - 8.0 - 24.0 * k / 2.0, 1e-9);
    EXPECT_NEAR(shield->position().y, 4.0, 1e-12);
}

// Reloads the same turret with extreme settings, to show that a rebuild leaves no old segments
// behind and that out-of-range values are limited before any nodes are made.
TEST_F(TurretVisualsTest, RebuildReplacesTheSegmentsAndClampsTheSettings) {
    write_game_ini("[turret]\nhealth_bar_segments = 4\n");
    Turret& turret = place_turret();
    step();
    ASSERT_EQ(segments(turret).size(), 4u);

    // Two billion segments are one per pixel of the bar at most.
    write_game_ini("[turret]\nhealth_bar_segments = 2000000000\nhealth_bar_width = 96.0\n");
    turret.reload_runtime_balance();
    step();
    // The width is 96, so 96 segments is the ceiling. Without it the rebuild would try to create
    // nodes for the full two billion.
    EXPECT_EQ(turret.visuals().health_bar_segment_count, 96);

    // Zero segments make one; a negative gap and border make none; the frame is not clamped.
    write_game_ini("[turret]\nhealth_bar_segments = 0\nhealth_bar_width = 0.5\nhealth_bar_height = -3.0\n"
                   "health_bar_segment_gap = -4.0\nhealth_bar_segment_border_size = -1.0\n"
                   "health_bar_frame_padding = -2.0\nhealth_bar_frame_border_size = 0.0\n"
                   "health_bar_offset_x = 10.0\nhealth_bar_offset_y = 30.0\n");
    turret.reload_runtime_balance();
    step();  // the old segments go at the end of the frame
    const auto groups = segments(turret);
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(turret.visuals().health_bar_segment_fills.size(), 1u);
    EXPECT_EQ(turret.visuals().health_bar_segment_count, 1);
    // The width of 0.5 is raised to 1 before use, so the centre is 10 + 1 / 2 = 10.5 and the only
    // segment starts half a pixel to its left.
    EXPECT_EQ(turret.health_bar()->position(), Vec2(10.5, 30.0));  // width at least 1
    EXPECT_EQ(groups[0]->position(), Vec2(-0.5, 0.0));
    EXPECT_EQ(groups[0]->find_child("Border"), nullptr);
    const engine::ColorRect* fill = turret.visuals().health_bar_segment_fills[0].get();
    EXPECT_EQ(fill->position(), Vec2(0.0, 0.0));
    // The height of -3 is raised to 1 as well, and with no border the fill takes the whole
    // segment.
    EXPECT_EQ(fill->size(), Vec2(1.0, 1.0));
    auto* border = turret.health_bar()->get_node_as<engine::ColorRect>("Border");
    EXPECT_EQ(border->position(), Vec2(1.5, 2.0));  // padding −2 shrinks the frame inside the row
    // A 1 × 1 row with -2 of padding on each side gives 1 - 4 = -3 both ways. The negative size is
    // expected and kept as it is.
    EXPECT_EQ(border->size(), Vec2(-3.0, -3.0));
    // One shield icon however often the bar is rebuilt.
    std::size_t icons = 0;
    for (const auto& child : turret.health_bar()->children()) icons += child->name() == "ShieldIcon" ? 1 : 0;
    EXPECT_EQ(icons, 1u);
}

// The shield is optional: its node exists even when the picture fails, is merely hidden, and
// nothing is logged. That lets a later reload with a good picture show the same node again.
TEST_F(TurretVisualsTest, AShieldThatDoesNotLoadIsHiddenSilently) {
    write_game_ini("[turret]\nsprite_directory = \"" + SPRITES + "\"\nhealth_bar_shield_image = \"nope.png\"\n");
    Turret& turret = place_turret();
    ASSERT_NE(turret.visuals().shield_icon(), nullptr);
    EXPECT_FALSE(turret.visuals().shield_icon()->visible());
    EXPECT_EQ(log.count_containing("nope.png"), 0u);
    write_game_ini("[turret]\nsprite_directory = \"" + SPRITES + "\"\n");
    turret.reload_runtime_balance();
    EXPECT_TRUE(turret.visuals().shield_icon()->visible());
    write_game_ini("[turret]\nhealth_bar_shield_image = \"\"\n");
    turret.reload_runtime_balance();
    EXPECT_FALSE(turret.visuals().shield_icon()->visible());
}

struct SegmentCase {
    double health;  ///< of 100
    int segments;
    // Health ratio times segment count, with halves rounded up and negative health giving none.
    int lit;
    const char* lit_color;  ///< the fallback of the stage's key
};

class TurretSegmentTest : public TurretVisualsTest, public ::testing::WithParamInterface<SegmentCase> {};

// Covers the count and the colour together: fills below the lit count carry the stage's colour,
// and the others the missing colour.
TEST_P(TurretSegmentTest, LitFromTheLeftInTheStageColour) {
    const SegmentCase& c = GetParam();
    write_game_ini("[turret]\nhealth_bar_segments = " + std::to_string(c.segments) + "\n");
    use_plain_scene();
    Turret& turret = place_turret();
    turret.take_damage(100.0 - c.health);
    const std::vector<Color> colors = fill_colors(turret);
    ASSERT_EQ(colors.size(), static_cast<std::size_t>(c.segments));
    for (int i = 0; i < c.segments; ++i)
        EXPECT_EQ(colors[i], i < c.lit ? hex(c.lit_color) : hex("#46475c")) << "segment " << i;
}

// The colour follows the same strict boundaries as the pictures, so exactly 25 still has the low
// colour and not the critical one. Where nothing is lit, the listed colour is never compared.
INSTANTIATE_TEST_SUITE_P(
    Cases, TurretSegmentTest,
    ::testing::Values(SegmentCase{100.0, 20, 20, "#99e550"},
                      SegmentCase{75.0, 20, 15, "#99e550"},
                      SegmentCase{50.0, 20, 10, "#fbf236"},
                      SegmentCase{25.0, 20, 5, "#df7126"},    // low, not critical
                      SegmentCase{12.5, 20, 3, "#d95763"},    // 2.5 rounds up
                      SegmentCase{2.0, 20, 0, "#d95763"},     // alive, yet nothing lit
                      SegmentCase{-10.0, 20, 0, "#d95763"},
                      SegmentCase{97.5, 20, 20, "#99e550"},   // 19.5 rounds up
                      SegmentCase{50.0, 3, 2, "#fbf236"},     // 1.5 rounds up
                      SegmentCase{40.0, 10, 4, "#df7126"}));

TEST_F(TurretVisualsTest, BarColoursComeFromGameIniWithFallbacksForBadTexts) {
    write_game_ini("[turret]\nhealth_bar_segments = 4\nhealth_bar_mid_color = \"#102030\"\n"
                   "health_bar_missing_color = \"not a colour\"\nhealth_bar_border_color = \"#010203\"\n");
    use_plain_scene();
    Turret& turret = place_turret();
    // Half health lights two of the four segments. The lit ones take the configured mid colour,
    // while the unreadable missing colour falls back to its default.
    turret.take_damage(50.0);
    EXPECT_EQ(fill_colors(turret), (std::vector<Color>{hex("#102030"), hex("#102030"), hex("#46475c"), hex("#46475c")}));
    EXPECT_EQ(segments(turret)[0]->get_node_as<engine::ColorRect>("Border")->color(), hex("#010203"));
    // Keys left out warn once each, however often they are read.
    turret.take_damage(1.0);
    EXPECT_EQ(log.count_containing("Missing game.ini value [turret] health_bar_high_color"), 1u);
}

// --- low-health pulse ----------------------------------------------------------------------

struct PulseCase {
    const char* threshold;  ///< game.ini text; empty for the default 0.25
    double health;          ///< of 100
    bool pulses;
};

class TurretPulseRangeTest : public TurretVisualsTest, public ::testing::WithParamInterface<PulseCase> {};

// One step is enough, because a pulse starts in the first update and has already moved off its
// resting values by the end of that frame. Opacity and scale must agree on whether it runs.
TEST_P(TurretPulseRangeTest, PulsesAtOrBelowTheThreshold) {
    const PulseCase& c = GetParam();
    write_game_ini(std::string("[turret]\n") +
                   (*c.threshold ? std::string("low_health_warning_threshold = ") + c.threshold + "\n" : ""));
    use_plain_scene();
    Turret& turret = place_turret();
    turret.take_damage(100.0 - c.health);
    step();
    EXPECT_EQ(bar_alpha(turret) < 1.0, c.pulses);
    EXPECT_EQ(bar_scale(turret) > 1.0, c.pulses);
}

// A threshold limited to 0 still pulses at or below zero health, which is why -20 pulses with
// "-1.0" and 0.5 does not.
INSTANTIATE_TEST_SUITE_P(Cases, TurretPulseRangeTest,
                         ::testing::Values(PulseCase{"", 25.0, true},       // inclusive
                                           PulseCase{"", 25.01, false},
                                           PulseCase{"", 0.0, true},
                                           PulseCase{"0.5", 50.0, true},
                                           PulseCase{"1.5", 100.0, true},   // clamped to 1
                                           PulseCase{"-1.0", 0.5, false},   // clamped to 0
                                           PulseCase{"-1.0", -20.0, true}));

// Follows one pulse through its phases. The scale reaches 1.06 after 0.126 s but waits there until
// the slower opacity climb ends at 0.28 s, and only then returns, coming to rest at 0.28 + 0.154 =
// 0.434 s.
TEST_F(TurretVisualsTest, APulseRisesHoldsAndFallsBack) {
    Turret& turret = place_turret();
    turret.take_damage(80.0);
    // Defaults: up over 0.126 s while the opacity climbs from 0.78 over 0.28 s, then back down
    // over 0.154 s. The pulse starts in the first frame's update and runs one frame in it.
    struct Sample {
        int frames;
        double scale_min, scale_max, alpha_min, alpha_max;
    };
    // The frame counts are totals since the hit. The bounds leave out the end values by a tiny
    // margin wherever the bar must still be moving, so a jump straight to the end would fail.
    const std::vector<Sample> samples{
        {1, 1.0 + 1e-6, 1.06 - 1e-6, 0.78 + 1e-6, 0.9},   // 1/60 s: on its way up
        {9, 1.06 - 1e-12, 1.06 + 1e-12, 0.9, 1.0 - 1e-6},  // 0.15 s: held at the top, still fading in
        {15, 1.06 - 1e-12, 1.06 + 1e-12, 0.99, 1.0 - 1e-9},  // 0.25 s
        {20, 1.0 + 1e-6, 1.06 - 1e-6, 1.0, 1.0},           // 0.333 s: coming back, fully opaque
        {27, 1.0, 1.0, 1.0, 1.0},                          // 0.45 s: at rest
    };
    int done = 0;
    for (const Sample& s : samples) {
        // Turns the running total into the frames still to go: 1, then 8, 6, 5 and 7.
        step(s.frames - done);
        done = s.frames;
        EXPECT_GE(bar_scale(turret), s.scale_min) << s.frames;
        EXPECT_LE(bar_scale(turret), s.scale_max) << s.frames;
        EXPECT_GE(bar_alpha(turret), s.alpha_min) << s.frames;
        EXPECT_LE(bar_alpha(turret), s.alpha_max) << s.frames;
        EXPECT_EQ(turret.health_bar()->scale().x, turret.health_bar()->scale().y);
    }
}

// Uses frames of 1/32 s, which a double holds exactly, so a cooldown of 0.25 s is eight whole
// frames with no rounding drift.
TEST_F(TurretVisualsTest, PulsesRepeatEveryCooldownOfAtLeastATenth) {
    struct Case {
        const char* cooldown;
        std::vector<int> pulse_frames;  ///< at 1/32 s a frame
    };
    // The 0.01 s cooldown is raised to 0.1. Three frames use up only 3/32, about 0.094 s, so the
    // next pulse comes on the fourth: frames 1, 5, 9 and so on.
    for (const Case& c : {Case{"0.25", {1, 9, 17}}, Case{"0.01", {1, 5, 9, 13, 17}}}) {
        write_game_ini(std::string("[turret]\nlow_health_warning_cooldown = ") + c.cooldown + "\n");
        use_plain_scene();
        Turret& turret = place_turret();
        turret.take_damage(90.0);
        std::vector<int> pulses;
        double previous = 0.0;
        for (int frame = 1; frame <= 20; ++frame) {
            step(1, 1.0 / 32.0);
            const double now = turret.visuals().low_health_pulse_cooldown;
            // The timer only falls between pulses and jumps up when one starts, so a rise marks
            // the frame of a new pulse. Starting previous at 0 lets the first one count too.
            if (now > previous) pulses.push_back(frame);
            previous = now;
        }
        EXPECT_EQ(pulses, c.pulse_frames) << c.cooldown;
    }
}

// Recovering in the middle of a pulse must cancel it, not just prevent the next one.
TEST_F(TurretVisualsTest, HealthAboveTheThresholdPutsTheBarAtRest) {
    use_plain_scene();
    Turret& turret = place_turret();
    turret.take_damage(110.0);
    step(3);
    ASSERT_LT(bar_alpha(turret), 1.0);
    turret.reload_runtime_balance();  // health at or below 0 comes back full
    step();
    EXPECT_EQ(turret.health_bar()->scale(), Vec2(1.0, 1.0));
    EXPECT_EQ(turret.health_bar()->modulate(), Color::white());
    EXPECT_EQ(turret.visuals().low_health_pulse_cooldown, 0.0);
    // Half a second is longer than a whole pulse, so an animation left running would have moved
    // the scale by now.
    step(30);
    EXPECT_EQ(turret.health_bar()->scale(), Vec2(1.0, 1.0));
}

// Runs in the fixture's usual scene, where reaching zero destroys the turret. Its health is then
// below the pulse threshold, yet the bar must be hidden and back at its plain colour.
TEST_F(TurretVisualsTest, ADestroyedTurretStopsPulsing) {
    Turret& turret = place_turret();
    turret.take_damage(100.0);
    ASSERT_TRUE(turret.destroyed);
    step(2);
    EXPECT_EQ(turret.health_bar()->modulate(), Color::white());
    EXPECT_FALSE(turret.health_bar()->visible());
}

TEST_F(TurretVisualsTest, ADestroyedTurretLeavesItsWreckWhereItStood) {
    write_game_ini(SHIPPED_ART);
    Turret& turret = place_turret();
    // Taken before the damage, since the wreck replaces the base's texture on the same sprite and
    // must keep its place.
    const Vec2 base_at = turret.base_sprite()->position();
    // 60 and 40 bring health to exactly 0. No frame passes between the hits, so the first flash is
    // still tinting the base when the turret is destroyed.
    turret.take_damage(60.0);  // a hit that flashes, then the last one during the flash
    turret.take_damage(40.0);
    ASSERT_TRUE(turret.destroyed);
    step(30);
    EXPECT_TRUE(turret.base_sprite()->visible()) << "the wreck stays";
    EXPECT_EQ(turret.base_sprite()->texture(), sprite("turret_wreck.png"));
    EXPECT_EQ(turret.base_sprite()->position(), base_at) << "placed as the base was";
    EXPECT_EQ(turret.base_sprite()->modulate(), Color::white()) << "no damage flash left on it";
    EXPECT_FALSE(turret.barrel_pivot()->visible());
    EXPECT_FALSE(turret.health_bar()->visible());

    // A pack without the picture hides the base, as before, and says so.
    write_game_ini(SHIPPED_ART + "wreck_image = \"missing_wreck.png\"\n");
    Turret& other = place_turret();
    other.take_damage(100.0);
    EXPECT_FALSE(other.base_sprite()->visible());
    // The first turret loaded its wreck, so the single message comes from this one.
    EXPECT_EQ(log.count_containing("Could not load turret wreck sprite."), 1u);
}

// --- damage flash --------------------------------------------------------------------------

TEST_F(TurretVisualsTest, AHitDuringAFlashRestartsItFromFullStrength) {
    write_game_ini("[turret]\ndamage_flash_color = \"#ff0000\"\ndamage_flash_alpha = 0.5\ndamage_flash_seconds = 0.1\n");
    Turret& turret = place_turret();
    turret.take_damage(5.0);
    expect_color_near(turret.base_sprite()->modulate(), Color(1.0, 0.0, 0.0, 0.5));
    expect_color_near(turret.barrel_sprite()->modulate(), Color(1.0, 0.0, 0.0, 0.5));
    step(3);  // half way: quadratic ease-out has gone three quarters back
    // Three frames are 0.05 of 0.1 s, and ease-out gives 1 - 0.5 × 0.5 = 0.75. Green and blue go
    // from 0 to 0.75, and alpha from 0.5 to 0.5 + 0.5 × 0.75 = 0.875.
    expect_color_near(turret.base_sprite()->modulate(), Color(1.0, 0.75, 0.75, 0.875));
    turret.take_damage(5.0);
    expect_color_near(turret.base_sprite()->modulate(), Color(1.0, 0.0, 0.0, 0.5));
    step(3);
    expect_color_near(turret.barrel_sprite()->modulate(), Color(1.0, 0.75, 0.75, 0.875));
    // With the three frames before, this makes seven since the second hit, about 0.117 s, just
    // past the end of the fade.
    step(4);
    EXPECT_EQ(turret.base_sprite()->modulate(), Color::white());
    EXPECT_EQ(turret.barrel_sprite()->modulate(), Color::white());
}

// --- recoil and muzzle flash ---------------------------------------------------------------

TEST_F(TurretVisualsTest, MuzzleFlashIsBuiltHiddenOnEnteringTheScene) {
    Turret& turret = place_turret();
    auto* flash = turret.barrel_pivot()->get_node_as<engine::PolygonNode>("MuzzleFlash");
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash, turret.visuals().muzzle_flash());
    EXPECT_FALSE(flash->visible());
    EXPECT_EQ(flash->z_index(), 8);
    EXPECT_EQ(flash->color(), Color::from_bytes(0xff, 0xe5, 0x6a).with_alpha(0.0));
    EXPECT_EQ(flash->points(), (std::vector<Vec2>{{-7, 0}, {-3, -14}, {0, -28}, {4, -13}, {8, 0}, {0, 6}}));
    turret.reload_runtime_balance();
    std::size_t flashes = 0;
    for (const auto& child : turret.barrel_pivot()->children()) flashes += child->name() == "MuzzleFlash" ? 1 : 0;
    EXPECT_EQ(flashes, 1u);
}

TEST_F(TurretVisualsTest, AShotKicksTheBarrelBackAndFlashesAtTheMuzzle) {
    write_game_ini(SHIPPED_ART + "muzzle_offset_x = 3.0\nmuzzle_offset_y = -100.0\nmuzzle_flash_scale = 1.5\n"
                                 "muzzle_flash_color = \"#ff8000\"\nrecoil_pixels = 6.0\n");
    Turret& turret = place_turret();
    // Turned directly instead of by aiming, so that the barrel's own y axis and the battlefield's
    // differ and a recoil along the wrong one would show.
    turret.barrel_pivot()->set_rotation(engine::deg_to_rad(40.0));
    const Vec2 rest = turret.visuals().barrel_rest_position;
    ASSERT_EQ(rest, Vec2(0.0, -46.0));
    const Vec2 rest_global = turret.barrel_sprite()->global_position();
    press(Key::space);
    step();
    // Releasing the key keeps the later frames free of further shots, which would restart the
    // recoil.
    press(Key::space, false);

    // One frame of the 0.08 s quadratic return from 6 px down the barrel.
    const double u = FRAME / 0.08;
    // The part of the kick still left, which comes to 6 × (1 - u)². With u about 0.208 that is
    // roughly 3.76 pixels.
    const double kick = 6.0 * (1.0 - (1.0 - (1.0 - u) * (1.0 - u)));
    EXPECT_NEAR(turret.barrel_sprite()->position().x, 0.0, 1e-12);
    EXPECT_NEAR(turret.barrel_sprite()->position().y, -46.0 + kick, 1e-9);
    // Pushed back along the barrel in the battlefield too, whatever the aim.
    const Vec2 moved = turret.barrel_sprite()->global_position() - rest_global;
    const double a = engine::deg_to_rad(40.0);
    // Down the barrel is local (0, kick). Rotated by a it becomes (-sin a, cos a) × kick, here
    // about (-2.42, 2.88).
    EXPECT_NEAR(moved.x, -std::sin(a) * kick, 1e-9);
    EXPECT_NEAR(moved.y, std::cos(a) * kick, 1e-9);

    engine::PolygonNode* flash = turret.visuals().muzzle_flash();
    EXPECT_TRUE(flash->visible());
    EXPECT_EQ(flash->position(), Vec2(3.0, -100.0));
    EXPECT_EQ(flash->scale(), Vec2(1.5, 1.5));
    // The flash fades linearly over 0.06 s, so one frame leaves an opacity of about 0.72.
    expect_color_near(flash->color(), hex("#ff8000").with_alpha(1.0 - FRAME / 0.06));

    // Five frames in all, about 0.083 s, which outlasts both the recoil and the shorter flash. The
    // barrel must be back at its rest position exactly.
    step(4);  // past 0.08 s
    EXPECT_EQ(turret.barrel_sprite()->position(), rest);
    EXPECT_FALSE(flash->visible());
    EXPECT_EQ(flash->color().a, 0.0);
}

// With no fire interval and the key held, every frame fires. Each shot has to begin from the rest
// position; starting from the displaced barrel would let it creep further back.
TEST_F(TurretVisualsTest, RapidShotsRestartRecoilAndFlashEachTime) {
    write_game_ini(SHIPPED_ART + "fire_interval = 0.0\n");
    Turret& turret = place_turret();
    press(Key::space);
    step();
    const Vec2 first_kick = turret.barrel_sprite()->position();
    const double first_alpha = turret.visuals().muzzle_flash()->color().a;
    ASSERT_GT(first_kick.y, turret.visuals().barrel_rest_position.y);
    for (int frame = 2; frame <= 12; ++frame) {  // a shot every frame, well past both fades
        step();
        // Each frame restarts the animation and advances it by the same time, so the readings must
        // equal those of the first shot.
        EXPECT_NEAR(turret.barrel_sprite()->position().y, first_kick.y, 1e-12) << frame;
        EXPECT_TRUE(turret.visuals().muzzle_flash()->visible()) << frame;
        EXPECT_NEAR(turret.visuals().muzzle_flash()->color().a, first_alpha, 1e-12) << frame;
    }
    EXPECT_EQ(battle->count("register_shot_fired"), 12u);
}

// --- on screen -----------------------------------------------------------------------------

// Pixels of the rectangle (x0, y0)-(x1, y1) that differ between two frames.
int differing(const engine::PixelImage& a, const engine::PixelImage& b, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += a.pixel(x, y) == b.pixel(x, y) ? 0 : 1;
    return n;
}

// Renders the scene with and without the barrel and compares the two, so any difference is the
// barrel's and nothing needs to be known about the pictures' colours.
TEST_F(TurretVisualsTest, TheBarrelStandsOnItsTrunnionBehindTheBase) {
    write_game_ini(SHIPPED_ART);
    Turret& turret = place_turret();
    for (double degrees : {0.0, -78.0, 78.0}) {
        turret.barrel_pivot()->set_rotation(engine::deg_to_rad(degrees));
        for (bool recoiling : {false, true}) {
            if (recoiling) {
                turret.visuals().play_fire_feedback();
                // The flash hangs on the same pivot and would vanish along with the barrel, adding
                // its own pixels to the difference.
                turret.visuals().muzzle_flash()->hide();
            }
            const auto with_barrel = render();
            ASSERT_TRUE(with_barrel);
            // No frame is stepped between the two renders, so the recoil stays at its full kick
            // and hiding the pivot is the only change.
            turret.barrel_pivot()->hide();
            const auto without = render();
            turret.barrel_pivot()->show();
            ASSERT_TRUE(without);
            // The base (dome from y 630, hull from 650 down to 692) hides the breech whatever the
            // aim and the recoil: nothing of the barrel shows on the hull or under the turret.
            const int hidden_from_y = degrees == 0.0 ? 632 : 650;
            EXPECT_EQ(differing(*with_barrel, *without, 540, hidden_from_y, 740, 720), 0)
                << degrees << (recoiling ? " recoiling" : "");
            // The barrel shows above the dome, along its aim.
            const double a = engine::deg_to_rad(degrees);
            const Vec2 up_the_barrel = TURRET_AT + Vec2{std::sin(a), -std::cos(a)} * 80.0;
            EXPECT_NE(with_barrel->pixel(static_cast<int>(up_the_barrel.x), static_cast<int>(up_the_barrel.y)),
                      without->pixel(static_cast<int>(up_the_barrel.x), static_cast<int>(up_the_barrel.y)))
                << degrees;
        }
        // Ten frames, about 0.17 s, let the 0.08 s recoil finish, so the next angle begins with
        // the barrel at rest.
        step(10);
    }
}

TEST_F(TurretVisualsTest, TheMuzzleFlashShowsAtTheMuzzleInFrontOfTheBarrel) {
    write_game_ini(SHIPPED_ART);
    Turret& turret = place_turret();
    const double a = engine::deg_to_rad(45.0);
    turret.barrel_pivot()->set_rotation(a);
    // Called directly and not followed by a step, so the flash is opaque and the pixels can be
    // compared with one exact colour.
    turret.visuals().play_fire_feedback();  // at full strength, before its fade begins
    const auto frame = render();
    ASSERT_TRUE(frame);
    const Vec2 along{std::sin(a), -std::cos(a)};
    const engine::Rgba8 flame{0xff, 0xe7, 0x63, 0xff};
    // Reads the pixel d units from the turret's origin along the aim. At 45 degrees, 106 units
    // lands on (714, 571).
    const auto at = [&](double d) {
        const Vec2 p = TURRET_AT + along * d;
        return frame->pixel(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)));
    };
    // The flame over the barrel's tip (108 px up) and beyond it, in front of the barrel.
    for (double d : {106.0, 112.0, 120.0}) EXPECT_EQ(at(d), flame) << d;
    // The barrel below it, and the sky above its tip.
    EXPECT_NE(at(80.0), flame);
    EXPECT_NE(at(140.0), flame);
}

// Half health stays above the pulse threshold, so the bar is drawn at its normal size and opacity,
// and segment edges fall on whole pixels.
TEST_F(TurretVisualsTest, TheBarDrawsSegmentsOverItsFrame) {
    // The shipped bar: 120 px in 10 segments under the turret.
    write_game_ini("[turret]\nsprite_directory = \"" + SPRITES +
                   "\"\nhealth_bar_width = 120.0\nhealth_bar_offset_x = -60.0\nhealth_bar_offset_y = 50.0\n"
                   "health_bar_segments = 10\n");
    use_plain_scene();
    Turret& turret = place_turret();
    turret.take_damage(50.0);
    step(12);
    const auto frame = render();
    ASSERT_TRUE(frame);
    // The expected pixels are opaque whatever the colour's own alpha, since the frame was cleared
    // to an opaque black.
    const auto to8 = [](Color c) { return engine::Rgba8{Color::to_byte(c.r), Color::to_byte(c.g), Color::to_byte(c.b), 255}; };
    // Bar origin (640, 696); segment i spans x 581 + 12i … 591 + 12i, its fill 1 px inside
    // (y 697 … 702). Half health is stage 1: the lit fills are cut across their middle rows
    // (y 699, 700) in the border's ink; the empty ones are plain.
    for (int i = 0; i < 10; ++i) {
        // 586 + 12i is the middle column of segment i, in a plain row of its fill. Five of the ten
        // segments are lit at half health.
        EXPECT_EQ(frame->pixel(586 + 12 * i, 698), to8(i < 5 ? hex("#fbf236") : hex("#46475c"))) << i;
        EXPECT_EQ(frame->pixel(586 + 12 * i, 700), to8(i < 5 ? hex("#1e1834") : hex("#46475c"))) << i;
        // The first column of the segment belongs to its border, which is drawn alike for lit and
        // empty segments.
        EXPECT_EQ(frame->pixel(581 + 12 * i, 700), to8(hex("#1e1834"))) << i;
    }
    // The gold frame around it, and the shield to its left.
    const Color gold_on_black = skyrend::UiStyle::PANEL_BORDER;
    // The row starts at x 580 and padding 5 puts the background at 575, so the 3-pixel border
    // covers 572 to 574. The colour is blended over black, hence the multiplication by alpha and
    // the small tolerance.
    const engine::Rgba8 edge = frame->pixel(573, 700);
    EXPECT_NEAR(edge.r, gold_on_black.r * gold_on_black.a * 255.0, 3.0);
    EXPECT_NEAR(edge.g, gold_on_black.g * gold_on_black.a * 255.0, 3.0);
    // The frame's edge at 572, less 8 and half the shield's width, puts its centre near x 551.7.
    // Any colour but the cleared black shows that it was drawn.
    EXPECT_NE(frame->pixel(552, 700), (engine::Rgba8{0, 0, 0, 255}));
}

}  // namespace
