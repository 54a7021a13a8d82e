#include "game/projectiles/bullet.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/sprite.h"
#include "game/projectiles/frame_animation.h"
#include "tests/game/projectiles/combatant_scene_fixture.h"

namespace {

using skyrend::Bullet;
using skyrend_test::FakeTarget;
using skyrend_test::FRAME;

class BulletTest : public skyrend_test::CombatantTest {
protected:
    Bullet& fire(engine::Vec2 from, engine::Vec2 direction) {
        Bullet& bullet = spawn<Bullet>(skyrend::BULLET_SCENE);
        bullet.setup(from, direction);
        return bullet;
    }
    /// Steps until no bullet is left (at most `limit` frames); returns the frames run.
    int run_until_gone(int limit = 200) {
        int frames = 0;
        while (count_in_scene<Bullet>() > 0 && frames < limit) {
            step();
            ++frames;
        }
        return frames;
    }
};

TEST_F(BulletTest, ShotStraightUpLeavesTheScreenAndReportsOneMiss) {
    write_game_ini("[bullet]\nspeed = 920.0\n");
    Bullet& bullet = fire({640.0, 650.0}, {0.0, -5.0});
    EXPECT_EQ(bullet.direction, engine::Vec2(0.0, -1.0));
    EXPECT_NEAR(bullet.rotation(), -engine::PI / 2, 1e-12);

    // 746 pixels to y = -96 at 920 px/s: 0.81 s, well before the 1.4 s lifetime.
    const int frames = run_until_gone();
    EXPECT_EQ(frames, 49);
    EXPECT_EQ(battle->count("register_shot_missed"), 1u);
    EXPECT_EQ(battle->count("register_shot_hit"), 0u);
}

TEST_F(BulletTest, ExpiresAfterItsLifetimeWithOneMiss) {
    write_game_ini("[bullet]\nspeed = 100.0\nlifetime = 0.5\n");
    Bullet& bullet = fire({100.0, 360.0}, {1.0, 1.0});
    EXPECT_NEAR(bullet.rotation(), engine::PI / 4, 1e-12);
    step(29);
    EXPECT_EQ(count_in_scene<Bullet>(), 1u);
    EXPECT_NEAR(bullet.position().x, 100.0 + 100.0 * 29 * FRAME / std::sqrt(2.0), 1e-9);
    const int frames = run_until_gone();
    EXPECT_GE(frames, 1);
    EXPECT_LE(frames, 2);  // 30 frames of 1/60 s, give or take the rounding of the sum
    step(5);
    EXPECT_EQ(battle->count("register_shot_missed"), 1u);
}

TEST_F(BulletTest, TwoTargetsTouchedInOneFrameGiveOneHit) {
    auto& first = battle->create_child<FakeTarget>(engine::Vec2{640.0, 400.0}, engine::Vec2{60.0, 40.0});
    auto& second = battle->create_child<FakeTarget>(engine::Vec2{640.0, 400.0}, engine::Vec2{60.0, 40.0});
    fire({640.0, 600.0}, {0.0, -1.0});
    run_until_gone(30);
    step(60);
    EXPECT_EQ(first.hits + second.hits, 1);
    EXPECT_EQ(battle->count("register_shot_hit"), 1u);
    EXPECT_EQ(battle->count("register_shot_missed"), 0u);
    // The hit is reported before the target hears of it.
    ASSERT_FALSE(battle->calls.empty());
    EXPECT_EQ(battle->calls.front().name, "register_shot_hit");
}

TEST_F(BulletTest, TargetDestroyedEarlierInTheFrameStillCountsAsAHit) {
    battle->create_child<FakeTarget>(engine::Vec2{640.0, 400.0}, engine::Vec2{60.0, 40.0}, /*dies_on_hit=*/true);
    fire({630.0, 600.0}, {0.0, -1.0});
    fire({650.0, 600.0}, {0.0, -1.0});
    run_until_gone(30);
    EXPECT_EQ(battle->count("register_shot_hit"), 2u);
    EXPECT_EQ(battle->count("register_shot_missed"), 0u);
}

TEST_F(BulletTest, AreaThatCannotBeShotIsPassedThrough) {
    auto& wall = battle->create_child<engine::CollisionArea>("Wall");
    wall.set_collision_layer(skyrend::AIRCRAFT_BIT);
    wall.set_position({640.0, 400.0});
    wall.create_child<engine::CollisionShape>("CollisionShape", engine::RectangleShape{{200.0, 40.0}});
    fire({640.0, 600.0}, {0.0, -1.0});
    run_until_gone();
    EXPECT_EQ(battle->count("register_shot_hit"), 0u);
    EXPECT_EQ(battle->count("register_shot_missed"), 1u);
}

TEST_F(BulletTest, TouchInTheFrameItExpiresReportsOnlyOnce) {
    // dt 0.125 s at 80 px/s: 10 px a frame, and the 0.25 s lifetime ends exactly at frame 2,
    // the frame in which the bullet first reaches the target.
    write_game_ini("[bullet]\nspeed = 80.0\nlifetime = 0.25\n");
    Bullet& bullet = fire({100.0, 300.0}, {1.0, 0.0});
    const double half_length = bullet.first_shape()->rectangle()->size.x / 2.0;
    auto& target = battle->create_child<FakeTarget>(engine::Vec2{120.0 + half_length + 2.0, 300.0}, engine::Vec2{4.0, 4.0});
    step(1, 0.125);
    EXPECT_EQ(target.hits, 0);
    step(3, 0.125);
    EXPECT_EQ(count_in_scene<Bullet>(), 0u);
    EXPECT_EQ(target.hits, 0);
    EXPECT_EQ(battle->count("register_shot_missed"), 1u);
    EXPECT_EQ(battle->count("register_shot_hit"), 0u);
}

TEST_F(BulletTest, WithoutABattleItFliesAndEndsQuietly) {
    use_plain_scene();
    auto& scene = *tree->current_scene();
    auto& target = scene.create_child<FakeTarget>(engine::Vec2{640.0, 400.0}, engine::Vec2{60.0, 40.0});
    fire({640.0, 600.0}, {0.0, -1.0});
    run_until_gone(30);
    EXPECT_EQ(target.hits, 1);
}

TEST_F(BulletTest, SpriteUsesTheSheetGridAndFlightFrames) {
    write_game_ini("[projectile_sprites]\ncolumns = 8\nrows = 2\n[bullet]\nsprite_scale = 1.5\nanimation_first_frame = 2\n"
                   "animation_last_frame = 5\nanimation_fps = 20.0\n");
    Bullet& bullet = fire({640.0, 360.0}, {1.0, 0.0});
    auto* sprite = bullet.get_node_as<engine::Sprite>("Sprite");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->hframes(), 8);
    EXPECT_EQ(sprite->vframes(), 2);
    EXPECT_EQ(sprite->scale(), engine::Vec2(1.5, 1.5));
    EXPECT_EQ(sprite->frame(), 2);
    step(1, 0.2);  // 4 steps at 20 fps: 3, 4, 5, back to 2
    EXPECT_EQ(sprite->frame(), 2);
}

// The looping frame animation on its own.
struct AnimationCase {
    int first, last;
    double fps;
    int start_frame;
    double dt;
    int expected_frame;
    double expected_timer;
};

class LoopingFrameAnimation : public ::testing::TestWithParam<AnimationCase> {};

TEST_P(LoopingFrameAnimation, StepsWrapsAndCarriesTheRemainder) {
    const AnimationCase c = GetParam();
    engine::Sprite sprite;
    sprite.set_hframes(4);
    sprite.set_vframes(4);
    sprite.set_frame(c.start_frame);
    double timer = 0.0;
    skyrend::advance_looping_frame_animation(&sprite, c.first, c.last, c.fps, timer, c.dt);
    EXPECT_EQ(sprite.frame(), c.expected_frame);
    EXPECT_NEAR(timer, c.expected_timer, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoopingFrameAnimation,
    ::testing::Values(AnimationCase{0, 3, 16.0, 0, 0.2, 3, 0.0125},     // three steps, 0.0125 s kept
                      AnimationCase{0, 3, 16.0, 2, 0.2, 1, 0.0125},     // 2 → 3 → 0 → 1
                      AnimationCase{4, 7, 16.0, 0, 0.07, 4, 0.0075},    // below the range: back to first
                      AnimationCase{4, 7, 16.0, 9, 0.07, 4, 0.0075},    // beyond it: back to first
                      AnimationCase{5, 5, 16.0, 1, 1.0, 5, 0.0},        // one-frame range: stays on it
                      AnimationCase{0, 3, 0.0, 2, 1.0, 2, 0.0},         // no rate: stays as shown
                      AnimationCase{0, 3, 1e17, 2, 0.2, 2, 0.0},        // 2e16 steps: whole turns
                      AnimationCase{0, 3, 1e308, 1, 0.2, 1, 0.0},       // 2e307 steps: whole turns
                      AnimationCase{0, 3, INFINITY, 2, 0.2, 2, 0.0},    // an endless rate stands still
                      AnimationCase{0, 3, NAN, 3, 0.2, 3, 0.0},         // not a number: no rate
                      AnimationCase{0, 2, 2147483648.0, 0, 0.5, 1, 0.0}, // 2^30 steps: one past whole turns
                      AnimationCase{0, 3, 16.0, 1, INFINITY, 1, 0.0})); // an endless frame is dropped

TEST(LoopingFrameAnimationNoSprite, DoesNothing) {
    double timer = 0.0;
    skyrend::advance_looping_frame_animation(nullptr, 0, 3, 16.0, timer, 1.0);
    EXPECT_EQ(timer, 0.0);
}

}  // namespace
