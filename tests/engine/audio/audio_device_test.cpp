// The server over a real SDL device thread (SDL's dummy driver), and the fall-back to the null
// output when no device opens.
#include "engine/audio/audio_device.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/audio/audio_server.h"
#include "engine/audio/generated_stream.h"
#include "engine/audio/sample_stream.h"
#include "engine/core/log.h"

namespace engine {
namespace {

/// Selects an SDL audio driver for the life of the object.
class AudioDriverHint {
public:
    explicit AudioDriverHint(const char* driver) { SDL_SetHint(SDL_HINT_AUDIODRIVER, driver); }
    ~AudioDriverHint() { SDL_ResetHint(SDL_HINT_AUDIODRIVER); }
};

/// Polls `done` every few milliseconds for up to five seconds of wall time.
template <class F>
bool eventually(F done) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(AudioDevice, DeviceThreadDrainsStreamsAndEventsArriveOnTheGameThread) {
    AudioDriverHint dummy("dummy");
    AudioServer audio({.use_device = true, .device_buffer_frames = 256});
    ASSERT_TRUE(audio.has_device());

    auto generated = std::make_shared<GeneratedStream>(GeneratedStreamSettings{.buffer_length_seconds = 0.05});
    audio.play(generated);
    while (generated->push_frame(0.1f, 0.1f)) {
    }
    EXPECT_TRUE(eventually([&] { return generated->frames_available() > 0; }));

    std::thread::id called_on;
    const VoiceId shot = audio.play(std::make_shared<SampleStream>(std::vector<float>(441 * 2, 0.2f)), {},
                                    [&] { called_on = std::this_thread::get_id(); });
    EXPECT_TRUE(eventually([&] { return !audio.is_playing(shot); }));
    EXPECT_EQ(called_on, std::thread::id{});  // nothing runs on the device thread
    audio.update(0.0);
    EXPECT_EQ(called_on, std::this_thread::get_id());
}

TEST(AudioDevice, NoDeviceWarnsAndFallsBackToTheNullOutput) {
    AudioDriverHint missing("no_such_driver");
    LogCapture log;
    AudioServer audio({.use_device = true});
    EXPECT_FALSE(audio.has_device());
    EXPECT_EQ(log.warning_count(), 1u);
    EXPECT_EQ(log.count_containing("Could not open the audio device"), 1u);

    auto generated = std::make_shared<GeneratedStream>(GeneratedStreamSettings{.buffer_length_seconds = 0.1});
    audio.play(generated);
    while (generated->push_frame(0.1f, 0.1f)) {
    }
    audio.update(0.05);
    EXPECT_EQ(generated->frames_available(), 2205u);
}

// A browser lets a page make sound only after a gesture: until then the null output keeps the
// game clock's pace, and the first gesture (not a later one) opens the device, where the voices
// go on from where they were.
TEST(AudioDevice, WaitingForAGestureMixesOnTheGameClockThenOpensTheDeviceOnce) {
    AudioDriverHint dummy("dummy");
    AudioServer audio({.use_device = true, .device_buffer_frames = 256, .wait_for_gesture = true});
    EXPECT_FALSE(audio.has_device());

    auto generated = std::make_shared<GeneratedStream>(GeneratedStreamSettings{.buffer_length_seconds = 1.0});
    audio.play(generated);
    const auto fill = [&] {
        while (generated->push_frame(0.1f, 0.1f)) {
        }
    };
    fill();
    audio.update(0.05);
    EXPECT_EQ(generated->frames_available(), 2205u);  // drained by the game clock
    const VoiceId music = audio.play(std::make_shared<SampleStream>(std::vector<float>(44100 * 2, 0.2f)));

    audio.user_gesture();
    ASSERT_TRUE(audio.has_device());
    EXPECT_TRUE(audio.is_playing(music));
    fill();
    audio.advance(10.0);  // the clock no longer drains: a second of sound is not gone at once
    EXPECT_LT(generated->frames_available(), 44100u);
    EXPECT_TRUE(eventually([&] { return generated->frames_available() > 0; }));  // the device does
    audio.user_gesture();  // later gestures change nothing
    EXPECT_TRUE(audio.has_device());
}

}  // namespace
}  // namespace engine
