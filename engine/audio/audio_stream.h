#pragma once
// Sound data for the audio server's voices: a stream is shared, built once and never changed;
// each voice that plays it reads through its own cursor.
//
//   std::shared_ptr<AudioStream> shot = load_sound_file(path);   // null when it does not load
//   auto cursor = shot->open_cursor();                           // what a voice reads from
#include <algorithm>
#include <cstddef>
#include <memory>

namespace engine {

/// Frames per second of the mix; every voice is mixed at this rate as float stereo frames.
inline constexpr int MIX_RATE = 44100;

/// A read position in a stream. Owned by one voice; used by one thread at a time.
class StreamCursor {
public:
    virtual ~StreamCursor() = default;
    /// Writes up to `frames` stereo frames (interleaved left, right) to `out` at the stream's rate;
    /// returns how many were written (fewer when the data ran out, or for now in a generated stream).
    virtual std::size_t read(float* out, std::size_t frames) = 0;
    /// Moves on by up to `frames` frames exactly as `read` would, without producing them (for the
    /// null output, where nobody hears the sound); returns how many it passed. This default reads
    /// into a scratch block; cursors that can move without decoding or copying do that instead.
    virtual std::size_t skip(std::size_t frames) {
        float scratch[512 * 2];
        std::size_t done = 0;
        while (done < frames) {
            const std::size_t got = read(scratch, std::min<std::size_t>(frames - done, 512));
            if (got == 0) break;
            done += got;
        }
        return done;
    }
    /// True once the data has run out for good; a generated stream never finishes.
    virtual bool finished() const = 0;
    /// Goes back to the first frame, for looping voices (a generated stream ignores it).
    virtual void rewind() = 0;
};

/// A playable sound, shared by every voice that plays it.
class AudioStream {
public:
    virtual ~AudioStream() = default;
    /// Frames per second of the frames its cursors deliver.
    virtual int rate() const = 0;
    /// Length in seconds; 0 for an endless (generated) stream.
    virtual double length_seconds() const = 0;
    /// A new cursor at the first frame; the stream must outlive it (voices hold the stream too).
    [[nodiscard]] virtual std::unique_ptr<StreamCursor> open_cursor() const = 0;
};

}  // namespace engine
