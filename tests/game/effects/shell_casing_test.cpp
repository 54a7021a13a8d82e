/*
 * Checks a thrown shell casing from its flight to its removal: it falls, bounces with losses,
 * settles on its side, lies still, fades and goes. The tests step the scene 1/64 s at a time and
 * compare the casing's state before and after a step. Gravity, rest time and fade time come from
 * the [turret] section, which some tests override to isolate one phase. All casings share one
 * landing height, which they must never sink below.
 */
#include "game/effects/shell_casing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tests/game/effects/effect_fixture.h"

namespace {

using skyrend::ShellCasing;

class ShellCasingTest : public skyrend_test::EffectTest {
protected:
    ShellCasing* throw_casing(engine::Vec2 from, engine::Vec2 velocity, double spin = 8.0) {
        ShellCasing* casing = spawn<ShellCasing>(ShellCasing::SCENE_NAME);
        casing->setup(from, velocity, spin, LANDING_Y, engine::load_texture(write_png("casing.png", 6, 14)), 1.5);
        return casing;
    }
    static constexpr double LANDING_Y = 618.0;
};

TEST_F(ShellCasingTest, HelloItBouncesRestsFadesAndIsGone) {
    write_game_ini("");
    ShellCasing* casing = throw_casing({640.0, 560.0}, {-120.0, -300.0});
    EXPECT_EQ(casing->scale(), (engine::Vec2{1.5, 1.5}));
    EXPECT_NE(casing->texture(), nullptr);
    EXPECT_GE(casing->rotation(), 0.0);
    EXPECT_LE(casing->rotation(), 2.0 * std::numbers::pi);

    // Follow it until it settles; every bounce keeps 40% of the fall (reversed) and 65% of the
    // sideways speed and the spin.
    int bounces = 0;
    double settled_at = -1.0;
    // The limit of 640 frames, ten seconds, keeps a casing that never settles from hanging the
    // test.
    for (int i = 0; i < 64 * 10 && settled_at < 0.0; ++i) {
        // Taken before the step, since a bounce overwrites the speeds it is computed from.
        const engine::Vec2 v0 = casing->velocity();
        const double spin0 = casing->spin();
        step();
        EXPECT_LE(casing->position().y, LANDING_Y);
        if (casing->resting()) {
            settled_at = (i + 1) * DT;
        } else if (casing->velocity().y < 0.0 && v0.y > 0.0) {
            ++bounces;
            const double falling = v0.y + 1400.0 * DT;  // the speed it hit the ground with
            EXPECT_NEAR(casing->velocity().y, -falling * 0.4, 1e-9);
            EXPECT_NEAR(casing->velocity().x, v0.x * 0.65, 1e-9);
            EXPECT_NEAR(casing->spin(), spin0 * 0.65, 1e-9);
            EXPECT_DOUBLE_EQ(casing->position().y, LANDING_Y);
        }
    }
    EXPECT_GE(bounces, 2);
    ASSERT_GT(settled_at, 0.0);
    EXPECT_DOUBLE_EQ(casing->position().y, LANDING_Y);
    EXPECT_EQ(casing->velocity(), (engine::Vec2{0.0, 0.0}));
    EXPECT_NEAR(casing->rotation(), std::numbers::pi / 2.0, 0.3 + 1e-12);  // on its side
    const engine::Vec2 rest_place = casing->position();

    step(150);  // 2.34 s: lying there, fully visible
    EXPECT_EQ(casing->position(), rest_place);
    EXPECT_DOUBLE_EQ(casing->modulate().a, 1.0);
    // 188 frames are 2.9375 s. Less 2.5 s of rest, that is 0.4375 s of the 0.6 s fade, so about
    // 0.27 of the opacity is left.
    step(38);  // 2.94 s: fading
    EXPECT_GT(casing->modulate().a, 0.0);
    EXPECT_LT(casing->modulate().a, 0.5);
    // Gone 3.1 s after settling (2.5 s at rest and 0.6 s of fading), counted from its settling frame.
    const double remaining = seconds_until_gone("ShellCasing");
    EXPECT_NEAR(188 * DT + remaining, 3.1, DT);
}

TEST_F(ShellCasingTest, SeventyPixelsPerSecondSettlesAndSeventyOneBounces) {
    write_game_ini("[turret]\nshell_casing_gravity = 0.0\n");  // the speed it lands with is the thrown one
    // Half a pixel above the ground, both casings land in the very first step: 70 pixels per
    // second cover 1.09 pixels in 1/64 s. The limit itself still settles.
    ShellCasing* slow = throw_casing({100.0, LANDING_Y - 0.5}, {0.0, 70.0});
    ShellCasing* fast = throw_casing({200.0, LANDING_Y - 0.5}, {10.0, 71.0});
    step();
    EXPECT_TRUE(slow->resting());
    EXPECT_FALSE(fast->resting());
    EXPECT_NEAR(fast->velocity().y, -71.0 * 0.4, 1e-9);
    EXPECT_NEAR(fast->velocity().x, 10.0 * 0.65, 1e-9);
}

TEST_F(ShellCasingTest, TheWorldPauseFreezesItsFallAndItsFade) {
    write_game_ini("[turret]\nshell_casing_rest_seconds = 0.0\nshell_casing_fade_seconds = 0.5\n");
    ShellCasing* casing = throw_casing({100.0, LANDING_Y - 0.1}, {0.0, 10.0});
    step();
    ASSERT_TRUE(casing->resting());
    // With no rest time the fade starts at once, and 8 frames use about 0.125 s of its 0.5 s.
    step(8);
    const double alpha = casing->modulate().a;
    EXPECT_LT(alpha, 1.0);
    tree_.set_paused(true);
    // One paused second is twice the whole fade, so a casing that kept ageing would be gone by
    // now.
    step(64);
    EXPECT_DOUBLE_EQ(casing->modulate().a, alpha);
    tree_.set_paused(false);
    EXPECT_LT(seconds_until_gone("ShellCasing"), 0.5);
}

}  // namespace
