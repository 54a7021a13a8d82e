#pragma once
// Ogg Vorbis sound, decoded while it plays: the stream keeps the compressed file and each voice
// decodes its own way through it. Music is the main user: a three-minute stereo track costs about
// 3 MB this way against about 32 MB decoded once into 16-bit samples (63 MB as floats), and
// starting it costs only the header parse instead of decoding the whole track on the game thread.
// Decoded by the reference decoder, libvorbisfile (fuzzed upstream), within the sound limits.
// Measured (bench/audio_decode_bench): each playing voice holds about 150 KB and decodes a second
// of stereo music in about 1.9 ms of one core (0.2 %); opening a cursor takes about 0.15 ms.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/audio/audio_stream.h"

namespace engine {

/// Immutable Ogg Vorbis data; cursors deliver stereo frames at the file's own rate
/// (a mono file plays on both channels; the server resamples when the rate is not MIX_RATE).
class VorbisStream final : public AudioStream {
public:
    /// Parses the headers of an Ogg Vorbis file held in memory; null when it is not one.
    [[nodiscard]] static std::shared_ptr<VorbisStream> from_bytes(std::span<const std::uint8_t> bytes);

    int rate() const override { return rate_; }
    double length_seconds() const override { return static_cast<double>(length_frames_) / rate_; }
    [[nodiscard]] std::unique_ptr<StreamCursor> open_cursor() const override;

    /// Channels in the file (1 or more; beyond two only the first two are heard).
    int channels() const { return channels_; }
    /// Length in frames at the file's rate.
    std::size_t length_frames() const { return length_frames_; }
    /// Size of the compressed data kept in memory, in bytes.
    std::size_t compressed_bytes() const { return bytes_.size(); }

private:
    VorbisStream() = default;
    std::vector<std::uint8_t> bytes_;
    int rate_ = MIX_RATE;
    int channels_ = 2;
    std::size_t length_frames_ = 0;
};

}  // namespace engine
