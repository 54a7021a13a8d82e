/*
 * Checks the score text that floats up from a point, fades and removes itself. Each test writes
 * its own game.ini first, then spawns the scene, because settings are read from there, and calls
 * setup() with the amount and place. Frames of 1/64 s then drive the motion, so positions and ages
 * come out as exact binary fractions. The last tests take away the font and the label to show that
 * neither is needed for the effect to run its course.
 */
#include "game/effects/floating_score.h"

#include <gtest/gtest.h>

#include "tests/game/effects/effect_fixture.h"

namespace {

using skyrend::FloatingScore;

class FloatingScoreTest : public skyrend_test::EffectTest {};

TEST_F(FloatingScoreTest, HelloItRisesFadesAndIsGoneAfterItsLifetime) {
    write_game_ini("[floating_score]\nlifetime = 1.0\nrise_speed = 64.0\n");
    FloatingScore* score = spawn<FloatingScore>(FloatingScore::SCENE_NAME);
    score->setup(10, {300.0, 400.0});
    EXPECT_EQ(score->z_index(), 120);
    ASSERT_NE(score->label(), nullptr);
    EXPECT_EQ(score->label()->text(), "+10");
    EXPECT_EQ(score->label()->modulate().a, 1.0);
    // The label's box is centred on the score's position.
    EXPECT_DOUBLE_EQ(score->label()->rect().center().x, 0.0);
    EXPECT_DOUBLE_EQ(score->label()->rect().center().y, 0.0);

    step(32);  // half its life
    // 32 frames of 1/64 s at 64 pixels per second make 32 pixels, and up is negative y. Half the
    // lifetime leaves half the opacity.
    EXPECT_DOUBLE_EQ(score->position().y, 400.0 - 32.0);
    EXPECT_DOUBLE_EQ(score->position().x, 300.0);
    EXPECT_NEAR(score->label()->modulate().a, 0.5, 1e-9);
    step(31);
    EXPECT_TRUE(present("FloatingScore"));
    step(1);  // age reaches the lifetime
    EXPECT_FALSE(present("FloatingScore"));
}

TEST_F(FloatingScoreTest, TheSignAndColourFollowTheAmount) {
    write_game_ini("[floating_score]\npositive_color = \"#00ff00\"\nnegative_color = \"not a colour\"\n");
    const struct {
        int amount;
        const char* text;
        engine::Color color;
    } cases[] = {{0, "+0", engine::Color(0, 1, 0)},
                 {25, "+25", engine::Color(0, 1, 0)},
                 {1200, "+1,200", engine::Color(0, 1, 0)},  // the game's one number format
                 {-5, "-5", *engine::Color::from_hex("#f05e5e")}};  // the fallback of a bad colour text
    // Zero counts as positive and gets a plus sign. The negative colour in game.ini can't be
    // parsed, so -5 shows the built-in one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        FloatingScore* score = spawn<FloatingScore>(FloatingScore::SCENE_NAME);
        score->setup(c.amount, {});
        EXPECT_EQ(score->label()->text(), c.text);
        EXPECT_EQ(score->label()->style().color, c.color);
        EXPECT_EQ(score->label()->style().size, 20);
        EXPECT_EQ(score->label()->style().outline_size, 4);
        EXPECT_EQ(score->label()->style().outline_color, *engine::Color::from_hex("#1e1834"));
    }
}

TEST_F(FloatingScoreTest, ItsFontFallsBackToTheDefaultInSilence) {
    write_game_ini("[ui]\nfont_file = \"missing.ttf\"\nfont_directory = \"pack://fonts\"\n[floating_score]\nlifetime = 0.5\n");
    FloatingScore* score = spawn<FloatingScore>(FloatingScore::SCENE_NAME);
    score->setup(5, {});
    EXPECT_EQ(score->label()->style().font, nullptr);
    EXPECT_EQ(log_.count_containing("Could not"), 0u);
}

TEST_F(FloatingScoreTest, WithoutItsLabelItStillRisesAndGoes) {
    write_game_ini("[floating_score]\nlifetime = 0.01\n");  // at least 0.05
    // Built directly instead of through the registered scene, so it has no label child; setup()
    // and the updates must cope with that.
    auto& score = scene_->add_child(std::make_unique<FloatingScore>());
    score.setup(-3, {10.0, 100.0});
    EXPECT_DOUBLE_EQ(score.lifetime(), 0.05);
    // 3/64 s is 0.047 s, just short of the 0.05 s minimum. With the configured 0.01 s it would
    // already be gone after one frame.
    step(3);
    EXPECT_LT(score.position().y, 100.0);
    EXPECT_TRUE(present("FloatingScore"));
    step(1);  // 4 / 64 s > 0.05 s
    EXPECT_FALSE(present("FloatingScore"));
}

}  // namespace
