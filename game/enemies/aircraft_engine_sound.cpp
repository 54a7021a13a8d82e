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
#include "engine/math/vec2.h"
#include "game/enemies/aircraft.h"
#include "game/enemies/battlefield_bounds.h"
#include "game/systems/options_manager.h"

namespace skyrend {
namespace {

double sign_of(double v) { return v > 0.0 ? 1.0 : (v < 0.0 ? -1.0 : 0.0); }

/// `angle` wrapped into [0, 2π).
double wrap_phase(double angle) {
    double wrapped = std::fmod(angle, engine::TAU);
    if (wrapped < 0.0) wrapped += engine::TAU;
    return wrapped >= engine::TAU ? 0.0 : wrapped;
}

/// The visible battlefield's width, at least 1 pixel.
double viewport_width() { return std::max(1.0, VISIBLE_BATTLEFIELD.size.x); }

enum class EngineVoice { rotor, jet, silent };

EngineVoice voice_of(const std::string& type) {
    if (type == "rotor") return EngineVoice::rotor;
    if (type == "jet") return EngineVoice::jet;
    return EngineVoice::silent;
}

// Aircraft with an engine sound (non-owning; dead entries are dropped on every search).
std::vector<engine::WeakRef<Aircraft>>& engine_sound_instances() {
    static std::vector<engine::WeakRef<Aircraft>> instances;
    return instances;
}

void drop_dead_engine_sound_instances() {
    std::erase_if(engine_sound_instances(), [](const engine::WeakRef<Aircraft>& ref) { return ref.expired(); });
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
    drop_dead_engine_sound_instances();
    if (is_engine_sound_registered(aircraft)) return;
    engine_sound_instances().push_back(aircraft.weak_ref<Aircraft>());
}

void unregister_engine_sound(const Aircraft& aircraft) {
    std::erase_if(engine_sound_instances(), [&aircraft](const engine::WeakRef<Aircraft>& ref) {
        return ref.expired() || ref.get() == &aircraft;
    });
}

bool is_engine_sound_registered(const Aircraft& aircraft) {
    const auto& list = engine_sound_instances();
    return std::any_of(list.begin(), list.end(),
                       [&aircraft](const engine::WeakRef<Aircraft>& ref) { return ref.get() == &aircraft; });
}

std::size_t engine_sound_instance_count() {
    drop_dead_engine_sound_instances();
    return engine_sound_instances().size();
}

int engine_sound_dominance_rank(const Aircraft& aircraft, double center_distance) {
    drop_dead_engine_sound_instances();
    const std::string_view key = engine_sound_count_key(aircraft);
    int rank = 0;
    for (const auto& ref : engine_sound_instances()) {
        const Aircraft* other = ref.get();
        if (!other->engine_sound().engine_sound_enabled || engine_sound_count_key(*other) != key) continue;
        // Equal distances share a rank: mirror-image aircraft never push each other down.
        if (engine_sound_center_distance(*other) < center_distance) ++rank;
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
    const double ratio = std::max(0.1, speed_ / sound.engine_sound_base_speed);
    const double pitch = std::max(0.1, 1.0 + (ratio - 1.0) * _aircraft_float("engine_sound_speed_pitch_scale", 0.3));
    sound.engine_sound_frequency = _aircraft_float("engine_sound_base_frequency", 48.0) * pitch;
    sound.engine_sound_noise_amount = std::clamp(_aircraft_float("engine_sound_noise_amount", 0.16), 0.0, 1.0);
    sound.engine_sound_pulse_frequency = _aircraft_float("engine_sound_pulse_frequency", 14.0) * pitch;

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
    if (engine_sound_dominance_rank(*this, distance) >= engine_sound_.engine_sound_max_dominant_instances) {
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

    const double ratio = std::max(0.1, speed_ / std::max(sound.engine_sound_base_speed, 0.1));
    const int rank = engine_sound_dominance_rank(*this, distance);
    const int limit = sound.engine_sound_max_dominant_instances;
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
    if (frames == 0) return;
    AircraftEngineSound& sound = engine_sound_;
    const double rate = sound.engine_sound_mix_rate > 0.0 ? sound.engine_sound_mix_rate : ENGINE_SOUND_MIX_RATE;
    const double phase_step = engine::TAU * sound.engine_sound_frequency / rate;
    const double pulse_step = engine::TAU * sound.engine_sound_pulse_frequency / rate;
    const StereoGains gains = equal_power_gains(sound.engine_sound_pan);
    const EngineVoice voice = voice_of(sound.engine_sound_type);
    for (std::size_t i = 0; i < frames; ++i) {
        sound.engine_sound_phase = wrap_phase(sound.engine_sound_phase + phase_step);
        sound.engine_sound_pulse_phase = wrap_phase(sound.engine_sound_pulse_phase + pulse_step);
        double sample = 0.0;
        if (voice == EngineVoice::rotor) {
            sample = rotor_engine_sample(sound.engine_sound_phase, sound.engine_sound_pulse_phase,
                                         sound.engine_sound_noise_amount, rng_.randf_range(-1.0, 1.0));
        } else if (voice == EngineVoice::jet) {
            const double noise = rng_.randf_range(-1.0, 1.0);
            const double rumble = rng_.randf_range(-1.0, 1.0);
            sample = jet_engine_sample(sound, noise, rumble);
        }
        playback->push_frame(static_cast<float>(sample * gains.left), static_cast<float>(sample * gains.right));
    }
}

}  // namespace skyrend
