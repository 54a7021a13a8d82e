// Aircraft engine noise, heard through the real mixer: a null-output audio server's mix is pulled
// after each frame and measured. Covers the stream and its bus, loudness without clipping, the
// stereo position as an aircraft crosses, the fade toward the edges, speed, the per-voice limit of
// heard aircraft, leaving the registry, and switching the sound off in game.ini.
#include "game/enemies/aircraft_engine_sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "engine/audio/generated_sound_player.h"
#include "engine/audio/generated_stream.h"
#include "engine/core/random.h"
#include "engine/math/vec2.h"
#include "game/enemies/aircraft.h"
#include "tests/game/enemies/enemy_fixture.h"

namespace {

using skyrend::Aircraft;

// Two voices and a type with the sound enabled but no voice. No type ever acts (its zone is
// empty), and the noise is off unless a test turns it on, so fresh aircraft sound identical.
constexpr const char* ENGINE_TYPES = R"(
[aircraft]
drop_min_x = 5000.0
engine_sound_noise_amount = 0.0
[aircraft_heli]
aircraft_speed = 100.0
engine_sound_enabled = true
engine_sound_type = "rotor"
[aircraft_heli2]
aircraft_speed = 100.0
engine_sound_enabled = true
engine_sound_type = "rotor"
[aircraft_bomber]
aircraft_speed = 100.0
engine_sound_enabled = true
engine_sound_type = "jet"
[aircraft_mute]
aircraft_speed = 100.0
engine_sound_enabled = true
[aircraft_quiet]
aircraft_speed = 100.0
)";

constexpr double CENTER_X = 640.0;
constexpr double SKY_Y = 150.0;

struct Measure {
    double left = 0.0;   ///< sum of squared left samples
    double right = 0.0;  ///< sum of squared right samples
    double peak = 0.0;   ///< largest |sample| on either channel
    double energy() const { return left + right; }
    /// −1 all left … 1 all right.
    double balance() const { return energy() > 0.0 ? (right - left) / energy() : 0.0; }
};

class AircraftEngineSoundTest : public skyrend_test::EnemyTest {
protected:
    void SetUp() override {
        EnemyTest::SetUp();
        write_game_ini(ENGINE_TYPES);
    }

    /// An aircraft from the aircraft scene, set up as the battle does; `direction` (0, 0) hovers.
    Aircraft& launch(const std::string& section, double x, engine::Vec2 direction = {}, double speed = 100.0) {
        auto node = engine::SceneTree::instantiate(Aircraft::SCENE_NAME);
        auto& aircraft =
            aircraft_container_->add_child(std::unique_ptr<Aircraft>(static_cast<Aircraft*>(node.release())));
        aircraft.setup({x, SKY_Y}, direction, speed, 1.5, nullptr, nullptr, section, 618.0, {}, {}, {});
        return aircraft;
    }

    static engine::GeneratedSoundPlayer* player(const Aircraft& aircraft) {
        return aircraft.engine_sound().engine_sound_player.get();
    }
    static bool heard(const Aircraft& aircraft) { return player(aircraft) != nullptr; }

    /// Mixes `frames` frames of the whole output and measures them.
    Measure pull(std::size_t frames) {
        std::vector<float> out(frames * 2);
        audio_->mix(out.data(), frames);
        Measure m;
        for (std::size_t i = 0; i < frames; ++i) {
            const double l = out[2 * i], r = out[2 * i + 1];
            m.left += l * l;
            m.right += r * r;
            m.peak = std::max({m.peak, std::abs(l), std::abs(r)});
        }
        return m;
    }
    /// The frames one frame of game time plays.
    static std::size_t frame_samples() { return static_cast<std::size_t>(skyrend_test::DT * engine::MIX_RATE); }
};

TEST_F(AircraftEngineSoundTest, AHeardAircraftStreamsItsVoiceOnTheSfxBus) {
    Aircraft& heli = launch("aircraft_heli", CENTER_X);
    EXPECT_FALSE(heard(heli));  // waiting for its first frame
    EXPECT_TRUE(skyrend::is_engine_sound_registered(heli));
    step();
    engine::GeneratedSoundPlayer* engine_sound = player(heli);
    ASSERT_NE(engine_sound, nullptr);
    EXPECT_EQ(engine_sound->name(), "EngineSound");
    EXPECT_EQ(engine_sound->parent(), &heli);
    EXPECT_EQ(engine_sound->bus(), "SFX");
    EXPECT_TRUE(engine_sound->is_playing());
    EXPECT_DOUBLE_EQ(engine_sound->volume_db(), -18.0);  // centre, base speed
    // The 0.12 s start fill topped up to the whole 0.16 s buffer in the same frame.
    EXPECT_EQ(engine_sound->generator()->rate(), 44100);
    EXPECT_EQ(engine_sound->generator()->capacity_frames(), 7056u);
    EXPECT_EQ(engine_sound->generator()->frames_queued(), 7056u);

    // Each frame synthesises exactly what the mix took since.
    pull(1000);
    step();
    EXPECT_EQ(engine_sound->generator()->frames_queued(), 7056u);
    EXPECT_EQ(heli.engine_sound().engine_sound_playback, engine_sound->generator());

    // Muting the effects bus silences it.
    audio_->set_bus_mute("SFX", true);
    EXPECT_EQ(pull(2000).peak, 0.0);
}

TEST_F(AircraftEngineSoundTest, EachVoiceIsAudibleAndNeverClips) {
    // Loudest case: full noise, no attenuation, faster than base speed.
    write_game_ini(std::string(ENGINE_TYPES) + "[aircraft_heli]\nengine_sound_volume_db = 0.0\n"
                                               "engine_sound_noise_amount = 1.0\n"
                                               "[aircraft_bomber]\nengine_sound_volume_db = 0.0\n"
                                               "engine_sound_noise_amount = 1.0\n");
    for (const char* section : {"aircraft_heli", "aircraft_bomber"}) {
        SCOPED_TRACE(section);
        Aircraft& aircraft = launch(section, CENTER_X, {}, 200.0);
        Measure whole;
        for (int frame = 0; frame < 64; ++frame) {  // one second
            step();
            const Measure m = pull(frame_samples());
            whole.left += m.left;
            whole.right += m.right;
            whole.peak = std::max(whole.peak, m.peak);
        }
        const double rms = std::sqrt(whole.energy() / (2.0 * 64.0 * frame_samples()));
        EXPECT_GT(rms, 0.05);
        EXPECT_GT(whole.peak, 0.2);
        EXPECT_LT(whole.peak, 0.9);  // the mixer clamps at 1: headroom left
        EXPECT_NEAR(whole.balance(), 0.0, 1e-6);  // centred
        aircraft.queue_free();
        step();
        pull(8000);  // drain what it left queued
    }
}

TEST_F(AircraftEngineSoundTest, AnEnabledSoundWithoutAVoicePlaysSilence) {
    Aircraft& mute = launch("aircraft_mute", CENTER_X);
    step();
    ASSERT_TRUE(heard(mute));
    EXPECT_TRUE(player(mute)->is_playing());
    EXPECT_EQ(skyrend::engine_sound_count_key(mute), "aircraft_mute");
    EXPECT_EQ(pull(4000).peak, 0.0);
    // A type without the sound is never listed and never heard.
    Aircraft& quiet = launch("aircraft_quiet", CENTER_X);
    step();
    EXPECT_FALSE(heard(quiet));
    EXPECT_FALSE(skyrend::is_engine_sound_registered(quiet));
}

TEST_F(AircraftEngineSoundTest, PanAndEdgeFadeFollowThePosition) {
    // Measured against a centred aircraft: the voice is the same, so only the gains differ.
    Aircraft& reference = launch("aircraft_heli", CENTER_X);
    step();
    const Measure centre = pull(6000);
    reference.queue_free();
    step();
    pull(8000);

    struct Case {
        double x;
        double pan;
        double volume_db;
    };
    for (const Case c : {Case{0.0, -0.85, -34.0}, Case{320.0, -0.425, -26.0}, Case{960.0, 0.425, -26.0},
                         Case{1280.0, 0.85, -34.0}, Case{-100.0, -0.85, -34.0}, Case{1380.0, 0.85, -34.0}}) {
        SCOPED_TRACE(c.x);
        Aircraft& aircraft = launch("aircraft_heli", c.x);
        step();
        ASSERT_TRUE(heard(aircraft));
        EXPECT_NEAR(aircraft.engine_sound().engine_sound_pan, c.pan, 1e-12);
        EXPECT_NEAR(player(aircraft)->volume_db(), c.volume_db, 1e-9);

        const Measure m = pull(6000);
        const skyrend::StereoGains gains = skyrend::equal_power_gains(c.pan);
        EXPECT_NEAR(m.left / m.right, (gains.left * gains.left) / (gains.right * gains.right), 1e-3);
        // Equal power: the two channels together carry the voice at the player's volume.
        EXPECT_NEAR(m.energy() / centre.energy(), std::pow(10.0, (c.volume_db + 18.0) / 10.0), 1e-4);
        aircraft.queue_free();
        step();
        pull(8000);
    }
}

TEST_F(AircraftEngineSoundTest, TheSoundMovesFromLeftToRightAsTheAircraftCrosses) {
    write_game_ini(std::string(ENGINE_TYPES) + "[aircraft_heli]\naircraft_speed = 640.0\n");
    Aircraft& heli = launch("aircraft_heli", 0.0, {1.0, 0.0}, 640.0);
    std::vector<double> balances;
    while (heli.position().x < 1280.0) {
        step();
        balances.push_back(pull(frame_samples()).balance());
    }
    ASSERT_GE(balances.size(), 100u);
    // What plays lags by the buffer, but never moves back toward the left.
    for (std::size_t i = 1; i < balances.size(); ++i) EXPECT_GE(balances[i], balances[i - 1] - 1e-6) << i;
    EXPECT_LT(balances.front(), -0.8);  // pan −0.85: (0.925 − 0.075) of the energy
    EXPECT_GT(balances.back(), 0.5);
}

TEST_F(AircraftEngineSoundTest, SpeedRaisesPitchAndVolume) {
    struct Case {
        double speed;
        double frequency;
        double pulse;
        double volume_db;
    };
    for (const Case c : {Case{100.0, 48.0, 14.0, -18.0}, Case{150.0, 55.2, 16.1, -17.0}, Case{50.0, 40.8, 11.9, -18.0}}) {
        SCOPED_TRACE(c.speed);
        Aircraft& aircraft = launch("aircraft_heli", CENTER_X, {}, c.speed);
        EXPECT_DOUBLE_EQ(aircraft.speed(), c.speed);
        EXPECT_NEAR(aircraft.engine_sound().engine_sound_frequency, c.frequency, 1e-9);
        EXPECT_NEAR(aircraft.engine_sound().engine_sound_pulse_frequency, c.pulse, 1e-9);
        step();
        EXPECT_NEAR(player(aircraft)->volume_db(), c.volume_db, 1e-9);
        // 7056 samples so far, each advancing the phase by 2π f / 44100 (0.00684 rad at 48 Hz).
        const double expected_phase = std::fmod(7056.0 * engine::TAU * c.frequency / 44100.0, engine::TAU);
        EXPECT_NEAR(aircraft.engine_sound().engine_sound_phase, expected_phase, 1e-6);
        aircraft.queue_free();
        step();
    }
}

TEST_F(AircraftEngineSoundTest, OnlyTheTwoRotorsNearestTheCentreAreHeard) {
    Aircraft& near = launch("aircraft_heli", CENTER_X - 100.0);
    Aircraft& middle = launch("aircraft_heli2", CENTER_X + 200.0);  // another type, the same voice
    Aircraft& far = launch("aircraft_heli", CENTER_X - 300.0);
    Aircraft& jet = launch("aircraft_bomber", 1200.0);  // the farthest of all, but the only jet
    step();
    EXPECT_EQ(skyrend::engine_sound_instance_count(), 4u);
    EXPECT_TRUE(heard(near));
    EXPECT_TRUE(heard(middle));
    EXPECT_FALSE(heard(far));
    EXPECT_TRUE(heard(jet));
    // A silenced aircraft synthesises nothing while it waits.
    const double waiting_phase = far.engine_sound().engine_sound_phase;
    EXPECT_EQ(waiting_phase, 0.0);

    // The nearest moves out beyond the third: they swap.
    near.set_position({CENTER_X - 400.0, SKY_Y});
    step();
    EXPECT_FALSE(heard(near));
    ASSERT_TRUE(heard(far));
    EXPECT_EQ(player(far)->generator()->frames_queued(), 7056u);
    EXPECT_TRUE(skyrend::is_engine_sound_registered(near));  // still competing

    // Shot down: the one left waiting is heard from the next frame, continuing its waveform.
    const double silenced_phase = near.engine_sound().engine_sound_phase;
    step();
    EXPECT_EQ(near.engine_sound().engine_sound_phase, silenced_phase);
    middle.hit_by_bullet();
    step();  // removed at the end of this frame
    EXPECT_EQ(skyrend::engine_sound_instance_count(), 3u);
    step();
    ASSERT_TRUE(heard(near));
    EXPECT_NE(near.engine_sound().engine_sound_phase, silenced_phase);

    // Leaving the screen works the same way.
    far.set_position({-1000.0, SKY_Y});
    step(2);
    EXPECT_EQ(skyrend::engine_sound_instance_count(), 2u);
    EXPECT_TRUE(heard(near));
    EXPECT_TRUE(heard(jet));
}

TEST_F(AircraftEngineSoundTest, MirrorImagePositionsShareARank) {
    write_game_ini(std::string(ENGINE_TYPES) + "[aircraft]\nengine_sound_max_instances = 0\n");  // at least one
    Aircraft& left = launch("aircraft_heli", CENTER_X - 250.0);
    Aircraft& right = launch("aircraft_heli", CENTER_X + 250.0);
    Aircraft& third = launch("aircraft_heli", CENTER_X + 251.0);
    EXPECT_EQ(left.engine_sound().engine_sound_max_dominant_instances, 1);
    step();
    EXPECT_TRUE(heard(left));
    EXPECT_TRUE(heard(right));
    EXPECT_FALSE(heard(third));
    EXPECT_EQ(skyrend::engine_sound_dominance_rank(third, skyrend::engine_sound_center_distance(third)), 2);
}

TEST_F(AircraftEngineSoundTest, AFreedAircraftLeavesTheRegistry) {
    Aircraft& heli = launch("aircraft_heli", CENTER_X);
    Aircraft& other = launch("aircraft_heli", CENTER_X + 50.0);
    step();
    ASSERT_EQ(skyrend::engine_sound_instance_count(), 2u);
    heli.queue_free();
    step();
    EXPECT_EQ(skyrend::engine_sound_instance_count(), 1u);
    EXPECT_TRUE(skyrend::is_engine_sound_registered(other));
    // Taken out of the scene without being freed: it stops competing and falls silent at once.
    ASSERT_TRUE(heard(other));
    engine::GeneratedSoundPlayer* other_player = player(other);
    std::unique_ptr<engine::Node> detached = aircraft_container_->remove_child(other);
    EXPECT_FALSE(skyrend::is_engine_sound_registered(other));
    EXPECT_EQ(skyrend::engine_sound_instance_count(), 0u);
    EXPECT_FALSE(other_player->is_playing());
    EXPECT_FALSE(heard(other));
    detached.reset();
    Aircraft& last = launch("aircraft_heli", CENTER_X);
    step();
    EXPECT_TRUE(heard(last));
    ASSERT_EQ(skyrend::engine_sound_instance_count(), 1u);
    // The whole scene going frees every entry with it.
    tree_.reset();
    EXPECT_EQ(skyrend::engine_sound_instance_count(), 0u);
}

TEST_F(AircraftEngineSoundTest, SwitchingTheSoundOffInGameIniTakesEffectAtTheNextReload) {
    Aircraft& heli = launch("aircraft_heli", CENTER_X);
    step();
    engine::GeneratedSoundPlayer* was = player(heli);
    ASSERT_NE(was, nullptr);

    write_game_ini(std::string(ENGINE_TYPES) + "[aircraft_heli]\nengine_sound_enabled = false\n");
    step();
    EXPECT_TRUE(heard(heli));  // nothing changes before the reload
    heli.apply_runtime_balance(1.0, 1.5);
    EXPECT_FALSE(heard(heli));
    EXPECT_FALSE(heli.engine_sound().engine_sound_playback);
    EXPECT_FALSE(skyrend::is_engine_sound_registered(heli));
    EXPECT_FALSE(was->is_playing());
    step();
    EXPECT_EQ(heli.find_child("EngineSound"), nullptr);
    pull(8000);
    EXPECT_EQ(pull(1000).peak, 0.0);

    write_game_ini(ENGINE_TYPES);
    heli.apply_runtime_balance(1.0, 1.5);
    EXPECT_TRUE(skyrend::is_engine_sound_registered(heli));
    step();
    EXPECT_TRUE(heard(heli));
}

TEST_F(AircraftEngineSoundTest, AReloadDucksAHeardAircraftThatHasLostItsPlace) {
    write_game_ini(std::string(ENGINE_TYPES) + "[aircraft]\nengine_sound_max_instances = 1\n");
    Aircraft& heard_one = launch("aircraft_heli", CENTER_X + 100.0);
    Aircraft& rival = launch("aircraft_heli", CENTER_X + 300.0);
    step();
    ASSERT_TRUE(heard(heard_one));
    ASSERT_FALSE(heard(rival));
    // The rival passes it; a reload before its next frame ducks it by one rank.
    rival.set_position({CENTER_X + 50.0, SKY_Y});
    heard_one.apply_runtime_balance(1.0, 1.5);
    EXPECT_NEAR(player(heard_one)->volume_db(), -18.0 - 100.0 / 640.0 * 16.0 - 14.0, 1e-9);
    // Its next frame silences it instead.
    step();
    EXPECT_FALSE(heard(heard_one));
    EXPECT_TRUE(heard(rival));
}

TEST(EngineVoices, EqualPowerGains) {
    struct Case {
        double pan;
        double left;
        double right;
    };
    for (const Case c : {Case{-0.85, 0.9618, 0.2739}, Case{0.0, std::sqrt(0.5), std::sqrt(0.5)},
                         Case{0.85, 0.2739, 0.9618}, Case{-3.0, 1.0, 0.0}, Case{3.0, 0.0, 1.0}}) {
        SCOPED_TRACE(c.pan);
        const skyrend::StereoGains gains = skyrend::equal_power_gains(c.pan);
        EXPECT_NEAR(gains.left, c.left, 1e-4);
        EXPECT_NEAR(gains.right, c.right, 1e-4);
        EXPECT_NEAR(gains.left * gains.left + gains.right * gains.right, 1.0, 1e-12);
    }
}

TEST(EngineVoices, RotorBladePeakSwellsThePulse) {
    constexpr double HALF_PI = engine::PI / 2.0;
    const double low = std::sin(HALF_PI / 2.0) * 0.06;
    // At ψ = π/2 the blade peak is 1: chop on, gain 1.37; at 3π/2 it is 0: gain 0.42.
    EXPECT_NEAR(skyrend::rotor_engine_sample(HALF_PI, HALF_PI, 0.0, 0.0), (0.18 + 0.075 + low) * 1.37, 1e-12);
    EXPECT_NEAR(skyrend::rotor_engine_sample(HALF_PI, 3.0 * HALF_PI, 0.0, 0.0), (0.18 + low) * 0.42, 1e-12);
    // Noise rides on the peak: A × 0.11 × 1.25 at full share.
    EXPECT_NEAR(skyrend::rotor_engine_sample(HALF_PI, HALF_PI, 1.0, 1.0) -
                    skyrend::rotor_engine_sample(HALF_PI, HALF_PI, 1.0, 0.0),
                0.11 * 1.25 * 1.37, 1e-12);
}

TEST(EngineVoices, JetNoiseStatesSmoothTheDraws) {
    skyrend::AircraftEngineSound sound;
    sound.engine_sound_noise_amount = 0.0;
    // Steady draws of 1 approach 1 at the rates 0.16 and 0.018 per sample.
    for (int i = 0; i < 10; ++i) skyrend::jet_engine_sample(sound, 1.0, 1.0);
    EXPECT_NEAR(sound.engine_sound_noise_state, 1.0 - std::pow(0.84, 10), 1e-12);
    EXPECT_NEAR(sound.engine_sound_rumble_state, 1.0 - std::pow(0.982, 10), 1e-12);
    // With no noise share the states are inaudible, and at φ = 0 every tone is at a zero crossing.
    EXPECT_NEAR(skyrend::jet_engine_sample(sound, -1.0, -1.0), 0.0, 1e-12);
}

// ---------------------------------------------------------------------------------------------
// The fast synthesis sounds like the recipe
// ---------------------------------------------------------------------------------------------

double sign(double v) { return v > 0.0 ? 1.0 : (v < 0.0 ? -1.0 : 0.0); }

/// The voice as first written: every sample straight from the recipe's own numbers (not the
/// game's sample functions), phases wrapped with fmod, noise from the gameplay generator.
std::vector<float> recipe_voice(skyrend::AircraftEngineSound sound, std::size_t frames, std::uint64_t seed) {
    engine::Rng rng(seed);
    const double phase_step = engine::TAU * sound.engine_sound_frequency / skyrend::ENGINE_SOUND_MIX_RATE;
    const double pulse_step = engine::TAU * sound.engine_sound_pulse_frequency / skyrend::ENGINE_SOUND_MIX_RATE;
    std::vector<float> out;
    out.reserve(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        sound.engine_sound_phase = std::fmod(sound.engine_sound_phase + phase_step, engine::TAU);
        sound.engine_sound_pulse_phase = std::fmod(sound.engine_sound_pulse_phase + pulse_step, engine::TAU);
        const double phi = sound.engine_sound_phase, psi = sound.engine_sound_pulse_phase;
        const double a = sound.engine_sound_noise_amount;
        double sample = 0.0;
        if (sound.engine_sound_type == "rotor") {
            const double r = rng.randf_range(-1.0, 1.0);
            const double b = std::pow(std::max(0.0, std::sin(psi)), 5.0);
            const double blade = sign(std::sin(phi)) * 0.18;
            const double chop = sign(std::sin(2.0 * psi)) * 0.075 * b;
            const double low = std::sin(0.5 * phi) * 0.06;
            const double noise = r * a * 0.11 * (0.55 + 0.7 * b);
            sample = (blade + chop + low + noise) * (0.42 + 0.95 * b);
        } else {
            const double r1 = rng.randf_range(-1.0, 1.0);
            const double r2 = rng.randf_range(-1.0, 1.0);
            sound.engine_sound_noise_state += (r1 - sound.engine_sound_noise_state) * 0.16;
            sound.engine_sound_rumble_state += (r2 - sound.engine_sound_rumble_state) * 0.018;
            const double flutter = 0.92 + std::sin(0.37 * psi) * 0.08;
            const double tones = std::sin(0.46 * phi) * 0.09 + std::sin(phi) * 0.11 + std::sin(2.55 * phi) * 0.075 +
                                 std::sin(5.1 * phi) * 0.032;
            const double hiss = sound.engine_sound_noise_state * a * 0.18;
            const double pressure = sound.engine_sound_rumble_state * a * 0.1;
            sample = (tones + hiss + pressure) * flutter;
        }
        out.push_back(static_cast<float>(sample));
    }
    return out;
}

/// Energy in third-octave bands from 20 Hz up (centres 25 Hz … 16 kHz), averaged over Hann
/// windows of 4096 frames with half overlap.
std::vector<double> third_octave_bands(const std::vector<float>& signal) {
    constexpr std::size_t N = 4096;
    std::vector<double> bins(N / 2, 0.0);
    for (std::size_t start = 0; start + N <= signal.size(); start += N / 2) {
        std::vector<std::complex<double>> x(N);
        for (std::size_t i = 0; i < N; ++i)
            x[i] = signal[start + i] * (0.5 - 0.5 * std::cos(engine::TAU * static_cast<double>(i) / N));
        for (std::size_t i = 1, j = 0; i < N; ++i) {  // iterative radix-2 FFT
            std::size_t bit = N >> 1;
            for (; j & bit; bit >>= 1) j ^= bit;
            j ^= bit;
            if (i < j) std::swap(x[i], x[j]);
        }
        for (std::size_t len = 2; len <= N; len <<= 1) {
            const std::complex<double> w = std::polar(1.0, -engine::TAU / static_cast<double>(len));
            for (std::size_t i = 0; i < N; i += len) {
                std::complex<double> wk = 1.0;
                for (std::size_t k = 0; k < len / 2; ++k, wk *= w) {
                    const auto a = x[i + k], b = x[i + k + len / 2] * wk;
                    x[i + k] = a + b;
                    x[i + k + len / 2] = a - b;
                }
            }
        }
        for (std::size_t k = 0; k < N / 2; ++k) bins[k] += std::norm(x[k]);
    }
    std::vector<double> bands;
    for (int b = 0; b < 28; ++b) {
        const double low = 25.0 * std::pow(2.0, (b - 0.5) / 3.0), high = 25.0 * std::pow(2.0, (b + 0.5) / 3.0);
        double energy = 0.0;
        for (std::size_t k = 1; k < N / 2; ++k) {
            const double hz = static_cast<double>(k) * skyrend::ENGINE_SOUND_MIX_RATE / N;
            if (hz >= low && hz < high) energy += bins[k];
        }
        bands.push_back(energy);
    }
    return bands;
}

double energy_of(const std::vector<float>& signal) {
    double e = 0.0;
    for (float v : signal) e += static_cast<double>(v) * v;
    return e;
}

double db_ratio(double a, double b) { return 10.0 * std::log10(a / b); }

TEST_F(AircraftEngineSoundTest, TheFastVoicesSoundLikeTheRecipeInThePulledMix) {
    // Tolerances: with no noise the pulled mix matches the recipe sample for sample within 1e-5 of
    // full scale; with noise (another generator, so other draws) the level is within 0.1 dB and
    // every third-octave band holding at least 0.1 % of the energy within 1.5 dB (six seconds of
    // noise spread the low bands' estimates by up to about 1 dB from seed to seed; the seeds are
    // fixed here so the check is the same every run).
    engine::Rng::set_global_seed(2024);
    constexpr std::size_t SECONDS_OF_FRAMES = 6 * 44100;
    for (const char* section : {"aircraft_heli", "aircraft_bomber"}) {
        for (const double noise_amount : {0.0, 0.16, 1.0}) {
            SCOPED_TRACE(std::string(section) + " noise " + std::to_string(noise_amount));
            write_game_ini(std::string(ENGINE_TYPES) + "[" + section + "]\nengine_sound_noise_amount = " +
                           std::to_string(noise_amount) + "\n");
            // The game's voice, pulled from the mix: its first buffer, then what each frame adds.
            Aircraft& aircraft = launch(section, CENTER_X, {}, 130.0);
            step();
            const skyrend::AircraftEngineSound settings = aircraft.engine_sound();
            const double volume_db = player(aircraft)->volume_db();
            std::vector<float> game;
            std::vector<float> block;
            while (game.size() < SECONDS_OF_FRAMES) {
                block.assign(frame_samples() * 2, 0.0f);
                audio_->mix(block.data(), frame_samples());
                for (std::size_t i = 0; i < frame_samples(); ++i) game.push_back(block[2 * i]);
                step();
            }
            aircraft.queue_free();
            step();
            std::vector<float> drain(8000 * 2);
            audio_->mix(drain.data(), 8000);

            // The recipe from the same start, through the same bus at the same volume and pan.
            skyrend::AircraftEngineSound start = settings;
            start.engine_sound_phase = start.engine_sound_pulse_phase = 0.0;
            start.engine_sound_noise_state = start.engine_sound_rumble_state = 0.0;
            const std::vector<float> recipe = recipe_voice(start, SECONDS_OF_FRAMES, 99);
            auto stream = std::make_shared<engine::GeneratedStream>(
                engine::GeneratedStreamSettings{.buffer_length_seconds = 7.0});
            const double left_gain = skyrend::equal_power_gains(settings.engine_sound_pan).left;
            for (const float v : recipe) stream->push_frame(static_cast<float>(v * left_gain), 0.0f);
            audio_->play(stream, {.volume_db = volume_db, .bus = "SFX"});
            std::vector<float> pulled(SECONDS_OF_FRAMES * 2);
            audio_->mix(pulled.data(), SECONDS_OF_FRAMES);
            std::vector<float> reference;
            for (std::size_t i = 0; i < SECONDS_OF_FRAMES; ++i) reference.push_back(pulled[2 * i]);

            ASSERT_GT(energy_of(reference), 0.0);
            if (noise_amount == 0.0) {
                double worst = 0.0;
                for (std::size_t i = 0; i < SECONDS_OF_FRAMES; ++i)
                    worst = std::max(worst, static_cast<double>(std::abs(game[i] - reference[i])));
                EXPECT_LT(worst, 1e-5);
                continue;
            }
            EXPECT_NEAR(db_ratio(energy_of(game), energy_of(reference)), 0.0, 0.1);
            const auto game_bands = third_octave_bands(game), recipe_bands = third_octave_bands(reference);
            double total = 0.0;
            for (const double e : recipe_bands) total += e;
            for (std::size_t b = 0; b < recipe_bands.size(); ++b) {
                if (recipe_bands[b] < 1e-3 * total) continue;
                EXPECT_NEAR(db_ratio(game_bands[b], recipe_bands[b]), 0.0, 1.5) << "band " << b;
            }
        }
    }
}


// A hostile value in a key that feeds a voice's oscillators (or an absurd speed) is refused with
// a warning and the voice keeps its default sound: finite, audible, never clipping.
struct HostileVoiceCase {
    const char* section;
    const char* key;    // "" for none: only the speed is absurd
    const char* value;
    double speed;
};

class AircraftEngineSoundHostile : public AircraftEngineSoundTest,
                                   public ::testing::WithParamInterface<HostileVoiceCase> {};

TEST_P(AircraftEngineSoundHostile, RefusesTheValueAndStaysAudible) {
    const HostileVoiceCase c = GetParam();
    std::string ini = ENGINE_TYPES;
    if (*c.key) ini += std::string("[") + c.section + "]\n" + c.key + " = " + c.value + "\n";
    write_game_ini(ini);
    Aircraft& aircraft = launch(c.section, CENTER_X, {}, c.speed);
    Measure whole;
    bool finite = true;
    for (int frame = 0; frame < 32; ++frame) {
        step();
        std::vector<float> out(frame_samples() * 2);
        audio_->mix(out.data(), frame_samples());
        for (const float sample : out) {
            finite = finite && std::isfinite(sample);
            whole.peak = std::max(whole.peak, static_cast<double>(std::abs(sample)));
        }
    }
    EXPECT_TRUE(finite);
    EXPECT_GT(whole.peak, 0.01);
    EXPECT_LT(whole.peak, 0.9);
    EXPECT_TRUE(std::isfinite(aircraft.engine_sound().engine_sound_frequency));
    EXPECT_LE(aircraft.engine_sound().engine_sound_frequency, 20000.0 * 10.0);
    if (*c.key) {
        std::size_t refusals = 0;
        for (const engine::LogLine& line : log_.lines())
            if (line.level == engine::LogLevel::warning && line.text.find("Ignored game.ini value") != std::string::npos &&
                line.text.find(c.key) != std::string::npos)
                ++refusals;
        EXPECT_EQ(refusals, 1u) << "one warning for the key, however often it is read";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, AircraftEngineSoundHostile,
    ::testing::Values(HostileVoiceCase{"aircraft_heli", "engine_sound_base_frequency", "1.0e308", 100.0},
                      HostileVoiceCase{"aircraft_heli", "engine_sound_pulse_frequency", "1.0e308", 100.0},
                      HostileVoiceCase{"aircraft_heli", "engine_sound_base_frequency", "-1.0e308", 100.0},
                      HostileVoiceCase{"aircraft_bomber", "engine_sound_base_frequency", "9223372036854775807", 100.0},
                      HostileVoiceCase{"aircraft_bomber", "engine_sound_pulse_frequency", "2000000000", 100.0},
                      HostileVoiceCase{"aircraft_heli", "engine_sound_speed_pitch_scale", "1.0e308", 200.0},
                      HostileVoiceCase{"aircraft_bomber", "engine_sound_speed_pitch_scale", "-1.0e308", 200.0},
                      HostileVoiceCase{"aircraft_heli", "", "", 1e308},
                      HostileVoiceCase{"aircraft_bomber", "", "", 1e300}),
    [](const ::testing::TestParamInfo<HostileVoiceCase>& info) { return "case" + std::to_string(info.index); });

}  // namespace
