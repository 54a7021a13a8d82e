#pragma once
// Rate conversion for voices whose stream is not at the mix rate: linear interpolation between
// neighbouring frames, pulling the source in small chunks. Used by the audio server only.
#include <cstddef>
#include <memory>

#include "engine/audio/audio_stream.h"

namespace engine {

/// Wraps a cursor at `source_rate` and delivers its frames at `target_rate`.
class ResamplingCursor final : public StreamCursor {
public:
    /// Takes ownership of `source`; both rates must be at least 1.
    ResamplingCursor(std::unique_ptr<StreamCursor> source, int source_rate, int target_rate);

    std::size_t read(float* out, std::size_t frames) override;
    bool finished() const override;
    void rewind() override;

private:
    bool _fetch(float& left, float& right);

    static constexpr std::size_t CHUNK = 256;
    std::unique_ptr<StreamCursor> source_;
    double step_;
    double frac_ = 2.0;                 // ≥ 1: the next source frame must be fetched first
    float a_[2] = {0.0f, 0.0f};         // source frame at the left of the read position
    float b_[2] = {0.0f, 0.0f};         // and the one after it
    float chunk_[CHUNK * 2];
    std::size_t chunk_len_ = 0;
    std::size_t chunk_pos_ = 0;
};

}  // namespace engine
