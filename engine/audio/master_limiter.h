#pragma once
// The master bus's limiter: keeps the sum of every bus below full scale without the hard
// clipping (flat-topped, crackling stretches) that clamping the sum to ±1 produces when several
// loud sounds meet. Peak-following and stereo-linked: the gain falls at once to what the
// loudest sample of a frame needs and recovers smoothly over the release time. Quiet passages
// (below the threshold, with the gain recovered) pass through unchanged.
//
//   MasterLimiter limiter;                 // −1 dBFS ceiling, 120 ms release at MIX_RATE
//   limiter.process(stereo_frames, count); // in place, on the mixing thread
#include <cstddef>

namespace engine {

struct MasterLimiterSettings {
    double ceiling = 0.891;          ///< linear peak the output never passes (−1 dBFS)
    double release_seconds = 0.12;   ///< time for the gain to recover by about 63 %
};

class MasterLimiter {
public:
    explicit MasterLimiter(MasterLimiterSettings settings = {});

    /// Limits `frames` interleaved stereo frames in place.
    void process(float* stereo, std::size_t frames);
    /// The gain applied to the last frame (1 when not limiting).
    double gain() const { return gain_; }
    /// Forgets any gain reduction in progress.
    void reset() { gain_ = 1.0; }

private:
    double ceiling_;
    double release_step_;  ///< share of the way back to 1 recovered per frame
    double gain_ = 1.0;
};

}  // namespace engine
