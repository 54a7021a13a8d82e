// Generated-sample streams: the game pushes frames, the mix drains them on the clock.
#include "engine/audio/generated_stream.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/audio/audio_server.h"

namespace engine {
namespace {

TEST(GeneratedStream, HelloFreeFramesGrowWithTheClockWhilePlaying) {
    AudioServer audio({.use_device = false});
    auto stream = std::make_shared<GeneratedStream>(GeneratedStreamSettings{.buffer_length_seconds = 0.16});
    // 0.16 s at 44100 frames a second is 7056, and an unfilled ring is free from end to end.
    EXPECT_EQ(stream->capacity_frames(), 7056u);
    EXPECT_EQ(stream->frames_available(), 7056u);

    audio.play(stream);
    for (std::size_t i = 0; i < 5292; ++i) ASSERT_TRUE(stream->push_frame(0.1f, 0.1f));  // 0.12 s fill
    EXPECT_EQ(stream->frames_available(), 1764u);

    audio.update(1.0 / 60.0);  // 735 frames played
    EXPECT_EQ(stream->frames_available(), 1764u + 735u);
    audio.update(1.0 / 60.0);
    EXPECT_EQ(stream->frames_available(), 1764u + 1470u);

    // Run dry: the voice waits, free frames top out at the capacity and nothing ends.
    audio.update(1.0);
    // Only 5292 - 1470 = 3822 frames were still queued, far fewer than the 44100 this second asks
    // for.
    EXPECT_EQ(stream->frames_available(), 7056u);
    EXPECT_EQ(audio.voice_count(), 1u);
}

TEST(GeneratedStream, NothingDrainsUntilAVoicePlaysIt) {
    AudioServer audio({.use_device = false});
    GeneratedStream stream({.buffer_length_seconds = 0.01});
    // The count is in frames, not samples: 200 floats make 100 stereo frames, well within the 441
    // that fit in 0.01 s.
    EXPECT_EQ(stream.push_frames(std::vector<float>(200, 0.2f)), 100u);
    audio.update(1.0);
    EXPECT_EQ(stream.frames_queued(), 100u);
}

TEST(GeneratedStream, FullRingRefusesFramesAndKeepsWhatItHas) {
    GeneratedStream stream({.mix_rate = 1000, .buffer_length_seconds = 0.004});  // 4 frames
    ASSERT_EQ(stream.capacity_frames(), 4u);
    const std::vector<float> six = {1, -1, 2, -2, 3, -3, 4, -4, 5, -5, 6, -6};
    // The first four frames go in and the last two are left out; the returned count tells the
    // caller how many were taken.
    EXPECT_EQ(stream.push_frames(six), 4u);
    EXPECT_FALSE(stream.push_frame(7, -7));
    EXPECT_EQ(stream.frames_available(), 0u);

    auto cursor = stream.open_cursor();
    float out[6] = {};
    // Reading three of the four frames leaves frame 4 queued and three places free, so the two
    // pushed next have to go round the ring's end and come out after it: 4, 8, 9.
    EXPECT_EQ(cursor->read(out, 3), 3u);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[5], -3.0f);
    // Wraps round the ring in order.
    EXPECT_TRUE(stream.push_frame(8, -8));
    EXPECT_TRUE(stream.push_frame(9, -9));
    EXPECT_EQ(cursor->read(out, 3), 3u);
    EXPECT_EQ(out[0], 4.0f);
    EXPECT_EQ(out[2], 8.0f);
    EXPECT_EQ(out[4], 9.0f);
    EXPECT_EQ(cursor->read(out, 3), 0u);
    // An empty ring gives zero frames but is not the end of the stream, so a voice on it waits for
    // more instead of finishing.
    EXPECT_FALSE(cursor->finished());
}

TEST(GeneratedStream, UnderrunPlaysSilenceThenResumesWithTheNextFrames) {
    AudioServer audio({.use_device = false});
    auto stream = std::make_shared<GeneratedStream>(GeneratedStreamSettings{.buffer_length_seconds = 0.1});
    audio.play(stream);
    for (int i = 0; i < 3; ++i) stream->push_frame(0.5f, -0.5f);
    std::vector<float> out(16, 99.0f);
    audio.mix(out.data(), 8);
    EXPECT_FLOAT_EQ(out[4], 0.5f);
    EXPECT_FLOAT_EQ(out[5], -0.5f);
    // Three frames fill out[0] to out[5]; from out[6] on the mix has to write zeros over the 99s.
    EXPECT_FLOAT_EQ(out[6], 0.0f);
    EXPECT_FLOAT_EQ(out[15], 0.0f);

    stream->push_frame(0.25f, 0.25f);
    audio.mix(out.data(), 8);
    // The new frame comes first in the next block: silence played during the gap is not made up
    // for by skipping frames.
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_FLOAT_EQ(out[2], 0.0f);
}

TEST(GeneratedStream, StreamAtAnotherRateDrainsAtItsOwnRate) {
    AudioServer audio({.use_device = false});
    auto stream = std::make_shared<GeneratedStream>(GeneratedStreamSettings{.mix_rate = 22050, .buffer_length_seconds = 1.0});
    audio.play(stream);
    std::vector<float> ramp;
    // The left level is the frame's own index over 22050, so a mixed sample tells which place in
    // the stream it came from.
    for (int i = 0; i < 22050; ++i) ramp.insert(ramp.end(), {static_cast<float>(i) / 22050.0f, 0.0f});
    ASSERT_EQ(stream->push_frames(ramp), 22050u);

    std::vector<float> out(4410 * 2);
    audio.mix(out.data(), 4410);  // 0.1 s of the mix takes about 0.1 s of the stream
    // At half the mix rate, 4410 output frames use up 2205 stream frames; the wide tolerance lets
    // the exact number taken differ a little.
    EXPECT_NEAR(static_cast<double>(stream->frames_queued()), 22050.0 - 2205.0, 300.0);
    // Linear interpolation: every second output frame lies between two input frames.
    EXPECT_NEAR(out[2000 * 2], 1000.0f / 22050.0f, 1.5f / 22050.0f);
    // Output frame 2001 falls at stream position 2001 / 2 = 1000.5, halfway between two pushed
    // frames.
    EXPECT_NEAR(out[2001 * 2], 1000.5f / 22050.0f, 1.5f / 22050.0f);
}

}  // namespace
}  // namespace engine
