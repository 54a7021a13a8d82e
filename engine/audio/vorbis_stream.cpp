#include "engine/audio/vorbis_stream.h"

#include <algorithm>
#include <climits>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace engine {

namespace {

struct VorbisDeleter {
    void operator()(stb_vorbis* v) const { stb_vorbis_close(v); }
};
using VorbisHandle = std::unique_ptr<stb_vorbis, VorbisDeleter>;

VorbisHandle open_vorbis(std::span<const std::uint8_t> bytes) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) return nullptr;
    int error = 0;
    return VorbisHandle(stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &error, nullptr));
}

class VorbisCursor final : public StreamCursor {
public:
    VorbisCursor(VorbisHandle decoder, int channels, std::size_t length_frames)
        : decoder_(std::move(decoder)), mono_(channels == 1), length_(length_frames) {}

    std::size_t read(float* out, std::size_t frames) override {
        if (seek_pending_) _seek_to_position();
        std::size_t done = 0;
        while (done < frames && !ended_) {
            const int want = static_cast<int>(std::min<std::size_t>(frames - done, MONO_CHUNK));
            int got = 0;
            if (mono_) {
                got = stb_vorbis_get_samples_float_interleaved(decoder_.get(), 1, mono_buffer_, want);
                for (int i = 0; i < got; ++i) {
                    out[(done + static_cast<std::size_t>(i)) * 2] = mono_buffer_[i];
                    out[(done + static_cast<std::size_t>(i)) * 2 + 1] = mono_buffer_[i];
                }
            } else {
                got = stb_vorbis_get_samples_float_interleaved(decoder_.get(), 2, out + done * 2, want * 2);
            }
            if (got <= 0) ended_ = true;
            done += static_cast<std::size_t>(std::max(got, 0));
        }
        position_ += done;
        return done;
    }
    // Music nobody hears is not decoded: the position moves on by the stream's known length and
    // the decoder catches up (one seek) only if the sound is read again.
    std::size_t skip(std::size_t frames) override {
        if (length_ == 0) return StreamCursor::skip(frames);  // length unknown: decode to find the end
        if (ended_) return 0;
        const std::size_t n = std::min(frames, length_ - std::min(position_, length_));
        position_ += n;
        seek_pending_ = true;
        // As decoding does: the end is found by asking for more than is left.
        if (n < frames) ended_ = true;
        return n;
    }
    bool finished() const override { return ended_; }
    void rewind() override {
        ended_ = stb_vorbis_seek_start(decoder_.get()) == 0;
        position_ = 0;
        seek_pending_ = false;
    }

private:
    void _seek_to_position() {
        seek_pending_ = false;
        if (ended_) return;
        if (stb_vorbis_seek(decoder_.get(), static_cast<unsigned int>(position_)) == 0) ended_ = true;
    }

    static constexpr std::size_t MONO_CHUNK = 512;
    VorbisHandle decoder_;
    bool mono_;
    std::size_t length_;           // frames in the stream; 0 when the file does not say
    std::size_t position_ = 0;     // frames read or skipped since the start
    bool seek_pending_ = false;    // skipped ahead of the decoder
    bool ended_ = false;
    float mono_buffer_[MONO_CHUNK];
};

/// Stands in for a cursor whose decoder could not be reopened (out of memory): plays nothing.
class EmptyCursor final : public StreamCursor {
public:
    std::size_t read(float*, std::size_t) override { return 0; }
    bool finished() const override { return true; }
    void rewind() override {}
};

}  // namespace

std::shared_ptr<VorbisStream> VorbisStream::from_bytes(std::span<const std::uint8_t> bytes) {
    VorbisHandle decoder = open_vorbis(bytes);
    if (!decoder) return nullptr;
    const stb_vorbis_info info = stb_vorbis_get_info(decoder.get());
    if (info.channels < 1 || info.sample_rate < 1) return nullptr;
    std::shared_ptr<VorbisStream> stream(new VorbisStream());
    stream->bytes_.assign(bytes.begin(), bytes.end());
    stream->rate_ = static_cast<int>(info.sample_rate);
    stream->channels_ = info.channels;
    stream->length_frames_ = stb_vorbis_stream_length_in_samples(decoder.get());
    return stream;
}

std::unique_ptr<StreamCursor> VorbisStream::open_cursor() const {
    VorbisHandle decoder = open_vorbis(bytes_);
    if (!decoder) return std::make_unique<EmptyCursor>();
    return std::make_unique<VorbisCursor>(std::move(decoder), channels_, length_frames_);
}

}  // namespace engine
