// Ogg Vorbis through the reference decoder (libvorbisfile), reading from the bytes in memory.
// The reference decoder is fuzzed upstream; headers are still checked against the sound limits
// before a stream is made, and a cursor never delivers more than the length the file declared.
#include "engine/audio/vorbis_stream.h"

#include <algorithm>
#include <cstring>

#include <vorbis/vorbisfile.h>

#include "engine/audio/sound_limits.h"

namespace engine {

namespace {

// ---------------------------------------------------------------------------------------------
// Reading the bytes: the decoder's I/O callbacks over a span.
// ---------------------------------------------------------------------------------------------

struct MemorySource {
    std::span<const std::uint8_t> bytes;
    std::size_t position = 0;
};

std::size_t read_memory(void* out, std::size_t size, std::size_t count, void* source) {
    auto& memory = *static_cast<MemorySource*>(source);
    if (size == 0) return 0;
    const std::size_t left = memory.bytes.size() - memory.position;
    const std::size_t items = std::min(count, left / size);
    std::memcpy(out, memory.bytes.data() + memory.position, items * size);
    memory.position += items * size;
    return items;
}

int seek_memory(void* source, ogg_int64_t offset, int whence) {
    auto& memory = *static_cast<MemorySource*>(source);
    const auto size = static_cast<ogg_int64_t>(memory.bytes.size());
    ogg_int64_t target = offset;
    if (whence == SEEK_CUR) target += static_cast<ogg_int64_t>(memory.position);
    else if (whence == SEEK_END) target += size;
    if (target < 0 || target > size) return -1;
    memory.position = static_cast<std::size_t>(target);
    return 0;
}

long tell_memory(void* source) { return static_cast<long>(static_cast<MemorySource*>(source)->position); }

/// One open decoder over bytes that outlive it.
class VorbisDecoder {
public:
    explicit VorbisDecoder(std::span<const std::uint8_t> bytes) : source_{bytes} {
        const ov_callbacks callbacks{read_memory, seek_memory, nullptr, tell_memory};
        open_ = !bytes.empty() && ov_open_callbacks(&source_, &file_, nullptr, 0, callbacks) == 0;
    }
    ~VorbisDecoder() {
        if (open_) ov_clear(&file_);
    }
    VorbisDecoder(const VorbisDecoder&) = delete;
    VorbisDecoder& operator=(const VorbisDecoder&) = delete;

    bool is_open() const { return open_; }
    OggVorbis_File* get() { return &file_; }

private:
    MemorySource source_;
    OggVorbis_File file_{};
    bool open_ = false;
};

// ---------------------------------------------------------------------------------------------
// The cursor
// ---------------------------------------------------------------------------------------------

class VorbisCursor final : public StreamCursor {
public:
    VorbisCursor(std::unique_ptr<VorbisDecoder> decoder, std::size_t length_frames)
        : decoder_(std::move(decoder)), length_frames_(length_frames) {}

    std::size_t read(float* out, std::size_t frames) override {
        if (seek_pending_) _seek_to_position();
        std::size_t done = 0;
        int holes = 0;
        while (done < frames && !ended_) {
            if (delivered_ >= length_frames_) {
                ended_ = true;  // never beyond the declared length, whatever the pages say
                break;
            }
            const std::size_t want = std::min({frames - done, CHUNK, length_frames_ - delivered_});
            float** channels = nullptr;
            int link = 0;
            const long got = ov_read_float(decoder_->get(), &channels, static_cast<int>(want), &link);
            if (got == OV_HOLE && ++holes < MAX_HOLES_PER_READ) continue;  // a gap in the data: skip it
            if (got <= 0) {
                ended_ = true;
                break;
            }
            const vorbis_info* info = ov_info(decoder_->get(), link);
            const bool mono = info == nullptr || info->channels < 2;
            const auto count = static_cast<std::size_t>(got);
            for (std::size_t i = 0; i < count; ++i) {
                out[(done + i) * 2] = channels[0][i];
                out[(done + i) * 2 + 1] = channels[mono ? 0 : 1][i];
            }
            done += count;
            delivered_ += count;
        }
        return done;
    }
    // Music nobody hears is not decoded: the position moves on by the stream's known length and
    // the decoder catches up (one seek) only if the sound is read again.
    std::size_t skip(std::size_t frames) override {
        if (ended_) return 0;
        const std::size_t n = std::min(frames, length_frames_ - std::min(delivered_, length_frames_));
        delivered_ += n;
        seek_pending_ = true;
        // As decoding does: the end is found by asking for more than is left.
        if (n < frames) ended_ = true;
        return n;
    }
    bool finished() const override { return ended_; }
    void rewind() override {
        delivered_ = 0;
        seek_pending_ = false;
        ended_ = ov_raw_seek(decoder_->get(), 0) != 0;
    }

private:
    void _seek_to_position() {
        seek_pending_ = false;
        if (ended_) return;
        if (ov_pcm_seek(decoder_->get(), static_cast<ogg_int64_t>(delivered_)) != 0) ended_ = true;
    }

    static constexpr std::size_t CHUNK = 1024;
    static constexpr int MAX_HOLES_PER_READ = 64;
    std::unique_ptr<VorbisDecoder> decoder_;
    std::size_t length_frames_;
    std::size_t delivered_ = 0;    // frames read or skipped since the start
    bool seek_pending_ = false;    // skipped ahead of the decoder
    bool ended_ = false;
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
    VorbisDecoder decoder(bytes);
    if (!decoder.is_open()) return nullptr;
    const vorbis_info* info = ov_info(decoder.get(), -1);
    if (info == nullptr || info->channels < 1 || info->channels > MAX_SOUND_FILE_CHANNELS ||
        info->rate < MIN_SOUND_FILE_RATE || info->rate > MAX_SOUND_FILE_RATE) {
        return nullptr;
    }
    const ogg_int64_t length = ov_pcm_total(decoder.get(), -1);
    if (length < 0 || static_cast<double>(length) > MAX_STREAMED_SOUND_SECONDS * static_cast<double>(info->rate))
        return nullptr;
    std::shared_ptr<VorbisStream> stream(new VorbisStream());
    stream->bytes_.assign(bytes.begin(), bytes.end());
    stream->rate_ = static_cast<int>(info->rate);
    stream->channels_ = info->channels;
    stream->length_frames_ = static_cast<std::size_t>(length);
    return stream;
}

std::unique_ptr<StreamCursor> VorbisStream::open_cursor() const {
    auto decoder = std::make_unique<VorbisDecoder>(bytes_);
    if (!decoder->is_open()) return std::make_unique<EmptyCursor>();
    return std::make_unique<VorbisCursor>(std::move(decoder), length_frames_);
}

}  // namespace engine
