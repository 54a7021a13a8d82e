// Aircraft in a small battle: where they may act, the first action time, the bomber's single
// bomb, drops and shots, being shot down once, leaving the screen, reloads, and the type-section
// look-up that falls back silently.
#include "game/enemies/aircraft.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "engine/audio/sound_file.h"
#include "engine/audio/sound_player.h"
#include "game/enemies/paratrooper.h"
#include "tests/game/enemies/enemy_fixture.h"

namespace {

using skyrend::Aircraft;
using skyrend::EnemyBullet;
using skyrend::Paratrooper;

// Shared fixture for the aircraft tests. A test writes its game.ini first, then calls launch,
// which puts an aircraft in the battle's container and wires its callbacks to reports_. step()
// then advances the game, and the results are read back through paratroopers(),
// spawned<EnemyBullet>(), the battle's spawn record and reports_. Tests that loop over cases must
// remove the previous case's nodes before the next one, with clear_field or with queue_free and a
// step, or old drops and shots would be counted again.
class AircraftTest : public skyrend_test::EnemyTest {
protected:
    // One callback appends to kills and kill_positions together, so the same index in both
    // describes the same aircraft. Landings come from a separate callback and hold the side name,
    // such as "right".
    struct Reports {
        std::vector<std::string> kills;
        std::vector<engine::Vec2> kill_positions;
        std::vector<std::string> landings;
    };

    /// An aircraft from the aircraft scene, set up as the battle does.
    Aircraft& launch(const std::string& section, engine::Vec2 at, engine::Vec2 direction, double speed,
                     double drop_interval = 1.5) {
        // instantiate returns an owning pointer to a general node. It is released and wrapped
        // again as an Aircraft without a run-time check, so SCENE_NAME has to name a scene whose
        // root is an Aircraft. The container then owns it, and the returned reference is good
        // until the aircraft is freed.
        auto node = engine::SceneTree::instantiate(Aircraft::SCENE_NAME);
        auto& aircraft =
            aircraft_container_->add_child(std::unique_ptr<Aircraft>(static_cast<Aircraft*>(node.release())));
        // The lambdas hold this fixture's address, and the landing one can still be called after
        // the aircraft is gone, so reports_ must outlive the nodes.
        aircraft.setup(
            at, direction, speed, drop_interval, paratrooper_container_, turret_, section, 618.0,
            [this](const std::string& side) { reports_.landings.push_back(side); },
            [this](engine::Vec2 p, engine::Vec2, const std::string& type) {
                reports_.kills.push_back(type);
                reports_.kill_positions.push_back(p);
            },
            [](engine::Vec2) {});
        return aircraft;
    }

    // Nodes queued for deletion stay among the children until they are removed, so they are
    // skipped here: a paratrooper that was just shot no longer counts. The pointers do not own
    // anything and should be fetched again after a step that may free one.
    std::vector<Paratrooper*> paratroopers() const {
        std::vector<Paratrooper*> found;
        for (const auto& child : paratrooper_container_->children())
            if (auto* p = dynamic_cast<Paratrooper*>(child.get()); p && !p->is_queued_for_deletion()) found.push_back(p);
        return found;
    }

    // queue_free only marks the nodes, so one step is needed to remove them. The spawn record is
    // emptied after that step, so that anything recorded during it goes too. reports_ is left as
    // it is.
    void clear_field() {
        for (const auto& c : aircraft_container_->children()) c->queue_free();
        for (const auto& c : paratrooper_container_->children()) c->queue_free();
        for (auto* shot : spawned<EnemyBullet>()) shot->queue_free();
        step();
        battle_->spawns.clear();
    }

    // Grows through the whole test, since clear_field does not reset it.
    Reports reports_;
};

// A type that stands still and acts at once, to test the zone at exact positions.
constexpr const char* HOVERING_TYPE = "[aircraft_hover]\naircraft_speed = 0.0\ninitial_action_delay = 0.0\n";

// Checks both borders of the zone to a tenth of a pixel. The centre band runs from 540 to 740 with
// both ends inside it, so 540.0 does nothing and 539.9 acts. The outer limits are 72 and 1208,
// that is 72 pixels from each side of a 1280-pixel screen, and an aircraft exactly on them still
// acts.
TEST_F(AircraftTest, ActsOnlyInsideItsZoneAndOutsideTheCentreBand) {
    write_game_ini(HOVERING_TYPE);
    struct Case {
        double x;
        bool acts;
    };
    for (const Case c : {Case{540.0, false}, Case{740.0, false}, Case{600.0, false}, Case{539.9, true},
                         Case{740.1, true}, Case{72.0, true}, Case{1208.0, true}, Case{71.9, false},
                         Case{1208.1, false}}) {
        SCOPED_TRACE(c.x);
        Aircraft& aircraft = launch("aircraft_hover", {c.x, 150.0}, {1.0, 0.0}, 0.0);
        // The step below moves the aircraft before it acts, so with any speed the position tested
        // would no longer be the x of the case.
        ASSERT_DOUBLE_EQ(aircraft.speed(), 0.0);
        step();
        EXPECT_EQ(paratroopers().size(), c.acts ? 1u : 0u);
        EXPECT_EQ(battle_->spawn_count("paratrooper"), c.acts ? 1 : 0);
        clear_field();
    }
}

// Shows that the zone is checked after the frame's move: the step that carries the aircraft from
// 740 to 741 is already the one that drops.
TEST_F(AircraftTest, ActsOnTheFirstFrameAfterLeavingTheCentreBand) {
    write_game_ini("[aircraft_helicopter]\naircraft_speed = 64.0\ninitial_action_delay = 0.0\n");
    // One pixel a frame from x = 730: still in the band up to 740, acting at 741.
    Aircraft& aircraft = launch("aircraft_helicopter", {730.0, 150.0}, {1.0, 0.0}, 64.0);
    // Ten steps at one pixel each end exactly on 740, which still belongs to the band.
    step(10);
    EXPECT_TRUE(paratroopers().empty());
    step();
    const auto dropped = paratroopers();
    ASSERT_EQ(dropped.size(), 1u);
    // Dropped 22 pixels below the aircraft (and already falling for its first frame).
    EXPECT_EQ(dropped[0]->position(), engine::Vec2(741.0, 172.0 + 92.0 * skyrend_test::DT));
    EXPECT_FALSE(dropped[0]->is_landed());
    // The cooldown is set back to the full interval by the drop, with nothing taken off it yet in
    // the same frame.
    EXPECT_DOUBLE_EQ(aircraft.action_cooldown(), aircraft.paratrooper_drop_interval());
}

TEST_F(AircraftTest, DroppedParatroopersReportTheirLandingToTheBattle) {
    write_game_ini("[aircraft_helicopter]\naircraft_speed = 0.0\ninitial_action_delay = 0.0\n");
    // x = 900 is right of the centre, hence the side "right" below. The low start keeps the fall
    // short enough to end within the one second stepped.
    Aircraft& aircraft = launch("aircraft_helicopter", {900.0, 560.0}, {1.0, 0.0}, 0.0);
    step();
    // Makes sure that a single paratrooper is out, so the list of landings must hold exactly one
    // entry.
    aircraft.stop_dropping();
    aircraft.queue_free();  // the aircraft may be gone long before its paratrooper lands
    step(frames_in(1.0));
    EXPECT_EQ(reports_.landings, (std::vector<std::string>{"right"}));
}

// The variance is a share of the delay, not seconds: 2.0 with a variance of 0.5 gives 2.0 - 1.0 =
// 1.0 or 2.0 + 1.0 = 3.0. Without variance keys the delay is exactly 2.0. A negative delay counts
// like a missing one, and the first cooldown then lies between 0.45 and the drop interval of 1.5.
TEST_F(AircraftTest, FirstCooldownFollowsTheInitialDelayAndItsVariance) {
    struct Case {
        const char* keys;
        std::set<double> allowed;  // empty: a range check instead
    };
    for (const Case& c : {Case{"initial_action_delay = 2.0\ninitial_action_delay_variance_min = 0.5\n"
                               "initial_action_delay_variance_max = 0.5\n",
                               {1.0, 3.0}},
                          Case{"initial_action_delay = 2.0\n", {2.0}}, Case{"initial_action_delay = -1.0\n", {}},
                          Case{"", {}}}) {
        SCOPED_TRACE(c.keys);
        write_game_ini(std::string("[aircraft_helicopter]\naircraft_speed = 100.0\ndrop_interval = 1.5\n") + c.keys);
        std::set<double> seen;
        // The sign is drawn anew for each aircraft. If both signs are equally likely, 40 draws
        // miss one of them with a chance of 2 in 2^40, so the exact comparison of the set below is
        // stable.
        for (int i = 0; i < 40; ++i) {
            Aircraft& aircraft = launch("aircraft_helicopter", {-80.0, 150.0}, {1.0, 0.0}, 100.0);
            // Read before any step, so this is the value chosen at setup with no time taken off.
            const double cooldown = aircraft.action_cooldown();
            if (c.allowed.empty()) {
                EXPECT_GE(cooldown, 0.45);
                EXPECT_LE(cooldown, 1.5);
            }
            seen.insert(cooldown);
            aircraft.queue_free();
        }
        if (!c.allowed.empty()) {
            EXPECT_EQ(seen, c.allowed);  // both signs turn up in 40 draws
        }
        // Removes the 40 queued aircraft before the next case writes its own game.ini.
        step();
    }
}

// The interval shrinks as the speed grows over the type's own aircraft_speed: 1.5 * 100 / 200 =
// 0.75. It does not go below 0.45, so 0.5 * 100 / 200 = 0.25 becomes 0.45. A shooting type without
// drop_interval starts from 3.25 instead of the battle's interval, and the last case gives 2.0 *
// 50 / 100 = 1.0.
TEST_F(AircraftTest, SpeedAndActionIntervalFollowTheDifficulty) {
    struct Case {
        const char* type;
        double move_speed;
        double expected_speed, expected_interval;
    };
    for (const Case& c : {
             Case{"[aircraft_helicopter]\naircraft_speed = 100.0\ndrop_interval = 1.5\n", 200.0, 200.0, 0.75},
             Case{"[aircraft_helicopter]\naircraft_speed = 100.0\ndrop_interval = 0.5\n", 200.0, 200.0, 0.45},
             Case{"[aircraft_helicopter]\naircraft_speed = 100.0\nbehavior = \"shoot_turret\"\n", 100.0, 100.0, 3.25},
             // Without drop_interval anywhere, the battle's interval is scaled too.
             Case{"[aircraft_helicopter]\naircraft_speed = 50.0\n", 100.0, 100.0, 1.0},
         }) {
        SCOPED_TRACE(c.type);
        write_game_ini(c.type);
        // The battle's interval is 2.0 here, unlike launch's default of 1.5 and the types' own
        // values, so a result shows which source was used.
        Aircraft& aircraft = launch("aircraft_helicopter", {-80.0, 150.0}, {1.0, 0.0}, c.move_speed, 2.0);
        EXPECT_DOUBLE_EQ(aircraft.speed(), c.expected_speed);
        EXPECT_DOUBLE_EQ(aircraft.paratrooper_drop_interval(), c.expected_interval);
        aircraft.queue_free();
        step();
    }
}

// Despite its name, "bomb" drops a paratrooper, just as a type without a behavior line does; the
// bomb aimed at the turret needs "bomb_turret". The projectile key serves both as the bullet's
// score key and as the name in the spawn record.
TEST_F(AircraftTest, BehaviourTextChoosesTheAction) {
    struct Case {
        const char* behavior_line;
        int paratroopers;
        const char* projectile_key;  // null: none
    };
    for (const Case& c : {Case{"", 1, nullptr}, Case{"behavior = \"bomb\"\n", 1, nullptr},
                          Case{"behavior = \"shoot_turret\"\n", 0, "drone_bullet"},
                          Case{"behavior = \"bomb_turret\"\n", 0, "bomber_bomb"}}) {
        SCOPED_TRACE(c.behavior_line);
        // The line is appended right after HOVERING_TYPE, so it falls into the [aircraft_hover]
        // section.
        write_game_ini(std::string(HOVERING_TYPE) + c.behavior_line);
        launch("aircraft_hover", {300.0, 150.0}, {1.0, 0.0}, 0.0);
        step();
        EXPECT_EQ(static_cast<int>(paratroopers().size()), c.paratroopers);
        const auto shots = spawned<EnemyBullet>();
        // Has to stop the test on a mismatch, because shots[0] is read next.
        ASSERT_EQ(shots.size(), c.projectile_key ? 1u : 0u);
        if (c.projectile_key) {
            EXPECT_EQ(shots[0]->destroy_score_key, c.projectile_key);
            EXPECT_EQ(battle_->spawn_count(c.projectile_key), 1);
        }
        clear_field();
    }
}

// With a drop interval of 0.5 the bomber has time for several bombs on its way, so a count of one
// shows that the limit is per aircraft and not a matter of the cooldown. The crossing from 1360 to
// 140 pixels beyond the left edge is 1500 pixels, about 4.7 seconds at 320 a second, and so fits
// in the 6 seconds allowed.
TEST_F(AircraftTest, BomberReleasesExactlyOneBombPerCrossingAimedAtTheTurret) {
    write_game_ini(
        "[aircraft_bomber]\nbehavior = \"bomb_turret\"\naircraft_speed = 320.0\ndrop_interval = 0.5\n"
        "projectile_offset_x = 10.0\nprojectile_speed = 250.0\nprojectile_lifetime = 9.0\n"
        "[difficulty]\nbomber_bomb_damage = 45.0\n[scoring]\nbomber_bomb_destroyed = 25\n");
    Aircraft& bomber = launch("aircraft_bomber", {1360.0, 160.0}, {-1.0, 0.0}, 320.0);
    auto life = bomber.weak_ref();
    std::set<std::uint64_t> bombs;
    // The expiry check comes before each round because the bomber is freed on leaving, and its
    // position must not be read after that.
    for (int i = 0; i < frames_in(6.0) && !life.expired(); ++i) {
        // Taken before the step, since the bomb appears during it. The launch point is rebuilt
        // from here: 320 / 64 = 5 pixels of flight to the left, then the 10-pixel offset, also to
        // the left, and 22 pixels down.
        const engine::Vec2 before = bomber.position();
        step();
        for (auto* shot : spawned<EnemyBullet>()) {
            // Each bomb is examined in the frame it first shows up, the one frame for which
            // launch_point is right. The id is used to recognise it in later frames.
            if (!bombs.insert(shot->object_id()).second) continue;
            EXPECT_EQ(shot->destroy_score_key, "bomber_bomb");
            EXPECT_EQ(shot->destroy_score, 25);
            EXPECT_DOUBLE_EQ(shot->damage, 45.0);
            EXPECT_DOUBLE_EQ(shot->speed, 250.0);
            // From 10 pixels ahead of a bomber flying left, straight toward the turret.
            const engine::Vec2 launch_point = before + engine::Vec2{-320.0 * skyrend_test::DT - 10.0, 22.0};
            const engine::Vec2 aim = (turret_->position() - launch_point).normalized();
            EXPECT_NEAR(shot->direction.x, aim.x, 1e-9);
            EXPECT_NEAR(shot->direction.y, aim.y, 1e-9);
        }
    }
    EXPECT_TRUE(life.expired());  // crossed and gone
    EXPECT_EQ(bombs.size(), 1u);
    EXPECT_EQ(battle_->spawn_count("bomber_bomb"), 1);
}

// Both aircraft start 80 pixels outside the screen, beyond the zone, so the first step cannot drop
// anything before stop_dropping is called. They then cross the whole zone, 1500 pixels in about
// 4.7 seconds, and the empty container confirms that they got to the far side.
TEST_F(AircraftTest, NothingIsDroppedOrFiredAfterStopDropping) {
    write_game_ini(
        "[aircraft_bomber]\nbehavior = \"bomb_turret\"\naircraft_speed = 320.0\n"
        "[aircraft_helicopter]\naircraft_speed = 320.0\n");
    Aircraft& bomber = launch("aircraft_bomber", {-80.0, 160.0}, {1.0, 0.0}, 320.0);
    Aircraft& helicopter = launch("aircraft_helicopter", {1360.0, 200.0}, {-1.0, 0.0}, 320.0);
    step();
    bomber.stop_dropping();
    helicopter.stop_dropping();
    step(frames_in(6.0));
    EXPECT_TRUE(aircraft_container_->children().empty());
    EXPECT_TRUE(spawned<EnemyBullet>().empty());
    EXPECT_TRUE(paratroopers().empty());
    EXPECT_TRUE(battle_->spawns.empty());
}

// A reload reads new sizes into aircraft already flying but must not hand a bomber a second bomb.
// The helicopter is there to show that a key of another type's section leaves it at the default 76
// by 28.
TEST_F(AircraftTest, ReloadKeepsTheSpentBombAndResizesOnlyItsOwnType) {
    write_game_ini(std::string(HOVERING_TYPE) + "behavior = \"bomb_turret\"\n[aircraft_helicopter]\n");
    Aircraft& bomber = launch("aircraft_hover", {300.0, 150.0}, {1.0, 0.0}, 0.0);
    Aircraft& helicopter = launch("aircraft_helicopter", {-80.0, 250.0}, {1.0, 0.0}, 100.0);
    // Lets the bomber spend its bomb before the reload; without this the later count of one would
    // prove nothing.
    step();
    ASSERT_EQ(bomber.action_count(), 1);
    write_game_ini(std::string(HOVERING_TYPE) + "behavior = \"bomb_turret\"\nhitbox_width = 90.0\n[aircraft_helicopter]\n");
    bomber.apply_runtime_balance(1.0, 1.5);
    helicopter.apply_runtime_balance(1.0, 1.5);
    EXPECT_EQ(bomber.first_shape()->rectangle()->size, engine::Vec2(90.0, 28.0));
    EXPECT_EQ(helicopter.first_shape()->rectangle()->size, engine::Vec2(76.0, 28.0));
    // The helicopter flies into the zone during these seconds and may drop paratroopers, so the
    // check below counts bombs by name.
    step(frames_in(3.0));
    EXPECT_EQ(bomber.action_count(), 1);
    EXPECT_EQ(battle_->spawn_count("bomber_bomb"), 1);
}

// The first hit must settle everything: a second shell touching the aircraft in the same frame may
// not add a sound, an explosion or a report. The reported type is the section name without its
// "aircraft_" prefix.
TEST_F(AircraftTest, TwoShellsInOneFrameGiveOneSoundOneExplosionOneReport) {
    write_png("boom.png", 200, 100);
    write_game_ini("[aircraft_bomber]\nbehavior = \"bomb_turret\"\ndestroy_sfx = \"" + write_wav("boom.wav") +
                   "\"\n[explosion]\nsprite_sheet_images = \"boom.png\"\nsprite_directory = \"pack://\"\n"
                   "aircraft_offset_x = 8.0\naircraft_offset_y = -4.0\naircraft_scale = 1.5\n");
    Aircraft& bomber = launch("aircraft_bomber", {300.0, 200.0}, {1.0, 0.0}, 100.0);
    auto life = bomber.weak_ref();
    // Where the bomber will be after the coming step, 100 / 64 = 1.5625 pixels further on. The
    // shells are placed 10 pixels to either side of that point so that both touch it in the same
    // frame.
    const engine::Vec2 next = bomber.position() + engine::Vec2{100.0 * skyrend_test::DT, 0.0};
    add_shell(next + engine::Vec2{-10.0, 0.0});
    add_shell(next + engine::Vec2{10.0, 0.0});
    step();
    EXPECT_TRUE(life.expired());
    EXPECT_EQ(reports_.kills, (std::vector<std::string>{"bomber"}));
    EXPECT_EQ(reports_.kill_positions[0], next);
    EXPECT_EQ(sfx_players().size(), 1u);
    const auto explosions = spawned<skyrend::Explosion>();
    ASSERT_EQ(explosions.size(), 1u);
    // The explosion stands at the aircraft's position at the hit, shifted by the offsets from
    // [explosion]: 8 to the right and 4 up, as y grows downward.
    EXPECT_EQ(explosions[0]->position(), next + engine::Vec2(8.0, -4.0));
    EXPECT_EQ(explosions[0]->scale(), engine::Vec2(1.5, 1.5));
}

// A broken sound file named by a type is read and warned about once, however many aircraft of
// the type (and of other types naming it) come: the battle does not read it again at each spawn.
TEST_F(AircraftTest, ABrokenDestroySoundIsWarnedAboutOnceForTheWholeBattle) {
    write_file(pack_.path() / "broken.wav", "RIFF\x10\0\0\0WAVEjunk that is no sound");
    write_game_ini("[aircraft_bomber]\nbehavior = \"bomb_turret\"\ndestroy_sfx = \"pack://broken.wav\"\n"
                   "[aircraft_helicopter]\ndestroy_sfx = \"pack://broken.wav\"\n");
    // Two types take turns, so the warning has to be remembered by sound file rather than by type
    // or by aircraft.
    for (int i = 0; i < 6; ++i) {
        launch(i % 2 == 0 ? "aircraft_bomber" : "aircraft_helicopter", {300.0 + 50.0 * i, 200.0}, {1.0, 0.0}, 100.0);
        step();
    }
    std::size_t warnings = 0;
    // Counts the warnings that name this file, so unrelated log lines do not disturb the result.
    for (const engine::LogLine& line : log_.lines())
        if (line.level == engine::LogLevel::warning && line.text.find("broken.wav") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, 1u);
    EXPECT_NE(log_.lines().size(), 0u);
}

// The margin of 140 pixels also keeps aircraft alive that are launched outside the screen, at -80
// or 1360. Leaving is not a kill, so the kill callback stays silent.
TEST_F(AircraftTest, LeavesWithoutAReportOnceWellOffTheScreen) {
    write_game_ini("[aircraft_helicopter]\naircraft_speed = 64.0\n");
    // One pixel a frame: still here at x = 1420 (140 beyond the edge), gone at 1421.
    Aircraft& aircraft = launch("aircraft_helicopter", {1410.0, 150.0}, {1.0, 0.0}, 64.0);
    aircraft.stop_dropping();
    auto life = aircraft.weak_ref();
    step(10);
    EXPECT_FALSE(life.expired());
    step();
    EXPECT_TRUE(life.expired());
    EXPECT_TRUE(reports_.kills.empty());
}

// A leftward aircraft is flipped by a scale of -1 in x, so offsets given for flight to the right
// change sides: an offset of 10 at x = 1000 ends up at 990 for both the hitbox and the launch
// point.
TEST_F(AircraftTest, FlyingLeftMirrorsHitboxAndLaunchPoint) {
    write_game_ini(std::string(HOVERING_TYPE) +
                   "behavior = \"shoot_turret\"\nhitbox_offset_x = 10.0\nprojectile_offset_x = 10.0\n"
                   "projectile_offset_y = 0.0\nprojectile_speed = 64.0\n");
    Aircraft& aircraft = launch("aircraft_hover", {1000.0, 300.0}, {-1.0, 0.0}, 0.0);
    EXPECT_DOUBLE_EQ(aircraft.scale().x, -1.0);
    EXPECT_NEAR(aircraft.first_shape()->global_position().x, 990.0, 1e-9);
    step();
    const auto shots = spawned<EnemyBullet>();
    ASSERT_EQ(shots.size(), 1u);
    // The bullet already moves in the frame it is fired, 64 / 64 = 1 pixel along its direction.
    // Taking that pixel back gives the launch point, with a tolerance for the rounding in the
    // direction.
    const engine::Vec2 launch_point = shots[0]->position() - shots[0]->direction * (64.0 * skyrend_test::DT);
    EXPECT_NEAR(launch_point.x, 990.0, 1e-9);
    EXPECT_NEAR(launch_point.y, 300.0, 1e-9);
}

// The look-up goes key by key: the type's section, then [aircraft], then the built-in default. The
// bomber has its own width of 90 but still takes the shared scale of 2.0, while the height of 28
// and the zero offset stand in no section. The hitbox is not enlarged by sprite_scale.
TEST_F(AircraftTest, TypeLookUpFallsBackToTheSharedSectionThenTheDefaultWithoutWarnings) {
    write_game_ini(
        "[aircraft]\nhitbox_width = 50.0\nsprite_scale = 2.0\n"
        "[aircraft_bomber]\nhitbox_width = 90.0\n"
        "[aircraft_drone]\n");
    // Drops whatever was logged before this point, so the count at the end covers the look-ups
    // alone.
    log_.clear();
    struct Case {
        const char* section;
        double width;
    };
    // The three cases are a section with the key, a section without it and a section that does not
    // exist. The last two must give the same result.
    for (const Case c : {Case{"aircraft_bomber", 90.0}, Case{"aircraft_drone", 50.0}, Case{"aircraft_none", 50.0}}) {
        SCOPED_TRACE(c.section);
        Aircraft& aircraft = launch(c.section, {-80.0, 150.0}, {1.0, 0.0}, 100.0);
        EXPECT_EQ(aircraft.first_shape()->rectangle()->size, engine::Vec2(c.width, 28.0));
        EXPECT_DOUBLE_EQ(Aircraft::get_sprite_scale_for_config(c.section), 2.0);
        EXPECT_EQ(Aircraft::get_sprite_offset_for_config(c.section), engine::Vec2(0.0, 0.0));
    }
    EXPECT_EQ(log_.count_containing("[aircraft"), 0u);
}

// Frame size is the sheet divided by its counts, 512 / 4 = 128 by 128 / 2 = 64, without the sprite
// scale of 1.5. Without animation keys the loop covers all 4 * 2 = 8 frames, 0 to 7. A last frame
// before the first, here 2 after 5, is raised to the first, which leaves a still picture.
TEST_F(AircraftTest, SheetGivesFrameSizeAndTheDefaultLoop) {
    const std::string sheet = write_png("sheet.png", 512, 128);
    write_game_ini("[aircraft_sheet]\nsprite_sheet_image = \"" + sheet +
                   "\"\nsprite_sheet_columns = 4\nsprite_sheet_rows = 2\nsprite_scale = 1.5\n"
                   "[aircraft_reversed]\nsprite_image = \"sheet.png\"\nsprite_directory = \"pack://\"\n"
                   "sprite_sheet_columns = 4\nsprite_sheet_rows = 2\nanimation_first_frame = 5\nanimation_last_frame = 2\n"
                   "[aircraft_blank]\n");
    EXPECT_EQ(Aircraft::get_frame_size_for_config("aircraft_sheet"), engine::Vec2(128.0, 64.0));
    EXPECT_EQ(Aircraft::get_frame_size_for_config("aircraft_reversed"), engine::Vec2(128.0, 64.0));
    EXPECT_EQ(Aircraft::get_frame_size_for_config("aircraft_blank"), engine::Vec2(0.0, 0.0));

    Aircraft& looping = launch("aircraft_sheet", {-80.0, 150.0}, {1.0, 0.0}, 100.0);
    EXPECT_EQ(looping.animation_first_frame(), 0);
    EXPECT_EQ(looping.animation_last_frame(), 7);
    // Collecting the frames in a set checks two things at once: each of the eight is shown, and
    // none outside 0 to 7 ever is.
    std::set<int> frames;
    for (int i = 0; i < frames_in(1.5); ++i) {
        step();
        frames.insert(looping.animation_frame());
    }
    EXPECT_EQ(frames, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7}));

    Aircraft& still = launch("aircraft_reversed", {-80.0, 150.0}, {1.0, 0.0}, 100.0);
    EXPECT_EQ(still.animation_first_frame(), 5);
    EXPECT_EQ(still.animation_last_frame(), 5);
    step(frames_in(1.0));
    EXPECT_EQ(still.animation_frame(), 5);

    Aircraft& blank = launch("aircraft_blank", {-80.0, 150.0}, {1.0, 0.0}, 100.0);
    // A type without an image still has its Sprite node, with no texture on it.
    EXPECT_EQ(blank.get_node_as<engine::Sprite>("Sprite")->texture(), nullptr);
}

// The two counts multiply to about 2.4e17, far beyond a 32-bit int. The expected last frame is
// what remains when each count is held to MAX_IMAGE_SIDE before multiplying.
TEST_F(AircraftTest, AbsurdSheetCountsDoNotOverflowTheFrameCount) {
    // columns × rows overflowed an int (undefined behaviour) for counts like these.
    const std::string sheet = write_png("sheet.png", 64, 16);
    write_game_ini("[aircraft_huge]\nsprite_sheet_image = \"" + sheet +
                   "\"\nsprite_sheet_columns = 494665728\nsprite_sheet_rows = 494665728\n");
    Aircraft& huge = launch("aircraft_huge", {-80.0, 150.0}, {1.0, 0.0}, 100.0);
    // Runs the animation too, as the frame count is also needed after setup.
    step(3);
    EXPECT_EQ(huge.animation_first_frame(), 0);
    EXPECT_EQ(huge.animation_last_frame(), engine::MAX_IMAGE_SIDE * engine::MAX_IMAGE_SIDE - 1);
}

// The rate is 8 * (1 + (speed / 100 - 1) * 0.5), with the multiplier kept between 1 and 1.5. Speed
// 140 gives 8 * 1.2 = 9.6 and 200 gives 8 * 1.5 = 12. Speed 400 would give 2.5 and is capped to
// the same 12, and 50 would give 0.75 but stays at the plain 8.
TEST_F(AircraftTest, AnimationRateGrowsWithSpeedUpToTheCap) {
    const std::string sheet = write_png("sheet.png", 64, 16);
    write_game_ini("[aircraft_helicopter]\nsprite_sheet_image = \"" + sheet +
                   "\"\nsprite_sheet_columns = 4\naircraft_speed = 100.0\nanimation_fps = 8.0\n"
                   "animation_speed_scale = 0.5\nanimation_speed_max_multiplier = 1.5\n");
    struct Case {
        double speed, fps;
    };
    for (const Case c : {Case{200.0, 12.0}, Case{400.0, 12.0}, Case{50.0, 8.0}, Case{140.0, 9.6}}) {
        SCOPED_TRACE(c.speed);
        Aircraft& aircraft = launch("aircraft_helicopter", {-80.0, 150.0}, {1.0, 0.0}, c.speed);
        EXPECT_DOUBLE_EQ(aircraft.animation_fps(), c.fps);
        aircraft.queue_free();
        step();
    }
}

}  // namespace

namespace {

// The enemies' own sounds, one table: what makes each, the file game.ini names for it, and the
// volume offset it plays at. Each case's sound is told apart by its own file.
TEST_F(AircraftTest, EachEnemySoundPlaysOnceAtItsOffset) {
    write_game_ini("[aircraft_helicopter]\ndestroy_sfx = \"" + write_wav("heli_down.wav") + "\"\n"
                   "[aircraft_drone]\nbehavior = \"shoot_turret\"\naircraft_speed = 0.0\ninitial_action_delay = 0.0\n"
                   "fire_sfx = \"" + write_wav("drone_fire.wav") + "\"\ndestroy_sfx = \"" + write_wav("drone_down.wav") +
                   "\"\n[aircraft_trooper]\naircraft_speed = 0.0\ninitial_action_delay = 0.0\n"
                   "[paratrooper]\ndestroy_sfx = \"" + write_wav("scream.wav") + "\"\nfire_sfx = \"" +
                   write_wav("rifle.wav") + "\"\nsprite_sheet_columns = 6\nsprite_sheet_rows = 3\n"
                   "shooting_animation_count = 1\nshooting_animation_fps = 8.0\n"
                   "shooting_animation_random_start_frame = false\nshooting_animation_random_phase = false\n");
    // Finds the players whose stream equals the one loaded here, which relies on load_sound giving
    // the same stream for the same path as the game got. The null checks keep a failed load from
    // matching players without a stream.
    const auto players_of = [this](const std::string& wav) {
        const auto stream = engine::load_sound("pack://" + wav);
        std::vector<engine::SoundPlayer*> found;
        for (engine::SoundPlayer* p : sfx_players())
            if (p != nullptr && stream != nullptr && p->stream() == stream) found.push_back(p);
        return found;
    };
    struct Case {
        const char* what;
        const char* wav;
        double volume_db;
        // An ASSERT inside one of these functions leaves that function alone, not the test; the
        // player count after the call then fails as well.
        std::function<void()> make_it;
    };
    // The cases share one battle that is not cleared between them, so their order matters: the
    // drone that fires comes before the drone that is shot down, and each sound must still be
    // unheard when its own case begins.
    const Case cases[] = {
        {"a helicopter shot down", "heli_down.wav", 0.0,
         [&] {
             launch("aircraft_helicopter", {300.0, 200.0}, {1.0, 0.0}, 100.0).hit_by_bullet();
             step();
         }},
        {"a drone's shot", "drone_fire.wav", 0.0,
         [&] {
             launch("aircraft_drone", {1000.0, 250.0}, {1.0, 0.0}, 0.0);
             step();
         }},
        {"a drone shot down", "drone_down.wav", 0.0,
         [&] {
             launch("aircraft_drone", {900.0, 150.0}, {1.0, 0.0}, 0.0).hit_by_bullet();
             step();
         }},
        {"a paratrooper shot", "scream.wav", -6.0,
         [&] {
             Aircraft& carrier = launch("aircraft_trooper", {300.0, 150.0}, {1.0, 0.0}, 0.0);
             step();
             carrier.stop_dropping();
             ASSERT_FALSE(paratroopers().empty());
             paratroopers().front()->hit_by_bullet();
             step();
         }},
        {"a landed paratrooper's rifle", "rifle.wav", 0.0,
         [&] {
             Aircraft& carrier = launch("aircraft_trooper", {200.0, 560.0}, {1.0, 0.0}, 0.0);
             step();
             carrier.stop_dropping();
             ASSERT_FALSE(paratroopers().empty());
             // Takes the newest paratrooper, as earlier cases may have left others in the
             // container.
             Paratrooper* trooper = paratroopers().back();
             // The limit of 600 steps, a little over 9 seconds, ends the loop if the paratrooper
             // never lands; the assertion after it then reports that.
             for (int i = 0; i < 600 && !trooper->is_landed(); ++i) step();
             ASSERT_TRUE(trooper->is_landed());
             // At 64 steps a second and 8 animation frames a second, one animation frame lasts 8
             // steps, so 24 steps are three frames. The count is exact because the random start
             // frame and phase are switched off in game.ini above.
             step(24);  // its shooting loop wraps: the first shot
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(players_of(c.wav).empty());
        c.make_it();
        const auto players = players_of(c.wav);
        ASSERT_EQ(players.size(), 1u);
        EXPECT_DOUBLE_EQ(players[0]->volume_db(), c.volume_db);
        EXPECT_TRUE(players[0]->is_playing());
    }
}

// Adds nothing to the base fixture; its test replaces the current scene and works with the nodes
// it creates there.
class AircraftWithoutBattleTest : public skyrend_test::EnemyTest {};

TEST_F(AircraftWithoutBattleTest, DropsAndFiresInASceneThatIsNoBattle) {
    write_game_ini(
        "[aircraft_trooper]\naircraft_speed = 0.0\ninitial_action_delay = 0.0\n"
        "[aircraft_drone]\naircraft_speed = 0.0\ninitial_action_delay = 0.0\nbehavior = \"shoot_turret\"\n");
    // A plain node as the current scene, so the aircraft find no battle to record spawns or to
    // take their shots.
    auto& scene = tree_->set_current_scene(std::make_unique<engine::Node2D>("Plain"), "Plain");
    auto& troopers = scene.create_child<engine::Node2D>("ParatrooperContainer");
    auto& turret = scene.create_child<engine::Node2D>("Turret");
    turret.set_position({640.0, 650.0});
    std::vector<Aircraft*> aircraft;
    for (const char* section : {"aircraft_trooper", "aircraft_drone"}) {
        auto node = engine::SceneTree::instantiate(Aircraft::SCENE_NAME);
        aircraft.push_back(&scene.add_child(std::unique_ptr<Aircraft>(static_cast<Aircraft*>(node.release()))));
        // launch is not used because it would put the aircraft into the fixture's container. The
        // three empty arguments are the landing, kill and last callback, so the aircraft must cope
        // with handlers that are not set.
        aircraft.back()->setup({300.0, 150.0}, {1.0, 0.0}, 0.0, 1.5, &troopers, &turret, section, 618.0, {}, {}, {});
    }
    step();
    EXPECT_EQ(troopers.child_count(), 1u);
    int shots = 0;
    // Without a battle the bullet is expected directly under the current scene, whereas the
    // paratrooper still goes to the container passed to setup.
    for (const auto& child : scene.children()) shots += dynamic_cast<EnemyBullet*>(child.get()) ? 1 : 0;
    EXPECT_EQ(shots, 1);
    // Shot down without handlers: it simply goes.
    auto life = aircraft[1]->weak_ref();
    aircraft[1]->hit_by_bullet();
    step();
    EXPECT_TRUE(life.expired());
}

}  // namespace
