// The options and audio service in a scene tree over a null audio server: options and their
// file, the SFX bus, one-shot sounds, the hover sound and the music with its fades, measured in
// the mix the server produces.
#include "game/systems/options_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/audio_server.h"
#include "engine/audio/sample_stream.h"
#include "engine/audio/sound_file.h"
#include "tests/support/wav_writer.h"
#include "engine/files/ini.h"
#include "engine/files/late_pack_files.h"
#include "engine/platform/platform.h"
#include "tests/game/systems/store_fixture.h"

namespace {

using skyrend::OptionsManager;

/// Remembers the mode the service asks for.
class RecordingWindow : public engine::WindowModeBackend {
public:
    engine::WindowMode window_mode() const override { return mode; }
    // The mode is stored at once, so a test can read window.mode straight after start() or a
    // setter, without running a frame.
    void set_window_mode(engine::WindowMode m) override {
        mode = m;
        ++switches;
    }
    engine::WindowMode mode = engine::WindowMode::windowed;
    int switches = 0;
};

/// A 16-bit stereo WAV at the mix rate holding one constant level, so the mix shows the gain.
void write_level_wav(const std::filesystem::path& file, double seconds, std::int16_t level = 16384) {
    // The cast drops a fraction of a frame, so the file holds whole frames and is never longer
    // than asked.
    skyrend_test::write_constant_wav(file, static_cast<std::uint32_t>(seconds * engine::MIX_RATE), level);
}

// 16384 of 32768 is 0.5, the sample value the mix carries when a track plays at 0 dB. music_db()
// divides by it, so it has to match the default level of write_level_wav().
constexpr double LEVEL = 16384.0 / 32768.0;
/// A frame time that adds up exactly, so fades end on the frame they should.
constexpr double DT = 1.0 / 16.0;

// Runs the service in a real scene tree with an audio server that has no device. A test writes
// game.ini and its tracks, calls start(), moves time on with run() and then reads the result from
// the mix through level() or music_db(). Fades and track ends follow the frame times given here
// and not the wall clock, so the expected decibels can be worked out exactly.
class OptionsManagerTest : public skyrend_test::StoreTest {
protected:
    // The window backend has to be registered before a test calls start(), because the service
    // applies the fullscreen option as it starts. The sound cache is cleared because tests reuse
    // paths for different files: short.wav lasts 0.5 s in one test and 0.3 s in another.
    void SetUp() override {
        StoreTest::SetUp();
        engine::clear_sound_cache();
        engine::register_window_mode_backend(&window);
        std::filesystem::create_directories(pack_.path() / "music");
    }
    // The registered backend is a member of this fixture, so its registration is taken back before
    // the fixture is destroyed; otherwise the engine would be left with a dangling pointer.
    void TearDown() override {
        engine::unregister_window_mode_backend(&window);
        engine::clear_sound_cache();
        StoreTest::TearDown();
    }

    /// game.ini with the music folder in the pack and the given extra lines.
    void write_config(const std::string& audio_lines = "", const std::string& more = "") {
        // The extra lines come after the defaults in the same [audio] section. Tests rely on this
        // order to override a default: a second music_fade_seconds = 0.0 further down wins over
        // the 1.0 written here.
        write_game_ini("[audio]\nmusic_directory = \"pack://music/\"\nmusic_fade_seconds = 1.0\n" + audio_lines + more);
    }
    // Five seconds is longer than the tests that use the default let a track play, so none of them
    // runs into a track end it did not plan. Tests about the end of a track pass a short length
    // instead.
    void add_track(const std::string& name, double seconds = 5.0) {
        write_level_wav(pack_.path() / "music" / name, seconds);
    }

    // The service lives in the tree, so the reference holds until the service is freed, at the
    // latest with the fixture. Calling this while a service is installed returns that same one; a
    // test that wants a fresh start has to free the old service first.
    OptionsManager& start() { return skyrend::install_options_manager(tree); }

    /// One frame as the application runs it: the tree, then the audio update.
    void frame(double dt = DT) {
        tree.step(dt);
        audio.update(dt);
    }
    void run(double seconds, double dt = DT) {
        // Time moves in whole frames, so a length that is no multiple of dt is rounded up:
        // run(0.25) is four frames, and run(0.2) is also four, 0.25 s in all. The 1e-9 keeps a
        // rounding error in the sum from adding one frame too many.
        for (double t = 0.0; t < seconds - 1e-9; t += dt) frame(dt);
    }
    /// The left channel of the next mixed frame.
    float level() {
        // Mixing one stereo frame also moves the playing voices on by that frame. At 44 100 frames
        // a second this is far too little to disturb a fade or a track end, so a test may measure
        // as often as it likes.
        float out[2] = {};
        audio.mix(out, 1);
        return out[0];
    }
    /// The gain the music plays at, in dB against the track's own level.
    double music_db() {
        // Zero has no logarithm, so silence is reported as -200 dB. That is far below the -80 dB a
        // fade starts from, which lets a test tell a stopped track from one that plays at the
        // bottom of its fade.
        const float l = level();
        return l <= 0.0f ? -200.0 : 20.0 * std::log10(l / LEVEL);
    }
    std::size_t sfx_players(const OptionsManager& options) const {
        std::size_t n = 0;
        // One-shot sounds are direct children of the service that share this name. The music
        // player is called MusicPlayer and is not counted.
        for (const auto& child : options.children()) n += child->name() == "SfxPlayer";
        return n;
    }
    engine::IniFile saved_options() const {
        auto parsed = engine::parse_ini(read_save("options.cfg"));
        // This is EXPECT and not ASSERT because the ASSERT macros return without a value and so do
        // not compile in a function that returns one.
        EXPECT_TRUE(parsed) << parsed.error.message;
        return parsed ? *parsed.file : engine::IniFile{};
    }

    RecordingWindow window;
    // Members are destroyed in reverse order, so the tree with its sound players goes first, while
    // the audio server they play through still exists. Keep the server declared above the tree.
    engine::AudioServer audio{{.use_device = false}};
    engine::SceneTree tree;
};

// --- start, options and their file ------------------------------------------------------------

TEST_F(OptionsManagerTest, HelloTheServiceOutlivesScenesAndRunsDuringThePause) {
    write_config();
    tree.set_current_scene(std::make_unique<engine::Node>("MainMenu"), "MainMenu");
    OptionsManager& options = start();
    EXPECT_EQ(OptionsManager::instance(), &options);
    EXPECT_EQ(&skyrend::install_options_manager(tree), &options);  // installing again finds it
    EXPECT_TRUE(audio.has_bus("SFX"));
    EXPECT_EQ(options.music_player().bus(), "Music");
    EXPECT_EQ(options.music_player().name(), "MusicPlayer");

    tree.set_paused(true);
    EXPECT_TRUE(options.can_process());
    engine::SceneTree::register_scene("OptionsTestScene", [] { return std::make_unique<engine::Node>("Next"); });
    // The change of scene is asked for here and checked after the next frame. The service must
    // still be the same object then, which shows that it does not hang below the current scene.
    tree.change_scene("OptionsTestScene");
    frame();
    EXPECT_EQ(tree.current_scene()->name(), "Next");
    EXPECT_EQ(OptionsManager::instance(), &options);

    // The removal is carried out within the next frame. instance() has to be null afterwards, so
    // that nobody reaches a freed service and a later install builds a new one.
    options.queue_free();
    frame();
    EXPECT_EQ(OptionsManager::instance(), nullptr);
}

TEST_F(OptionsManagerTest, AnExistingSfxBusIsKeptNotAddedTwice) {
    write_config();
    // The bus exists before the service starts. The list below then shows it once, directly after
    // Master, with the service's other buses behind it.
    ASSERT_TRUE(audio.add_bus("SFX"));
    start();
    EXPECT_EQ(audio.bus_names(), (std::vector<std::string>{"Master", "SFX", "Bed", "Music", "Voice"}));
}

TEST_F(OptionsManagerTest, AFirstStartUsesTheDefaultsAndWritesNothing) {
    write_config("sfx_volume_percent = 40.0\nmusic_volume_percent = 70.0\n");
    OptionsManager& options = start();
    EXPECT_DOUBLE_EQ(options.sfx_volume_percent, 40.0);
    EXPECT_DOUBLE_EQ(options.music_volume_percent, 70.0);
    EXPECT_TRUE(options.fullscreen_enabled);
    EXPECT_EQ(options.touch_controls_enabled, engine::is_mobile_platform());
    EXPECT_EQ(window.mode, engine::WindowMode::fullscreen);
    // 40 percent is a factor of 0.4, about -7.96 dB.
    EXPECT_NEAR(audio.bus_volume_db("SFX"), 20.0 * std::log10(0.4), 1e-9);
    // Starting applies the options without saving them. As long as there is no file, the next
    // start takes its defaults from game.ini again.
    EXPECT_FALSE(save_exists("options.cfg"));
    EXPECT_EQ(log.warning_count(), 0u);
}

TEST_F(OptionsManagerTest, TheFileReplacesOnlyTheKeysItHolds) {
    write_config("sfx_volume_percent = 40.0\nmusic_volume_percent = 70.0\n");
    // The file names neither the effects volume nor the touch controls. The effects volume
    // therefore stays at the 40 from game.ini, while the music volume goes from 70 to 25.
    write_save("options.cfg", "[audio]\nmusic_volume_percent = 25.0\n[video]\nfullscreen_enabled = false\n");
    OptionsManager& options = start();
    EXPECT_DOUBLE_EQ(options.sfx_volume_percent, 40.0);
    EXPECT_DOUBLE_EQ(options.music_volume_percent, 25.0);
    EXPECT_FALSE(options.fullscreen_enabled);
    EXPECT_EQ(window.mode, engine::WindowMode::windowed);
}

TEST_F(OptionsManagerTest, AHandEditedVolumeAboveOneHundredPlaysAsOneHundred) {
    write_config();
    add_track("menu.wav");
    write_save("options.cfg", "[audio]\nsfx_volume_percent = 250.0\nmusic_volume_percent = 180.0\n");
    OptionsManager& options = start();
    EXPECT_DOUBLE_EQ(options.sfx_volume_percent, 250.0);  // loaded as written ...
    EXPECT_DOUBLE_EQ(audio.bus_volume_db("SFX"), 0.0);    // ... but played at full volume
    EXPECT_FALSE(audio.is_bus_muted("SFX"));

    // The file is rewritten while the service runs. The playlist and the fade length are looked up
    // when music is asked for, so the call below already sees them. Without the limit at 100
    // percent, 180 percent would play at about +5.1 dB.
    write_config("main_menu_music = \"menu.wav\"\nmusic_fade_seconds = 0.0\n");
    options.play_music_from_config("main_menu_music");
    EXPECT_NEAR(music_db(), 0.0, 0.01);
}

TEST_F(OptionsManagerTest, BusGainFollowsThePercent) {
    write_config();
    OptionsManager& options = start();
    // The expected level is 20 * log10(percent / 100): 50 gives -6.0206 dB, 10 gives -20 dB and 1
    // gives -40 dB. At 0 that has no finite value, so the bus is muted instead, and the loop does
    // not compare the db column of a muted row.
    const struct {
        double percent;
        double db;
        bool muted;
    } cases[] = {{100.0, 0.0, false}, {50.0, -6.0206, false}, {10.0, -20.0, false},
                 {1.0, -40.0, false}, {0.0, 0.0, true},       {-5.0, 0.0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        options.set_sfx_volume_percent(c.percent);
        for (const char* bus : {"SFX", "Voice"}) {  // the announcer follows the effects volume
            EXPECT_EQ(audio.is_bus_muted(bus), c.muted) << bus;
            if (!c.muted) {
                EXPECT_NEAR(audio.bus_volume_db(bus), c.db, 1e-4) << bus;
            }
        }
    }
    EXPECT_DOUBLE_EQ(options.sfx_volume_percent, 0.0);  // clamped
    // The effects volume leaves the Master bus alone; otherwise it would change the music too.
    EXPECT_DOUBLE_EQ(audio.bus_volume_db("Master"), 0.0);
}

TEST_F(OptionsManagerTest, TheMixsOwnLevelsSitUnderThePlayersVolumes) {
    write_config("sfx_mix_db = -3.0\nannouncer_mix_db = 2.0\nlevel_music_mix_db = -4.0\n"
                 "level_music = \"battle.wav\"\nmain_menu_music = \"menu.wav\"\n");
    add_track("battle.wav");
    add_track("menu.wav");
    OptionsManager& options = start();
    options.set_sfx_volume_percent(50.0);
    // Decibels add up where factors multiply: half volume is -6.0206 dB, and the mix's own -3 dB
    // brings the effects to -9.0206 dB. The announcer's +2 dB puts Voice at -4.0206 dB under the
    // same player setting.
    EXPECT_NEAR(audio.bus_volume_db("SFX"), -6.0206 - 3.0, 1e-4);
    EXPECT_NEAR(audio.bus_volume_db("Voice"), -6.0206 + 2.0, 1e-4);
    // The level belongs to the playlist: the key with _mix_db added, here level_music_mix_db, is
    // looked up when the playlist is asked for and set on the Music bus without waiting for a
    // frame.
    options.play_music_from_config("level_music");
    EXPECT_DOUBLE_EQ(audio.bus_volume_db("Music"), -4.0);
    options.play_music_from_config("main_menu_music");  // no level of its own: 0 dB, unwarned
    EXPECT_DOUBLE_EQ(audio.bus_volume_db("Music"), 0.0);
    EXPECT_EQ(log.count_containing("main_menu_music_mix_db"), 0u);
}

TEST_F(OptionsManagerTest, AMutedSfxBusSilencesOtherPartsLoopingPlayersToo) {
    write_config();
    OptionsManager& options = start();
    auto& scene = tree.set_current_scene(std::make_unique<engine::Node>("Main"), "Main");
    auto& engine_sound = scene.create_child<engine::SoundPlayer>("EngineSound");
    // 8820 floats are 4410 stereo frames, a loop of 0.1 s at a constant 0.5. The measured level is
    // therefore 0.5 times the bus gain, wherever the loop stands.
    engine_sound.set_stream(std::make_shared<engine::SampleStream>(std::vector<float>(8820, 0.5f)));
    engine_sound.set_bus(std::string(OptionsManager::SFX_BUS));
    engine_sound.set_loop(true);
    engine_sound.play();
    EXPECT_NEAR(level(), 0.5f, 1e-6);
    options.set_sfx_volume_percent(50.0);
    EXPECT_NEAR(level(), 0.25f, 1e-3);
    // Muting acts on the bus and does not stop the players on it. The loop goes on unheard and
    // needs no restart by its owner when the volume comes back.
    options.set_sfx_volume_percent(0.0);
    EXPECT_EQ(level(), 0.0f);
    EXPECT_TRUE(engine_sound.is_playing());
}

TEST_F(OptionsManagerTest, EverySetterClampsAndSavesAllFourKeys) {
    write_config();
    OptionsManager& options = start();
    // Both numbers are out of range on purpose. The setters clamp before they save, so the file
    // must hold 100 and 0, unlike a value that was written by hand and is loaded as it stands.
    options.set_sfx_volume_percent(120.0);
    options.set_music_volume_percent(-3.0);
    options.set_fullscreen_enabled(false);
    options.set_touch_controls_enabled(true);
    EXPECT_EQ(window.mode, engine::WindowMode::windowed);

    const engine::IniFile file = saved_options();
    EXPECT_EQ(*file.find("audio", "sfx_volume_percent"), engine::IniValue(100.0));
    EXPECT_EQ(*file.find("audio", "music_volume_percent"), engine::IniValue(0.0));
    EXPECT_EQ(*file.find("video", "fullscreen_enabled"), engine::IniValue(false));
    EXPECT_EQ(*file.find("controls", "touch_controls_enabled"), engine::IniValue(true));

    // A second process reads them back.
    options.queue_free();
    // This frame carries out the removal. Without it start() would return the old service, and the
    // checks below would read its memory instead of the file.
    frame();
    OptionsManager& again = start();
    EXPECT_DOUBLE_EQ(again.sfx_volume_percent, 100.0);
    EXPECT_DOUBLE_EQ(again.music_volume_percent, 0.0);
    EXPECT_FALSE(again.fullscreen_enabled);
    EXPECT_TRUE(again.touch_controls_enabled);
}

TEST_F(OptionsManagerTest, AFailedSaveWarnsAndKeepsTheNewValue) {
    write_config();
    OptionsManager& options = start();
    // A regular file stands where a folder would be needed, so the save fails whatever rights the
    // test runs with.
    write(save_dir() / "blocker", "a file where the save folder should be");
    engine::set_save_dir(save_dir() / "blocker" / "inside");
    options.set_touch_controls_enabled(true);
    engine::wait_for_saves();  // a failure is known once the disk has answered
    EXPECT_EQ(log.count_containing("Could not save audio options."), 1u);
    EXPECT_TRUE(options.touch_controls_enabled);
}

TEST_F(OptionsManagerTest, ADamagedOptionsFileIsKeptAsideBeforeTheFirstSaveReplacesIt) {
    write_config();
    // The last line has no equals sign, so the file as a whole does not parse even though its
    // first setting is readable.
    write_save("options.cfg", "[audio]\nsfx_volume_percent = 40.0\nthis line is no setting\n");
    OptionsManager& options = start();
    options.set_sfx_volume_percent(55.0);
    engine::wait_for_saves();
    std::vector<std::filesystem::path> kept;
    // The test knows only how the name of the kept copy begins, so it looks through the folder for
    // that prefix. Saves have to be finished before this, or the copy might not be there yet.
    for (const auto& entry : std::filesystem::directory_iterator(save_dir()))
        if (entry.path().filename().string().starts_with("options.cfg.damaged-")) kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1u);
    // Binary mode hands over the bytes as they are, so the comparison would also notice changed
    // line ends.
    std::ifstream in(kept.front(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              "[audio]\nsfx_volume_percent = 40.0\nthis line is no setting\n");
    EXPECT_DOUBLE_EQ(engine::ini_to_real(*saved_options().find("audio", "sfx_volume_percent"), 0.0), 55.0);
}

// --- sound effects ------------------------------------------------------------------------------

TEST_F(OptionsManagerTest, ASoundEffectPlaysOnceOnTheSfxBusAndRemovesItself) {
    write_config();
    OptionsManager& options = start();
    options.set_sfx_volume_percent(50.0);
    auto shot = std::make_shared<engine::SampleStream>(std::vector<float>(2 * 4410, 0.5f));  // 0.1 s
    options.play_sfx(shot, -6.0206);
    options.play_sfx(shot);  // overlapping players add up
    ASSERT_EQ(sfx_players(options), 2u);
    // The bus at 50 percent halves the 0.5 of the samples. The two players add 1.0 and, at -6.0206
    // dB, 0.5, so the sum is 0.5 * 0.5 * 1.5 = 0.375.
    EXPECT_NEAR(level(), 0.5f * 0.5f * (1.0f + 0.5f), 1e-3);

    tree.set_paused(true);  // the service's players go on during the pause ...
    run(0.2);
    EXPECT_EQ(sfx_players(options), 0u);  // ... to their end, and go
    EXPECT_EQ(audio.voice_count(), 0u);
}

TEST_F(OptionsManagerTest, ASoundIsPlacedByWhereItHappensOnTheBattlefield) {
    write_config("sfx_pan_width = 0.6\n");
    OptionsManager& options = start();
    // The pan is (x - 640) / 640 times the width of 0.6, so 320 gives -0.3 and 640 the centre.
    // Positions outside 0 to 1280 are held at the edge values, and a position that is not a number
    // plays in the centre.
    const struct {
        double x, pan;
    } cases[] = {{0.0, -0.6}, {320.0, -0.3}, {640.0, 0.0}, {1280.0, 0.6}, {-400.0, -0.6}, {5000.0, 0.6},
                 {std::nan(""), 0.0}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(skyrend::battlefield_pan(c.x), c.pan) << c.x;

    // Played at the left, a sound is louder in the left channel; in the centre, equal.
    auto shot = std::make_shared<engine::SampleStream>(std::vector<float>(2 * 4410, 0.5f));
    options.play_sfx(shot, 0.0, skyrend::battlefield_pan(100.0));
    float out[2] = {};
    audio.mix(out, 1);
    EXPECT_GT(out[0], out[1] * 1.5f);
    // The first shot lasts 0.1 s and is over after this, so the next measurement hears the centred
    // one alone.
    run(0.2);
    options.play_sfx(shot, 0.0, skyrend::battlefield_pan(640.0));
    audio.mix(out, 1);
    EXPECT_FLOAT_EQ(out[0], out[1]);
}

TEST_F(OptionsManagerTest, AnAnnouncersCallDucksTheEffectsAndMusicUntilItEnds) {
    // With frames of 1/16 s the attack of 0.05 s is over within one frame, while the release of
    // 0.4 s spans several, which lets the test catch it half way.
    write_config("announcer_duck_db = 8.0\nannouncer_duck_attack_seconds = 0.05\n"
                 "announcer_duck_release_seconds = 0.4\n");
    OptionsManager& options = start();
    auto bed = std::make_shared<engine::SampleStream>(std::vector<float>(2 * 44100 * 3, 0.2f));  // 3 s
    auto call = std::make_shared<engine::SampleStream>(std::vector<float>(2 * 44100 / 2, 0.4f));  // 0.5 s
    options.play_sfx(bed);
    EXPECT_NEAR(level(), 0.2f, 1e-4);
    options.play_announcer(call);
    run(0.1);  // past the attack
    // run(0.1) is two frames, 0.125 s, so the attack is complete and the call of 0.5 s is still
    // playing.
    EXPECT_DOUBLE_EQ(options.bed_duck_db(), -8.0);
    EXPECT_DOUBLE_EQ(audio.bus_volume_db("Bed"), -8.0);
    // -8 dB is a factor of about 0.398, which takes the bed from 0.2 to about 0.08. The call is
    // not ducked and adds its full 0.4.
    const float bed_ducked = 0.2f * static_cast<float>(std::pow(10.0, -8.0 / 20.0));
    EXPECT_NEAR(level(), 0.4f + bed_ducked, 1e-3) << "the call at its own level over the ducked bed";
    // By now 0.625 s have passed, so the call ended about 0.125 s ago and the release is under
    // way. Another half second takes it past its 0.4 s, and the bed of 3 s is still playing to be
    // measured.
    run(0.5);  // the call has ended; the bed comes back over the release
    EXPECT_GT(options.bed_duck_db(), -8.0);
    run(0.5);
    EXPECT_DOUBLE_EQ(options.bed_duck_db(), 0.0);
    EXPECT_NEAR(level(), 0.2f, 1e-4);
}

TEST_F(OptionsManagerTest, NoSoundOrSilencedEffectsStartNothing) {
    write_config();
    OptionsManager& options = start();
    options.play_sfx(nullptr);
    EXPECT_EQ(sfx_players(options), 0u);
    // At zero volume a one-shot gets no player at all, whereas a loop that is already running
    // keeps playing on the muted bus.
    options.set_sfx_volume_percent(0.0);
    options.play_sfx(std::make_shared<engine::SampleStream>(std::vector<float>(200, 0.5f)));
    options.play_button_hover_sfx();
    EXPECT_EQ(sfx_players(options), 0u);
    EXPECT_EQ(audio.voice_count(), 0u);
}

TEST_F(OptionsManagerTest, HoverSoundsWithinTheCooldownPlayOnce) {
    write_config();
    OptionsManager& options = start();
    std::uint64_t now = 0;
    // The test supplies the clock, so the cooldown is measured to the millisecond without any
    // waiting.
    options.set_msec_clock([&now] { return now; });
    const struct {
        std::uint64_t msec;
        std::size_t players;
    } steps[] = {{0, 1}, {15, 1}, {30, 1}, {39, 1}, {40, 2}, {79, 2}, {80, 3}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.msec);
        now = s.msec;
        options.play_button_hover_sfx();
        EXPECT_EQ(sfx_players(options), s.players);
    }
    // New players are added at the end, so the last child is the one from the latest hover.
    const auto* last = dynamic_cast<const engine::SoundPlayer*>(options.children().back().get());
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->bus(), "SFX");
    EXPECT_DOUBLE_EQ(last->volume_db(), -12.0);  // button_hover_sfx_volume_db
}

TEST_F(OptionsManagerTest, AZeroCooldownLetsEveryHoverPlay) {
    // A negative cooldown counts as none. The clock stands still at 500, so all three calls fall
    // into the same millisecond.
    write_config("button_hover_sfx_cooldown = -1.0\n");
    OptionsManager& options = start();
    options.set_msec_clock([] { return std::uint64_t{500}; });
    for (int i = 0; i < 3; ++i) options.play_button_hover_sfx();
    EXPECT_EQ(sfx_players(options), 3u);
}

// --- the hover sound recipe ---------------------------------------------------------------------

/// Mean frequency of the square wave's rising edges in `signal` between two frame indices. Samples
/// the quantiser rounded to silence keep the side the wave was on.
double rising_edge_frequency(const std::vector<float>& signal, std::size_t from, std::size_t to, double rate) {
    std::vector<double> edges;
    // Half the quietest level: above the resampler's ringing, below any level the wave takes.
    const float threshold = *std::max_element(signal.begin(), signal.end()) / 3.0f / 2.0f;
    // The side is unknown at first. A stretch that begins high therefore counts as no edge,
    // because an edge needs a low side before it.
    int side = 0;
    for (std::size_t i = from; i < to; ++i) {
        const int now = signal[i] > threshold ? 1 : signal[i] < -threshold ? -1 : side;
        if (side < 0 && now > 0) edges.push_back(static_cast<double>(i));
        side = now;
    }
    // One edge marks no whole period, and the division below would have nothing to divide by.
    if (edges.size() < 2) return 0.0;
    // N edges enclose N - 1 whole periods. Averaging over several of them keeps the error of
    // placing an edge on a whole sample small.
    return rate * static_cast<double>(edges.size() - 1) / (edges.back() - edges.front());
}

TEST(HoverSoundRecipe, HasFifteenLevelsAndSilentEnds) {
    engine::Rng rng(7);
    const std::vector<std::int16_t> samples = skyrend::make_button_hover_samples({}, rng);
    ASSERT_EQ(samples.size(), 1212u);
    std::vector<std::int16_t> levels;
    // The levels are k / 7 of full scale, which makes them multiples of 4681 from -32767 to 32767.
    // Index 7 is silence, so levels[7 + 2] below is 9362, two steps up.
    for (int k = -7; k <= 7; ++k) levels.push_back(static_cast<std::int16_t>(std::trunc(k / 7.0 * 32767.0)));
    int loud = 0;
    for (const std::int16_t s : samples) {
        EXPECT_NE(std::find(levels.begin(), levels.end(), s), levels.end()) << s;
        loud += std::abs(s) >= levels[7 + 2];
    }
    EXPECT_EQ(samples.front(), 0);  // the envelope opens from 0 ...
    EXPECT_EQ(samples.back(), 0);   // ... and closes to 0
    EXPECT_GT(loud, 400);           // the square wave carries it between

    // The same seed must give the same samples, so the generator passed in is the sole source of
    // chance in the recipe.
    engine::Rng same(7);
    EXPECT_EQ(skyrend::make_button_hover_samples({}, same), samples);
    engine::Rng other(8);
    EXPECT_NE(skyrend::make_button_hover_samples({}, other), samples);  // only the noise differs
}

TEST(HoverSoundRecipe, ALengthBelowOneSampleGivesOneSample) {
    engine::Rng rng(1);
    // Zero seconds still gives one sample, so the buffer is not empty. At 22 050 samples a second,
    // 0.1 s gives 2205.
    EXPECT_EQ(skyrend::make_button_hover_samples({.seconds = 0.0}, rng).size(), 1u);
    EXPECT_EQ(skyrend::make_button_hover_samples({.seconds = 0.1}, rng).size(), 2205u);
}

TEST(HoverSoundRecipe, RisesInFourEqualPitchSteps) {
    engine::Rng rng(3);
    const std::vector<std::int16_t> pcm = skyrend::make_button_hover_samples({}, rng);
    // The samples keep their 16-bit range here. rising_edge_frequency() takes its threshold from
    // the loudest sample, so it works on these numbers as well as on the mixed floats.
    std::vector<float> signal(pcm.begin(), pcm.end());
    const double expected[] = {520.0, 640.0, 760.0, 880.0};
    // Each pitch holds for a quarter of the 1212 samples, 303 of them, and the four pitches lie
    // 120 Hz apart.
    const std::size_t quarter = pcm.size() / 4;
    for (std::size_t q = 0; q < 4; ++q) {
        SCOPED_TRACE(q);
        // The quiet opening and closing of the envelope round to silence; measure inside them.
        const std::size_t from = q == 0 ? quarter / 2 : q * quarter + 2;
        const std::size_t to = q == 3 ? pcm.size() * 85 / 100 : (q + 1) * quarter - 2;
        EXPECT_NEAR(rising_edge_frequency(signal, from, to, skyrend::HOVER_SOUND_RATE), expected[q], expected[q] * 0.03);
    }
}

TEST_F(OptionsManagerTest, AnAbsurdHoverSoundLengthBuildsABlipNotABillionSeconds) {
    // The first length would need about 2.2e13 samples. The second is beyond what a 64-bit integer
    // can count, so it has to be limited before it is converted.
    for (const char* seconds : {"1e9", "1e30"}) {
        SCOPED_TRACE(seconds);
        write_config(std::string("button_hover_sfx_seconds = ") + seconds + "\n");
        OptionsManager& options = start();
        const auto* sound = dynamic_cast<const engine::SampleStream*>(options.button_hover_sound().get());
        ASSERT_NE(sound, nullptr);
        EXPECT_LE(sound->frame_count(), static_cast<std::size_t>(engine::MIX_RATE) + 1);
        // The service reads the length when it starts, so the old one has to be gone before the
        // next round writes another value.
        options.queue_free();
        frame();
    }
}

TEST_F(OptionsManagerTest, TheHoverSoundPlaysItsFourStepsTwelveDecibelsDown) {
    write_config();
    OptionsManager& options = start();
    options.set_msec_clock([] { return std::uint64_t{0}; });
    options.play_button_hover_sfx();
    const auto* sound = dynamic_cast<const engine::SampleStream*>(options.button_hover_sound().get());
    ASSERT_NE(sound, nullptr);
    ASSERT_EQ(sound->frame_count(), 2424u);  // 1212 samples at 22 050 Hz, at the mix rate

    // 2600 frames are more than the 2424 of the sound, so the tail shows that nothing follows it.
    std::vector<float> stereo(2 * 2600);
    audio.mix(stereo.data(), 2600);
    std::vector<float> left(2600);
    for (std::size_t i = 0; i < left.size(); ++i) left[i] = stereo[2 * i];
    const float gain = static_cast<float>(std::pow(10.0, -12.0 / 20.0));
    // Every 101st frame is compared, 24 points across the sound. The samples are interleaved, so
    // index 2 * i is the left channel.
    for (std::size_t i = 0; i < 2424; i += 101) EXPECT_NEAR(left[i], sound->samples()[2 * i] * gain, 1e-5) << i;
    EXPECT_EQ(left[2500], 0.0f);  // and then it is over

    const double expected[] = {520.0, 640.0, 760.0, 880.0};
    const std::size_t quarter = 2424 / 4;
    for (std::size_t q = 0; q < 4; ++q) {
        SCOPED_TRACE(q);
        // The margins at the pitch changes are 8 frames here, because the resampler smears each
        // change over its neighbours.
        const std::size_t from = q == 0 ? quarter / 2 : q * quarter + 8;
        const std::size_t to = q == 3 ? 2424 * 85 / 100 : (q + 1) * quarter - 8;
        EXPECT_NEAR(rising_edge_frequency(left, from, to, engine::MIX_RATE), expected[q], expected[q] * 0.04);
    }
}

// --- music ----------------------------------------------------------------------------------------

TEST_F(OptionsManagerTest, APlaylistEntryFadesInFromSilence) {
    // Blanks around a name are trimmed and empty entries are dropped, so this list holds one
    // track.
    write_config("main_menu_music = \" menu.wav , ,\"\n");
    add_track("menu.wav");
    OptionsManager& options = start();
    options.play_music_from_config("main_menu_music");
    EXPECT_EQ(options.current_music_key(), "main_menu_music");
    EXPECT_EQ(options.current_music_pool(), (std::vector<std::string>{"pack://music/menu.wav"}));
    EXPECT_EQ(options.current_music_path(), "pack://music/menu.wav");
    EXPECT_TRUE(options.music_player().is_playing());
    EXPECT_NEAR(music_db(), -80.0, 0.1);

    // The fade is linear in decibels over music_fade_seconds.
    const double expected[] = {-60.0, -40.0, -20.0, 0.0};
    for (double db : expected) {
        // 80 dB in one second makes 20 dB in each quarter, four frames of 5 dB.
        run(0.25);
        EXPECT_NEAR(music_db(), db, 0.1);
    }
    EXPECT_FALSE(options.is_music_fading());
}

TEST_F(OptionsManagerTest, OneTrackPlaylistCalledAgainKeepsItsTrack) {
    write_config("main_menu_music = \"menu.wav\"\n");
    add_track("menu.wav");
    OptionsManager& options = start();
    options.play_music_from_config("main_menu_music");
    run(1.0);
    // The path would be the same after a restart. Only an unchanged voice shows that the track
    // simply went on.
    const engine::VoiceId voice = options.music_player().voice();
    options.play_music_from_config("main_menu_music");  // the map opens
    EXPECT_EQ(options.music_player().voice(), voice);
    EXPECT_FALSE(options.is_music_fading());
    EXPECT_NEAR(music_db(), 0.0, 0.01);
}

TEST_F(OptionsManagerTest, ThreeTrackPlaylistCalledAgainFadesOutThenToAnotherTrack) {
    write_config("main_menu_music = \"a.wav,b.wav,c.wav\"\n");
    for (const char* name : {"a.wav", "b.wav", "c.wav"}) add_track(name);
    OptionsManager& options = start();
    options.play_music_from_config("main_menu_music");
    run(1.0);
    // The test does not fix which of the other two tracks comes next, so six rounds repeat the
    // check that it is not the one already playing.
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        const std::string before = options.current_music_path();
        ASSERT_FALSE(before.empty());
        EXPECT_NEAR(music_db(), 0.0, 0.01);

        options.play_music_from_config("main_menu_music");
        EXPECT_EQ(options.current_music_path(), before);  // fading out: still the old track
        EXPECT_FALSE(options.pending_music_path().empty());
        EXPECT_NE(options.pending_music_path(), before);
        run(0.5);
        EXPECT_NEAR(music_db(), -40.0, 0.1);
        run(0.5);  // the old one is silent and the new one starts from silence
        EXPECT_NE(options.current_music_path(), before);
        EXPECT_NEAR(music_db(), -80.0, 0.1);
        run(0.5);
        EXPECT_NEAR(music_db(), -40.0, 0.1);
        // This completes the fade-in, so the next round starts from 0 dB again.
        run(0.5);
    }
}

TEST_F(OptionsManagerTest, ANewRequestDuringAFadeOutReplacesThePendingTrack) {
    write_config("main_menu_music = \"menu.wav\"\nlevel_music = \"battle.wav\"\n");
    add_track("menu.wav");
    add_track("battle.wav");
    OptionsManager& options = start();
    options.play_music_from_config("main_menu_music");
    run(1.0);
    options.play_music_from_config("level_music");
    run(0.5);
    EXPECT_EQ(options.pending_music_path(), "pack://music/battle.wav");
    options.play_music_from_config("main_menu_music");  // a new fade-out, from where it stands
    EXPECT_EQ(options.pending_music_path(), "pack://music/menu.wav");
    EXPECT_NEAR(music_db(), -40.0, 0.1);
    run(0.5);
    // The new fade-out takes a full second for the 40 dB that are left, so half a second brings it
    // to -60 dB. The first one, had it gone on, would have reached -80 dB by now.
    EXPECT_NEAR(music_db(), -60.0, 0.1);
    run(0.5);
    EXPECT_EQ(options.current_music_path(), "pack://music/menu.wav");
    EXPECT_NEAR(music_db(), -80.0, 0.1);
}

TEST_F(OptionsManagerTest, AOneTrackListRestartsAtItsEndWithoutAFade) {
    write_config("main_menu_music = \"short.wav\"\nmusic_fade_seconds = 0.2\n");
    add_track("short.wav", 0.5);
    OptionsManager& options = start();
    options.play_music_from_config("main_menu_music");
    // Seven frames, 0.4375 s, are past the fade of 0.2 s and short of the end of the track at 0.5
    // s.
    run(0.4);
    EXPECT_NEAR(music_db(), 0.0, 0.01);
    int restarts = 0;
    options.music_player().finished.connect(options, [&] { ++restarts; });
    // Four more frames lead to 0.6875 s. The end at 0.5 s is crossed once and the next one, at 1.0
    // s, is not reached.
    run(0.2);
    EXPECT_EQ(restarts, 1);
    EXPECT_TRUE(options.music_player().is_playing());
    EXPECT_FALSE(options.is_music_fading());
    EXPECT_NEAR(music_db(), 0.0, 0.01);  // straight back at full gain
}

TEST_F(OptionsManagerTest, AManyTrackListMovesToAnotherTrackAtTheEndWithAFadeIn) {
    write_config("level_music = \"a.wav,b.wav\"\nmusic_fade_seconds = 0.2\n");
    add_track("a.wav", 0.5);
    add_track("b.wav", 0.5);
    OptionsManager& options = start();
    options.play_music_from_config("level_music");
    const std::string first = options.current_music_path();
    // Nine frames make 0.5625 s, so the second track is about one frame into its fade. 0.0625 of
    // 0.2 s raises it by 25 dB to about -55 dB, well under the limit below.
    run(0.55);
    EXPECT_NE(options.current_music_path(), first);
    EXPECT_TRUE(options.is_music_fading());
    EXPECT_LT(music_db(), -30.0);
}

TEST_F(OptionsManagerTest, WithoutLoopingATrackEndsInSilence) {
    write_config("main_menu_music = \"short.wav\"\nmusic_fade_seconds = 0.0\nmusic_loop = false\n");
    add_track("short.wav", 0.3);
    OptionsManager& options = start();
    options.play_music_from_config("main_menu_music");
    EXPECT_NEAR(music_db(), 0.0, 0.01);  // no fade at 0 seconds
    run(0.5);
    EXPECT_FALSE(options.music_player().is_playing());
    EXPECT_EQ(level(), 0.0f);
}

TEST_F(OptionsManagerTest, StopFadesOutThenStopsAndForgetsThePlaylist) {
    write_config("main_menu_music = \"menu.wav\"\n");
    add_track("menu.wav");
    OptionsManager& options = start();
    options.play_music_from_config("main_menu_music");
    run(1.0);
    tree.set_paused(true);  // fades run during the pause
    options.stop_music();
    // The playlist is forgotten as soon as the stop is asked for, while the track is still fading.
    // The player lets go of the stream once the fade is over.
    EXPECT_TRUE(options.current_music_path().empty());
    EXPECT_TRUE(options.current_music_key().empty());
    EXPECT_TRUE(options.current_music_pool().empty());
    run(0.5);
    EXPECT_NEAR(music_db(), -40.0, 0.1);
    run(0.5);
    EXPECT_FALSE(options.music_player().is_playing());
    EXPECT_EQ(options.music_player().stream(), nullptr);
    // The volume is left at the bottom, which is where the next fade-in begins.
    EXPECT_DOUBLE_EQ(options.music_player().volume_db(), skyrend::MUSIC_SILENT_DB);
}

TEST_F(OptionsManagerTest, AnEmptyOrBrokenPlaylistStopsTheMusic) {
    write_config("main_menu_music = \"menu.wav\"\nlevel_music = \"missing.ogg\"\nmusic_fade_seconds = 0.0\n");
    add_track("menu.wav");
    OptionsManager& options = start();
    options.play_music_from_config("main_menu_music");
    // The missing file ends the menu track as well: a request that fails leaves silence and not
    // the music of the screen before.
    options.play_music_from_config("level_music");
    EXPECT_EQ(log.count_containing("Could not load music: pack://music/missing.ogg"), 1u);
    EXPECT_FALSE(options.music_player().is_playing());

    options.play_music_from_config("main_menu_music");
    // The warning about missing.ogg is removed, so the count below covers the unknown key alone.
    log.clear();
    options.play_music_from_config("credits_music");  // not in game.ini: empty
    EXPECT_FALSE(options.music_player().is_playing());
    EXPECT_TRUE(options.current_music_path().empty());
    EXPECT_EQ(log.count_containing("Could not load music"), 0u);
}

// In a browser the music lands after the first frame: a screen whose tracks are not there yet
// starts in silence, without a warning, plays the first of its tracks to arrive, and takes only
// tracks that are there until the rest has come.
TEST_F(OptionsManagerTest, MusicStillOnItsWayStartsWhenItArrives) {
    write_config("main_menu_music = \"a.wav,b.wav\"\nlevel_music = \"battle.wav\"\nmusic_fade_seconds = 0.0\n");
    add_track("battle.wav");
    // The first argument says that files have come, the second that more are on their way. Here
    // nothing has come yet, so the missing menu tracks are waited for and not reported.
    engine::note_late_pack_files(false, true);
    OptionsManager& options = start();
    options.play_music_from_config("main_menu_music");
    run(0.2);
    EXPECT_FALSE(options.music_player().is_playing());
    EXPECT_EQ(options.current_music_key(), "main_menu_music") << "still wanted";
    EXPECT_EQ(log.count_containing("Could not load music"), 0u);

    add_track("b.wav");
    run(0.2);
    EXPECT_FALSE(options.music_player().is_playing()) << "looks again only when the page says files came";
    engine::note_late_pack_files(true, true);
    run(0.1);
    EXPECT_TRUE(options.music_player().is_playing());
    EXPECT_EQ(options.current_music_path(), "pack://music/b.wav") << "the one that is here, of the two";

    // The battle's track is here already: it plays at once, and the menu's wait is over.
    options.play_music_from_config("level_music");
    EXPECT_EQ(options.current_music_path(), "pack://music/battle.wav");
    add_track("a.wav");
    engine::note_late_pack_files(true, false);
    run(0.1);
    EXPECT_EQ(options.current_music_path(), "pack://music/battle.wav") << "a late menu track does not interrupt";
    // This state does not belong to the fixture, so it is put back for the tests that run after
    // this one in the same process.
    engine::note_late_pack_files(false, false);
}

TEST_F(OptionsManagerTest, MusicVolumeIsThePlayersOwnGain) {
    write_config("main_menu_music = \"menu.wav\"\n");
    add_track("menu.wav");
    write_save("options.cfg", "[audio]\nmusic_volume_percent = 0.0\n");
    OptionsManager& options = start();
    options.play_music_from_config("main_menu_music");
    run(1.0);
    EXPECT_TRUE(options.music_player().is_playing());  // playing, at −80 dB
    // Music at 0 percent is held at -80 dB and not muted, so the track keeps running and is heard
    // at once when the volume is raised.
    EXPECT_NEAR(music_db(), -80.0, 0.1);
    options.set_music_volume_percent(50.0);  // no fade runs: at once
    EXPECT_NEAR(music_db(), -6.02, 0.01);
    EXPECT_DOUBLE_EQ(audio.bus_volume_db("Master"), 0.0);

    options.play_music_from_config("main_menu_music");
    options.stop_music();
    // No frame has run since the stop, so the fade still stands at its start, the -6.02 dB of half
    // volume. The new percentage must not make it jump up to 0 dB.
    options.set_music_volume_percent(100.0);  // a fade runs: it keeps the gain
    EXPECT_NEAR(music_db(), -6.02, 0.05);
}

TEST_F(OptionsManagerTest, OggMusicDecodesAndStreams) {
    write_game_ini(std::string("[audio]\nmusic_directory = \"") + SKYREND_FIXTURES_DIR +
                   "/audio\"\nmusic_fade_seconds = 0.0\nlevel_music = \"tone_44100_stereo.ogg\"\n");
    OptionsManager& options = start();
    options.play_music_from_config("level_music");
    ASSERT_TRUE(options.music_player().is_playing());
    std::vector<float> out(2 * 4410);
    audio.mix(out.data(), 4410);
    float peak = 0.0f;
    // A tone passes through zero, so a single frame could be silent by chance. The peak over 0.1 s
    // does not depend on where the wave stands.
    for (float v : out) peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.1f);
}

}  // namespace

namespace {

/// Root mean square of the next `seconds` of the mix (both channels).
double rms_of_next(engine::AudioServer& audio, double seconds) {
    // The length is cut to whole frames before it is doubled for the two channels. Mixing moves
    // the voices on but not the tree, so a fade keeps its gain while it is measured.
    std::vector<float> out(2 * static_cast<std::size_t>(seconds * engine::MIX_RATE));
    audio.mix(out.data(), out.size() / 2);
    double sum = 0.0;
    for (float v : out) sum += static_cast<double>(v) * v;
    return std::sqrt(sum / static_cast<double>(out.size()));
}

TEST_F(OptionsManagerTest, TheShippedMusicStreamsAndItsFadesCanBeHeard) {
    // The shipped pack replaces the one the fixture made, and the configuration is reset so that
    // the next lookup reads that pack's game.ini. Both have to happen before start().
    engine::set_pack_dir(SKYREND_SOURCE_PACK_DIR);
    skyrend::GameConfig::reset();
    if (skyrend::GameConfig::text_value("audio", "main_menu_music", "").empty()) GTEST_SKIP() << "no menu music";
    OptionsManager& options = start();
    options.play_music_from_config("main_menu_music");
    ASSERT_TRUE(options.music_player().is_playing()) << options.current_music_path();
    const double opening = rms_of_next(audio, 0.02);  // the fade-in starts from −80 dB
    run(1.5);
    const double full = rms_of_next(audio, 0.25);
    EXPECT_GT(full, 0.02);                 // music at its own loudness
    EXPECT_LT(opening, full / 100.0);      // 40 dB quieter at the start of the fade

    const std::string menu_track = options.current_music_path();
    options.play_music_from_config("level_music");
    run(0.5);
    const double halfway_out = rms_of_next(audio, 0.05);
    // The limit is 20 dB below the full level, which leaves another 20 dB for a passage that
    // happens to be louder than the one measured first.
    EXPECT_LT(halfway_out, full / 10.0);  // −40 dB on the way out
    // The fade-out ends here and the battle track takes over from silence. The full second that
    // follows is its fade-in.
    run(0.5);
    EXPECT_NE(options.current_music_path(), menu_track);
    EXPECT_EQ(options.current_music_key(), "level_music");
    run(1.0);
    // The battle track, faded in, at the level the pack's mix gives the battle's playlist.
    const double battle_mix = std::pow(10.0, audio.bus_volume_db("Music") / 20.0);
    EXPECT_GT(rms_of_next(audio, 0.25), 0.02 * battle_mix);
    EXPECT_EQ(log.count_containing("Could not load music"), 0u);
}


// A hover pitch out of any hearing's range in game.ini is refused with a warning: the blip is made
// at the default pitch, and every sample is a number.
TEST_F(OptionsManagerTest, AnAbsurdHoverPitchIsRefusedAndTheBlipStaysWhole) {
    for (const char* key : {"button_hover_sfx_start_frequency", "button_hover_sfx_end_frequency"}) {
        // 1.0e308 is still a finite number, but doubling it gives infinity, so a check for finite
        // values alone would let it through. The last value is written without a decimal point and
        // covers whole numbers.
        for (const char* value : {"1.0e308", "-1.0e308", "2000000000"}) {
            SCOPED_TRACE(std::string(key) + " = " + value);
            // Each round counts its own warnings, so those of the round before have to go first.
            log.clear();
            write_config(std::string(key) + " = " + value + "\n");
            OptionsManager& options = start();
            const auto& blip = options.button_hover_sound();
            ASSERT_NE(blip, nullptr);
            std::vector<float> out(4096 * 2, 0.0f);
            // read() returns frames, not floats, so the loop below looks at twice as many values.
            const std::size_t got = blip->open_cursor()->read(out.data(), 4096);
            ASSERT_GT(got, 0u);
            float loudest = 0.0f;
            for (std::size_t i = 0; i < got * 2; ++i) {
                ASSERT_TRUE(std::isfinite(out[i])) << "sample " << i;
                loudest = std::max(loudest, std::abs(out[i]));
            }
            EXPECT_GT(loudest, 0.1f) << "the default blip is heard";
            EXPECT_EQ(log.count_containing(std::string("Ignored game.ini value [audio] ") + key), 1u);
            (void)tree.root().remove_child(options);
        }
    }
}

}  // namespace
