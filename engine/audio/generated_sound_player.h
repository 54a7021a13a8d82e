#pragma once
// A sound player for sound the game synthesises as it goes: it owns a generated-sample stream
// and passes frames into it.
//
//   auto& engine = aircraft.create_child<GeneratedSoundPlayer>(
//       "EngineSound", GeneratedStreamSettings{.mix_rate = 44100, .buffer_length_seconds = 0.16});
//   engine.set_bus("SFX");
//   engine.play();
//   for (std::size_t n = engine.free_frames(); n > 0; --n) engine.push_frame(l, r);   // each frame
#include <cstddef>
#include <memory>
#include <span>
#include <string>

#include "engine/audio/generated_stream.h"
#include "engine/audio/sound_player.h"

namespace engine {

class GeneratedSoundPlayer : public SoundPlayer {
public:
    explicit GeneratedSoundPlayer(std::string name = "GeneratedSoundPlayer", GeneratedStreamSettings settings = {});

    /// Its stream is its own generator; it cannot be replaced.
    void set_stream(std::shared_ptr<AudioStream>) = delete;

    /// The generator (shared with the voice while it plays).
    const std::shared_ptr<GeneratedStream>& generator() const { return generator_; }
    /// Frames that can be pushed now: the free part of the ring buffer.
    std::size_t free_frames() const { return generator_->frames_available(); }
    /// Appends one stereo frame; false when the buffer is full.
    bool push_frame(float left, float right) { return generator_->push_frame(left, right); }
    /// Appends interleaved stereo frames while there is room; how many frames were taken.
    std::size_t push_frames(std::span<const float> interleaved) { return generator_->push_frames(interleaved); }

private:
    std::shared_ptr<GeneratedStream> generator_;
};

}  // namespace engine
