#pragma once
// A stream the game synthesises frame by frame: the game thread pushes stereo frames into a ring
// buffer and the voice playing it drains the buffer as the mix goes on. When the buffer runs dry the
// voice plays silence and waits for more; it never finishes by itself.
//
//   auto tone = std::make_shared<GeneratedStream>(GeneratedStreamSettings{.buffer_length_seconds = 0.18});
//   VoiceId voice = server.play(tone, {.volume_db = -9.0, .bus = "SFX"});
//   for (std::size_t n = tone->frames_available(); n > 0; --n) tone->push_frame(s, s);   // each frame
#include <atomic>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "engine/audio/audio_stream.h"

namespace engine {

/// Settings of a generated stream, fixed at creation.
struct GeneratedStreamSettings {
    int mix_rate = MIX_RATE;              ///< frames per second of the pushed frames (≥ 1)
    double buffer_length_seconds = 0.5;   ///< ring buffer length in seconds (at least one frame)
};

/// Ring buffer of pushed stereo frames. One thread pushes (the game thread), the mix drains it;
/// no lock is taken on either side.
class GeneratedStream final : public AudioStream {
public:
    explicit GeneratedStream(GeneratedStreamSettings settings = {});

    int rate() const override { return rate_; }
    double length_seconds() const override { return 0.0; }
    [[nodiscard]] std::unique_ptr<StreamCursor> open_cursor() const override;

    /// Ring size in frames: round(mix_rate × buffer_length_seconds), at least 1.
    std::size_t capacity_frames() const { return capacity_; }
    /// Free frames in the ring: how many can be pushed now.
    std::size_t frames_available() const;
    /// Frames pushed and not yet played.
    std::size_t frames_queued() const;
    /// Appends one stereo frame; false (and nothing stored) when the ring is full.
    bool push_frame(float left, float right);
    /// Appends interleaved stereo frames while there is room; returns how many frames were taken.
    std::size_t push_frames(std::span<const float> interleaved);

private:
    friend class GeneratedCursor;
    /// Takes up to `frames` queued frames into `out` (null: drops them); consuming side only.
    std::size_t _pop(float* out, std::size_t frames) const;

    int rate_;
    std::size_t capacity_;
    std::vector<float> ring_;                     // capacity_ × 2 floats
    std::atomic<std::size_t> written_{0};         // frames ever pushed (producer side)
    mutable std::atomic<std::size_t> consumed_{0};  // frames ever played (consumer side)
};

}  // namespace engine
