#include "game/effects/sheet_frames.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/sprite.h"

namespace {

// One sheet played once through, on its own: a sprite of `frames` frames that should end after
// `last_frame`, stepped once by `dt`.
struct SheetCase {
    int frames;
    int last_frame;
    double fps;
    int start_frame;
    double dt;
    bool expected_done;
    int expected_frame;  // when not done
};

class SheetFrames : public ::testing::TestWithParam<SheetCase> {};

TEST_P(SheetFrames, StepsByWholeFramesOrEnds) {
    const SheetCase c = GetParam();
    engine::Sprite sprite;
    sprite.set_hframes(c.frames);
    sprite.set_frame(c.start_frame);
    double timer = 0.0;
    const bool done = skyrend::advance_sheet_frames(sprite, c.dt, c.fps, timer, c.last_frame);
    EXPECT_EQ(done, c.expected_done);
    if (!c.expected_done) {
        EXPECT_EQ(sprite.frame(), c.expected_frame);
    }
    EXPECT_TRUE(std::isfinite(timer));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SheetFrames,
    ::testing::Values(SheetCase{8, 7, 12.0, 0, 0.55, false, 6},       // 6.6 frame times
                      SheetCase{8, 7, 12.0, 6, 0.2, true, 0},         // past the last frame
                      SheetCase{8, 7, 12.0, 7, 0.09, true, 0},        // the last frame's time is over
                      SheetCase{8, 7, 12.0, 3, 0.01, false, 3},       // not a whole frame yet
                      SheetCase{8, 7, 1e17, 0, 1.0 / 60, true, 0},    // 1e15 frames due at once
                      SheetCase{8, 7, 1e308, 0, 1.0 / 60, true, 0},   // an absurd rate ends it
                      SheetCase{8, 7, INFINITY, 0, 1.0 / 60, true, 0},
                      SheetCase{2, 5, 1e17, 0, 1.0 / 60, true, 0},    // a last frame the sheet lacks
                      SheetCase{8, 7, 12.0, 2, INFINITY, false, 2},   // an endless frame is dropped
                      SheetCase{8, 7, 0.0, 2, 1.0, false, 2},         // no rate: nothing moves
                      SheetCase{8, 7, NAN, 2, 1.0, false, 2}));

}  // namespace
