/*
 * Checks the puff of dust shown on landing: a strip of frames played once, after which the node
 * removes itself. The sheet's path, column count, rate and z-index come from the [paratrooper]
 * section, so each test writes the image and game.ini before it spawns the scene. Loading happens
 * on spawn, and a failed load is logged but still leaves a node that must go away.
 */
#include "game/effects/landing_dust.h"

#include <gtest/gtest.h>

#include "tests/game/effects/effect_fixture.h"

namespace {

using skyrend::LandingDust;

class LandingDustTest : public skyrend_test::EffectTest {};

TEST_F(LandingDustTest, HelloAFourFramePuffLastsAQuarterSecond) {
    write_png("troops/dust.png", 128, 32);
    write_game_ini("[paratrooper]\nlanding_dust_image = \"dust.png\"\nsprite_directory = \"pack://troops/\"\n"
                   "landing_dust_z_index = 3\n");
    LandingDust* dust = spawn<LandingDust>(LandingDust::SCENE_NAME);
    dust->setup({500.0, 618.0}, 0.8);
    EXPECT_EQ(dust->position(), (engine::Vec2{500.0, 618.0}));
    EXPECT_EQ(dust->scale(), (engine::Vec2{0.8, 0.8}));
    EXPECT_EQ(dust->hframes(), 4);
    EXPECT_EQ(dust->vframes(), 1);
    EXPECT_EQ(dust->frame_size(), (engine::Vec2{32.0, 32.0}));
    EXPECT_EQ(dust->last_frame(), 3);
    EXPECT_EQ(dust->z_index(), 3);

    // Four frames in a quarter second are 16 per second, so 15/64 s is 3.75 frame times: index 3,
    // not yet finished.
    step(15);  // 0.234 s: the fourth frame
    EXPECT_EQ(dust->frame(), 3);
    EXPECT_TRUE(present("LandingDust"));
    step(2);  // past 0.25 s
    EXPECT_FALSE(present("LandingDust"));
}

TEST_F(LandingDustTest, ThePathRuleJoinsTheDirectory) {
    write_png("dust_here.png", 40, 10);
    write_png("troops/dust_there.png", 40, 10);
    const struct {
        const char* image;
        const char* directory;
        bool loads;
    } cases[] = {{"pack://dust_here.png", "pack://nowhere", true},  // a pack path ignores the directory
                 {"dust_there.png", "pack://troops/", true},       // one trailing "/" dropped
                 {"dust_there.png", "pack://troops", true},
                 {"dust_here.png", "", false},                      // bare name, used unchanged
                 {"", "pack://troops", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        // The log collects across cases, so it is emptied to let each case count only its own
        // warning.
        log_.clear();
        write_game_ini(std::string("[paratrooper]\nlanding_dust_image = \"") + c.image + "\"\nsprite_directory = \"" +
                       c.directory + "\"\nlanding_dust_columns = 0\n");
        LandingDust* dust = spawn<LandingDust>(LandingDust::SCENE_NAME);
        EXPECT_EQ(dust->texture() != nullptr, c.loads);
        EXPECT_EQ(log_.count_containing("Could not load landing dust sheet."), c.loads ? 0u : 1u);
        if (c.loads) {
            EXPECT_EQ(dust->last_frame(), 0);  // columns of 0 count as one
        }
        // One second is far longer than a single frame lasts, so the node must be gone whether the
        // sheet loaded or not.
        step(64);
        EXPECT_FALSE(present("LandingDust"));
    }
}

TEST_F(LandingDustTest, NoFramesPerSecondRemovesItInTheFirstUpdate) {
    write_png("dust.png", 40, 10);
    write_game_ini("[paratrooper]\nlanding_dust_image = \"pack://dust.png\"\nlanding_dust_fps = -1.0\n");
    spawn<LandingDust>(LandingDust::SCENE_NAME);
    // Spawning alone doesn't remove it; that waits for the first update. With a negative rate no
    // frame would ever advance, so the end can't depend on reaching the last one.
    EXPECT_TRUE(present("LandingDust"));
    step();
    EXPECT_FALSE(present("LandingDust"));
}

}  // namespace
