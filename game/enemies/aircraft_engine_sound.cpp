// The aircraft's engine noise: settings from its type section, the registry that decides which
// aircraft of a voice are heard, the player it streams through, the stereo mix, and the "rotor"
// and "jet" voices synthesised frame by frame on the game thread.
//
// Contents: the voices · the registry · settings and registration · every frame · the player ·
// the spatial mix · filling the stream.
#include "game/enemies/aircraft_engine_sound.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/audio/generated_sound_player.h"
#include "engine/audio/generated_stream.h"
#include "engine/audio/wave_table.h"
#include "engine/math/vec2.h"
#include "game/enemies/aircraft.h"
#include "game/enemies/battlefield_bounds.h"
#include "game/systems/game_config.h"
#include "game/systems/options_manager.h"

namespace skyrend {
namespace {

// The engine voices' bounds: a base or pulse frequency in Hz, how far the speed may move the
// pitch, and the speed ratio (to the type's own speed) that pitch and loudness follow, at most.
constexpr double MAX_ENGINE_SOUND_FREQUENCY = 20000.0;
constexpr double MAX_ENGINE_SOUND_PITCH_SCALE = 10.0;
constexpr double MAX_ENGINE_SOUND_PITCH = 10.0;

double sign_of(double v) { return v > 0.0 ? 1.0 : (v < 0.0 ? -1.0 : 0.0); }

/// The visible battlefield's width, at least 1 pixel.
double viewport_width() { return std::max(1.0, VISIBLE_BATTLEFIELD.size.x); }

enum class EngineVoice { rotor, jet, silent };

EngineVoice voice_of(const std::string& type) {
    if (type == "rotor") return EngineVoice::rotor;
    if (type == "jet") return EngineVoice::jet;
    return EngineVoice::silent;
}

// The voices' oscillators as functions of the wrapped phase, read from tables.
using engine::WaveTable;
struct VoiceTables {
    WaveTable<> rotor_low{[](double p) { return std::sin(0.5 * p) * 0.06; }};
    WaveTable<> rotor_blade_peak{[](double p) { return std::pow(std::max(0.0, std::sin(p)), 5.0); }};
    WaveTable<> jet_tone{[](double p) {
        return std::sin(0.46 * p) * 0.09 + std::sin(p) * 0.11 + std::sin(2.55 * p) * 0.075 + std::sin(5.1 * p) * 0.032;
    }};
    WaveTable<> jet_flutter{[](double p) { return 0.92 + std::sin(0.37 * p) * 0.08; }};
};
const VoiceTables& voice_tables() {
    static const VoiceTables tables;
    return tables;
}

/// sign(sin φ) for a wrapped φ without the sine: 0 at 0, positive up to π (the sine of the
/// double nearest π is still positive), negative after.
double sine_sign(double phase) { return phase == 0.0 ? 0.0 : (phase <= engine::PI ? 1.0 : -1.0); }

// Aircraft with an engine sound, one group per count key (non-owning). A battle has a handful of
// voices, so a group is found by comparing the key with each group's own copy of it, and an
// aircraft competes only with its own group.
struct EngineSoundGroup {
    std::string key;
    std::vector<engine::WeakRef<Aircraft>> members;
};
std::vector<EngineSoundGroup>& engine_sound_groups() {
    static std::vector<EngineSoundGroup> groups;
    return groups;
}

EngineSoundGroup* find_group(std::string_view key) {
    for (auto& group : engine_sound_groups())
        if (group.key == key) return &group;
    return nullptr;
}

/// Removes `aircraft` (when given) and every entry whose aircraft is gone, from every group.
void drop_engine_sound_members(const Aircraft* aircraft) {
    for (auto& group : engine_sound_groups()) {
        std::erase_if(group.members, [aircraft](const engine::WeakRef<Aircraft>& ref) {
            return ref.expired() || ref.get() == aircraft;
        });
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The voices
// ---------------------------------------------------------------------------------------------

StereoGains equal_power_gains(double pan) {
    const double p = std::clamp(pan, -1.0, 1.0);
    return {std::sqrt(0.5 * (1.0 - p)), std::sqrt(0.5 * (1.0 + p))};
}

double rotor_engine_sample(double phase, double pulse_phase, double noise_amount, double noise) {
    const double blade_peak = std::pow(std::max(0.0, std::sin(pulse_phase)), 5.0);
    const double pulse_gain = 0.42 + 0.95 * blade_peak;
    const double blade = sign_of(std::sin(phase)) * 0.18;
    const double chop = sign_of(std::sin(2.0 * pulse_phase)) * 0.075 * blade_peak;
    const double low = std::sin(0.5 * phase) * 0.06;
    const double hiss = noise * noise_amount * 0.11 * (0.55 + 0.7 * blade_peak);
    return (blade + chop + low + hiss) * pulse_gain;
}

double jet_engine_sample(AircraftEngineSound& sound, double noise, double rumble) {
    sound.engine_sound_noise_state += (noise - sound.engine_sound_noise_state) * 0.16;
    sound.engine_sound_rumble_state += (rumble - sound.engine_sound_rumble_state) * 0.018;
    const double phase = sound.engine_sound_phase;
    const double amount = sound.engine_sound_noise_amount;
    const double turbine_flutter = 0.92 + std::sin(0.37 * sound.engine_sound_pulse_phase) * 0.08;
    const double low_rumble = std::sin(0.46 * phase) * 0.09;
    const double turbine_core = std::sin(phase) * 0.11;
    const double turbine_whine = std::sin(2.55 * phase) * 0.075;
    const double high_whistle = std::sin(5.1 * phase) * 0.032;
    const double hiss = sound.engine_sound_noise_state * amount * 0.18;
    const double pressure = sound.engine_sound_rumble_state * amount * 0.1;
    return (low_rumble + turbine_core + turbine_whine + high_whistle + hiss + pressure) * turbine_flutter;
}

void synthesize_engine_voice(AircraftEngineSound& sound, StereoGains gains, float* out, std::size_t frames) {
    const double rate = sound.engine_sound_mix_rate > 0.0 ? sound.engine_sound_mix_rate : ENGINE_SOUND_MIX_RATE;
    // Wrapped once here (a no-op for the game's settings), then plain accumulators.
    const double phase_step = engine::wrap_phase(engine::TAU * sound.engine_sound_frequency / rate);
    const double pulse_step = engine::wrap_phase(engine::TAU * sound.engine_sound_pulse_frequency / rate);
    double phase = engine::wrap_phase(sound.engine_sound_phase);
    double pulse = engine::wrap_phase(sound.engine_sound_pulse_phase);
    const auto step_phases = [&] {
        phase = engine::advance_phase(phase, phase_step);
        pulse = engine::advance_phase(pulse, pulse_step);
    };
    const VoiceTables& tables = voice_tables();
    const double amount = sound.engine_sound_noise_amount;
    const auto left = static_cast<float>(gains.left), right = static_cast<float>(gains.right);
    engine::NoiseRng& noise = sound.engine_sound_noise;
    switch (voice_of(sound.engine_sound_type)) {
        case EngineVoice::rotor:
            for (std::size_t i = 0; i < frames; ++i) {
                step_phases();
                const double blade_peak = tables.rotor_blade_peak.at(pulse);
                const double pulse_gain = 0.42 + 0.95 * blade_peak;
                const double blade = sine_sign(phase) * 0.18;
                // sign(sin 2ψ) where the peak is non-zero (ψ in (0, π)): + then − past π/2.
                const double chop = (pulse <= 0.5 * engine::PI ? 0.075 : -0.075) * blade_peak;
                const double low = tables.rotor_low.at(phase);
                const double hiss = noise.bipolar() * amount * 0.11 * (0.55 + 0.7 * blade_peak);
                const auto sample = static_cast<float>((blade + chop + low + hiss) * pulse_gain);
                out[2 * i] = sample * left;
                out[2 * i + 1] = sample * right;
            }
            break;
        case EngineVoice::jet: {
            double noise_state = sound.engine_sound_noise_state;
            double rumble_state = sound.engine_sound_rumble_state;
            for (std::size_t i = 0; i < frames; ++i) {
                step_phases();
                noise_state += (noise.bipolar() - noise_state) * 0.16;
                rumble_state += (noise.bipolar() - rumble_state) * 0.018;
                const double hiss = noise_state * amount * 0.18;
                const double pressure = rumble_state * amount * 0.1;
                const auto sample = static_cast<float>((tables.jet_tone.at(phase) + hiss + pressure) *
                                                       tables.jet_flutter.at(pulse));
                out[2 * i] = sample * left;
                out[2 * i + 1] = sample * right;
            }
            sound.engine_sound_noise_state = noise_state;
            sound.engine_sound_rumble_state = rumble_state;
            break;
        }
        case EngineVoice::silent:
            for (std::size_t i = 0; i < frames; ++i) {
                step_phases();
                out[2 * i] = 0.0f;
                out[2 * i + 1] = 0.0f;
            }
            break;
    }
    sound.engine_sound_phase = phase;
    sound.engine_sound_pulse_phase = pulse;
}

// ---------------------------------------------------------------------------------------------
// The registry
// ---------------------------------------------------------------------------------------------

std::string_view engine_sound_count_key(const Aircraft& aircraft) {
    const std::string& type = aircraft.engine_sound().engine_sound_type;
    return type.empty() ? std::string_view(aircraft.config_section()) : std::string_view(type);
}

double engine_sound_center_distance(const Aircraft& aircraft) {
    return std::abs(aircraft.position().x - viewport_width() / 2.0);
}

void register_engine_sound(Aircraft& aircraft) {
    const std::string_view key = engine_sound_count_key(aircraft);
    EngineSoundGroup* group = find_group(key);
    const bool listed_here =
        group && std::any_of(group->members.begin(), group->members.end(),
                             [&aircraft](const engine::WeakRef<Aircraft>& ref) { return ref.get() == &aircraft; });
    // Dead entries go, and so does an entry under a key the aircraft no longer has.
    drop_engine_sound_members(listed_here ? nullptr : &aircraft);
    if (listed_here) return;
    if (!group) group = &engine_sound_groups().emplace_back(EngineSoundGroup{std::string(key), {}});
    group->members.push_back(aircraft.weak_ref<Aircraft>());
}

void unregister_engine_sound(const Aircraft& aircraft) { drop_engine_sound_members(&aircraft); }

bool is_engine_sound_registered(const Aircraft& aircraft) {
    for (const auto& group : engine_sound_groups())
        for (const auto& ref : group.members)
            if (ref.get() == &aircraft) return true;
    return false;
}

std::size_t engine_sound_instance_count() {
    drop_engine_sound_members(nullptr);
    std::size_t count = 0;
    for (const auto& group : engine_sound_groups()) count += group.members.size();
    return count;
}

int engine_sound_dominance_rank(const Aircraft& aircraft, double center_distance, int cap) {
    const EngineSoundGroup* group = find_group(engine_sound_count_key(aircraft));
    if (!group) return 0;
    const double center = viewport_width() / 2.0;
    int rank = 0;
    for (const auto& ref : group->members) {
        const Aircraft* other = ref.get();  // null once freed; dropped at the next registration
        if (!other || !other->engine_sound().engine_sound_enabled) continue;
        // Equal distances share a rank: mirror-image aircraft never push each other down.
        if (std::abs(other->position().x - center) < center_distance && ++rank >= cap) break;
    }
    return rank;
}

// ---------------------------------------------------------------------------------------------
// Settings and registration (the aircraft's settings load calls these)
// ---------------------------------------------------------------------------------------------

void Aircraft::_load_engine_sound_settings() {
    AircraftEngineSound& sound = engine_sound_;
    sound.engine_sound_enabled = _aircraft_bool("engine_sound_enabled", false);
    sound.engine_sound_type = _aircraft_text("engine_sound_type", "");
    sound.engine_sound_base_speed = std::max(1.0, _aircraft_float("aircraft_speed", 100.0));
    sound.engine_sound_volume_db = _aircraft_float("engine_sound_volume_db", -18.0);
    sound.engine_sound_max_dominant_instances = std::max(1, _aircraft_int("engine_sound_max_instances", 2));

    // Faster aircraft sound higher: the pitch follows the speed ratio, scaled.
    // The keys are refused (with a warning) outside what a voice can sound, and the pitch stays
    // within MIN..MAX_ENGINE_SOUND_PITCH whatever speed the difficulty gives the aircraft.
    const auto bounded = [this](std::string_view key, double default_value, double low, double high) {
        return GameConfig::refuse_outside(config_section_, key, _aircraft_float(key, default_value), default_value,
                                          low, high);
    };
    const double ratio = std::clamp(speed_ / sound.engine_sound_base_speed, 0.1, MAX_ENGINE_SOUND_PITCH);
    const double pitch_scale =
        bounded("engine_sound_speed_pitch_scale", 0.3, -MAX_ENGINE_SOUND_PITCH_SCALE, MAX_ENGINE_SOUND_PITCH_SCALE);
    const double pitch = std::clamp(1.0 + (ratio - 1.0) * pitch_scale, 0.1, MAX_ENGINE_SOUND_PITCH);
    sound.engine_sound_frequency =
        bounded("engine_sound_base_frequency", 48.0, 0.0, MAX_ENGINE_SOUND_FREQUENCY) * pitch;
    sound.engine_sound_noise_amount = std::clamp(_aircraft_float("engine_sound_noise_amount", 0.16), 0.0, 1.0);
    sound.engine_sound_pulse_frequency =
        bounded("engine_sound_pulse_frequency", 14.0, 0.0, MAX_ENGINE_SOUND_FREQUENCY) * pitch;

    if (sound.engine_sound_enabled) {
        register_engine_sound(*this);
    } else {
        unregister_engine_sound(*this);
    }
    _update_engine_sound_spatial_mix();
}

void Aircraft::_update_engine_sound_registration() {
    if (!engine_sound_.engine_sound_enabled) {
        _stop_engine_sound_player(true);
        return;
    }
    register_engine_sound(*this);
}

void Aircraft::_leave_engine_sound_registry() { _stop_engine_sound_player(true); }

// ---------------------------------------------------------------------------------------------
// Every frame
// ---------------------------------------------------------------------------------------------

void Aircraft::_update_engine_sound(double /*dt*/) {
    if (!engine_sound_.engine_sound_enabled) return;
    const double distance = engine_sound_center_distance(*this);
    const int limit = engine_sound_.engine_sound_max_dominant_instances;
    if (engine_sound_dominance_rank(*this, distance, limit) >= limit) {
        _stop_engine_sound_player(false);  // still competing: heard again once nearer than the rest
        return;
    }
    if (!engine_sound_.engine_sound_player) _start_engine_sound_player();
    if (!engine_sound_.engine_sound_playback) return;
    _update_engine_sound_spatial_mix();
    _fill_engine_sound(engine_sound_.engine_sound_playback->frames_available());
}

// ---------------------------------------------------------------------------------------------
// The player
// ---------------------------------------------------------------------------------------------

void Aircraft::_start_engine_sound_player() {
    if (engine_sound_.engine_sound_player || !is_inside_tree()) return;
    // A player freed by someone else leaves a handle behind; it goes with the player.
    engine_sound_.engine_sound_playback.reset();
    auto player = std::make_unique<engine::GeneratedSoundPlayer>(
        std::string(ENGINE_SOUND_PLAYER_NAME),
        engine::GeneratedStreamSettings{.mix_rate = ENGINE_SOUND_MIX_RATE,
                                        .buffer_length_seconds = ENGINE_SOUND_BUFFER_SECONDS});
    player->set_bus(std::string(OptionsManager::SFX_BUS));  // the effects volume governs it
    engine::GeneratedSoundPlayer& added = add_child(std::move(player));
    engine_sound_.engine_sound_player = added.weak_ref<engine::GeneratedSoundPlayer>();
    // Reads the settings afresh: registers the aircraft and sets the player's volume.
    _load_engine_sound_settings();
    if (!engine_sound_.engine_sound_enabled) {  // game.ini turned it off since the last load
        _stop_engine_sound_player(true);
        return;
    }
    added.play();
    engine_sound_.engine_sound_playback = added.generator();
    _fill_engine_sound(static_cast<std::size_t>(std::lround(ENGINE_SOUND_START_FILL_SECONDS * ENGINE_SOUND_MIX_RATE)));
}

void Aircraft::_stop_engine_sound_player(bool unregister) {
    if (engine::GeneratedSoundPlayer* player = engine_sound_.engine_sound_player.get()) {
        player->stop();
        player->queue_free();
    }
    // Phases and noise states stay: a new player continues the same waveform.
    engine_sound_.engine_sound_player.reset();
    engine_sound_.engine_sound_playback.reset();
    if (unregister) unregister_engine_sound(*this);
}

// ---------------------------------------------------------------------------------------------
// The spatial mix
// ---------------------------------------------------------------------------------------------

void Aircraft::_update_engine_sound_spatial_mix() {
    engine::GeneratedSoundPlayer* player = engine_sound_.engine_sound_player.get();
    if (!player) return;
    AircraftEngineSound& sound = engine_sound_;
    const double center = viewport_width() / 2.0;
    const double x = position().x;
    const double distance = std::abs(x - center);
    const double edge_share = std::clamp(distance / center, 0.0, 1.0);
    sound.engine_sound_pan = std::clamp((x - center) / center, -1.0, 1.0) *
                             std::clamp(_aircraft_float("engine_sound_pan_strength", 0.85), 0.0, 1.0);

    const double ratio = std::clamp(speed_ / std::max(sound.engine_sound_base_speed, 0.1), 0.1, MAX_ENGINE_SOUND_PITCH);
    const int limit = sound.engine_sound_max_dominant_instances;
    // Among the heard (the usual case) the count can stop at the limit; a duck needs it whole.
    int rank = engine_sound_dominance_rank(*this, distance, limit);
    if (rank >= limit) rank = engine_sound_dominance_rank(*this, distance);
    const double duck =
        rank < limit ? 0.0 : -_aircraft_float("engine_sound_non_dominant_duck_db", 14.0) * (rank - limit + 1);
    player->set_volume_db(sound.engine_sound_volume_db +
                          std::max(0.0, ratio - 1.0) * _aircraft_float("engine_sound_speed_volume_db", 2.0) -
                          edge_share * _aircraft_float("engine_sound_distance_fade_db", 16.0) + duck);
}

// ---------------------------------------------------------------------------------------------
// Filling the stream
// ---------------------------------------------------------------------------------------------

void Aircraft::_fill_engine_sound(std::size_t frames) {
    const std::shared_ptr<engine::GeneratedStream>& playback = engine_sound_.engine_sound_playback;
    if (!playback) return;
    frames = std::min(frames, playback->frames_available());
    const StereoGains gains = equal_power_gains(engine_sound_.engine_sound_pan);
    constexpr std::size_t BLOCK_FRAMES = 512;
    float block[BLOCK_FRAMES * 2];
    while (frames > 0) {
        const std::size_t n = std::min(frames, BLOCK_FRAMES);
        synthesize_engine_voice(engine_sound_, gains, block, n);
        playback->push_frames({block, n * 2});
        frames -= n;
    }
}

}  // namespace skyrend
