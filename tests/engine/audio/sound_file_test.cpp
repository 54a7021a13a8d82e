// Loading sounds: WAV and Ogg Vorbis files, and sounds built from 16-bit samples.
#include "engine/audio/sound_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <numbers>
#include <vector>

#include "engine/audio/audio_server.h"
#include "engine/audio/vorbis_stream.h"
#include "engine/core/log.h"
#include "engine/files/late_pack_files.h"
#include "engine/files/paths.h"
#include "tests/engine/files/temp_dir.h"

namespace engine {
namespace {

const std::filesystem::path FIXTURES = std::filesystem::path(SKYREND_FIXTURES_DIR) / "audio";

/// Plays a stream to its end through a null server and returns every mixed frame.
std::vector<float> render(const std::shared_ptr<AudioStream>& stream, std::size_t max_frames = 44100) {
    AudioServer audio({.use_device = false});
    bool done = false;
    audio.play(stream, {}, [&] { done = true; });
    std::vector<float> out;
    std::vector<float> block(256 * 2);
    while (!done && out.size() < max_frames * 2) {
        audio.mix(block.data(), 256);
        out.insert(out.end(), block.begin(), block.end());
        audio.deliver_events();
    }
    EXPECT_TRUE(done) << "the stream never ended";
    return out;
}

float peak(const std::vector<float>& samples) {
    float p = 0.0f;
    for (float s : samples) p = std::max(p, std::abs(s));
    return p;
}

TEST(SoundFile, HelloWavDecodesToTheMixFormat) {
    // 0.1 s of a 440 Hz sine at half scale, 16-bit mono at 22 050 Hz.
    auto stream = load_sound_file(FIXTURES / "tone_22050_mono.wav");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->rate(), MIX_RATE);
    EXPECT_NEAR(stream->length_seconds(), 0.1, 0.002);

    auto wav = std::dynamic_pointer_cast<SampleStream>(stream);
    ASSERT_NE(wav, nullptr);
    const auto samples = wav->samples();
    EXPECT_NEAR(peak({samples.begin(), samples.end()}), 0.5f, 0.02f);
    for (std::size_t i = 0; i < wav->frame_count(); i += 97) EXPECT_FLOAT_EQ(samples[i * 2], samples[i * 2 + 1]);
}

TEST(SoundFile, OggDecodesWhilePlaying) {
    auto stream = load_sound_file(FIXTURES / "tone_44100_stereo.ogg");
    ASSERT_NE(stream, nullptr);
    auto ogg = std::dynamic_pointer_cast<VorbisStream>(stream);
    ASSERT_NE(ogg, nullptr);
    EXPECT_EQ(ogg->rate(), 44100);
    EXPECT_EQ(ogg->channels(), 2);
    EXPECT_EQ(ogg->length_frames(), 11025u);

    const auto out = render(stream);
    EXPECT_NEAR(static_cast<double>(out.size()) / 2.0, 11025.0, 256.0);
    EXPECT_NEAR(peak(out), 0.5f, 0.05f);
}

TEST(SoundFile, MonoOggAtAnotherRateIsResampledOntoBothChannels) {
    auto stream = load_sound_file(FIXTURES / "tone_48000_mono.ogg");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->rate(), 48000);
    EXPECT_NEAR(stream->length_seconds(), 0.25, 0.001);

    const auto out = render(stream);
    EXPECT_NEAR(static_cast<double>(out.size()) / 2.0, 0.25 * 44100, 300.0);
    EXPECT_NEAR(peak(out), 0.5f, 0.05f);
    EXPECT_FLOAT_EQ(out[1000 * 2], out[1000 * 2 + 1]);

    // Still 440 Hz after the rate change: count rising zero crossings over the first 0.2 s.
    int crossings = 0;
    for (std::size_t i = 1; i < 8820; ++i)
        if (out[(i - 1) * 2] < 0.0f && out[i * 2] >= 0.0f) ++crossings;
    EXPECT_NEAR(crossings, 88, 2);
}

TEST(SoundFile, BrokenOrMissingFilesGiveNoStream) {
    const char* names[] = {"corrupt.wav", "corrupt.ogg", "does_not_exist.wav"};
    for (const char* name : names) EXPECT_EQ(load_sound_file(FIXTURES / name), nullptr) << name;
    EXPECT_EQ(load_sound_file(FIXTURES), nullptr);  // a folder

    const std::vector<std::uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
    EXPECT_EQ(decode_sound(text), nullptr);
    EXPECT_EQ(decode_sound({}), nullptr);
    const std::vector<std::uint8_t> riff_only = {'R', 'I', 'F', 'F'};
    EXPECT_EQ(decode_sound(riff_only), nullptr);
}

// A WAV file in memory: 16-bit PCM at `rate`, `data_bytes` of silence, and optionally one more
// chunk before the data that declares `extra_declared` bytes but holds none.
std::vector<std::uint8_t> wav_bytes(std::uint32_t rate, std::uint16_t channels, std::uint32_t data_bytes,
                                    std::uint32_t extra_declared = 0) {
    std::vector<std::uint8_t> out;
    const auto text = [&](const char* t) { for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(t[i])); };
    const auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i))); };
    const auto u16 = [&](std::uint16_t v) { out.push_back(static_cast<std::uint8_t>(v)); out.push_back(static_cast<std::uint8_t>(v >> 8)); };
    text("RIFF");
    u32(36 + data_bytes);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(1);
    u16(channels);
    u32(rate);
    u32(rate * channels * 2);
    u16(static_cast<std::uint16_t>(channels * 2));
    u16(16);
    if (extra_declared > 0) {
        text("LIST");
        u32(extra_declared);
    }
    text("data");
    u32(data_bytes);
    out.resize(out.size() + data_bytes, 0);
    return out;
}

TEST(SoundFile, WavHeadersOutOfBoundsAreRefusedBeforeDecoding) {
    // 100 KB at 2 Hz resampled to the mix rate would be about 11 GB of samples.
    EXPECT_EQ(decode_wav(wav_bytes(2, 1, 100000)), nullptr);
    EXPECT_EQ(decode_wav(wav_bytes(999, 1, 1000)), nullptr);
    EXPECT_EQ(decode_wav(wav_bytes(4000000, 1, 1000)), nullptr);
    EXPECT_EQ(decode_wav(wav_bytes(44100, 0, 1000)), nullptr);
    EXPECT_EQ(decode_wav(wav_bytes(44100, 200, 1000)), nullptr);
    // Longer than a sound held in memory may be (five minutes at 8 kHz mono is 4.8 MB).
    EXPECT_EQ(decode_wav(wav_bytes(8000, 1, 8000 * 2 * 301)), nullptr);
    ASSERT_NE(decode_wav(wav_bytes(8000, 1, 8000 * 2 * 299)), nullptr);
    // A chunk that claims 4 GB in a file of a few bytes allocates nothing of that size.
    EXPECT_EQ(decode_wav(wav_bytes(44100, 2, 400, 0xFFFFFF00u)), nullptr);
    // A data chunk longer than the file is cut to what is there, as a truncated file.
    auto truncated = wav_bytes(44100, 2, 400);
    truncated[40] = 0xFF, truncated[41] = 0xFF, truncated[42] = 0xFF, truncated[43] = 0x7F;
    const auto cut = decode_wav(truncated);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->frame_count(), 100u);
}

TEST(SoundFile, DamagedOggGivesSilenceNeverACrash) {
    // 201 bytes that made stb_vorbis ask for 18 exabytes and read out of bounds.
    const auto file = std::filesystem::path(SKYREND_SOURCE_PACK_DIR) / ".." / "tests" / "fuzz" / "corpus" / "ogg" /
                      "regressions" / "stb-vorbis-huge-allocation.ogg";
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << file;
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto stream = decode_sound(bytes);
    if (stream) render(stream);  // plays out (silence or a few frames) and ends
    // Every cut of a real file either loads or does not, and what loads plays to its end.
    std::ifstream real(FIXTURES / "tone_44100_stereo.ogg", std::ios::binary);
    const std::vector<std::uint8_t> whole{std::istreambuf_iterator<char>(real), std::istreambuf_iterator<char>()};
    for (std::size_t length = 0; length < whole.size(); length += 97) {
        SCOPED_TRACE(length);
        const auto part = decode_sound(std::span(whole).first(length));
        if (part) render(part, 4 * 44100);
    }
}

TEST(SoundFile, Pcm16SoundIsResampledToTheMixRate) {
    // 0.1 s of a square wave at 22 050 Hz, mono, at ±0.5.
    std::vector<std::int16_t> pcm(2205);
    for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = (i / 50) % 2 == 0 ? 16384 : -16384;
    auto stream = make_pcm16_stream(pcm, 1, 22050);
    ASSERT_NE(stream, nullptr);
    EXPECT_NEAR(static_cast<double>(stream->frame_count()), 4410.0, 20.0);
    const auto s = stream->samples();
    EXPECT_NEAR(s[40 * 2], 0.5f, 0.02f);       // inside the first high half
    EXPECT_NEAR(s[150 * 2 + 1], -0.5f, 0.02f);  // inside the first low half, right channel

    const std::vector<std::int16_t> stereo = {32767, -32768, 0, 0};
    auto two = make_pcm16_stream(stereo, 2, MIX_RATE);
    ASSERT_NE(two, nullptr);
    ASSERT_EQ(two->frame_count(), 2u);
    EXPECT_NEAR(two->samples()[0], 1.0f, 1e-4);
    EXPECT_NEAR(two->samples()[1], -1.0f, 1e-4);

    EXPECT_EQ(make_pcm16_stream(pcm, 3, 22050), nullptr);
    EXPECT_EQ(make_pcm16_stream(pcm, 1, 0), nullptr);
}

TEST(SoundFile, LoadSoundResolvesGamePathsAndSharesOneDecodedCopy) {
    set_pack_dir(SKYREND_FIXTURES_DIR);
    clear_sound_cache();
    LogCapture log;

    auto first = load_sound("pack://audio/tone_22050_mono.wav");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(load_sound("pack://audio/tone_22050_mono.wav"), first);
    EXPECT_EQ(load_sound((FIXTURES / "tone_22050_mono.wav").string())->length_seconds(), first->length_seconds());

    EXPECT_EQ(load_sound("pack://audio/missing.ogg"), nullptr);
    EXPECT_EQ(load_sound("pack://../audio/tone_22050_mono.wav"), nullptr);
    EXPECT_EQ(load_sound(""), nullptr);

    clear_sound_cache();
    EXPECT_NE(load_sound("pack://audio/tone_22050_mono.wav"), first);
    set_pack_dir({});
    clear_sound_cache();
}

// The null output passes music by without decoding it; a stream must still end on the frame where
// decoding it would end, and read on from a skipped position with the samples it has there.
TEST(SoundFile, SkippingAnOggEndsOnTheDecodedEndAndReadsOnFromThere) {
    for (const char* name : {"tone_44100_stereo.ogg", "tone_48000_mono.ogg"}) {
        SCOPED_TRACE(name);
        const auto stream = load_sound_file(FIXTURES / name);
        ASSERT_NE(stream, nullptr);
        std::vector<float> decoded(60000 * 2);
        const auto reader = stream->open_cursor();
        std::size_t decoded_frames = 0;
        while (!reader->finished() && decoded_frames < 60000)
            decoded_frames += reader->read(decoded.data() + decoded_frames * 2, 60000 - decoded_frames);
        ASSERT_TRUE(reader->finished());

        // Skipped in uneven steps, as game frames do: the same end.
        const auto skipper = stream->open_cursor();
        std::size_t skipped = 0;
        while (!skipper->finished() && skipped < 60000) skipped += skipper->skip(733);
        EXPECT_EQ(skipped, decoded_frames);
        EXPECT_EQ(skipper->skip(100), 0u);

        // Half skipped, then read: the very samples decoding gives there.
        const auto resumed = stream->open_cursor();
        const std::size_t half = decoded_frames / 2;
        EXPECT_EQ(resumed->skip(half), half);
        std::vector<float> rest(decoded_frames * 2);
        std::size_t got = 0;
        while (!resumed->finished() && got < decoded_frames) got += resumed->read(rest.data() + got * 2, 1000);
        EXPECT_EQ(half + got, decoded_frames);
        double worst = 0.0;
        for (std::size_t i = 0; i < got * 2; ++i)
            worst = std::max(worst, static_cast<double>(std::abs(rest[i] - decoded[half * 2 + i])));
        EXPECT_LT(worst, 1e-5);
    }
}

TEST(SoundFile, MusicOnTheNullClockFinishesOnTheFrameThePulledMixFinishes) {
    const auto stream = load_sound_file(FIXTURES / "tone_44100_stereo.ogg");
    ASSERT_NE(stream, nullptr);
    // Game frames of 1/60 s: 735 frames each, on the null clock or pulled from the mix.
    const auto frames_until_finished = [&](bool pull) {
        AudioServer audio({.use_device = false});
        bool done = false;
        audio.play(stream, {}, [&] { done = true; });
        std::vector<float> block(735 * 2);
        int frames = 0;
        while (!done && frames < 1000) {
            if (pull) {
                audio.mix(block.data(), 735);
                audio.deliver_events();
            } else {
                audio.update(1.0 / 60.0);
            }
            ++frames;
        }
        return frames;
    };
    EXPECT_EQ(frames_until_finished(false), frames_until_finished(true));
    // 11025 frames are exactly 15 game frames; the end shows when the 16th asks for more.
    EXPECT_EQ(frames_until_finished(false), 16);
}

// In a browser the sound arrives after the first frame: a sound asked for before its file came
// loads once the page has added files to the pack, and a sound that loaded stays as it was.
TEST(SoundFile, ASoundMissingUntilLateFilesArriveLoadsThen) {
    skyrend_test::TempDir pack;
    const auto write = [&](const char* name) {
        const std::vector<std::uint8_t> bytes = wav_bytes(44100, 2, 4410 * 4);
        std::ofstream out(pack.path() / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    set_pack_dir(pack.path().string());
    clear_sound_cache();
    write("here.wav");
    const auto here = load_sound("pack://here.wav");
    ASSERT_NE(here, nullptr);
    EXPECT_EQ(load_sound("pack://late.wav"), nullptr);

    write("late.wav");
    EXPECT_EQ(load_sound("pack://late.wav"), nullptr) << "still the remembered failure";
    note_late_pack_files(true, false);
    EXPECT_NE(load_sound("pack://late.wav"), nullptr) << "looked at again once files arrived";
    EXPECT_EQ(load_sound("pack://here.wav"), here) << "what loaded is kept";

    set_pack_dir({});
    clear_sound_cache();
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// A broken file is read once: later uses get the remembered failure without touching the disk,
// and only the first says it was the one that failed (so the game warns once), until the cache
// is cleared.
TEST(SoundFile, ABrokenSoundIsReadOnceAndReportedOnce) {
    skyrend_test::TempDir pack;
    const auto write = [&](const std::vector<std::uint8_t>& bytes) {
        std::ofstream out(pack.path() / "bad.wav", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    write({'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'j', 'u', 'n', 'k'});
    set_pack_dir(pack.path().string());
    clear_sound_cache();

    bool first_failure = false;
    EXPECT_EQ(load_sound("pack://bad.wav", &first_failure), nullptr);
    EXPECT_TRUE(first_failure);
    for (int use = 0; use < 16; ++use) {
        first_failure = true;
        EXPECT_EQ(load_sound("pack://bad.wav", &first_failure), nullptr);
        EXPECT_FALSE(first_failure) << "use " << use;
    }
    write(wav_bytes(44100, 2, 4410 * 4));  // the file mended: not read again until the cache is cleared
    EXPECT_EQ(load_sound("pack://bad.wav"), nullptr);
    clear_sound_cache();
    EXPECT_NE(load_sound("pack://bad.wav", &first_failure), nullptr);
    EXPECT_FALSE(first_failure);

    set_pack_dir({});
    clear_sound_cache();
}

}  // namespace
}  // namespace engine
