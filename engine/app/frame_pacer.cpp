#include "engine/app/frame_pacer.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr int FALLBACK_HZ = 60;
constexpr int MAX_HZ = 1000;  // above, a driver's number is not a refresh rate
}  // namespace

int usable_refresh_hz(int reported_hz) {
    return reported_hz > 0 && reported_hz <= MAX_HZ ? reported_hz : FALLBACK_HZ;
}

FramePacer::FramePacer(bool vsync_claimed, int refresh_hz) : vsync_paces_(vsync_claimed) { set_refresh_hz(refresh_hz); }

void FramePacer::set_refresh_hz(int refresh_hz) {
    period_ = 1.0 / usable_refresh_hz(refresh_hz);
    refresh_known_ = usable_refresh_hz(refresh_hz) == refresh_hz;
    checked_frames_ = 0;
    checked_seconds_ = 0.0;
}

double FramePacer::wait_after_frame(double frame_seconds) {
    if (!std::isfinite(frame_seconds) || frame_seconds < 0.0) frame_seconds = 0.0;
    if (visible_ && vsync_paces_) {
        // A present that waits for the display makes a drawn frame last about one refresh. Frames
        // at more than twice the display's rate on average mean the presents do not wait. Without
        // the display's own rate that cannot be told from a fast display, and vsync is trusted.
        if (!refresh_known_) return 0.0;
        checked_seconds_ += frame_seconds;
        if (++checked_frames_ == VSYNC_CHECK_FRAMES) {
            if (checked_seconds_ < 0.5 * period_ * VSYNC_CHECK_FRAMES) vsync_paces_ = false;
            checked_frames_ = 0;
            checked_seconds_ = 0.0;
        }
        if (vsync_paces_) return 0.0;
    }
    // Not drawn, or no vsync to wait on: the clock keeps the display's pace.
    return std::max(0.0, period_ - frame_seconds);
}

}  // namespace engine
