// The audio server on its null output: pull the mix and measure it.
#include "engine/audio/audio_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/generated_stream.h"
#include "engine/audio/sample_stream.h"

namespace engine {
namespace {

/// A stream holding `frames` frames of the constant level `left`, `right`.
std::shared_ptr<SampleStream> constant_stream(std::size_t frames, float left = 0.5f, float right = 0.5f) {
    std::vector<float> data(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        data[i * 2] = left;
        data[i * 2 + 1] = right;
    }
    return std::make_shared<SampleStream>(std::move(data));
}

// The buffer starts at 99, far outside any level used here, so a sample that the mix leaves
// unwritten, or adds to instead of overwriting, shows up in the checks. Samples are interleaved:
// frame i has its left sample at i * 2 and its right one at i * 2 + 1.
std::vector<float> pull(AudioServer& server, std::size_t frames) {
    std::vector<float> out(frames * 2, 99.0f);
    server.mix(out.data(), frames);
    return out;
}

// Takes both channels together, so a result of exactly 0 means that no sample on either side made
// a sound.
float peak(const std::vector<float>& samples) {
    float p = 0.0f;
    for (float s : samples) p = std::max(p, std::abs(s));
    return p;
}

TEST(AudioServer, HelloPlaysAStreamOnABusAndPullsTheMix) {
    AudioServer audio({.use_device = false});
    EXPECT_FALSE(audio.has_device());
    ASSERT_TRUE(audio.add_bus("SFX"));
    // Master is there without being added and comes first; added buses follow it.
    EXPECT_EQ(audio.bus_names(), (std::vector<std::string>{"Master", "SFX"}));

    const VoiceId shot = audio.play(constant_stream(1000, 0.25f, -0.5f), {.bus = "SFX"});
    ASSERT_TRUE(shot.valid());
    EXPECT_TRUE(audio.is_playing(shot));

    const auto out = pull(audio, 100);
    for (std::size_t i = 0; i < 100; ++i) {
        EXPECT_FLOAT_EQ(out[i * 2], 0.25f);
        EXPECT_FLOAT_EQ(out[i * 2 + 1], -0.5f);
    }
}

TEST(AudioServer, BusGainInDecibelsScalesAmplitudeAtOnce) {
    AudioServer audio({.use_device = false});
    ASSERT_TRUE(audio.add_bus("SFX"));
    audio.play(constant_stream(10000, 0.8f, 0.8f), {.bus = "SFX", .loop = true});
    // Sample 10 is the left channel of frame 5. The voice loops, so no pull in this test can run
    // off its end.
    EXPECT_FLOAT_EQ(pull(audio, 64)[10], 0.8f);

    audio.set_bus_volume_db("SFX", -6.02);
    EXPECT_DOUBLE_EQ(audio.bus_volume_db("SFX"), -6.02);
    // A gain in decibels is 10^(dB / 20): -6.02 dB is about 0.5, which turns 0.8 into 0.4, and -20
    // dB is 0.1, which gives 0.08. Reading so early in the block leaves no room for a slow slide
    // to the new gain.
    EXPECT_NEAR(pull(audio, 64)[10], 0.4f, 0.001f);  // the very next frames are halved

    audio.set_bus_volume_db("SFX", -20.0);
    EXPECT_NEAR(pull(audio, 64)[10], 0.08f, 0.0001f);
}

TEST(AudioServer, MutedBusIsSilentAndSilencesBusesFeedingIt) {
    AudioServer audio({.use_device = false});
    ASSERT_TRUE(audio.add_bus("SFX"));
    // The second argument is the bus this one feeds, so Voices reaches Master through SFX, and
    // muting SFX has to silence both voices.
    ASSERT_TRUE(audio.add_bus("Voices", "SFX"));
    audio.play(constant_stream(10000, 0.25f, 0.25f), {.bus = "Voices"});
    audio.play(constant_stream(10000, 0.25f, 0.25f), {.bus = "SFX"});
    EXPECT_FLOAT_EQ(pull(audio, 64)[0], 0.5f);  // both voices

    audio.set_bus_mute("SFX", true);
    EXPECT_TRUE(audio.is_bus_muted("SFX"));
    EXPECT_EQ(peak(pull(audio, 256)), 0.0f);

    audio.set_bus_mute("SFX", false);
    // The mute now sits one step up the chain: it takes out the first voice and leaves SFX's own
    // voice at 0.25.
    audio.set_bus_mute("Voices", true);
    EXPECT_FLOAT_EQ(pull(audio, 64)[0], 0.25f);  // only the voice straight on SFX
}

TEST(AudioServer, BusGainsMultiplyAlongTheChainToMaster) {
    AudioServer audio({.use_device = false});
    ASSERT_TRUE(audio.add_bus("SFX"));
    ASSERT_TRUE(audio.add_bus("Engines", "SFX"));
    audio.set_bus_volume_db("SFX", -6.0206);
    audio.set_bus_volume_db("Engines", -6.0206);
    audio.set_bus_volume_db("Master", -6.0206);
    audio.play(constant_stream(1000, 0.8f, 0.8f), {.bus = "Engines"});
    // Three buses at half amplitude each: 0.8 * 0.5 * 0.5 * 0.5 = 0.1. Leaving any one of them out
    // would give 0.2.
    EXPECT_NEAR(pull(audio, 16)[0], 0.1f, 0.0001f);
}

TEST(AudioServer, AddBusRefusesTakenNamesAndUnknownSends) {
    AudioServer audio({.use_device = false});
    EXPECT_FALSE(audio.add_bus("Master"));
    EXPECT_FALSE(audio.add_bus(""));
    EXPECT_FALSE(audio.add_bus("Music", "Nowhere"));
    EXPECT_TRUE(audio.add_bus("SFX"));
    EXPECT_FALSE(audio.add_bus("SFX"));
    // A refused add must leave nothing behind: Music failed on its unknown send, so the name is
    // still free and the two buses counted are Master and SFX.
    EXPECT_FALSE(audio.has_bus("Music"));
    EXPECT_EQ(audio.bus_names().size(), 2u);
}

TEST(AudioServer, VoiceOnAnUnknownBusPlaysOnMaster) {
    AudioServer audio({.use_device = false});
    audio.play(constant_stream(100), {.bus = "NoSuchBus"});
    // A wrong bus name costs the routing, not the sound: the voice is heard at its full 0.5.
    EXPECT_FLOAT_EQ(pull(audio, 8)[0], 0.5f);
}

TEST(AudioServer, VoiceVolumeAndPan) {
    struct Case {
        double volume_db, pan;
        float left, right;
    };
    // Pan is a balance: the side panned towards keeps its full level and the other is scaled by 1
    // - |pan|. At pan 0.5 the left falls to 0.5 * 0.5 = 0.25 while the right stays at 0.5, and -3
    // gives the same result as -1.
    const Case cases[] = {
        {0.0, 0.0, 0.5f, 0.5f},     {-6.0206, 0.0, 0.25f, 0.25f}, {0.0, -1.0, 0.5f, 0.0f},
        {0.0, 1.0, 0.0f, 0.5f},     {0.0, 0.5, 0.25f, 0.5f},      {0.0, -3.0, 0.5f, 0.0f},  // clamped
    };
    for (const Case& c : cases) {
        // Each case gets its own server, since a voice left over from the case before would add to
        // the sum.
        AudioServer audio({.use_device = false});
        audio.play(constant_stream(100), {.volume_db = c.volume_db, .pan = c.pan});
        const auto out = pull(audio, 4);
        EXPECT_NEAR(out[0], c.left, 1e-4) << c.volume_db << " dB, pan " << c.pan;
        EXPECT_NEAR(out[1], c.right, 1e-4) << c.volume_db << " dB, pan " << c.pan;
    }
}

TEST(AudioServer, VoiceSettersApplyWhilePlaying) {
    AudioServer audio({.use_device = false});
    ASSERT_TRUE(audio.add_bus("SFX"));
    audio.set_bus_mute("SFX", true);
    const VoiceId v = audio.play(constant_stream(10000), {.bus = "SFX"});
    EXPECT_EQ(peak(pull(audio, 8)), 0.0f);
    // The voice starts on a muted bus, so it can only be heard if the move to Master takes effect
    // while it plays. Half volume and full right pan then leave 0 on the left and 0.5 * 0.5 = 0.25
    // on the right.
    audio.set_voice_bus(v, "Master");
    audio.set_voice_volume_db(v, -6.0206);
    audio.set_voice_pan(v, 1.0);
    const auto out = pull(audio, 8);
    EXPECT_NEAR(out[0], 0.0f, 1e-6);
    EXPECT_NEAR(out[1], 0.25f, 1e-4);
}

// Four voices at half scale sum to twice full scale: the limiter holds the output at its
// −1 dBFS ceiling, the two channels in step, instead of flattening it against ±1.
TEST(AudioServer, AnOverloadedSumIsLimitedBelowFullScale) {
    AudioServer audio({.use_device = false});
    for (int i = 0; i < 4; ++i) audio.play(constant_stream(100, 0.5f, -0.25f));
    const auto out = pull(audio, 4);
    // The sums are 2.0 and -1.0. The louder side sets the gain, 0.891 / 2.0 = 0.4455, which brings
    // the right to -0.4455. This is the very first frame, so the limiter may not take time to
    // react.
    EXPECT_NEAR(out[0], 0.891f, 1e-4);
    EXPECT_NEAR(out[1], -0.891f / 2.0f, 1e-4) << "one gain for both channels: the balance stays";
    EXPECT_LT(peak(out), 1.0f);

    AudioServer clamped({.use_device = false, .master_limiter = false});
    for (int i = 0; i < 4; ++i) clamped.play(constant_stream(100, 0.5f, -0.5f));
    const auto hard = pull(clamped, 4);
    EXPECT_FLOAT_EQ(hard[0], 1.0f) << "without the limiter the sum is only clamped";
    EXPECT_FLOAT_EQ(hard[1], -1.0f);
}

TEST(AudioServer, OneShotReportsFinishedOnceOnDeliveryAfterItsLength) {
    AudioServer audio({.use_device = false});
    int finished = 0;
    const VoiceId v = audio.play(constant_stream(4410), {}, [&] { ++finished; });  // 0.1 s

    audio.update(0.05);
    EXPECT_TRUE(audio.is_playing(v));
    EXPECT_EQ(finished, 0);

    // Unlike update, advance only moves the clock and mixes. The voice stops playing here but
    // stays in the count until deliver_events has called its callback, which is why voice_count is
    // still 1 below.
    audio.advance(0.05);  // the last frame is mixed here, but nothing is called from the mix
    EXPECT_FALSE(audio.is_playing(v));
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(audio.voice_count(), 1u);

    audio.deliver_events();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(audio.voice_count(), 0u);
    for (int i = 0; i < 5; ++i) audio.update(0.1);
    EXPECT_EQ(finished, 1);
}

TEST(AudioServer, NullClockCarriesFractionsOfAFrame) {
    AudioServer audio({.use_device = false});
    int finished = 0;
    audio.play(constant_stream(735), {}, [&] { ++finished; });  // one 60 Hz frame of sound
    for (int i = 0; i < 59; ++i) audio.update(1.0 / 3600.0);  // 12.25 frames each: 722.75 in all
    EXPECT_EQ(finished, 0);
    // If each update dropped its quarter frame, sixty of them would play 60 * 12 = 720 frames and
    // the voice would not end here.
    audio.update(1.0 / 3600.0);  // 735
    EXPECT_EQ(finished, 1);
}

TEST(AudioServer, StopEndsAVoiceWithoutItsCallbackAndStaleHandlesAreIgnored) {
    AudioServer audio({.use_device = false});
    int finished = 0;
    const VoiceId first = audio.play(constant_stream(100), {}, [&] { ++finished; });
    audio.stop(first);
    EXPECT_FALSE(audio.is_playing(first));
    // The pull is longer than the 100-frame stream, so it shows that the voice stopped at once
    // instead of playing out its rest.
    EXPECT_EQ(peak(pull(audio, 200)), 0.0f);
    audio.update(1.0);
    EXPECT_EQ(finished, 0);

    // The slot is reused; the old handle must not reach the new voice.
    const VoiceId second = audio.play(constant_stream(10000));
    EXPECT_EQ(second.slot, first.slot);
    // A handle therefore has to hold more than its slot, or the calls on the old one below would
    // stop the new voice or turn it down by 80 dB.
    EXPECT_NE(second, first);
    audio.stop(first);
    audio.set_voice_volume_db(first, -80.0);
    EXPECT_TRUE(audio.is_playing(second));
    EXPECT_FLOAT_EQ(pull(audio, 4)[0], 0.5f);

    // Playing no stream gives back an invalid handle, and asking about a default one is allowed:
    // it is simply not playing.
    EXPECT_FALSE(audio.play(nullptr).valid());
    EXPECT_FALSE(audio.is_playing(VoiceId{}));
}

TEST(AudioServer, CallbackMayStartAnotherVoice) {
    AudioServer audio({.use_device = false});
    auto tone = constant_stream(441);
    VoiceId next;
    audio.play(tone, {}, [&] { next = audio.play(tone); });
    // 0.01 s is 441 frames, the whole tone, so the voice ends and its callback runs inside this
    // one update. Delivery must therefore cope with a voice being added while it is under way.
    audio.update(0.01);
    ASSERT_TRUE(next.valid());
    EXPECT_TRUE(audio.is_playing(next));
}

TEST(AudioServer, PausedVoiceHoldsItsPlaceAndIsStillPlaying) {
    AudioServer audio({.use_device = false});
    int finished = 0;
    const VoiceId v = audio.play(constant_stream(441), {}, [&] { ++finished; });
    audio.update(0.005);  // half of it
    audio.set_voice_paused(v, true);
    EXPECT_EQ(peak(pull(audio, 16)), 0.0f);
    audio.update(1.0);
    EXPECT_TRUE(audio.is_playing(v));
    EXPECT_EQ(finished, 0);

    audio.set_voice_paused(v, false);
    // 0.009 s of unpaused time makes 396.9 frames, short of the 441. The last 0.001 s adds 44.1
    // and reaches the end exactly, so the paused second must not count and no fraction may get
    // lost.
    audio.update(0.004);
    EXPECT_EQ(finished, 0);
    audio.update(0.001);
    EXPECT_EQ(finished, 1);
}

TEST(AudioServer, LoopingVoiceWrapsWithoutFinishing) {
    AudioServer audio({.use_device = false});
    std::vector<float> ramp;
    for (int i = 0; i < 3; ++i) ramp.insert(ramp.end(), {0.1f * (i + 1), 0.0f});
    int finished = 0;
    audio.play(std::make_shared<SampleStream>(ramp), {.loop = true}, [&] { ++finished; });
    // Seven frames from a three-frame stream wrap twice within a single mix call, with no gap or
    // repeated frame at the seam.
    const auto out = pull(audio, 7);
    const float expected[] = {0.1f, 0.2f, 0.3f, 0.1f, 0.2f, 0.3f, 0.1f};
    for (int i = 0; i < 7; ++i) EXPECT_FLOAT_EQ(out[static_cast<std::size_t>(i) * 2], expected[i]);
    audio.update(1.0);
    EXPECT_EQ(finished, 0);

    // An empty looping stream ends instead of spinning.
    audio.play(std::make_shared<SampleStream>(std::vector<float>{}), {.loop = true}, [&] { ++finished; });
    // The one call comes from the empty voice, which counts as having ended by itself; the ramp is
    // still looping.
    audio.update(0.01);
    EXPECT_EQ(finished, 1);
}

TEST(AudioServer, StopAllEndsEveryVoiceSilently) {
    AudioServer audio({.use_device = false});
    int finished = 0;
    for (int i = 0; i < 3; ++i) audio.play(constant_stream(100), {}, [&] { ++finished; });
    audio.stop_all();
    // Stopped voices leave the count at once, while one that ends by itself stays until its event
    // is delivered.
    EXPECT_EQ(audio.voice_count(), 0u);
    audio.update(1.0);
    EXPECT_EQ(finished, 0);
}

TEST(AudioServer, StreamsPlayTogetherAndLiveWhileAVoiceHoldsThem) {
    AudioServer audio({.use_device = false});
    auto generated = std::make_shared<GeneratedStream>(GeneratedStreamSettings{.buffer_length_seconds = 0.01});
    std::weak_ptr<GeneratedStream> watch = generated;
    audio.play(generated);
    audio.play(constant_stream(100, 0.25f, 0.25f));
    // Pushes until the ring is full, when push_frame returns false; nothing drains it meanwhile,
    // as this server mixes only when asked.
    while (generated->push_frame(0.5f, 0.5f)) {
    }
    generated.reset();
    ASSERT_FALSE(watch.expired());  // the voice keeps it
    EXPECT_FLOAT_EQ(pull(audio, 4)[0], 0.75f);
    audio.stop_all();
    // The voice held the last reference, so stopping it must let go of the stream right away,
    // without waiting for an update.
    EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace engine
