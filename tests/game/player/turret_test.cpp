#include "game/player/turret.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/render/sprite.h"
#include "game/effects/explosion.h"
#include "game/effects/shell_casing.h"
#include "game/projectiles/bullet.h"
#include "game/projectiles/enemy_bullet.h"
#include "tests/game/projectiles/combatant_scene_fixture.h"

namespace {

using engine::Key;
using engine::Vec2;
using skyrend::Bullet;
using skyrend::Turret;
using skyrend_test::FRAME;

// Expected casing, shell and explosion positions are worked out from this point, in the scene
// root's coordinates.
constexpr Vec2 TURRET_AT{640.0, 646.0};

class TurretTest : public skyrend_test::CombatantTest {
protected:
    // Spawning loads the settings, so a game.ini written after this call has no effect until the
    // turret reloads. The reference stays valid only as long as the scene keeps the node.
    Turret& place_turret() {
        Turret& turret = spawn<Turret>(skyrend::TURRET_SCENE);
        turret.set_position(TURRET_AT);
        return turret;
    }
    // Looks only at direct children of the current scene, which is where the turret puts its
    // casings, shells and explosions. The pointers are borrowed from the tree, and they come in
    // child order, so the newest node of a type is at the back.
    template <class T>
    std::vector<T*> all_in_scene() const {
        std::vector<T*> found;
        for (const auto& child : tree->current_scene()->children())
            if (auto* t = dynamic_cast<T*>(child.get())) found.push_back(t);
        return found;
    }
};

// --- aiming --------------------------------------------------------------------------------

struct AimCase {
    const char* what;
    std::vector<Key> keys;
    double touch;
    // Signed: negative turns left, positive turns right. A key and a full touch the same way add
    // up to 2.
    double turns;  ///< multiples of rotation_speed × dt
};

class TurretAimTest : public TurretTest, public ::testing::WithParamInterface<AimCase> {};

// One step from an upright barrel gives the whole turn. For right plus touch right that is 2 ×
// 135° / 60 = 4.5°, far inside the 78° limit, so the limit cannot distort the sum.
TEST_P(TurretAimTest, KeysAndTouchAreSummed) {
    const AimCase& c = GetParam();
    Turret& turret = place_turret();
    for (Key k : c.keys) press(k);
    // Passed on as it stands, even when out of range: the 3.0 case relies on the turret itself
    // cutting it down to 1.
    turret.set_touch_aim_input(c.touch);
    step();
    EXPECT_NEAR(turret.barrel_angle(), c.turns * engine::deg_to_rad(135.0) * FRAME, 1e-12) << c.what;
}

// Two keys for the same direction must not add up, so left with a gives -1 and not -2, while key
// and touch are separate sources and do add up, or cancel when opposed.
INSTANTIATE_TEST_SUITE_P(
    Cases, TurretAimTest,
    ::testing::Values(AimCase{"nothing", {}, 0.0, 0.0},
                      AimCase{"left and right cancel", {Key::left, Key::right}, 0.0, 0.0},
                      AimCase{"a and d cancel", {Key::a, Key::d}, 0.0, 0.0},
                      AimCase{"left", {Key::left}, 0.0, -1.0},
                      AimCase{"d", {Key::d}, 0.0, 1.0},
                      AimCase{"left and a count once", {Key::left, Key::a}, 0.0, -1.0},
                      AimCase{"right and touch right: twice as fast", {Key::right}, 1.0, 2.0},
                      AimCase{"touch is clamped to one", {}, 3.0, 1.0},
                      AimCase{"half a touch", {}, -0.5, -0.5},
                      AimCase{"key against touch", {Key::left}, 1.0, 0.0}));

TEST_F(TurretTest, BarrelStopsAtTheLimitsAndStaysThere) {
    Turret& turret = place_turret();
    press(Key::right);
    step(60);  // 135°/s for 1 s would be far past 78°
    EXPECT_DOUBLE_EQ(turret.barrel_angle(), engine::deg_to_rad(78.0));
    step(10);
    EXPECT_DOUBLE_EQ(turret.barrel_angle(), engine::deg_to_rad(78.0));
    press(Key::right, false);
    step(30);  // it does not swing back by itself
    EXPECT_DOUBLE_EQ(turret.barrel_angle(), engine::deg_to_rad(78.0));
    // The right key was released earlier; with both held the directions cancel and the barrel
    // would stay put. From 78° to -78° is 156°, about 70 frames at 135°/s, so the 120 steps reach
    // the far limit with time to spare.
    press(Key::left);
    step(120);
    EXPECT_DOUBLE_EQ(turret.barrel_angle(), engine::deg_to_rad(-78.0));
}

TEST_F(TurretTest, LimitsWrittenTheWrongWayRoundStillBoundTheBarrel) {
    // Reversed limits made std::clamp undefined; they now bound the barrel as if in order.
    write_game_ini("[turret]\nmin_rotation_angle_degrees = 30.0\nmax_rotation_angle_degrees = -30.0\n");
    // Spawned after the settings are written, so the reversed limits are in force from the first
    // frame.
    Turret& turret = place_turret();
    press(Key::right);
    step(60);
    EXPECT_DOUBLE_EQ(turret.barrel_angle(), engine::deg_to_rad(30.0));
    // Right has to be let go first, or it would cancel left and the barrel would stay at 30°.
    press(Key::right, false);
    press(Key::left);
    step(120);
    EXPECT_DOUBLE_EQ(turret.barrel_angle(), engine::deg_to_rad(-30.0));
}

// --- firing --------------------------------------------------------------------------------

struct CadenceCase {
    double fire_interval;  ///< seconds
    int frames_between;    ///< shots while held, at 60 fps
};

class TurretCadenceTest : public TurretTest, public ::testing::WithParamInterface<CadenceCase> {};

// A whole number of frames fires on that frame, not one late (0.15 s is 9 frames: 6.67 shots/s);
// anything else is rounded up to whole frames (0.14 s is 8.4 frames: a shot every 9).
TEST_P(TurretCadenceTest, HeldSpaceFiresOnTheFirstFrameThenEveryIntervalRoundedUpToFrames) {
    const CadenceCase& c = GetParam();
    Turret& turret = place_turret();
    // Set on the turret directly after spawning, so the interval under test replaces the one
    // loaded from the settings.
    turret.fire_interval = c.fire_interval;
    press(Key::space);
    std::vector<int> shot_frames;
    // Runs just long enough for four shots: with 9 frames between them they fall on frames 1, 10,
    // 19 and 28, and frame 28 is the last one simulated.
    for (int frame = 1; frame <= 3 * c.frames_between + 1; ++frame) {
        // Comparing the count before and after a single step tells which frame fired. Two shots in
        // one frame would show up as one entry here, but would break the count of four haptic
        // requests below.
        const std::size_t before = battle->count("register_shot_fired");
        step();
        if (battle->count("register_shot_fired") > before) shot_frames.push_back(frame);
    }
    const int n = c.frames_between;
    EXPECT_EQ(shot_frames, (std::vector<int>{1, 1 + n, 1 + 2 * n, 1 + 3 * n})) << c.fire_interval;
    EXPECT_EQ(battle->count("request_haptic"), 4u);
    EXPECT_EQ(battle->last("request_haptic")->text, "fire");
}

INSTANTIATE_TEST_SUITE_P(Cases, TurretCadenceTest,
                         ::testing::Values(CadenceCase{0.14, 9}, CadenceCase{0.15, 9}, CadenceCase{0.1, 6},
                                           CadenceCase{0.05, 3}, CadenceCase{0.25, 15}));

// The first shot falls on frame 1. Releasing and pressing again must leave the cooldown running:
// the count is still 1 after frame 8 and reaches 2 by frame 10.
TEST_F(TurretTest, PressingAgainDuringTheCooldownDoesNotFireEarlier) {
    place_turret();
    press(Key::space);
    step();
    press(Key::space, false);
    step(3);
    press(Key::space);
    step(4);  // frames 5 to 8: still cooling down
    EXPECT_EQ(battle->count("register_shot_fired"), 1u);
    step(2);  // frame 10
    EXPECT_EQ(battle->count("register_shot_fired"), 2u);
}

TEST_F(TurretTest, TouchFireShootsAlongTheBarrelFromTheMuzzle) {
    write_game_ini("[turret]\nmuzzle_offset_y = -100.0\n");
    Turret& turret = place_turret();
    // Turned directly on the pivot with no aim input, so the barrel is still at 30° when the shot
    // leaves.
    turret.barrel_pivot()->set_rotation(engine::deg_to_rad(30.0));
    turret.set_touch_fire_pressed(true);
    step();
    ASSERT_EQ(count_in_scene<Bullet>(), 1u);
    Bullet* bullet = nullptr;
    for (const auto& child : tree->current_scene()->children())
        if (auto* b = dynamic_cast<Bullet*>(child.get())) bullet = b;
    ASSERT_NE(bullet, nullptr);
    // The angle is measured from straight up, and y grows downwards, so the direction is (sin a,
    // -cos a): for 30° about (0.5, -0.866).
    const double a = engine::deg_to_rad(30.0);
    EXPECT_NEAR(bullet->direction.x, std::sin(a), 1e-12);
    EXPECT_NEAR(bullet->direction.y, -std::cos(a), 1e-12);
    EXPECT_EQ(bullet->process_mode(), engine::ProcessMode::pausable);
    // Set up at the muzzle, 100 px up the barrel, then one frame of flight in the same step.
    const Vec2 muzzle = TURRET_AT + Vec2{std::sin(a), -std::cos(a)} * 100.0;
    // The shell already moves in the step that creates it. The muzzle is at about (690, 559.4),
    // and the expected position lies one frame of flight beyond it.
    const Vec2 flown = bullet->direction * bullet->speed * FRAME;
    EXPECT_NEAR(bullet->position().x, muzzle.x + flown.x, 1e-6);
    EXPECT_NEAR(bullet->position().y, muzzle.y + flown.y, 1e-6);
    // Firing is counted before the shell exists.
    EXPECT_EQ(battle->calls.front().name, "register_shot_fired");
}

TEST_F(TurretTest, WithoutCasingImagesOrSoundsShotsStillFire) {
    // Gives two missing images with a blank entry between them, and sounds that do not exist. Each
    // named file must be warned about once, with the sound directory joined to the file name.
    write_game_ini("[turret]\nshell_casing_images = \"missing_a.png, ,missing_b.png\"\nfire_sfx = \"nope.wav\"\n"
                   "destroy_sfx = \"boom.wav\"\n[audio]\nsfx_directory = \"pack://sfx/\"\n");
    Turret& turret = place_turret();
    EXPECT_TRUE(turret.shell_casing_textures.empty());
    EXPECT_TRUE(turret.fire_sfx_streams.empty());
    EXPECT_EQ(turret.destroy_sfx, nullptr);
    EXPECT_EQ(log.count_containing("Could not load shell casing sprite: missing_a.png"), 1u);
    EXPECT_EQ(log.count_containing("Could not load shell casing sprite: missing_b.png"), 1u);
    EXPECT_EQ(log.count_containing("Could not load turret fire SFX: pack://sfx/nope.wav"), 1u);
    EXPECT_EQ(log.count_containing("Could not load turret destroy SFX: pack://sfx/boom.wav"), 1u);
    // Firing with no casing textures and no sound streams must still produce the shell.
    press(Key::space);
    step();
    EXPECT_EQ(count_in_scene<Bullet>(), 1u);
}

TEST_F(TurretTest, EachShotEjectsACasingToEitherSide) {
    write_game_ini(std::string("[turret]\nsprite_directory = \"") + SKYREND_SOURCE_PACK_DIR + "/sprites/\"\n" +
                   "shell_casing_scale = 3.0\n");
    Turret& turret = place_turret();
    EXPECT_EQ(turret.shell_casing_textures.size(), 2u);
    EXPECT_NE(turret.base_sprite()->texture(), nullptr);
    EXPECT_NE(turret.barrel_sprite()->texture(), nullptr);
    // The short game.ini leaves out most settings, so warnings about missing values are expected
    // and subtracted. Anything left over would be another problem, such as a sprite that failed to
    // load.
    EXPECT_EQ(log.warning_count() - log.count_containing("Missing game.ini value"), 0u);

    press(Key::space);
    std::vector<skyrend::ShellCasing*> casings;
    // Each round takes 1 + 8 = 9 frames, one firing interval, so the single step at the top of the
    // loop is always the frame that fires. Casings are counted cumulatively, so the first one must
    // still exist at the eighth shot, on frame 64.
    for (int shot = 0; shot < 8; ++shot) {
        step();
        const auto now = all_in_scene<skyrend::ShellCasing>();
        ASSERT_EQ(now.size(), casings.size() + 1);
        skyrend::ShellCasing* casing = now.back();
        casings.push_back(casing);
        EXPECT_EQ(casing->process_mode(), engine::ProcessMode::pausable);
        EXPECT_EQ(casing->scale(), Vec2(3.0, 3.0));
        // Sign of the horizontal flight. Multiplying the spin by it turns the check into one for
        // both sides: the product is positive only when spin and flight share a sign.
        const double side = casing->velocity().x > 0.0 ? 1.0 : -1.0;
        EXPECT_GE(std::abs(casing->velocity().x), 120.0);
        EXPECT_LE(std::abs(casing->velocity().x), 220.0);
        EXPECT_GT(casing->spin() * side, 0.0);  // spins the way it flies
        EXPECT_GE(std::abs(casing->spin()), 8.0);
        EXPECT_LE(std::abs(casing->spin()), 16.0);
        // Allows 6 px around the ejection point plus one frame of flight, because the casing moves
        // in the step that creates it: 6 + 220 / 60 is about 9.7 px across, and 6 + 340 / 60 about
        // 11.7 px down or up from a point 40 px above the turret.
        EXPECT_NEAR(casing->position().x, TURRET_AT.x, 6.0 + 220.0 * FRAME + 1e-9);
        EXPECT_NEAR(casing->position().y, TURRET_AT.y - 40.0, 6.0 + 340.0 * FRAME + 1e-9);
        step(8);  // to the next shot
    }
}

TEST_F(TurretTest, WithoutABattleItFiresWithoutReporting) {
    // Swapped in before the turret is spawned, so the turret lives in a scene that has no battle
    // to report to.
    use_plain_scene();
    Turret& turret = place_turret();
    press(Key::space);
    step();
    EXPECT_EQ(count_in_scene<Bullet>(), 1u);
    (void)turret;
}

// A shake moves the battlefield (the scene root); what the turret spawns goes to the same root,
// so it is placed in the battlefield's own coordinates, not off by the shake's offset.
TEST_F(TurretTest, DuringACameraShakeCasingsShellsAndTheExplosionSpawnAtTheTurret) {
    write_game_ini(std::string("[turret]\nsprite_directory = \"") + SKYREND_SOURCE_PACK_DIR + "/sprites/\"\n");
    Turret& turret = place_turret();
    const Vec2 shake{30.0, -20.0};
    // The battle is the scene root here, so moving it shifts the turret and everything spawned
    // beside it together.
    battle->set_position(shake);
    press(Key::space);
    step();
    const auto casings = all_in_scene<skyrend::ShellCasing>();
    ASSERT_EQ(casings.size(), 1u);
    // Local positions are compared without the shake. Had a global position been stored as a local
    // one, the casing would be 30 px off across and 20 px off vertically, beyond the tolerances of
    // about 9.7 and 11.7 px.
    EXPECT_NEAR(casings[0]->position().x, TURRET_AT.x, 6.0 + 220.0 * FRAME + 1e-9);
    EXPECT_NEAR(casings[0]->position().y, TURRET_AT.y - 40.0, 6.0 + 340.0 * FRAME + 1e-9);
    const auto shells = all_in_scene<Bullet>();
    ASSERT_EQ(shells.size(), 1u);
    // Compared in global coordinates, where both include the shake. The barrel is upright, so the
    // shell's one frame of flight changes only y, upwards.
    EXPECT_NEAR(shells[0]->global_position().x, turret.muzzle()->global_position().x, 1e-6);
    EXPECT_LT(shells[0]->global_position().y, turret.muzzle()->global_position().y + 1e-6);
    // Far more than the turret's health. The explosion is looked up without another step, so it
    // has to be added to the scene within this call.
    turret.take_damage(1000.0);
    const auto explosions = all_in_scene<skyrend::Explosion>();
    ASSERT_EQ(explosions.size(), 1u);
    EXPECT_EQ(explosions[0]->position(), TURRET_AT);
    EXPECT_EQ(explosions[0]->global_position(), TURRET_AT + shake);
}

// --- damage and destruction ----------------------------------------------------------------

TEST_F(TurretTest, HitThatLeavesItAliveFlashesAndReports) {
    Turret& turret = place_turret();
    // A prediction only: 99 of 100 would leave the turret alive, and asking does not change its
    // health, as the 70 left after the next hit shows.
    EXPECT_FALSE(turret.will_be_destroyed_by_damage(99.0));
    turret.take_damage(30.0);
    EXPECT_EQ(turret.health, 70.0);
    EXPECT_DOUBLE_EQ(turret.get_health_ratio(), 0.7);
    EXPECT_FALSE(turret.destroyed);
    EXPECT_EQ(battle->last("request_haptic")->text, "turret_damage");
    EXPECT_EQ(battle->last("flash_damage_vignette")->value, -1.0);
    EXPECT_NEAR(turret.base_sprite()->modulate().a, 0.82, 1e-12);  // the damage flash
    step(12);                                                      // gone after 0.1 s
    EXPECT_EQ(turret.base_sprite()->modulate(), engine::Color::white());
    EXPECT_EQ(battle->count("on_turret_destroyed"), 0u);
}

TEST_F(TurretTest, HitToExactlyZeroDestroysItOnce) {
    Turret& turret = place_turret();
    turret.take_damage(60.0);
    // Lets the flash from the first hit run out, so the white sprite checked after the fatal hit
    // shows that the fatal hit starts no flash of its own.
    step(12);
    // Drops the first hit's reports, so the order and the indexes checked below belong to the
    // fatal hit alone.
    battle->calls.clear();
    // Damage equal to the health left is already fatal: 40 of 40.
    EXPECT_TRUE(turret.will_be_destroyed_by_damage(40.0));
    turret.take_damage(40.0);
    EXPECT_TRUE(turret.destroyed);
    EXPECT_EQ(turret.health, 0.0);
    EXPECT_EQ(turret.base_sprite()->modulate(), engine::Color::white());  // no damage flash
    std::vector<std::string> names;
    for (const auto& c : battle->calls) names.push_back(c.name);
    // The order matters as well as the names: the battle hears of the destruction last, after
    // haptic, vignette and shake.
    EXPECT_EQ(names, (std::vector<std::string>{"request_haptic", "flash_damage_vignette", "play_camera_shake",
                                                "on_turret_destroyed"}));
    EXPECT_EQ(battle->calls[0].text, "turret_destroyed");
    EXPECT_EQ(battle->calls[1].value, 1.0);
    EXPECT_EQ(battle->calls[2].value, 0.22);
    EXPECT_EQ(battle->calls[2].value2, 12.0);
    const auto explosions = all_in_scene<skyrend::Explosion>();
    ASSERT_EQ(explosions.size(), 1u);
    EXPECT_EQ(explosions[0]->process_mode(), engine::ProcessMode::always);  // plays on through the pause
    EXPECT_EQ(explosions[0]->position(), TURRET_AT);
    EXPECT_EQ(explosions[0]->scale(), Vec2(1.4, 1.4));
    EXPECT_FALSE(turret.base_sprite()->visible());
    EXPECT_FALSE(turret.barrel_pivot()->visible());
    EXPECT_FALSE(turret.health_bar()->visible());

    // The hitbox switches off at the end of the frame, not during it.
    EXPECT_EQ(turret.hitbox()->collision_layer(), skyrend::TURRET_BIT);
    EXPECT_FALSE(turret.hitbox_shape()->disabled());
    step();
    EXPECT_EQ(turret.hitbox()->collision_layer(), 0u);
    EXPECT_EQ(turret.hitbox()->collision_mask(), 0u);
    EXPECT_TRUE(turret.hitbox_shape()->disabled());

    // Once destroyed, the turret ignores further damage: health stays at 0, no hit counts as fatal
    // any more, and the battle is not told a second time.
    turret.take_damage(10.0);
    EXPECT_EQ(turret.health, 0.0);
    EXPECT_FALSE(turret.will_be_destroyed_by_damage(10.0));
    EXPECT_EQ(battle->count("on_turret_destroyed"), 1u);
}

TEST_F(TurretTest, WithoutABattleHealthRunsOutWithoutDestruction) {
    use_plain_scene();
    Turret& turret = place_turret();
    // With no battle, the turret is never marked destroyed, so later hits still count: 100 - 150 =
    // -50, then -60. Health itself is not held at zero; only the ratio is.
    turret.take_damage(150.0);
    EXPECT_FALSE(turret.destroyed);
    turret.take_damage(10.0);
    EXPECT_EQ(turret.health, -60.0);
    EXPECT_EQ(turret.get_health_ratio(), 0.0);
    EXPECT_TRUE(turret.base_sprite()->visible());
}

TEST_F(TurretTest, TwoBombsStrikingInOneFrameDestroyItOnce) {
    Turret& turret = place_turret();
    // Both bombs start at the same height, 20 px either side of the turret's centre, and fall
    // straight down, so they strike in the same frame.
    for (double x : {620.0, 660.0}) {
        auto& bomb = spawn<skyrend::EnemyBullet>(skyrend::ENEMY_PROJECTILE_SCENE);
        bomb.setup({x, 560.0}, {0.0, 1.0}, 60.0, 200.0, 3.0, 10.0, 0, -1, -1, -1, -1, "bomber_bomb");
    }
    step(30);
    EXPECT_TRUE(turret.destroyed);
    EXPECT_EQ(turret.health, -20.0);  // 100 − 60 − 60: the second bomb is the fatal one
    EXPECT_EQ(battle->count("on_turret_destroyed"), 1u);
    EXPECT_EQ(battle->count("play_camera_shake"), 3u);  // two bomb strikes and the destruction
}

TEST_F(TurretTest, ParatroopersShotsWearItDown) {
    Turret& turret = place_turret();
    auto& shot = spawn<skyrend::EnemyBullet>(skyrend::ENEMY_PROJECTILE_SCENE);
    // The direction is the plain vector to the turret, (240, 26), not one of unit length. The
    // damage of 4 landing once gives the 96 expected below.
    shot.setup({400.0, 620.0}, TURRET_AT - Vec2{400.0, 620.0}, 4.0);
    step(120);
    EXPECT_EQ(turret.health, 96.0);
}

// --- reloading -----------------------------------------------------------------------------

struct ReloadCase {
    // The health is put in place before the reload; expected is the health after it.
    double old_max, new_max, health, expected;
};

class TurretReloadTest : public TurretTest, public ::testing::WithParamInterface<ReloadCase> {};

TEST_P(TurretReloadTest, KeepsTheFractionOfHealth) {
    const ReloadCase& c = GetParam();
    write_game_ini("[difficulty]\nturret_max_health = " + std::to_string(c.old_max) + "\n");
    Turret& turret = place_turret();
    EXPECT_EQ(turret.health, c.old_max);
    // Assigned directly, not through take_damage(), so that zero and negative health can be tested
    // without setting off the destruction.
    turret.health = c.health;
    write_game_ini("[difficulty]\nturret_max_health = " + std::to_string(c.new_max) + "\n");
    turret.reload_runtime_balance();
    // The maximum is held at 1 or more, so a configured 0 becomes 1 and half health becomes 0.5.
    // Otherwise the fraction carries over: 150 of 200 turns into 75 of 100.
    EXPECT_DOUBLE_EQ(turret.max_health, std::max(1.0, c.new_max));
    EXPECT_DOUBLE_EQ(turret.health, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TurretReloadTest,
                         ::testing::Values(ReloadCase{100.0, 200.0, 50.0, 100.0},   // half stays half
                                           ReloadCase{200.0, 100.0, 150.0, 75.0},   // also when the maximum shrinks
                                           ReloadCase{100.0, 200.0, 0.0, 200.0},    // at zero: full again
                                           ReloadCase{100.0, 100.0, -30.0, 100.0},  // below zero: full again
                                           ReloadCase{100.0, 0.0, 50.0, 0.5}));     // the maximum is at least 1

TEST_F(TurretTest, ReloadAppliesAimFireAndHitboxSettings) {
    Turret& turret = place_turret();
    // Written after the turret was spawned, so the values can only reach it through the reload.
    write_game_ini("[turret]\nrotation_speed_degrees = 90.0\nmax_rotation_angle_degrees = 10.0\nfire_interval = 0.5\n"
                   "hitbox_width = 100.0\nhitbox_height = 40.0\nhitbox_offset_x = 4.0\nhitbox_offset_y = -12.0\n"
                   "muzzle_offset_x = 2.0\nmuzzle_offset_y = -90.0\n");
    turret.reload_runtime_balance();
    EXPECT_DOUBLE_EQ(turret.rotation_speed, engine::deg_to_rad(90.0));
    EXPECT_DOUBLE_EQ(turret.max_rotation_angle, engine::deg_to_rad(10.0));
    EXPECT_EQ(turret.fire_interval, 0.5);
    EXPECT_EQ(turret.hitbox_shape()->rectangle()->size, Vec2(100.0, 40.0));
    EXPECT_EQ(turret.hitbox_shape()->position(), Vec2(4.0, -12.0));
    EXPECT_EQ(turret.muzzle()->position(), Vec2(2.0, -90.0));
    press(Key::right);
    // At 90°/s the barrel turns 1.5° a frame and meets the new 10° limit on the seventh, so the
    // result shows that the limit is used in aiming and not just stored.
    step(30);
    EXPECT_DOUBLE_EQ(turret.barrel_angle(), engine::deg_to_rad(10.0));
}

TEST_F(TurretTest, HitboxOutlineFollowsTheOverlay) {
    Turret& turret = place_turret();
    EXPECT_EQ(turret.find_child("DebugHitbox"), nullptr);
    // This flips the overlay, not sets it, so the test depends on it being off at the start. The
    // outline appears only once the turret has been stepped with the overlay on.
    skyrend::DebugShapes::toggle_enabled();
    step();
    auto* outline = turret.get_node_as<engine::Node2D>("DebugHitbox");
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->position(), Vec2(0.0, -8.0));
}

}  // namespace
