#include "engine/audio/master_limiter.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_stream.h"

namespace engine {

MasterLimiter::MasterLimiter(MasterLimiterSettings settings)
    : ceiling_(std::clamp(settings.ceiling, 0.01, 1.0)),
      release_step_(1.0 - std::exp(-1.0 / (std::max(settings.release_seconds, 1e-4) * MIX_RATE))) {}

void MasterLimiter::process(float* stereo, std::size_t frames) {
    for (std::size_t i = 0; i < frames; ++i) {
        float& left = stereo[i * 2];
        float& right = stereo[i * 2 + 1];
        const double peak = std::max(std::fabs(left), std::fabs(right));
        // Not finite: a broken stream; silence the frame rather than let it through.
        if (!std::isfinite(peak)) {
            left = right = 0.0f;
            continue;
        }
        const double needed = peak > ceiling_ ? ceiling_ / peak : 1.0;
        gain_ = needed < gain_ ? needed : gain_ + (needed - gain_) * release_step_;
        gain_ = std::min(gain_, needed);  // recovering never lets a sample past the ceiling
        left = static_cast<float>(left * gain_);
        right = static_cast<float>(right * gain_);
    }
}

}  // namespace engine
