// Sound player nodes in a scene tree, over a null audio server, frame by frame as the game runs.
#include "engine/audio/sound_player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/audio/generated_sound_player.h"
#include "engine/audio/sample_stream.h"
#include "engine/core/scene_tree.h"

namespace engine {
namespace {

std::shared_ptr<SampleStream> constant_stream(std::size_t frames, float level = 0.5f) {
    return std::make_shared<SampleStream>(std::vector<float>(frames * 2, level));
}

class SoundPlayerTest : public ::testing::Test {
protected:
    /// One game frame in the application's order: the tree's step, then the audio update.
    void frame(double dt = 0.01) {
        tree.step(dt);
        audio.update(dt);
    }
    float level() {
        float out[2] = {};
        audio.mix(out, 1);
        return out[0];
    }

    AudioServer audio{{.use_device = false}};
    SceneTree tree;
    Node& scene = tree.set_current_scene(std::make_unique<Node>("Scene"), "Scene");
};

TEST_F(SoundPlayerTest, HelloOneShotEmitsFinishedOnceAndRemovesItself) {
    ASSERT_TRUE(audio.add_bus("SFX"));
    auto& boom = scene.create_child<SoundPlayer>("ExplosionSound");
    boom.set_stream(constant_stream(4410));  // 0.1 s
    boom.set_bus("SFX");
    int finished = 0;
    boom.finished.connect(boom, [&] {
        ++finished;
        boom.queue_free();
    });
    boom.play();
    EXPECT_TRUE(boom.is_playing());

    for (int i = 0; i < 9; ++i) frame(0.01);
    EXPECT_EQ(finished, 0);
    EXPECT_NE(scene.find_child("ExplosionSound"), nullptr);
    frame(0.01);  // the last frames are mixed and the event delivered in this frame's update
    EXPECT_EQ(finished, 1);
    frame(0.01);  // the free happens at the end of the next step
    EXPECT_EQ(scene.find_child("ExplosionSound"), nullptr);
    for (int i = 0; i < 5; ++i) frame(0.1);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(audio.voice_count(), 0u);
}

TEST_F(SoundPlayerTest, FreeingOrRemovingAPlayingPlayerStopsItsVoice) {
    auto& a = scene.create_child<SoundPlayer>("A");
    a.set_stream(constant_stream(44100, 0.25f));
    a.play();
    auto& b = scene.create_child<SoundPlayer>("B");
    b.set_stream(constant_stream(44100, 0.25f));
    b.play();
    EXPECT_EQ(audio.voice_count(), 2u);
    EXPECT_FLOAT_EQ(level(), 0.5f);

    const VoiceId a_voice = a.voice();
    a.queue_free();
    frame();
    EXPECT_FALSE(audio.is_playing(a_voice));
    EXPECT_EQ(audio.voice_count(), 1u);
    EXPECT_FLOAT_EQ(level(), 0.25f);

    std::unique_ptr<Node> detached = scene.remove_child(b);
    EXPECT_FALSE(b.is_playing());
    EXPECT_EQ(level(), 0.0f);
    detached.reset();
    EXPECT_EQ(audio.voice_count(), 0u);
}

TEST_F(SoundPlayerTest, WorldPauseHoldsAPausablePlayerAndNotAnAlwaysRunningOne) {
    auto& battle_sound = scene.create_child<SoundPlayer>("BattleSound");
    battle_sound.set_stream(constant_stream(4410, 0.25f));
    auto& menu_sound = scene.create_child<SoundPlayer>("MenuSound");
    menu_sound.set_process_mode(ProcessMode::always);
    menu_sound.set_stream(constant_stream(44100, 0.5f));
    int battle_finished = 0;
    battle_sound.finished.connect(battle_sound, [&] { ++battle_finished; });
    battle_sound.play();
    menu_sound.play();
    frame(0.05);  // half of the battle sound

    tree.set_paused(true);
    frame(0.0);
    EXPECT_FLOAT_EQ(level(), 0.5f);  // only the always-running player is heard
    for (int i = 0; i < 10; ++i) frame(0.1);
    EXPECT_TRUE(battle_sound.is_playing());
    EXPECT_EQ(battle_finished, 0);

    tree.set_paused(false);
    frame(0.04);
    EXPECT_EQ(battle_finished, 0);  // it goes on from where it was held
    frame(0.01);
    EXPECT_EQ(battle_finished, 1);
}

TEST_F(SoundPlayerTest, SettingsApplyToThePlayingVoiceAtOnce) {
    ASSERT_TRUE(audio.add_bus("SFX"));
    audio.set_bus_mute("SFX", true);
    auto& p = scene.create_child<SoundPlayer>();
    p.set_stream(constant_stream(44100, 0.5f));
    p.play();
    EXPECT_FLOAT_EQ(level(), 0.5f);
    p.set_volume_db(-6.0206);
    EXPECT_NEAR(level(), 0.25f, 1e-4);
    p.set_bus("SFX");
    EXPECT_EQ(level(), 0.0f);
    p.set_bus("Master");
    p.set_pan(1.0);
    EXPECT_EQ(level(), 0.0f);  // the left channel
    p.set_pan(0.0);
    p.set_stream_paused(true);
    EXPECT_EQ(level(), 0.0f);
    EXPECT_TRUE(p.is_playing());
    p.set_stream_paused(false);
    EXPECT_NEAR(level(), 0.25f, 1e-4);
}

TEST_F(SoundPlayerTest, PlayRestartsStopAndNewStreamEndWithoutFinished) {
    auto& p = scene.create_child<SoundPlayer>();
    int finished = 0;
    p.finished.connect(p, [&] { ++finished; });
    p.set_stream(constant_stream(4410));
    p.play();
    frame(0.08);
    p.play();  // starts over: 0.1 s from here
    frame(0.08);
    EXPECT_EQ(finished, 0);
    frame(0.02);
    EXPECT_EQ(finished, 1);

    p.play();
    p.stop();
    EXPECT_FALSE(p.is_playing());
    p.play();
    p.set_stream(constant_stream(10));
    EXPECT_FALSE(p.is_playing());
    for (int i = 0; i < 20; ++i) frame(0.01);
    EXPECT_EQ(finished, 1);
}

TEST_F(SoundPlayerTest, AutoplayStartsWhenReadyAndAPlayerOutsideTheTreeWaits) {
    auto player = std::make_unique<SoundPlayer>("Jingle");
    player->set_stream(constant_stream(44100));
    player->set_autoplay(true);
    SoundPlayer& jingle = scene.add_child(std::move(player));
    EXPECT_TRUE(jingle.is_playing());

    auto loose = std::make_unique<SoundPlayer>("Loose");
    loose->set_stream(constant_stream(44100, 0.25f));
    loose->play();
    EXPECT_TRUE(loose->is_playing());
    EXPECT_FLOAT_EQ(level(), 0.5f);  // held until it is in a tree
    scene.add_child(std::move(loose));
    frame(0.0);
    EXPECT_FLOAT_EQ(level(), 0.75f);
}

TEST_F(SoundPlayerTest, LoopingPlayerNeverFinishes) {
    auto& p = scene.create_child<SoundPlayer>();
    int finished = 0;
    p.finished.connect(p, [&] { ++finished; });
    p.set_stream(constant_stream(100));
    p.set_loop(true);
    p.play();
    for (int i = 0; i < 10; ++i) frame(0.1);
    EXPECT_TRUE(p.is_playing());
    EXPECT_EQ(finished, 0);
}

TEST_F(SoundPlayerTest, GeneratedPlayerDrainsOnTheClockAndNeverFinishes) {
    auto& engine_sound = scene.create_child<GeneratedSoundPlayer>(
        "EngineSound", GeneratedStreamSettings{.mix_rate = 44100, .buffer_length_seconds = 0.16});
    engine_sound.set_bus("SFX");
    engine_sound.play();
    EXPECT_EQ(engine_sound.free_frames(), 7056u);
    for (int i = 0; i < 5292; ++i) ASSERT_TRUE(engine_sound.push_frame(0.3f, 0.3f));
    EXPECT_FLOAT_EQ(level(), 0.3f);  // that pulled one frame

    frame(0.02);  // 882 frames
    EXPECT_EQ(engine_sound.free_frames(), 1764u + 1u + 882u);
    tree.set_paused(true);
    frame(0.02);
    EXPECT_EQ(engine_sound.free_frames(), 1764u + 1u + 882u);  // frozen with the battle
    tree.set_paused(false);
    for (int i = 0; i < 100; ++i) frame(0.02);
    EXPECT_EQ(engine_sound.free_frames(), 7056u);
    EXPECT_TRUE(engine_sound.is_playing());
}

TEST(SoundPlayerWithoutServer, PlaysNothingAndDoesNotCrash) {
    SceneTree tree;
    Node& scene = tree.set_current_scene(std::make_unique<Node>("Scene"));
    auto& p = scene.create_child<SoundPlayer>();
    p.set_stream(constant_stream(10));
    p.play();
    EXPECT_FALSE(p.is_playing());
    tree.step(0.1);
}

TEST(SoundPlayerServerGone, APlayerThatOutlivesTheServerIsSafe) {
    SceneTree tree;
    Node& scene = tree.set_current_scene(std::make_unique<Node>("Scene"));
    auto& p = scene.create_child<SoundPlayer>();
    {
        AudioServer audio({.use_device = false});
        p.set_stream(constant_stream(44100));
        p.play();
        EXPECT_TRUE(p.is_playing());
    }
    EXPECT_FALSE(p.is_playing());
    p.set_volume_db(-3.0);
    p.stop();
}

}  // namespace
}  // namespace engine
