#pragma once
// A sound held whole in memory as float stereo frames at the mix rate: decoded WAV files and
// sounds built from 16-bit samples (the button hover sound, for instance).
//
//   std::vector<std::int16_t> pcm = make_hover_samples();           // mono, 22 050 Hz
//   auto hover = make_pcm16_stream(pcm, 1, 22050);                  // resampled to MIX_RATE
//   if (hover) server.play(hover, {.bus = "SFX"});
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/audio/audio_stream.h"

namespace engine {

/// Immutable in-memory sound: interleaved stereo float frames at MIX_RATE.
class SampleStream final : public AudioStream {
public:
    /// Takes interleaved stereo frames at MIX_RATE (an odd trailing value is dropped).
    explicit SampleStream(std::vector<float> interleaved_frames);

    int rate() const override { return MIX_RATE; }
    double length_seconds() const override { return static_cast<double>(frame_count()) / MIX_RATE; }
    [[nodiscard]] std::unique_ptr<StreamCursor> open_cursor() const override;

    /// Number of stereo frames.
    std::size_t frame_count() const { return samples_.size() / 2; }
    /// The frames, interleaved left, right; valid while the stream lives.
    std::span<const float> samples() const { return samples_; }

private:
    std::vector<float> samples_;
};

/// A sound from signed 16-bit samples (1 or 2 interleaved channels, any rate ≥ 1 Hz),
/// converted to the mix format; null when the channel count or rate is unusable.
[[nodiscard]] std::shared_ptr<SampleStream> make_pcm16_stream(std::span<const std::int16_t> samples,
                                                              int channels, int rate);

/// Converts raw PCM in an SDL audio format (`SDL_AudioFormat` value) to interleaved stereo
/// floats at MIX_RATE; nullopt when SDL cannot convert it.
[[nodiscard]] std::optional<std::vector<float>> convert_to_mix_format(const void* data, std::size_t bytes,
                                                                      std::uint16_t sdl_format, int channels,
                                                                      int rate);

}  // namespace engine
