// The window's frame pace and drawing decisions, on given frame times (no clock is read).
#include "engine/app/frame_pacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace engine {
namespace {

constexpr double HZ60 = 1.0 / 60.0;

TEST(FramePacer, AnUnknownOrAbsurdRefreshRateCountsAsSixty) {
    struct Case {
        int reported;
        int usable;
    };
    for (const Case c : {Case{0, 60}, Case{-1, 60}, Case{59, 59}, Case{60, 60}, Case{144, 144}, Case{240, 240},
                         Case{1000, 1000}, Case{1001, 60}, Case{2147483647, 60}}) {
        EXPECT_EQ(usable_refresh_hz(c.reported), c.usable) << c.reported;
    }
    EXPECT_DOUBLE_EQ(FramePacer(false, 0).frame_period(), HZ60);
    EXPECT_DOUBLE_EQ(FramePacer(false, 144).frame_period(), 1.0 / 144.0);
}

TEST(FramePacer, WithoutVsyncEachFrameWaitsOutTheRestOfOneRefresh) {
    struct Case {
        int hz;
        double took;
        double wait;
    };
    for (const Case c : {Case{60, 0.004, HZ60 - 0.004}, Case{60, 0.0, HZ60}, Case{144, 0.002, 1.0 / 144.0 - 0.002},
                         Case{0, 0.010, HZ60 - 0.010},  // unknown refresh: 60 Hz
                         Case{60, 0.020, 0.0},           // a slow frame waits for nothing
                         Case{60, -1.0, HZ60}}) {        // a clock that went back: a frame of no time
        FramePacer pacer(false, c.hz);
        EXPECT_FALSE(pacer.vsync_paces());
        EXPECT_TRUE(pacer.should_draw());
        EXPECT_NEAR(pacer.wait_after_frame(c.took), c.wait, 1e-12) << c.hz << " Hz, " << c.took << " s";
    }
}

TEST(FramePacer, AWorkingVsyncIsLeftToPaceTheFrames) {
    FramePacer pacer(true, 60);
    // Presents that wait make frames of about one refresh, a little more or less.
    for (int i = 0; i < 10 * FramePacer::VSYNC_CHECK_FRAMES; ++i) {
        const double took = i % 3 == 0 ? HZ60 * 0.9 : HZ60 * 1.05;
        EXPECT_EQ(pacer.wait_after_frame(took), 0.0) << "frame " << i;
    }
    EXPECT_TRUE(pacer.vsync_paces());
    // A few quick frames (a driver that queues some presents) change nothing.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pacer.wait_after_frame(0.001), 0.0);
    for (int i = 0; i < FramePacer::VSYNC_CHECK_FRAMES; ++i) (void)pacer.wait_after_frame(HZ60);
    EXPECT_TRUE(pacer.vsync_paces());
}

TEST(FramePacer, AClaimedVsyncWhosePresentsDoNotWaitIsFoundOutAndTheClockPacesInstead) {
    // A virtual X server takes the swap interval and never waits: 200 frames a second.
    FramePacer pacer(true, 60);
    int frames_until_found = 0;
    double wait = -1.0;
    while (pacer.vsync_paces() && frames_until_found < 10 * FramePacer::VSYNC_CHECK_FRAMES) {
        wait = pacer.wait_after_frame(0.005);
        ++frames_until_found;
        if (pacer.vsync_paces()) {
            EXPECT_EQ(wait, 0.0) << "frame " << frames_until_found;
        }
    }
    EXPECT_FALSE(pacer.vsync_paces());
    EXPECT_EQ(frames_until_found, FramePacer::VSYNC_CHECK_FRAMES);
    EXPECT_NEAR(wait, HZ60 - 0.005, 1e-12) << "the frame that finds out waits already";
    EXPECT_NEAR(pacer.wait_after_frame(0.005), HZ60 - 0.005, 1e-12);
    // For good: frames that now last a refresh because of the waits do not bring vsync back.
    for (int i = 0; i < 3 * FramePacer::VSYNC_CHECK_FRAMES; ++i) (void)pacer.wait_after_frame(HZ60);
    EXPECT_FALSE(pacer.vsync_paces());
}

TEST(FramePacer, WithoutTheDisplaysRateAClaimedVsyncIsTrusted) {
    // A 144 Hz display that does not say its rate: its fast frames are vsync's, not a flaw of it.
    FramePacer pacer(true, 0);
    for (int i = 0; i < 10 * FramePacer::VSYNC_CHECK_FRAMES; ++i) EXPECT_EQ(pacer.wait_after_frame(1.0 / 144.0), 0.0);
    EXPECT_TRUE(pacer.vsync_paces());
    // Once the display says it refreshes at 60 Hz, the same frames give the presents away.
    pacer.set_refresh_hz(60);
    for (int i = 0; i < FramePacer::VSYNC_CHECK_FRAMES; ++i) (void)pacer.wait_after_frame(0.005);
    EXPECT_FALSE(pacer.vsync_paces());
}

TEST(FramePacer, AMinimisedOrHiddenWindowIsNotDrawnAndKeepsTheDisplaysPaceOnTheClock) {
    for (const bool vsync : {false, true}) {
        FramePacer pacer(vsync, 60);
        pacer.set_window_visible(false);
        EXPECT_FALSE(pacer.should_draw());
        // Nothing presented, so nothing waits for the display: the clock does, vsync or not.
        EXPECT_NEAR(pacer.wait_after_frame(0.001), HZ60 - 0.001, 1e-12) << "vsync " << vsync;
        // Many quick frames while hidden say nothing about vsync.
        for (int i = 0; i < 5 * FramePacer::VSYNC_CHECK_FRAMES; ++i) (void)pacer.wait_after_frame(0.0005);
        EXPECT_EQ(pacer.vsync_paces(), vsync);
        pacer.set_window_visible(true);
        EXPECT_TRUE(pacer.should_draw());
        EXPECT_NEAR(pacer.wait_after_frame(0.004), vsync ? 0.0 : HZ60 - 0.004, 1e-12) << "vsync " << vsync;
    }
}

TEST(FramePacer, ANewDisplaySetsANewPace) {
    FramePacer pacer(false, 60);
    pacer.set_refresh_hz(144);
    EXPECT_NEAR(pacer.wait_after_frame(0.001), 1.0 / 144.0 - 0.001, 1e-12);
    pacer.set_refresh_hz(0);
    EXPECT_NEAR(pacer.wait_after_frame(0.001), HZ60 - 0.001, 1e-12);
}

}  // namespace
}  // namespace engine
