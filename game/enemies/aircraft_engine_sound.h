#pragma once
// Aircraft engine noise: each aircraft whose type enables it synthesises a "rotor" (chopping
// blades) or "jet" (turbine hum with hiss) voice sample by sample into its own generated stream,
// panned with its x, quieter away from the screen's centre column, higher and louder with speed.
// Of all aircraft that share a voice, only the few nearest the centre column are heard.
//
//   // inside the aircraft, every frame (behaviour in aircraft_engine_sound.cpp):
//   const int rank = engine_sound_dominance_rank(*this, engine_sound_center_distance(*this));
//   if (rank < engine_sound_.engine_sound_max_dominant_instances) { /* start, mix, fill */ }
//
// Contents: stream constants · the per-aircraft state · the voices · the registry.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/random.h"
#include "engine/core/weak_ref.h"

namespace engine {
class GeneratedSoundPlayer;
class GeneratedStream;
}  // namespace engine

namespace skyrend {

class Aircraft;

/// Name of the aircraft's engine sound player child.
inline constexpr std::string_view ENGINE_SOUND_PLAYER_NAME = "EngineSound";
/// Frames per second of the generated engine noise.
inline constexpr int ENGINE_SOUND_MIX_RATE = 44100;
/// Length of the engine stream's buffer, seconds: the most sound ever queued.
inline constexpr double ENGINE_SOUND_BUFFER_SECONDS = 0.16;
/// Sound synthesised at once when a player starts, seconds (5292 frames).
inline constexpr double ENGINE_SOUND_START_FILL_SECONDS = 0.12;

/// The engine sound's part of an aircraft's state, with the fields' game names.
struct AircraftEngineSound {
    bool engine_sound_enabled = false;                 ///< this aircraft has an engine sound
    std::string engine_sound_type;                     ///< "rotor", "jet"; anything else is silent
    /// The `EngineSound` child while the aircraft is heard (non-owning; null once freed).
    engine::WeakRef<engine::GeneratedSoundPlayer> engine_sound_player;
    /// Where generated frames go while the player streams (shared with its voice).
    std::shared_ptr<engine::GeneratedStream> engine_sound_playback;
    double engine_sound_phase = 0.0;                   ///< radians in [0, 2π)
    double engine_sound_pulse_phase = 0.0;             ///< radians in [0, 2π)
    double engine_sound_noise_state = 0.0;             ///< the jet's smoothed noise
    double engine_sound_rumble_state = 0.0;            ///< the jet's slower smoothed noise
    engine::NoiseRng engine_sound_noise;               ///< the voices' noise draws (not gameplay's)
    double engine_sound_mix_rate = ENGINE_SOUND_MIX_RATE;  ///< Hz
    double engine_sound_base_speed = 100.0;            ///< the type's base speed, pixels per second (≥ 1)
    double engine_sound_frequency = 48.0;              ///< engine frequency in force, Hz
    double engine_sound_noise_amount = 0.16;           ///< noise share, 0 to 1
    double engine_sound_pulse_frequency = 14.0;        ///< blade or flutter frequency in force, Hz
    double engine_sound_pan = 0.0;                     ///< −1 left … 1 right, applied per sample
    double engine_sound_volume_db = -18.0;             ///< base volume, decibels
    int engine_sound_max_dominant_instances = 2;       ///< aircraft of this voice heard at once (≥ 1)
};

// ---------------------------------------------------------------------------------------------
// The voices
// ---------------------------------------------------------------------------------------------

/// Channel gains of a stereo position.
struct StereoGains {
    double left = 0.0;
    double right = 0.0;
};

/// Equal-power gains for `pan` (clamped to [−1, 1]): √(0.5 (1 − p)) left, √(0.5 (1 + p)) right.
StereoGains equal_power_gains(double pan);

/// One "rotor" sample from the wrapped engine phase φ and pulse phase ψ (radians), the noise
/// share (0 to 1) and one noise draw in [−1, 1].
double rotor_engine_sample(double phase, double pulse_phase, double noise_amount, double noise);

/// One "jet" sample: advances the smoothed noise and rumble states in `sound` with the draws
/// `noise` and `rumble` (each in [−1, 1]), from its wrapped phases and noise share.
double jet_engine_sample(AircraftEngineSound& sound, double noise, double rumble);

/// Synthesises `frames` stereo frames of the sound's voice into `out` (interleaved, 2 × frames
/// floats) at `gains`, advancing its phases, noise states and noise generator: the recipes above,
/// with the phases stepped by accumulators, the oscillators read from tables and the noise from
/// `engine_sound_noise`. A silent or unknown voice writes zeros but still advances the phases.
void synthesize_engine_voice(AircraftEngineSound& sound, StereoGains gains, float* out, std::size_t frames);

// ---------------------------------------------------------------------------------------------
// The registry of aircraft with an engine sound (process-wide, non-owning)
// ---------------------------------------------------------------------------------------------

/// What an aircraft competes under: its voice when set, else its type section.
std::string_view engine_sound_count_key(const Aircraft& aircraft);
/// |x − W / 2| with W the visible battlefield's width, pixels.
double engine_sound_center_distance(const Aircraft& aircraft);

/// Lists the aircraft (once) and drops entries whose aircraft is gone.
void register_engine_sound(Aircraft& aircraft);
/// Removes the aircraft's entry and every dead entry.
void unregister_engine_sound(const Aircraft& aircraft);
/// True while the aircraft is listed.
bool is_engine_sound_registered(const Aircraft& aircraft);
/// Listed aircraft that still exist (dead entries are dropped first).
std::size_t engine_sound_instance_count();
/// How many listed aircraft with the sound enabled and the same count key (the aircraft itself
/// included) lie strictly nearer the centre column than `center_distance`, counted up to `cap`
/// at most (the count stops there: enough to tell whether the aircraft is among the heard).
int engine_sound_dominance_rank(const Aircraft& aircraft, double center_distance, int cap = 1 << 30);

}  // namespace skyrend
