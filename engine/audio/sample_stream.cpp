/*
 * Holds sounds as finished stereo floats and converts raw PCM into that form.
 * convert_to_mix_format checks the input, then runs up to two SDL conversions through
 * run_conversion: format and channels first, then the rate if it differs from MIX_RATE.
 * make_pcm16_stream wraps the result in a SampleStream, whose cursors each keep their own position
 * over the shared samples.
 */
#include "engine/audio/sample_stream.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/audio/sound_limits.h"

namespace engine {

namespace {

class SampleCursor final : public StreamCursor {
public:
    explicit SampleCursor(const SampleStream& stream) : stream_(stream) {}

    std::size_t read(float* out, std::size_t frames) override {
        const std::size_t total = stream_.frame_count();
        // position_ never passes total, so the subtraction cannot wrap; at the end n is 0.
        const std::size_t n = std::min(frames, total - position_);
        if (n > 0) std::memcpy(out, stream_.samples().data() + position_ * 2, n * 2 * sizeof(float));
        position_ += n;
        return n;
    }
    // Moves the position just as read does, with no copying.
    std::size_t skip(std::size_t frames) override {
        const std::size_t n = std::min(frames, stream_.frame_count() - position_);
        position_ += n;
        return n;
    }
    bool finished() const override { return position_ >= stream_.frame_count(); }
    void rewind() override { position_ = 0; }

private:
    const SampleStream& stream_;
    std::size_t position_ = 0;
};

struct SdlAudioStreamDeleter {
    void operator()(SDL_AudioStream* s) const { SDL_FreeAudioStream(s); }
};

}  // namespace

SampleStream::SampleStream(std::vector<float> interleaved_frames) : samples_(std::move(interleaved_frames)) {
    // An odd trailing value is half a frame; dropping it keeps the size at two floats per frame.
    if (samples_.size() % 2 != 0) samples_.pop_back();
}

std::unique_ptr<StreamCursor> SampleStream::open_cursor() const { return std::make_unique<SampleCursor>(*this); }

namespace {

using AudioStreamHandle = std::unique_ptr<SDL_AudioStream, SdlAudioStreamDeleter>;

/// Runs bytes through one SDL conversion and takes everything it gives back.
std::optional<std::vector<float>> run_conversion(SDL_AudioStream* conv, const void* data, std::size_t bytes,
                                                 std::size_t padding_bytes) {
    // SDL returns nonzero on failure here. Empty input skips the call and yields an empty result.
    if (bytes > 0 && SDL_AudioStreamPut(conv, data, static_cast<int>(bytes)) != 0) return std::nullopt;
    if (padding_bytes > 0) {
        const std::vector<float> silence(padding_bytes / sizeof(float), 0.0f);
        if (SDL_AudioStreamPut(conv, silence.data(), static_cast<int>(padding_bytes)) != 0) return std::nullopt;
    }
    // Without the flush, SDL could keep back input that it is still buffering, and the end would
    // be missing.
    if (SDL_AudioStreamFlush(conv) != 0) return std::nullopt;
    const int available = SDL_AudioStreamAvailable(conv);
    std::vector<float> out(static_cast<std::size_t>(std::max(available, 0)) / sizeof(float));
    if (available > 0) {
        const int got = SDL_AudioStreamGet(conv, out.data(), available);
        if (got < 0) return std::nullopt;
        // Trims the buffer to the bytes actually delivered, which may be fewer than were
        // announced.
        out.resize(static_cast<std::size_t>(got) / sizeof(float));
    }
    return out;
}

}  // namespace

std::optional<std::vector<float>> convert_to_mix_format(const void* data, std::size_t bytes, std::uint16_t sdl_format,
                                                        int channels, int rate) {
    // The byte limit keeps sizes within SDL's int parameters: one 8-bit mono sample becomes two
    // floats, eight times its size.
    if (channels < 1 || channels > MAX_SOUND_FILE_CHANNELS || rate < MIN_SOUND_FILE_RATE ||
        rate > MAX_SOUND_FILE_RATE || bytes > static_cast<std::size_t>(INT32_MAX / 8))
        return std::nullopt;
    // The converted length is known from the header alone: refuse what would not fit in memory
    // (a 100 KB file at 2 Hz would resample to 11 GB) before converting anything.
    const std::size_t sample_bytes = std::max<std::size_t>(SDL_AUDIO_BITSIZE(sdl_format) / 8, 1);
    // For 16-bit stereo, 176400 bytes / (2 × 2) gives 44100 frames, one second at 44100 Hz.
    const double source_frames = static_cast<double>(bytes) / static_cast<double>(sample_bytes * channels);
    if (source_frames / rate > MAX_DECODED_SOUND_SECONDS) return std::nullopt;
    // First the sample format and channels at the source rate (exact), then the rate. SDL's
    // resampler holds back the last few hundred frames on flush, so the second pass is fed trailing
    // silence and cut to the exact converted length.
    AudioStreamHandle to_float(
        SDL_NewAudioStream(static_cast<SDL_AudioFormat>(sdl_format), static_cast<Uint8>(channels), rate, AUDIO_F32SYS, 2, rate));
    if (!to_float) return std::nullopt;
    auto stereo = run_conversion(to_float.get(), data, bytes, 0);
    // Returns the failure as it is, or the finished frames when no resampling is needed.
    if (!stereo || rate == MIX_RATE) return stereo;

    // 1000 frames at 22050 Hz give 2000 at MIX_RATE. The count comes from the input without its
    // padding, so the added silence does not lengthen the sound.
    const std::size_t in_frames = stereo->size() / 2;
    const auto out_frames = static_cast<std::size_t>(
        std::llround(static_cast<double>(in_frames) * MIX_RATE / static_cast<double>(rate)));
    AudioStreamHandle resample(SDL_NewAudioStream(AUDIO_F32SYS, 2, rate, AUDIO_F32SYS, 2, MIX_RATE));
    if (!resample) return std::nullopt;
    // The padding grows with the source rate: 22050 Hz gives 4096 + 2205 = 6301 frames.
    const std::size_t pad_frames = 4096 + static_cast<std::size_t>(rate / 10);
    auto out = run_conversion(resample.get(), stereo->data(), stereo->size() * sizeof(float),
                              pad_frames * 2 * sizeof(float));
    if (!out) return std::nullopt;
    // Cuts off the converted padding, or fills with zeros if SDL delivered less, so the length is
    // exact either way.
    out->resize(out_frames * 2, 0.0f);
    return out;
}

std::shared_ptr<SampleStream> make_pcm16_stream(std::span<const std::int16_t> samples, int channels, int rate) {
    // Stricter than the conversion's own channel limit: only mono and stereo are accepted here.
    if (channels != 1 && channels != 2) return nullptr;
    auto frames = convert_to_mix_format(samples.data(), samples.size_bytes(), AUDIO_S16SYS, channels, rate);
    if (!frames) return nullptr;
    return std::make_shared<SampleStream>(std::move(*frames));
}

}  // namespace engine
