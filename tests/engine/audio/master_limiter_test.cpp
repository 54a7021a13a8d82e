// The master bus's limiter on its own: what passes unchanged, what is held under the ceiling,
// and how the gain recovers.
#include "engine/audio/master_limiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "engine/audio/audio_stream.h"

namespace engine {
namespace {

/// `frames` stereo frames of a sine at `hz` and amplitude `level` (right channel at half).
std::vector<float> sine(std::size_t frames, double hz, double level) {
    std::vector<float> out(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        const double v = level * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / MIX_RATE);
        out[i * 2] = static_cast<float>(v);
        out[i * 2 + 1] = static_cast<float>(v * 0.5);
    }
    return out;
}

float peak(const std::vector<float>& s, std::size_t from = 0, std::size_t to = std::numeric_limits<std::size_t>::max()) {
    float p = 0.0f;
    for (std::size_t i = from; i < std::min(to, s.size()); ++i) p = std::max(p, std::abs(s[i]));
    return p;
}

TEST(MasterLimiter, QuietSoundPassesUnchanged) {
    MasterLimiter limiter;
    const std::vector<float> in = sine(4410, 440.0, 0.8);
    std::vector<float> out = in;
    limiter.process(out.data(), out.size() / 2);
    EXPECT_EQ(out, in);
    EXPECT_EQ(limiter.gain(), 1.0);
}

TEST(MasterLimiter, ALoudSoundNeverPassesTheCeilingAndKeepsItsShape) {
    MasterLimiter limiter;
    std::vector<float> out = sine(MIX_RATE / 2, 220.0, 3.0);  // ten dB over full scale
    limiter.process(out.data(), out.size() / 2);
    EXPECT_LE(peak(out), 0.891f + 1e-6f);
    // Once the gain has settled the sine stays a sine near the ceiling, not a square wave.
    std::size_t near_ceiling = 0;
    const std::size_t from = out.size() / 2;
    for (std::size_t i = from; i < out.size(); i += 2) near_ceiling += std::abs(out[i]) > 0.88f ? 1 : 0;
    EXPECT_GT(peak(out, from), 0.85f);
    EXPECT_LT(near_ceiling, (out.size() - from) / 2 / 4) << "a sine spends a tenth of its time there, a clipped one most";
}

TEST(MasterLimiter, TheGainRecoversOverTheReleaseTime) {
    MasterLimiter limiter({.ceiling = 0.891, .release_seconds = 0.1});
    std::vector<float> burst = sine(MIX_RATE / 10, 220.0, 2.0);
    limiter.process(burst.data(), burst.size() / 2);
    EXPECT_LT(limiter.gain(), 0.5);
    std::vector<float> quiet = sine(MIX_RATE / 2, 220.0, 0.2);  // half a second of quiet sound
    limiter.process(quiet.data(), MIX_RATE / 10);
    const double after_release = limiter.gain();
    EXPECT_GT(after_release, 0.6) << "about 63 % of the way back after one release time";
    EXPECT_LT(after_release, 0.95);
    limiter.process(quiet.data() + MIX_RATE / 10 * 2, MIX_RATE / 2 - MIX_RATE / 10);
    EXPECT_GT(limiter.gain(), 0.98);
}

TEST(MasterLimiter, ABrokenSampleIsSilencedNotPassedOn) {
    MasterLimiter limiter;
    std::vector<float> out{0.5f, 0.5f, std::numeric_limits<float>::quiet_NaN(), 0.2f, 0.5f, 0.5f};
    limiter.process(out.data(), 3);
    EXPECT_EQ(out[2], 0.0f);
    EXPECT_EQ(out[3], 0.0f);
    EXPECT_EQ(out[4], 0.5f);
}

}  // namespace
}  // namespace engine
