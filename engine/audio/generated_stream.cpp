/*
 * Passes stereo frames from one pushing thread to the mix through a ring buffer, without locks.
 * push_frames copies frames in and then advances written_; a cursor's read or skip goes through
 * _pop, which takes frames out and then advances consumed_. The counters are running totals: their
 * difference is the number of queued frames, and each one modulo capacity_ gives a place in the
 * ring. Cursors of the same stream share consumed_, so two of them would split the frames between
 * them.
 */
#include "engine/audio/generated_stream.h"

#include <algorithm>
#include <cmath>

namespace engine {

class GeneratedCursor final : public StreamCursor {
public:
    explicit GeneratedCursor(const GeneratedStream& stream) : stream_(stream) {}
    std::size_t read(float* out, std::size_t frames) override { return stream_._pop(out, frames); }
    std::size_t skip(std::size_t frames) override { return stream_._pop(nullptr, frames); }
    bool finished() const override { return false; }
    void rewind() override {}

private:
    const GeneratedStream& stream_;
};

GeneratedStream::GeneratedStream(GeneratedStreamSettings settings)
    : rate_(std::max(1, settings.mix_rate)),
      capacity_(static_cast<std::size_t>(
          std::max(1.0, std::round(static_cast<double>(rate_) * std::max(0.0, settings.buffer_length_seconds))))),
      ring_(capacity_ * 2, 0.0f) {}

std::unique_ptr<StreamCursor> GeneratedStream::open_cursor() const { return std::make_unique<GeneratedCursor>(*this); }

std::size_t GeneratedStream::frames_queued() const {
    return written_.load(std::memory_order_acquire) - consumed_.load(std::memory_order_acquire);
}

std::size_t GeneratedStream::frames_available() const { return capacity_ - frames_queued(); }

bool GeneratedStream::push_frame(float left, float right) {
    const float frame[2] = {left, right};
    return push_frames(frame) == 1;
}

std::size_t GeneratedStream::push_frames(std::span<const float> interleaved) {
    const std::size_t w = written_.load(std::memory_order_relaxed);
    // Acquire pairs with the release store in _pop: a slot counted as free has already been copied
    // out.
    const std::size_t room = capacity_ - (w - consumed_.load(std::memory_order_acquire));
    const std::size_t n = std::min(room, interleaved.size() / 2);
    // At most two runs: up to the ring's end, then from its start.
    const std::size_t at = w % capacity_;
    // With capacity_ 8, w 14 and n 5, at is 6: two frames go to slots 6 and 7, three to slots 0 to
    // 2.
    const std::size_t first = std::min(n, capacity_ - at);
    std::copy_n(interleaved.data(), first * 2, ring_.data() + at * 2);
    std::copy_n(interleaved.data() + first * 2, (n - first) * 2, ring_.data());
    // Stored only after the copies, so the consumer never sees a count that covers unwritten
    // frames.
    written_.store(w + n, std::memory_order_release);
    return n;
}

std::size_t GeneratedStream::_pop(float* out, std::size_t frames) const {
    const std::size_t c = consumed_.load(std::memory_order_relaxed);
    const std::size_t queued = written_.load(std::memory_order_acquire) - c;
    const std::size_t n = std::min(frames, queued);
    // A null out still consumes the frames, which keeps the ring draining when nothing is heard.
    if (out) {
        const std::size_t at = c % capacity_;
        const std::size_t first = std::min(n, capacity_ - at);
        std::copy_n(ring_.data() + at * 2, first * 2, out);
        std::copy_n(ring_.data(), (n - first) * 2, out + first * 2);
    }
    consumed_.store(c + n, std::memory_order_release);
    return n;
}

}  // namespace engine
