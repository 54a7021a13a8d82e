#pragma once
// The audio server: one output, named buses, and the voices that play streams on them.
//
// Mixing happens on SDL's audio thread under the server's lock; the game thread only changes
// settings, starts and stops voices and pushes generated frames. Without a device (headless runs,
// tests, or a device that would not open) a null output consumes frames on the game clock instead:
// `advance(dt)` moves every voice on by dt × MIX_RATE frames without decoding or mixing them, so
// generated streams drain and one-shots finish exactly as they would with sound. Tests can also
// pull the mix with `mix()` and look at it.
//
//   AudioServer audio({.use_device = !headless});
//   audio.add_bus("SFX");                                   // feeds Master
//   audio.set_bus_volume_db("SFX", -6.02);                  // half amplitude, at once
//   VoiceId v = audio.play(shot, {.volume_db = -3.0, .bus = "SFX"}, [] { /* ended */ });
//   ...
//   audio.update(frame_dt);   // once a frame on the game thread: clock (null output) + events
//
// Contents: buses · voices · the frame hook · mixing.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_stream.h"
#include "engine/audio/master_limiter.h"

namespace engine {

class AudioDevice;

/// Name of the bus every other bus ends in; it always exists and cannot be removed.
inline constexpr std::string_view MASTER_BUS = "Master";

/// Names one voice: a slot and the generation of its use. The default value names no voice;
/// a handle goes stale (is_playing false, setters ignored) once its voice ends or is stopped.
struct VoiceId {
    std::uint32_t slot = 0;
    std::uint32_t generation = 0;  ///< 0 = no voice

    bool valid() const { return generation != 0; }
    bool operator==(const VoiceId&) const = default;
};

/// How a voice starts.
struct VoiceSettings {
    double volume_db = 0.0;               ///< the voice's own gain, decibels
    double pan = 0.0;                     ///< −1 left … 1 right; 0 leaves both channels as they are
    std::string bus{MASTER_BUS};          ///< an unknown bus name plays on Master
    bool loop = false;                    ///< start again from the first frame at the end
    bool paused = false;                  ///< start held at the first frame
};

/// How the server starts.
struct AudioServerSettings {
    bool use_device = true;               ///< false: the null output on the game clock
    int device_buffer_frames = 1024;      ///< frames per device callback (latency vs. safety)
    bool master_limiter = true;           ///< false: the sum is only clamped to ±1 (for comparisons)
    /// Play on the null output until `user_gesture()`, then open the device: a browser lets a
    /// page make sound only after the player's first click, touch or key.
    bool wait_for_gesture = false;
};

/// Called on the game thread, from `deliver_events`, when a voice has played its stream to the end.
using VoiceFinished = std::function<void()>;
/// Asked on the game thread at each `update`: true holds the voice like a paused one. It must not
/// call the server.
using VoiceHold = std::function<bool()>;

/// Owns the output, the buses and every voice. Create one per process on the game thread; all
/// its operations are for that thread (the device's thread only calls the mix).
class AudioServer {
public:
    explicit AudioServer(AudioServerSettings settings = {});
    ~AudioServer();
    AudioServer(const AudioServer&) = delete;
    AudioServer& operator=(const AudioServer&) = delete;

    /// The server most recently created that still exists, or null (the game has one).
    static AudioServer* instance();
    /// Expires when this server is destroyed; for objects that may outlive it.
    std::weak_ptr<const void> life() const { return life_; }

    /// True when a real device plays the mix; false on the null output.
    bool has_device() const { return device_ != nullptr; }
    /// The player has clicked, touched or pressed a key: opens the device that was waiting for
    /// it (`wait_for_gesture`). Every voice goes on from where the null output left it. Does
    /// nothing otherwise, so it can be called for every such event.
    void user_gesture();

    // --- buses ---------------------------------------------------------------------------
    /// Adds a bus at the end of the list that feeds `send` (an existing bus); false when the name
    /// is taken or empty, or `send` does not exist. New buses are at 0 dB, not muted.
    bool add_bus(std::string_view name, std::string_view send = MASTER_BUS);
    bool has_bus(std::string_view name) const;
    /// Bus names in list order, Master first.
    std::vector<std::string> bus_names() const;
    /// Sets a bus's gain in decibels; takes effect from the next mixed frame. Unknown bus: ignored.
    void set_bus_volume_db(std::string_view name, double db);
    /// A bus's gain in decibels; 0 for an unknown bus.
    double bus_volume_db(std::string_view name) const;
    /// Silences a bus (and everything that feeds it) without touching its gain. Unknown: ignored.
    void set_bus_mute(std::string_view name, bool muted);
    bool is_bus_muted(std::string_view name) const;

    // --- voices --------------------------------------------------------------------------
    /// Starts a stream from its first frame; the voice holds the stream while it plays.
    /// `on_finished` runs once on the game thread after the last frame has been mixed (never
    /// after `stop`, and never for looping voices or generated streams). Null stream: no voice.
    VoiceId play(std::shared_ptr<AudioStream> stream, const VoiceSettings& settings = {},
                 VoiceFinished on_finished = {});
    /// Ends a voice at once, without its finished callback. Stale handles are ignored.
    void stop(VoiceId voice);
    /// Ends every voice, without callbacks.
    void stop_all();
    /// True from `play` until the voice ends or is stopped; a paused voice is still playing.
    bool is_playing(VoiceId voice) const;
    void set_voice_volume_db(VoiceId voice, double db);
    void set_voice_pan(VoiceId voice, double pan);
    /// Holds a voice where it is (nothing is read from its stream) or lets it go on.
    void set_voice_paused(VoiceId voice, bool paused);
    /// Also holds the voice whenever `hold` answers true at an update (sound players use it to
    /// follow the world pause); the hold goes with the voice. Null removes it.
    void set_voice_hold(VoiceId voice, VoiceHold hold);
    void set_voice_bus(VoiceId voice, std::string_view bus);
    /// Voices that have not been released yet (playing, or ended with the event pending).
    std::size_t voice_count() const;

    // --- the frame hook ------------------------------------------------------------------
    /// Once a frame on the game thread, after the scene tree's step, with the frame's real dt in
    /// seconds (not frozen by the world pause): applies voice holds, advances the null output's
    /// clock, then delivers finished events. The application calls it; nothing else needs to.
    void update(double dt);
    /// Null output only: moves every playing voice on by dt × MIX_RATE frames (fractions carry
    /// over) as the mix would read them, without decoding or summing what nobody hears.
    void advance(double dt);
    /// Releases voices that have ended and runs their finished callbacks, in slot order.
    void deliver_events();

    // --- mixing --------------------------------------------------------------------------
    /// Mixes `frames` interleaved stereo frames into `out` (overwritten): the Master bus through
    /// its limiter, so the output stays below full scale instead of clipping. The device calls it;
    /// on the null output tests call it to look at the sound.
    void mix(float* out, std::size_t frames);
    /// The master limiter's gain after the last mixed frame: 1 while it is not limiting (or
    /// switched off), lower while it holds a loud passage down. For meters and measurements.
    double master_limiter_gain() const;

private:
    enum class VoiceState : std::uint8_t { free, playing, ended };
    struct Bus {
        std::string name;
        std::size_t send = 0;
        double volume_db = 0.0;
        float gain = 1.0f;
        bool muted = false;
        std::vector<float> buffer;
    };
    struct Voice {
        std::shared_ptr<AudioStream> stream;
        std::unique_ptr<StreamCursor> cursor;
        std::uint32_t generation = 1;
        VoiceState state = VoiceState::free;
        std::size_t bus = 0;
        float gain = 1.0f;
        float pan = 0.0f;
        bool loop = false;
        bool paused = false;
        bool held = false;
    };
    struct VoiceHooks {  // game thread only
        VoiceFinished finished;
        VoiceHold hold;
    };

    static constexpr std::size_t BLOCK_FRAMES = 512;

    static void _device_mix(void* self, float* out, std::size_t frames);
    void _open_device();
    std::optional<std::size_t> _bus_index(std::string_view name) const;
    Voice* _voice(VoiceId id);
    const Voice* _voice(VoiceId id) const;
    static void _release(Voice& voice);
    void _apply_holds();
    void _mix_block(float* out, std::size_t frames);
    std::size_t _read_voice(Voice& voice, float* out, std::size_t frames);

    mutable std::mutex mutex_;
    std::vector<Bus> buses_;
    std::vector<Voice> voices_;
    std::vector<VoiceHooks> hooks_;  // by slot; game thread only
    std::vector<signed char> hold_scratch_;  // by slot: −1 no hold, 0 free to play, 1 held
    std::vector<VoiceFinished> finished_scratch_;  // deliver_events' list, kept for its room
    std::vector<float> voice_buffer_;
    double clock_frames_ = 0.0;
    std::optional<MasterLimiter> limiter_;  // mixing thread, under the lock
    std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
    AudioServer* previous_instance_ = nullptr;
    int device_buffer_frames_ = 0;
    bool device_waits_for_gesture_ = false;
    std::unique_ptr<AudioDevice> device_;  // last: closed first, before the state it mixes
};

}  // namespace engine
