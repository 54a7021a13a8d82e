#pragma once
// The SDL audio device behind the audio server: float stereo at the mix rate (SDL converts to
// whatever the hardware takes). Used by the audio server only.
#include <cstddef>
#include <memory>
#include <string>

namespace engine {

/// One open SDL audio output. Closing (destruction) waits for a running callback to return.
class AudioDevice {
public:
    /// Fills `frames` interleaved stereo float frames at MIX_RATE; runs on SDL's audio thread.
    using MixFn = void (*)(void* user, float* out, std::size_t frames);

    /// Opens the default output, paused; null with `error` set when there is none.
    [[nodiscard]] static std::unique_ptr<AudioDevice> open(MixFn mix, void* user, int buffer_frames,
                                                           std::string& error);
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    /// Starts pulling frames from the mix function.
    void start();

private:
    AudioDevice() = default;
    static void _callback(void* self, unsigned char* stream, int bytes);

    unsigned id_ = 0;
    MixFn mix_ = nullptr;
    void* user_ = nullptr;
};

}  // namespace engine
