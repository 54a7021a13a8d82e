/*
 * Drives enemy shots and bombs through the fixture's scene tree and checks what they do to a
 * turret, to shells and to the battle. A test spawns a shot into the current scene, calls setup,
 * advances it with step, then reads the shot's public state, the turret's log or the calls
 * recorded by the fake battle. The warning tests instead empty the bomb's generated audio stream
 * and measure pitch and loudness from the samples. Shots are owned by the scene and freed once
 * they hit or expire, so a reference from shoot or drop_bomb must not be used after that.
 */
#include "game/projectiles/enemy_bullet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/generated_sound_player.h"
#include "engine/render/sprite.h"
#include "game/projectiles/bullet.h"
#include "tests/game/projectiles/combatant_scene_fixture.h"

namespace {

using engine::Vec2;
using skyrend::EnemyBullet;
using skyrend_test::FakeTarget;
using skyrend_test::FRAME;

/// A turret stand-in: a `Hitbox` area on the turret layer, and a log of what it is asked.
class FakeTurret : public engine::Node2D, public skyrend::Damageable {
public:
    FakeTurret(Vec2 at, double health) : engine::Node2D("FakeTurret"), health_(health) {
        set_position(at);
        // The area is a child at the turret's own position, so a turret at y = 650 has its hitbox
        // from 624 to 676. Timings in the tests below depend on that upper edge. Mask 0 means the
        // hitbox looks for nothing itself; the shot has to detect it.
        auto& hitbox = create_child<engine::CollisionArea>("Hitbox");
        hitbox.set_collision_layer(skyrend::TURRET_BIT);
        hitbox.set_collision_mask(0);
        hitbox.create_child<engine::CollisionShape>("CollisionShape", engine::RectangleShape{{84.0, 52.0}});
    }
    // Tests compare the whole vector, so both the order of entries and any extra entry matter.
    std::vector<std::string> log;

    void take_damage(double amount) override {
        health_ -= amount;
        // The amount is cut to an integer to keep the text exact: 7.0 logs as "take_damage 7", and
        // a fraction would be lost.
        log.push_back("take_damage " + std::to_string(static_cast<int>(amount)));
    }
    // Zero health counts as destroyed: 50 health against 50 damage gives true. The query leaves no
    // entry in the log.
    bool will_be_destroyed_by_damage(double amount) const override { return health_ - amount <= 0.0; }
    void play_impact_sfx() override { log.push_back("play_impact_sfx"); }

private:
    double health_;
};

class EnemyBulletTest : public skyrend_test::CombatantTest {
protected:
    // The shot enters the scene without a position, direction or damage from the test, so call
    // setup before the first step.
    EnemyBullet& shoot() { return spawn<EnemyBullet>(skyrend::ENEMY_PROJECTILE_SCENE); }

    // Fixes damage at 50, speed at 100 and radius at 10, so a bomb covers 100 pixels a second and
    // its edge leads its centre by 10. The four -1 arguments stand where the drone bullet test
    // passes its sprite frames, rate and scale. With the default score of 0 the bomb cannot be
    // shot down.
    EnemyBullet& drop_bomb(Vec2 from, Vec2 direction, double lifetime = 3.0, int score = 0) {
        EnemyBullet& bomb = shoot();
        bomb.setup(from, direction, 50.0, 100.0, lifetime, 10.0, score, -1, -1, -1, -1, "bomber_bomb");
        return bomb;
    }

    /// Takes every frame queued in the bomb's warning stream, as mono samples (both channels must agree).
    static std::vector<float> drain(const std::shared_ptr<engine::GeneratedStream>& stream) {
        auto cursor = stream->open_cursor();
        // Samples are interleaved, two floats to a frame, hence twice the capacity. The read
        // returns frames, not floats, and may give fewer than asked, so the mono copy is sized by
        // n.
        std::vector<float> stereo(stream->capacity_frames() * 2);
        const std::size_t n = cursor->read(stereo.data(), stream->capacity_frames());
        std::vector<float> mono(n);
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_EQ(stereo[2 * i], stereo[2 * i + 1]);
            mono[i] = stereo[2 * i];
        }
        return mono;
    }

    /// The tone's frequency from three samples of a pure sine: s[n+1] + s[n-1] = 2 cos(ω) s[n].
    static double frequency_of(const std::vector<float>& s) {
        // The largest inner sample is chosen because the formula divides by it, and near a zero
        // crossing rounding would swamp the result. Starting at 1 and stopping one short of the
        // end keeps both neighbours in range, so at least three samples are needed.
        std::size_t best = 1;
        for (std::size_t i = 1; i + 1 < s.size(); ++i)
            if (std::abs(s[i]) > std::abs(s[best])) best = i;
        const double cos_w = (static_cast<double>(s[best + 1]) + s[best - 1]) / (2.0 * s[best]);
        // Rounding can push the cosine just past 1, where acos gives NaN, hence the clamp. For 340
        // Hz at 44100 samples a second, ω is about 0.04844 and its cosine 0.998827, which converts
        // back to 340.
        return std::acos(std::clamp(cos_w, -1.0, 1.0)) * EnemyBullet::WARNING_MIX_RATE / engine::TAU;
    }
    static double peak_of(const std::vector<float>& s) {
        float peak = 0.0f;
        for (float v : s) peak = std::max(peak, std::abs(v));
        return peak;
    }
};

TEST_F(EnemyBulletTest, ParatroopersShotFliesItsOwnRangeAndCannotBeShot) {
    EnemyBullet& shot = shoot();
    shot.setup({100.0, 300.0}, {1.0, 0.0}, 4.0);
    EXPECT_EQ(shot.speed, 230.0);
    EXPECT_EQ(shot.lifetime, 3.0);
    EXPECT_EQ(shot.damage, 4.0);
    EXPECT_EQ(shot.first_shape()->circle()->radius, 4.0);
    EXPECT_FALSE(shot.is_bomb());
    EXPECT_EQ(shot.warning_player(), nullptr);

    // A shell fired straight through it passes.
    auto& shell = spawn<skyrend::Bullet>(skyrend::BULLET_SCENE);
    shell.setup({110.0, 500.0}, {0.0, -1.0});
    // 179 frames are 2.983 s, just inside the 3 s lifetime, with the shot near x = 786. The two
    // steps that follow leave room for rounding in the summed frame times.
    step(179);
    ASSERT_EQ(count_in_scene<EnemyBullet>(), 1u);
    EXPECT_NEAR(shot.position().x, 100.0 + 230.0 * 179 * FRAME, 1e-6);
    step(2);
    EXPECT_EQ(count_in_scene<EnemyBullet>(), 0u);  // 3 s: at most 690 pixels
    EXPECT_EQ(battle->count("add_enemy_score"), 0u);
    EXPECT_EQ(battle->count("register_shot_hit"), 0u);
    EXPECT_EQ(battle->count("register_shot_missed"), 1u);
}

// Shooters hand over their muzzle in the battlefield's own coordinates; a camera shake (which
// moves the battlefield) must not push the shot off the muzzle.
TEST_F(EnemyBulletTest, DuringACameraShakeAShotStartsAtTheMuzzle) {
    const Vec2 shake{12.0, -9.0};
    // The shot is a child of the battle, so the battle's offset is added once, by the parent:
    // local (400, 250) becomes global (412, 241). Adding it in setup too would shift the shot
    // twice.
    battle->set_position(shake);
    EnemyBullet& shot = shoot();
    shot.setup({400.0, 250.0}, {0.0, 1.0}, 4.0);
    EXPECT_EQ(shot.position(), Vec2(400.0, 250.0));
    EXPECT_EQ(shot.global_position(), Vec2(400.0, 250.0) + shake);
}

// The points of a bomb shot down during a camera shake appear where the bomb is on the
// battlefield: the popup is placed in the battlefield's own coordinates, as an aircraft's are.
TEST_F(EnemyBulletTest, DuringACameraShakeTheShotDownBombsPointsAppearWhereItIs) {
    for (const Vec2 shake : {Vec2{12.0, -9.0}, Vec2{-30.0, 14.0}, Vec2{0.0, 0.0}}) {
        SCOPED_TRACE(shake.x);
        battle->calls.clear();
        battle->set_position(shake);
        EnemyBullet& bomb = drop_bomb({500.0, 200.0}, {0.0, 1.0}, 3.0, 25);
        step();
        // Copied before the hit, since the bomb may not be read once it has been freed. The step
        // at the end of the loop body clears it away before the next shake is tried.
        const Vec2 where = bomb.position();
        bomb.hit_by_bullet();
        ASSERT_EQ(battle->count("add_enemy_score"), 1u);
        EXPECT_EQ(battle->last("add_enemy_score")->position, where) << "not moved by the shake";
        step();
    }
}

TEST_F(EnemyBulletTest, StrikesTheTurretOnceAndPassesOtherAreas) {
    battle->create_child<FakeTarget>(Vec2{640.0, 450.0}, Vec2{80.0, 30.0});  // an aircraft on the way
    auto& turret = battle->create_child<FakeTurret>(Vec2{640.0, 650.0}, 100.0);
    EnemyBullet& shot = shoot();
    shot.setup({640.0, 300.0}, {0.0, 1.0}, 7.0, 600.0);
    // At 600 pixels a second the shot reaches the hitbox in a little over half a second. The rest
    // of the 60 frames would reveal a second strike.
    step(60);
    EXPECT_EQ(turret.log, std::vector<std::string>{"take_damage 7"});
    EXPECT_EQ(count_in_scene<EnemyBullet>(), 0u);
    EXPECT_EQ(battle->count("play_camera_shake"), 0u);  // only bombs shake
}

TEST_F(EnemyBulletTest, BombImpactShakesAndPlaysTheImpactSoundOnlyWhenTheTurretSurvives) {
    struct Case {
        double turret_health;
        std::vector<std::string> expected;
    };
    // 100 health survives 50 damage, while 50 health ends at exactly 0 and counts as destroyed.
    // The question must be put before the damage is dealt: asked afterwards, the first turret
    // would have 50 left and also answer that it will be destroyed, losing its sound.
    for (const Case& c : {Case{100.0, {"play_impact_sfx", "take_damage 50"}}, Case{50.0, {"take_damage 50"}}}) {
        SCOPED_TRACE(c.turret_health);
        battle->calls.clear();
        auto& turret = battle->create_child<FakeTurret>(Vec2{640.0, 650.0}, c.turret_health);
        drop_bomb({640.0, 580.0}, {0.0, 1.0});
        // The bomb's lower edge starts at 590 and the hitbox at 624, so contact comes after about
        // 0.34 s, or some 21 of these 40 frames.
        step(40);
        EXPECT_EQ(turret.log, c.expected);
        ASSERT_EQ(battle->count("play_camera_shake"), 1u);
        EXPECT_EQ(battle->last("play_camera_shake")->value, 0.22);
        EXPECT_EQ(battle->last("play_camera_shake")->value2, 12.0);
        // Freeing takes effect during the step, so the next case's bomb meets its own turret and
        // not this one.
        turret.queue_free();
        step();
    }
}

TEST_F(EnemyBulletTest, ShootableBombBooksItsPointsAndDealsNoDamage) {
    auto& turret = battle->create_child<FakeTurret>(Vec2{640.0, 650.0}, 100.0);
    EnemyBullet& bomb = drop_bomb({640.0, 200.0}, {0.0, 1.0}, 3.0, 25);
    step();  // joins the shootable layer at the end of its first frame
    EXPECT_TRUE(bomb.collision_layer_value(skyrend::LAYER_ENEMY_PROJECTILES));
    auto& shell = spawn<skyrend::Bullet>(skyrend::BULLET_SCENE);
    shell.setup({640.0, 400.0}, {0.0, -1.0});
    step(20);
    EXPECT_EQ(count_in_scene<EnemyBullet>(), 0u);
    // Being shot down must also take the bomb off the warning register, or it would keep competing
    // for a voice.
    EXPECT_EQ(EnemyBullet::bomb_warning_instance_count(), 0u);
    ASSERT_EQ(battle->count("add_enemy_score"), 1u);
    const auto* score = battle->last("add_enemy_score");
    EXPECT_EQ(score->text, "bomber_bomb");
    EXPECT_EQ(score->value, 25.0);
    EXPECT_NEAR(score->position.x, 640.0, 1e-9);
    EXPECT_GT(score->position.y, 200.0);  // where it was shot down, about 0.2 s after release
    EXPECT_LT(score->position.y, 240.0);
    EXPECT_EQ(battle->count("register_shot_hit"), 1u);
    step(120);
    EXPECT_TRUE(turret.log.empty());
}

TEST_F(EnemyBulletTest, BombWithoutPointsLetsShellsThrough) {
    EnemyBullet& bomb = drop_bomb({640.0, 200.0}, {0.0, 1.0});
    step();
    EXPECT_EQ(bomb.collision_layer(), 0u);
    bomb.hit_by_bullet();  // asked directly, it still refuses
    EXPECT_FALSE(bomb.has_hit);
    auto& shell = spawn<skyrend::Bullet>(skyrend::BULLET_SCENE);
    shell.setup({640.0, 400.0}, {0.0, -1.0});
    step(40);
    EXPECT_EQ(battle->count("add_enemy_score"), 0u);
    EXPECT_EQ(battle->count("register_shot_missed"), 1u);
}

TEST_F(EnemyBulletTest, DroneBulletAimsAlongTheNormalisedDirectionWithTheShootersSettings) {
    EnemyBullet& shot = shoot();
    shot.setup({100.0, 200.0}, Vec2{640.0, 650.0} - Vec2{100.0, 200.0}, 3.0, 300.0, 2.0, 6.0, 0, 8, 11, 10.0, 2.0,
               "drone_bullet");
    // The offset (540, 450) is about 702.9 long, giving a direction near (0.768, 0.640). Six
    // frames at 300 pixels a second cover 30 pixels, so the shot ends near (123.05, 219.21).
    const Vec2 expected = Vec2{540.0, 450.0}.normalized();
    EXPECT_NEAR(shot.direction.x, expected.x, 1e-12);
    EXPECT_NEAR(shot.direction.y, expected.y, 1e-12);
    EXPECT_NEAR(shot.rotation(), std::atan2(450.0, 540.0), 1e-12);
    EXPECT_EQ(shot.damage, 3.0);
    EXPECT_EQ(shot.first_shape()->circle()->radius, 6.0);
    auto* sprite = shot.get_node_as<engine::Sprite>("Sprite");
    EXPECT_EQ(sprite->frame(), 8);
    EXPECT_EQ(sprite->scale(), Vec2(2.0, 2.0));
    EXPECT_FALSE(shot.is_bomb());
    step(6);
    EXPECT_NEAR(shot.position().x, 100.0 + expected.x * 300.0 * 6 * FRAME, 1e-9);
    EXPECT_NEAR(shot.position().y, 200.0 + expected.y * 300.0 * 6 * FRAME, 1e-9);
}

TEST_F(EnemyBulletTest, BombWarningRisesFrom120To560Hz) {
    // Noise is switched off because the sample comparison and frequency_of both need a pure sine.
    write_game_ini("[enemy_bullet]\nbomb_warning_noise_amount = 0.0\n");
    EnemyBullet& bomb = drop_bomb({640.0, 100.0}, {1.0, 0.0}, 3.0);
    ASSERT_NE(bomb.warning_player(), nullptr);
    EXPECT_EQ(bomb.warning_player()->name(), "BombWarningSound");
    EXPECT_EQ(bomb.warning_player()->bus(), "SFX");
    EXPECT_EQ(bomb.warning_player()->volume_db(), -9.0);
    // The shared pointer keeps the stream alive after the bomb and its player are freed, which the
    // final drain after expiry relies on.
    const std::shared_ptr<engine::GeneratedStream> stream = bomb.warning_player()->generator();
    EXPECT_EQ(stream->capacity_frames(), 7938u);  // 0.18 s at 44 100 Hz

    // At release: exactly the 120 Hz tone at amplitude 0.22 × 0.58.
    const std::vector<float> released = drain(stream);
    ASSERT_EQ(released.size(), 7938u);
    for (std::size_t n = 0; n < 200; ++n) {
        // The phase advances before each sample is taken, so the first sample is one step into the
        // wave, not zero; hence n + 1.
        const double phase = engine::TAU * 120.0 * static_cast<double>(n + 1) / 44100.0;
        ASSERT_NEAR(released[n], std::sin(phase) * 0.22 * 0.58, 1e-6) << n;
    }
    EXPECT_NEAR(peak_of(released), 0.1276, 1e-4);

    // Frames of 0.125 s: 1.5 s after release, 12 frames on.
    for (int i = 0; i < 11; ++i) {
        step(1, 0.125);
        // Emptying the stream each frame leaves only the latest frame's samples for the next
        // measurement; otherwise older, lower tones would still be queued. The 0.125 s step is
        // exact in binary, so 12 frames sum to exactly 1.5 s: progress 0.5, pitch 120 + 440 × 0.5
        // = 340 Hz.
        drain(stream);
    }
    step(1, 0.125);
    const std::vector<float> halfway = drain(stream);
    EXPECT_NEAR(frequency_of(halfway), 340.0, 0.05);
    EXPECT_NEAR(peak_of(halfway), 0.22 * (0.58 + 0.67 * 0.5), 1e-4);

    for (int i = 0; i < 11; ++i) {
        step(1, 0.125);
        drain(stream);
    }
    step(1, 0.125);  // 3 s: its last frame, still sounding before it expires
    const std::vector<float> last = drain(stream);
    EXPECT_NEAR(frequency_of(last), 560.0, 0.05);
    EXPECT_NEAR(peak_of(last), 0.275, 1e-4);
    EXPECT_EQ(count_in_scene<EnemyBullet>(), 0u);
    EXPECT_EQ(EnemyBullet::bomb_warning_instance_count(), 0u);
}

TEST_F(EnemyBulletTest, NoiseStaysWithinItsShare) {
    write_game_ini("[enemy_bullet]\nbomb_warning_noise_amount = 5.0\n");  // clamped to 1
    EnemyBullet& bomb = drop_bomb({640.0, 100.0}, {1.0, 0.0}, 3.0);
    const std::vector<float> samples = drain(bomb.warning_player()->generator());
    double largest_noise = 0.0;
    for (std::size_t n = 0; n < samples.size(); ++n) {
        const double tone = std::sin(engine::TAU * 120.0 * static_cast<double>(n + 1) / 44100.0) * 0.22 * 0.58;
        largest_noise = std::max(largest_noise, std::abs(samples[n] - tone));
    }
    // The lower bound proves that noise is present at all. The upper one is 0.1 × 0.58 = 0.058,
    // plus a margin for float rounding; an unclamped amount of 5 could exceed it.
    EXPECT_GT(largest_noise, 0.04);
    EXPECT_LE(largest_noise, 0.1 * 0.58 + 1e-6);
}

TEST_F(EnemyBulletTest, OnlyTheThreeBombsFurthestAlongAreHeard) {
    auto& turret = battle->create_child<FakeTurret>(Vec2{640.0, 650.0}, 1000.0);
    EnemyBullet& striker = drop_bomb({640.0, 560.0}, {0.0, 1.0});
    EnemyBullet& second = drop_bomb({200.0, 100.0}, {1.0, 0.0});
    EnemyBullet& third = drop_bomb({200.0, 200.0}, {1.0, 0.0});
    EnemyBullet& fourth = drop_bomb({200.0, 300.0}, {1.0, 0.0});
    // The count covers registered bombs, heard or silent, so it is 4 although three have a player.
    EXPECT_EQ(EnemyBullet::bomb_warning_instance_count(), 4u);
    EXPECT_NE(striker.warning_player(), nullptr);
    EXPECT_NE(second.warning_player(), nullptr);
    EXPECT_NE(third.warning_player(), nullptr);
    EXPECT_EQ(fourth.warning_player(), nullptr);  // equal progress: the first three created win

    int frames = 0;
    // The striker has 54 pixels to fall before contact, about 33 frames; the cap of 60 stops the
    // loop if it never strikes.
    while (turret.log.empty() && frames < 60) {
        step();
        ++frames;
        if (turret.log.empty()) {
            EXPECT_EQ(fourth.warning_player(), nullptr);
        }
    }
    ASSERT_FALSE(turret.log.empty());
    EXPECT_EQ(fourth.warning_player(), nullptr);  // the striker is gone only at the end of that frame
    step();
    ASSERT_NE(fourth.warning_player(), nullptr);
    // A bomb that gains a voice starts with a full buffer, so it sounds without a gap.
    EXPECT_EQ(fourth.warning_player()->generator()->frames_queued(), 7938u);
    EXPECT_EQ(EnemyBullet::bomb_warning_instance_count(), 3u);
}

TEST_F(EnemyBulletTest, LaterBombsAreHeardOnlyWhenTheyOvertake) {
    write_game_ini("[enemy_bullet]\nbomb_warning_max_instances = 0\n");  // at least one is heard
    EnemyBullet& early = drop_bomb({200.0, 100.0}, {1.0, 0.0}, 3.0);
    step(30);
    EnemyBullet& late = drop_bomb({200.0, 300.0}, {1.0, 0.0}, 1.0);  // shorter life: soon further along
    EXPECT_NE(early.warning_player(), nullptr);
    EXPECT_EQ(late.warning_player(), nullptr);
    // With k frames since the late bomb's release, it leads once k/60 exceeds (30 + k)/180, which
    // is from k = 16. Twenty frames leave a margin.
    step(20);  // early: 50/180 = 0.28, late: 20/60 = 0.33
    EXPECT_EQ(early.warning_player(), nullptr);
    EXPECT_NE(late.warning_player(), nullptr);
    EXPECT_EQ(EnemyBullet::bomb_warning_instance_count(), 2u);  // silenced, still registered
}

TEST_F(EnemyBulletTest, ABombThatRegainsItsVoiceContinuesTheSameWave) {
    write_game_ini("[enemy_bullet]\nbomb_warning_max_instances = 1\nbomb_warning_noise_amount = 0.0\n");
    EnemyBullet& first = drop_bomb({200.0, 100.0}, {1.0, 0.0}, 3.0);
    step(1);
    EnemyBullet& rival = drop_bomb({200.0, 300.0}, {1.0, 0.0}, 0.1);
    step(2);  // the short-lived rival overtakes, and the first falls silent
    EXPECT_NE(rival.warning_player(), nullptr);
    EXPECT_EQ(first.warning_player(), nullptr);
    // The rival lives about 6 frames, so after two it is a third of the way along while the first
    // bomb is at 3/180. The phase is saved here because it must stand still during the silence.
    const double phase_when_silenced = first.warning_phase;
    int frames = 0;
    while (first.warning_player() == nullptr && frames < 20) {  // until the rival expires
        step();
        ++frames;
    }
    ASSERT_NE(first.warning_player(), nullptr);
    EXPECT_EQ(count_in_scene<EnemyBullet>(), 1u);
    const std::vector<float> resumed = drain(first.warning_player()->generator());
    ASSERT_FALSE(resumed.empty());
    // Pitch and loudness follow the progress at the moment of resuming, while the phase goes on
    // from where it stopped. At progress 0.05, for instance, the tone would be 142 Hz with
    // intensity 0.6135. Restarting the phase at zero would fail the check on the first sample.
    const double f = 120.0 + 440.0 * first.warning_progress();
    const double intensity = 0.58 + 0.67 * first.warning_progress();
    EXPECT_NEAR(resumed[0], std::sin(phase_when_silenced + engine::TAU * f / 44100.0) * 0.22 * intensity, 1e-5);
}

}  // namespace
