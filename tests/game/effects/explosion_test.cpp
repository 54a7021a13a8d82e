#include "game/effects/explosion.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/game/effects/effect_fixture.h"

namespace {

using skyrend::Explosion;

class ExplosionTest : public skyrend_test::EffectTest {
protected:
    /// One sheet of the given size as the only configured explosion.
    void one_sheet(int width, int height, const std::string& extra = "") {
        write_png("fx/boom.png", width, height);
        write_game_ini("[explosion]\nsprite_sheet_images = \"boom.png\"\nsprite_directory = \"pack://fx/\"\n" + extra);
    }
};

TEST_F(ExplosionTest, HelloItPlaysEveryFrameOnceAndRemovesItselfAfterTheLast) {
    one_sheet(500, 300);  // 5 × 3 frames of 100 × 100
    Explosion* boom = spawn<Explosion>(Explosion::SCENE_NAME);
    boom->setup({400.0, 200.0}, 1.5);
    EXPECT_EQ(boom->position(), (engine::Vec2{400.0, 200.0}));
    EXPECT_EQ(boom->scale(), (engine::Vec2{1.5, 1.5}));
    EXPECT_EQ(boom->z_index(), 80);
    ASSERT_NE(boom->sprite(), nullptr);
    EXPECT_EQ(boom->sprite()->hframes(), 5);
    EXPECT_EQ(boom->sprite()->vframes(), 3);
    EXPECT_EQ(boom->last_frame(), 14);
    EXPECT_EQ(boom->sprite()->frame(), 0);

    // 15 frames at 12 fps: 1.25 s, the last frame shown for its full 1/12 s.
    step(70);  // 1.09 s: frame 13
    EXPECT_EQ(boom->sprite()->frame(), 13);
    step(9);  // 1.23 s: the last frame, still on show
    EXPECT_EQ(boom->sprite()->frame(), 14);
    EXPECT_TRUE(present("Explosion"));
    step(2);  // past 1.25 s: done, removed at the end of that frame
    EXPECT_FALSE(present("Explosion"));
    EXPECT_EQ(log_.count_containing("Could not"), 0u);
}

TEST_F(ExplosionTest, SheetGridsCountWholeFramesAndAtLeastOne) {
    const struct {
        int width, height, frame_w, frame_h, last_frame;
    } cases[] = {{500, 300, 100, 100, 14}, {550, 120, 100, 100, 4}, {50, 40, 100, 100, 0}, {300, 100, 0, -5, 29999}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        engine::clear_texture_cache();
        one_sheet(c.width, c.height,
                  "frame_width = " + std::to_string(c.frame_w) + "\nframe_height = " + std::to_string(c.frame_h) + "\n");
        EXPECT_EQ(spawn<Explosion>(Explosion::SCENE_NAME)->last_frame(), c.last_frame);
    }
}

TEST_F(ExplosionTest, ALongFrameStepsSeveralFramesOrEndsIt) {
    one_sheet(1000, 100);  // 10 frames
    Explosion* boom = spawn<Explosion>(Explosion::SCENE_NAME);
    step(1, 0.55);  // 6.6 frame times at 12 fps
    EXPECT_EQ(boom->sprite()->frame(), 6);
    step(1, 0.55);  // runs past the last frame
    EXPECT_FALSE(present("Explosion"));
}

// An absurd rate, written as a number or as a quoted text (read as the same number), plays every
// frame at once: the explosion is over in its first update instead of hanging the game.
TEST_F(ExplosionTest, AnAbsurdRateEndsItInTheFirstUpdate) {
    for (const char* rate : {"1.0e308", "\"1e308\"", "1.0e17", "\"9223372036854775807\""}) {
        SCOPED_TRACE(rate);
        one_sheet(1000, 100, std::string("animation_fps = ") + rate + "\n");
        spawn<Explosion>(Explosion::SCENE_NAME);
        step();
        EXPECT_FALSE(present("Explosion"));
    }
}

TEST_F(ExplosionTest, NoFramesPerSecondOrNoSpriteRemovesItInTheFirstUpdate) {
    one_sheet(200, 100, "animation_fps = 0.0\n");
    spawn<Explosion>(Explosion::SCENE_NAME);
    step();
    EXPECT_FALSE(present("Explosion"));

    one_sheet(200, 100);
    scene_->add_child(std::make_unique<Explosion>());  // built without its Sprite child
    step();
    EXPECT_FALSE(present("Explosion"));
}

TEST_F(ExplosionTest, AMissingSheetWarnsAndLeavesNoExplosion) {
    write_game_ini("[explosion]\nsprite_sheet_images = \"gone.png\"\nsprite_directory = \"pack://fx\"\n");
    spawn<Explosion>(Explosion::SCENE_NAME);
    EXPECT_EQ(log_.count_containing("Could not load explosion sprite sheet."), 1u);
    step();
    EXPECT_FALSE(present("Explosion"));

    write_game_ini("[explosion]\nsprite_sheet_images = \",,\"\n");  // an empty list: no path at all
    spawn<Explosion>(Explosion::SCENE_NAME);
    EXPECT_EQ(log_.count_containing("Could not load explosion sprite sheet."), 2u);
}

TEST_F(ExplosionTest, EachExplosionDrawsOneOfTheListedSheets) {
    write_png("fx/a.png", 100, 100);
    write_png("fx/b.png", 200, 100);
    write_png("other/c.png", 300, 100);
    write_game_ini(
        "[explosion]\nsprite_sheet_images = \" a.png ,,b.png,pack://other/c.png\"\nsprite_directory = \"pack://fx/\"\n");
    std::set<int> seen;
    for (int i = 0; i < 60; ++i) seen.insert(spawn<Explosion>(Explosion::SCENE_NAME)->last_frame());
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));  // one, two and three frames wide
    EXPECT_EQ(log_.count_containing("Could not"), 0u);
}

TEST_F(ExplosionTest, TheWorldPauseFreezesItUnlessItRunsAlways) {
    one_sheet(300, 100);
    Explosion* frozen = spawn<Explosion>(Explosion::SCENE_NAME);
    Explosion* turret_boom = spawn<Explosion>(Explosion::SCENE_NAME);
    turret_boom->set_name("TurretExplosion");
    turret_boom->set_process_mode(engine::ProcessMode::always);
    tree_.set_paused(true);
    step(10);
    EXPECT_EQ(frozen->sprite()->frame(), 0);
    EXPECT_EQ(turret_boom->sprite()->frame(), 1);
}

TEST_F(ExplosionTest, TheShippedSheetsLoad) {
    engine::set_pack_dir(SKYREND_SOURCE_PACK_DIR);
    skyrend::GameConfig::reset();
    for (int i = 0; i < 12; ++i) {
        Explosion* boom = spawn<Explosion>(Explosion::SCENE_NAME);
        ASSERT_NE(boom->sprite()->texture(), nullptr);
        EXPECT_GT(boom->last_frame(), 0);
    }
    EXPECT_EQ(log_.count_containing("Could not load explosion"), 0u);
}

}  // namespace
