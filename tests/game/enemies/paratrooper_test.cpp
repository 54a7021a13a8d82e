// Paratroopers in a small battle: falling and landing on a side, shells that hit only while they
// fall, the shot fired once per shooting loop, and the run off the screen at the retreat.
#include "game/enemies/paratrooper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/physics/collision_shape.h"
#include "engine/render/polygon_node.h"
#include "tests/game/enemies/enemy_fixture.h"

namespace {

using skyrend::EnemyBullet;
using skyrend::Paratrooper;
using skyrend_test::TestShell;

/// Whole frames of fixed animation timing: 8 frames a second is 8 test frames a sheet frame.
constexpr const char* STEADY_SHOOTING =
    "[paratrooper]\n"
    "sprite_sheet_columns = 6\n"
    "sprite_sheet_rows = 3\n"
    "shooting_animation_count = 1\n"
    "shooting_animation_fps = 8.0\n"
    "shooting_animation_random_start_frame = false\n"
    "shooting_animation_random_phase = false\n";

// Both helpers drive real frames through the fixture's tree, so a test sees the paratrooper in the
// state the game loop leaves it in. A reference returned by drop() is good only until the tree
// deletes the node; tests that expect a removal take a weak reference first.
class ParatrooperTest : public skyrend_test::EnemyTest {
protected:
    // What one paratrooper reported. The handlers set in drop() keep this record's address, so it
    // must stay in place for as long as the paratrooper can still land or die.
    struct Drop {
        Paratrooper* trooper = nullptr;
        // One entry per landed signal, so the size tells a repeated report from a single one.
        std::vector<std::string> sides;
        // One entry per call of the destroyed handler, with the position it was given; empty means
        // it never died.
        std::vector<engine::Vec2> deaths;
    };

    /// Drops a paratrooper from the paratrooper scene at `at`; the landing line is 618.
    Paratrooper& drop(engine::Vec2 at, Drop* record = nullptr, double ground_y = 618.0) {
        auto node = engine::SceneTree::instantiate(Paratrooper::SCENE_NAME);
        // The cast is unchecked, so the scene registered under SCENE_NAME has to build a
        // Paratrooper. Ownership passes to the container, and the returned reference only borrows.
        auto& trooper = paratrooper_container_->add_child(
            std::unique_ptr<Paratrooper>(static_cast<Paratrooper*>(node.release())));
        Paratrooper::DestroyedHandler on_destroyed;
        // Without a record nothing is connected and the handler stays default-constructed, so
        // setup() must accept an empty one.
        if (record) {
            record->trooper = &trooper;
            on_destroyed = [record](engine::Vec2 p) { record->deaths.push_back(p); };
            // Connected before setup() and before any frame runs, so no landing can be missed.
            trooper.landed.connect(trooper, [record](const std::string& side) { record->sides.push_back(side); });
        }
        trooper.setup(at, ground_y, on_destroyed);
        return trooper;
    }

    /// Steps until the paratrooper has landed; returns the frames that took.
    int step_until_landed(const Paratrooper& trooper) {
        // The cap of 10000 frames (156.25 s of game time) turns a paratrooper that never lands
        // into a failed expectation instead of an endless loop. A paratrooper that has already
        // landed gives 0.
        int frames = 0;
        while (!trooper.is_landed() && frames < 10000) {
            step();
            ++frames;
        }
        return frames;
    }
};

TEST_F(ParatrooperTest, FallsStraightDownAndReportsTheSideOfTheTurret) {
    write_game_ini("");
    struct Case {
        double x;
        bool faces_left;
        const char* side;
    };
    // The turret stands at x = 640, and these cases pin the boundary: exactly 640 counts as right,
    // 639.9 as left. In each case the figure faces the turret, so one on the right is mirrored.
    for (const Case c : {Case{700.0, true, "right"}, Case{640.0, true, "right"}, Case{639.9, false, "left"}}) {
        SCOPED_TRACE(c.x);
        Drop record;
        Paratrooper& trooper = drop({c.x, 342.0}, &record);
        EXPECT_EQ(trooper.is_mirrored(), c.faces_left);
        // (618 − 342) / 92 = 3 s with the default fall speed.
        EXPECT_EQ(step_until_landed(trooper), frames_in(3.0));
        EXPECT_EQ(trooper.position(), engine::Vec2(c.x, 618.0));
        // A further second on the ground would expose a landing that is reported again on later
        // frames.
        step(frames_in(1.0));
        ASSERT_EQ(record.sides.size(), 1u);
        EXPECT_EQ(record.sides[0], c.side);
        // Standing on the ground it does not count as an active enemy; a runner does, as the
        // fleeing test checks.
        EXPECT_FALSE(trooper.is_active_enemy());
        // Deletion is deferred to the next step, which must run while this pass's record still
        // exists.
        trooper.queue_free();
        step();
    }
}

TEST_F(ParatrooperTest, LandingRaisesDustAndShowsTheShadow) {
    write_png("dust.png", 128, 32);
    write_png("shadow.png", 32, 10);
    write_game_ini(
        "[paratrooper]\nsprite_directory = \"pack://\"\nlanding_dust_image = \"dust.png\"\n"
        "shadow_image = \"shadow.png\"\nshadow_scale = 0.5\nshadow_scale_y = 0.25\nsprite_scale = 1.2\n");
    // 18 pixels above the line is not a whole number of frames: 13 frames of 1.4375 would reach
    // 618.6875. The exact dust position below therefore also shows that it is measured from the
    // ground line and not from the overshoot.
    Paratrooper& trooper = drop({400.0, 600.0});
    auto* shadow = trooper.get_node_as<engine::Sprite>("Shadow");
    ASSERT_NE(shadow, nullptr);
    EXPECT_FALSE(shadow->visible());  // only once landed
    EXPECT_EQ(shadow->scale(), engine::Vec2(0.5, 0.25));
    step_until_landed(trooper);
    EXPECT_TRUE(shadow->visible());
    const auto dust = spawned<skyrend::LandingDust>();
    ASSERT_EQ(dust.size(), 1u);
    // The dust sits 36 pixels below the landing line and takes its scale from sprite_scale, here
    // 1.2 on both axes.
    EXPECT_EQ(dust[0]->position(), engine::Vec2(400.0, 618.0 + 36.0));
    EXPECT_EQ(dust[0]->scale(), engine::Vec2(1.2, 1.2));
    EXPECT_EQ(dust[0]->process_mode(), engine::ProcessMode::pausable);
}

TEST_F(ParatrooperTest, ShotWhileFallingDiesOnceWithAQuieterSound) {
    write_game_ini("[paratrooper]\ndestroy_sfx = \"" + write_wav("scream.wav") + "\"\n");
    Drop record;
    Paratrooper& trooper = drop({300.0, 200.0}, &record);
    // Taken before the hit, because the node is deleted within the next step and the reference
    // must not be used after that.
    auto life = trooper.weak_ref<Paratrooper>();
    // Two shells reach it in the same frame.
    add_shell(trooper.position());
    // Four pixels aside is still inside the hitbox, so both shells report a touch; the second must
    // not add another death or another sound.
    add_shell(trooper.position() + engine::Vec2{4.0, 0.0});
    step();
    EXPECT_TRUE(life.expired());
    ASSERT_EQ(record.deaths.size(), 1u);
    EXPECT_NEAR(record.deaths[0].x, 300.0, 1e-9);
    const auto players = sfx_players();
    ASSERT_EQ(players.size(), 1u);
    // No volume is configured here, so -6 dB is the built-in level of the destroy sound.
    EXPECT_DOUBLE_EQ(players[0]->volume_db(), -6.0);
    EXPECT_TRUE(record.sides.empty());
}

TEST_F(ParatrooperTest, LandedParatrooperCannotBeHit) {
    write_game_ini("");
    Drop record;
    Paratrooper& trooper = drop({300.0, 600.0}, &record);
    step_until_landed(trooper);
    // A shell reaching it in the frame after it landed passes through it.
    TestShell& shell = add_shell(trooper.position());
    // Two frames give the new shell time to be registered and have its overlaps reported, so zero
    // touches is not just a matter of timing.
    step(2);
    EXPECT_EQ(shell.touches, 0);
    trooper.hit_by_bullet();  // and a direct call is ignored too
    step();
    EXPECT_TRUE(record.deaths.empty());
    EXPECT_FALSE(trooper.weak_ref().expired());
    // With no layer bits left, no shell's mask can match it. That is what stops the touch, while
    // the direct call above has to be refused by the paratrooper itself.
    EXPECT_EQ(trooper.collision_layer(), 0u);
}

TEST_F(ParatrooperTest, FiresOneShotEachTimeItsShootingLoopWraps) {
    struct Case {
        const char* delay;
        // Test frames between two shots: 24 for the loop alone, or 24 + 0.25 × 64 = 40 with the
        // delay.
        int frames_per_shot;
    };
    // Three sheet frames at 8 per second wrap every 0.375 s (24 frames); a delay after each shot
    // adds its own length, and the first shot comes at the first wrap.
    for (const Case c : {Case{"0.0", 24}, Case{"0.25", 40}}) {
        SCOPED_TRACE(c.delay);
        write_game_ini(std::string(STEADY_SHOOTING) + "[difficulty]\ntrooper_shoot_delay = " + c.delay +
                       "\ntrooper_bullet_damage = 7.0\n");
        Paratrooper& trooper = drop({900.0, 610.0});
        step_until_landed(trooper);
        EXPECT_EQ(trooper.animation_first_frame(), 9);
        EXPECT_EQ(trooper.animation_last_frame(), 11);
        // Landing starts the loop at its first frame because random start and phase are off, so
        // frame 23 is still one short of the first wrap.
        step(23);
        EXPECT_TRUE(spawned<EnemyBullet>().empty());
        step();
        const auto shots = spawned<EnemyBullet>();
        ASSERT_EQ(shots.size(), 1u);
        // From the muzzle, forward of a paratrooper facing left, straight along the ground (the
        // shot has already flown its first frame).
        EXPECT_EQ(shots[0]->direction, engine::Vec2(-1.0, 0.0));
        // Undoes one frame of flight to recover the launch point. Facing left puts the muzzle 18
        // pixels to the left of 900 and 22 above the ground line, so 882 and 596.
        const engine::Vec2 launch = shots[0]->position() - shots[0]->direction * (shots[0]->speed * skyrend_test::DT);
        EXPECT_NEAR(launch.x, 900.0 - 18.0, 1e-9);
        EXPECT_NEAR(launch.y, 618.0 - 22.0, 1e-9);
        EXPECT_DOUBLE_EQ(shots[0]->damage, 7.0);
        EXPECT_EQ(shots[0]->destroy_score, 0);
        // Without a delay the next shots come 24, 48 and 72 frames after the first, making four by
        // frame 95, and the fifth arrives on frame 96. With the delay they come at 40, 80 and 120,
        // then 160. The counts cover live shots, so earlier ones must still be in flight.
        step(c.frames_per_shot * 4 - 1);
        EXPECT_EQ(spawned<EnemyBullet>().size(), 4u);
        step();
        EXPECT_EQ(spawned<EnemyBullet>().size(), 5u);
        // Both cases share one battle, so leftover shots would be counted in the next pass.
        for (auto* shot : spawned<EnemyBullet>()) shot->queue_free();
        trooper.queue_free();
        step();
    }
}

TEST_F(ParatrooperTest, OnceTheTurretIsGoneItLowersItsRifleAndFiresNoMore) {
    write_game_ini(std::string(STEADY_SHOOTING) + "[difficulty]\ntrooper_shoot_delay = 0.0\n");
    Paratrooper& trooper = drop({900.0, 610.0});
    step_until_landed(trooper);
    step(24);
    ASSERT_EQ(spawned<EnemyBullet>().size(), 1u) << "it was firing";
    trooper.cease_fire();
    EXPECT_EQ(trooper.animation_frame(), 11) << "the rifle at rest: the loop's last frame, without the flash";
    // Five full loops, each of which would have fired with a delay of 0.
    step(24 * 5);
    EXPECT_EQ(spawned<EnemyBullet>().size(), 1u) << "no shot after the cease-fire";
    EXPECT_EQ(trooper.animation_frame(), 11);
}

TEST_F(ParatrooperTest, AnAbsurdAnimationRateFiresOnceAFrameWithoutHanging) {
    // 4e10 frames a second stepped one by one took 13 s for a single game frame.
    write_game_ini(std::string(STEADY_SHOOTING) + "shooting_animation_fps = 4e10\n");
    Paratrooper& trooper = drop({900.0, 610.0});
    step_until_landed(trooper);
    // Compared as a difference, so a shot fired in the landing frame itself does not matter.
    const std::size_t before = spawned<EnemyBullet>().size();
    step(3);
    EXPECT_EQ(spawned<EnemyBullet>().size(), before + 3);  // each frame wraps the loop once: one shot
    EXPECT_GE(trooper.animation_frame(), trooper.animation_first_frame());
    EXPECT_LE(trooper.animation_frame(), trooper.animation_last_frame());
}

TEST_F(ParatrooperTest, ShootingRangesClampToASmallSheetAndASingleFrameNeverFires) {
    struct Case {
        const char* sheet;
        // The expected range after clamping. A 2 × 2 sheet ends at index 3, which pulls both ends
        // down to 3; a 4 × 3 sheet ends at 11, so nothing moves.
        int first, last;
    };
    // 2 × 2 frames: 9–11 becomes 3–3. 4 × 3 frames: 9–11 fits.
    for (const Case c : {Case{"sprite_sheet_columns = 2\nsprite_sheet_rows = 2\n", 3, 3},
                         Case{"sprite_sheet_columns = 4\nsprite_sheet_rows = 3\n", 9, 11}}) {
        SCOPED_TRACE(c.sheet);
        write_game_ini(std::string("[paratrooper]\nshooting_animation_count = 1\n") + c.sheet);
        Paratrooper& trooper = drop({200.0, 610.0});
        step_until_landed(trooper);
        EXPECT_EQ(trooper.animation_first_frame(), c.first);
        EXPECT_EQ(trooper.animation_last_frame(), c.last);
        step(frames_in(3.0));
        // A range of one frame has no wrap, and the shot hangs on the wrap, so that paratrooper
        // stays silent for the whole 3 seconds while the other fires.
        EXPECT_EQ(spawned<EnemyBullet>().empty(), c.first == c.last);
        for (auto* shot : spawned<EnemyBullet>()) shot->queue_free();
        trooper.queue_free();
        step();
    }
}

TEST_F(ParatrooperTest, SecondShootingAnimationDefaultsToFrames12To14) {
    write_game_ini("[paratrooper]\nsprite_sheet_columns = 6\nsprite_sheet_rows = 3\nshooting_animation_count = 2\n");
    std::set<int> seen;
    // The animation is picked at random, so a crowd is dropped to make both choices turn up. The 8
    // pixel fall takes 6 frames, well within the 13 stepped next.
    for (int i = 0; i < 40; ++i) drop({100.0 + 20.0 * i, 610.0});
    step(frames_in(0.2));
    for (const auto& child : paratrooper_container_->children()) {
        const auto& trooper = static_cast<const Paratrooper&>(*child);
        ASSERT_TRUE(trooper.is_landed());
        const int i = trooper.shooting_animation_index();
        seen.insert(i);
        // The index counts from 1: animation 1 plays 9–11 and animation 2 plays 12–14, both within
        // the 18 frames of the sheet.
        EXPECT_EQ(trooper.animation_first_frame(), 9 + 3 * (i - 1));
        EXPECT_EQ(trooper.animation_last_frame(), 11 + 3 * (i - 1));
    }
    EXPECT_EQ(seen, (std::set<int>{1, 2}));
}

TEST_F(ParatrooperTest, FleeingRunnerLeavesAndIsRemovedPastTheMargin) {
    write_game_ini("");
    std::set<double> directions;
    // Direction and speed are drawn per run; twelve runs from the middle let both directions
    // appear.
    for (int i = 0; i < 12; ++i) {
        Paratrooper& trooper = drop({640.0, 610.0});
        step_until_landed(trooper);
        trooper.flee_from_battle();
        ASSERT_TRUE(trooper.is_fleeing());
        EXPECT_TRUE(trooper.is_active_enemy());
        EXPECT_GE(trooper.flee_speed(), 125.0);
        EXPECT_LE(trooper.flee_speed(), 215.0);
        // The legs keep pace with the ground: 8 frames a second at the middle speed of 170, about
        // 10.1 at 215 and 5.9 at 125.
        EXPECT_NEAR(trooper.flee_animation_fps(), 8.0 * trooper.flee_speed() / 170.0, 1e-9);
        EXPECT_EQ(trooper.is_mirrored(), trooper.flee_direction() < 0.0);  // faces its run
        directions.insert(trooper.flee_direction());

        auto life = trooper.weak_ref<Paratrooper>();
        double last_x = trooper.position().x;
        int frames = 0;
        while (!life.expired() && frames < 2000) {
            // Read through the weak reference before each step, so the last value is the position
            // just before the frame that removed the node. The slowest run, 736 pixels at 125 a
            // second, needs about 377 frames, far below the cap.
            last_x = life->position().x;
            step();
            ++frames;
        }
        ASSERT_TRUE(life.expired());
        // Gone in the frame it passed 96 pixels beyond an edge, not before.
        const double margin_edge = last_x < 640.0 ? -96.0 : 1280.0 + 96.0;
        // A runner moves at most 215 / 64, about 3.36 pixels, in a frame, so the last position
        // seen must lie that close to the removal edge. An early removal would leave a larger gap.
        EXPECT_LE(std::abs(last_x - margin_edge), 215.0 * skyrend_test::DT + 1e-9);
    }
    EXPECT_EQ(directions, (std::set<double>{-1.0, 1.0}));
}

TEST_F(ParatrooperTest, RetreatOrderedWhileFallingRunsOnLandingWithoutFiring) {
    write_game_ini(STEADY_SHOOTING);
    Drop record;
    Paratrooper& trooper = drop({500.0, 580.0}, &record);
    // Given in the air, the order is only remembered; landing turns it into a run in place of the
    // shooting loop.
    trooper.flee_from_battle();
    EXPECT_FALSE(trooper.is_fleeing());  // nothing visible changes while it falls
    EXPECT_TRUE(trooper.should_flee_when_landed());
    step_until_landed(trooper);
    ASSERT_EQ(record.sides, (std::vector<std::string>{"left"}));  // the landing still counts
    EXPECT_TRUE(trooper.is_fleeing());
    EXPECT_EQ(trooper.animation_first_frame(), 6);
    EXPECT_EQ(trooper.animation_last_frame(), 8);
    auto life = trooper.weak_ref();
    for (int i = 0; i < 2000 && !life.expired(); ++i) step();
    EXPECT_TRUE(life.expired());
    EXPECT_TRUE(spawned<EnemyBullet>().empty());
}

TEST_F(ParatrooperTest, HitboxFollowsItsStateWithSilentFallbacks) {
    write_game_ini(
        "[paratrooper]\n"
        "shooting_animation_count = 1\n"
        "paratrooping_hitbox_width = 20.0\n"
        "landed_hitbox_height = 40.0\n"
        "shooting_animation_1_hitbox_width = 33.0\n"
        "run_hitbox_offset_y = -4.0\n");
    Paratrooper& trooper = drop({900.0, 600.0});
    // The pointer is kept across the state changes, so the checks below see the same shape being
    // resized and moved.
    const auto* hitbox = trooper.first_shape();
    ASSERT_NE(hitbox, nullptr);
    struct Expect {
        engine::Vec2 size, centre;
    };
    const auto check = [&](const Expect& e) {
        EXPECT_EQ(hitbox->rectangle()->size, e.size);
        EXPECT_EQ(hitbox->position(), e.centre);  // not mirrored with the sprite
    };
    check({{20.0, 54.0}, {0.0, -9.0}});               // falling: its own width, built-in rest
    step_until_landed(trooper);
    // Width and height are looked up separately: 33 comes from the shooting animation's own key,
    // 40 from the landed one.
    check({{33.0, 40.0}, {0.0, -9.0}});               // shooting 1, falling back to "landed"
    trooper.flee_from_battle();
    // No run or landed width is set, so the built-in 28 applies; the falling width of 20 does not
    // carry over to the ground.
    check({{28.0, 40.0}, {0.0, -4.0}});               // running, falling back to "landed"
    // A missing hitbox key is a normal case and must not be logged.
    EXPECT_EQ(log_.count_containing("hitbox"), 0u);
}

TEST_F(ParatrooperTest, ReloadKeepsItsAnimationAndRunButReadsTheNewSheetAndHitbox) {
    write_game_ini(std::string(STEADY_SHOOTING));
    Paratrooper& trooper = drop({300.0, 610.0});
    step_until_landed(trooper);
    // This replaces the whole file, so the animation count and rate set before are gone too; the
    // chosen animation must survive from the paratrooper's own state.
    write_game_ini("[paratrooper]\nsprite_sheet_columns = 2\nsprite_sheet_rows = 5\nlanded_hitbox_width = 44.0\n");
    trooper.reload_runtime_balance();
    EXPECT_EQ(trooper.shooting_animation_index(), 1);
    EXPECT_EQ(trooper.animation_first_frame(), 9);  // 10 frames now: 9–11 fits as 9–9
    EXPECT_EQ(trooper.animation_last_frame(), 9);
    EXPECT_EQ(trooper.first_shape()->rectangle()->size.x, 44.0);

    trooper.flee_from_battle();
    // Both were drawn at random when the run began, so a reload that drew again would show up
    // against these copies.
    const double direction = trooper.flee_direction(), speed = trooper.flee_speed();
    write_game_ini("[paratrooper]\nrun_hitbox_width = 12.0\n");
    trooper.reload_runtime_balance();
    EXPECT_EQ(trooper.flee_direction(), direction);
    EXPECT_EQ(trooper.flee_speed(), speed);
    EXPECT_EQ(trooper.is_mirrored(), direction < 0.0);
    EXPECT_EQ(trooper.first_shape()->rectangle()->size.x, 12.0);
}

TEST_F(ParatrooperTest, MuzzleMarkerShowsOnlyWhileShootingWithTheOverlayOn) {
    write_game_ini("[debug]\ndebug = true\n[paratrooper]\nshooting_animation_count = 1\nfire_debug_point_color = \"nonsense\"\n");
    Paratrooper& trooper = drop({300.0, 600.0});
    auto* marker = trooper.get_node_as<engine::PolygonNode>("FireDebugPoint");
    ASSERT_NE(marker, nullptr);
    EXPECT_FALSE(marker->visible());
    step_until_landed(trooper);
    EXPECT_TRUE(marker->visible());
    // The same muzzle offset as in the firing test, but this paratrooper stands left of the turret
    // and faces right, so x is +18.
    EXPECT_EQ(marker->position(), engine::Vec2(18.0, -22.0));
    // The configured colour cannot be parsed, so the built-in one is used.
    EXPECT_EQ(marker->color(), engine::Color::from_bytes(255, 143, 191));
    EXPECT_EQ(marker->points().size(), 4u);
    trooper.flee_from_battle();
    EXPECT_FALSE(marker->visible());
}

}  // namespace
