/*
 * Changes the rate by moving a fractional position between two neighbouring source frames, a_ and
 * b_, and blending them. read calls _fetch whenever frac_ reaches 1, and _fetch refills its chunk
 * from the source once the old one is used up.
 */
#include "engine/audio/resampling_cursor.h"

#include <algorithm>

namespace engine {

ResamplingCursor::ResamplingCursor(std::unique_ptr<StreamCursor> source, int source_rate, int target_rate)
    : source_(std::move(source)),
      step_(static_cast<double>(std::max(1, source_rate)) / static_cast<double>(std::max(1, target_rate))) {}

bool ResamplingCursor::_fetch(float& left, float& right) {
    if (chunk_pos_ >= chunk_len_) {
        chunk_len_ = source_->read(chunk_, CHUNK);
        chunk_pos_ = 0;
        if (chunk_len_ == 0) return false;
    }
    left = chunk_[chunk_pos_ * 2];
    right = chunk_[chunk_pos_ * 2 + 1];
    ++chunk_pos_;
    return true;
}

std::size_t ResamplingCursor::read(float* out, std::size_t frames) {
    std::size_t done = 0;
    while (done < frames) {
        // Starting from 2, two fetches put the first source frame in a_ and the second in b_. From
        // 22050 to 44100 Hz step_ is 0.5, so later every second output frame needs a fetch.
        while (frac_ >= 1.0) {
            float l = 0.0f, r = 0.0f;
            if (!_fetch(l, r)) return done;  // ran dry: keep the position for later
            a_[0] = b_[0];
            a_[1] = b_[1];
            b_[0] = l;
            b_[1] = r;
            frac_ -= 1.0;
        }
        const float t = static_cast<float>(frac_);
        out[done * 2] = a_[0] + (b_[0] - a_[0]) * t;
        out[done * 2 + 1] = a_[1] + (b_[1] - a_[1]) * t;
        ++done;
        frac_ += step_;
    }
    return done;
}

// The source may finish while its last chunk still holds unread frames, so both are checked.
bool ResamplingCursor::finished() const { return chunk_pos_ >= chunk_len_ && source_->finished(); }

void ResamplingCursor::rewind() {
    source_->rewind();
    frac_ = 2.0;
    chunk_len_ = chunk_pos_ = 0;
    a_[0] = a_[1] = b_[0] = b_[1] = 0.0f;
}

}  // namespace engine
