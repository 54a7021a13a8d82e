#pragma once
// The options and audio service: the one game object that outlives every scene.
//
// It owns the player's options (sound-effect and music volume, full screen, touch controls) and
// their file save://options.cfg (which also keeps the key bindings, control_bindings.h), the "SFX" bus, the music player with its playlists and fades, the
// one-shot sound-effect players and the buttons' hover sound. It runs during the world pause, so
// fades and sounds go on through pauses and scene changes.
//
//   install_options_manager(tree);                                   // once, before the first scene
//   if (auto* options = OptionsManager::instance()) {                // call it only if it is there
//       options->play_sfx(engine::load_sound(path), -3.0);
//       options->play_music_from_config("main_menu_music");
//   }
//
// Contents: hover sound recipe · volume helpers · the service · installing it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_stream.h"
#include "engine/audio/sound_player.h"
#include "engine/core/node.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "game/systems/difficulty.h"

namespace skyrend {

// ---------------------------------------------------------------------------------------------
// The hover sound recipe
// ---------------------------------------------------------------------------------------------

/// Sample rate of the hover sound, samples per second.
inline constexpr int HOVER_SOUND_RATE = 22050;

/// What shapes the hover sound: `[audio] button_hover_sfx_*`.
struct HoverSoundRecipe {
    double seconds = 0.055;           ///< length
    double start_frequency = 520.0;   ///< first of the four pitch steps, hertz
    double end_frequency = 880.0;     ///< last of the four pitch steps, hertz
};

/// The hover sound as 16-bit signed mono samples at HOVER_SOUND_RATE: four rising pitch steps of
/// a square wave with buzz and noise (noise drawn from `rng`), quantised to fifteen levels.
std::vector<std::int16_t> make_button_hover_samples(const HoverSoundRecipe& recipe, engine::Rng& rng);

// ---------------------------------------------------------------------------------------------
// Volume helpers
// ---------------------------------------------------------------------------------------------

/// Sets a bus on `AudioServer::instance()` from a volume in percent: muted at 0 or below,
/// otherwise unmuted at 20 × log10(percent / 100) dB (percent clamped to 100) plus `mix_db`, the
/// mix's own level for that bus (−60 to +12). Unknown bus or no server: nothing.
void apply_bus_volume_percent(std::string_view bus, double percent, double mix_db = 0.0);

/// The stereo place of a sound made at `x` on the 1280 px battlefield: −width at the left edge
/// to +width at the right, 0 in the centre (`[audio] sfx_pan_width`, default 0.6: a gentle law,
/// so nothing leaves one ear).
double battlefield_pan(double x);

/// The music player's gain for a music volume in percent: −80 dB at 0 or below, else
/// 20 × log10(percent / 100) with percent clamped to 100.
double music_volume_db_from_percent(double percent);

/// Gain the music fades from and to, decibels.
inline constexpr double MUSIC_SILENT_DB = -80.0;

// ---------------------------------------------------------------------------------------------
// The service
// ---------------------------------------------------------------------------------------------

/// The options and audio service. One per process, a child of the tree's root beside the current
/// scene; always running. Plays on `AudioServer::instance()` (silently without one).
class OptionsManager : public engine::Node {
public:
    /// The options file.
    static constexpr std::string_view OPTIONS_PATH = "save://options.cfg";
    /// The bus of every sound effect; other sound players route to it by this name. It feeds
    /// `BED_BUS`.
    static constexpr std::string_view SFX_BUS = "SFX";
    /// What an announcer's call ducks under it: the effects and the music. Feeds the master.
    static constexpr std::string_view BED_BUS = "Bed";
    /// The bus of the music player; feeds the bed. The player's gain is the music volume, the
    /// bus's the playlist's place in the mix (`[audio] <playlist key>_mix_db`).
    static constexpr std::string_view MUSIC_BUS = "Music";
    /// The announcer's calls, beside the bed and never ducked; the effects volume governs it.
    static constexpr std::string_view VOICE_BUS = "Voice";
    /// Window mode when no options file says otherwise.
    static constexpr bool DEFAULT_FULLSCREEN_ENABLED = true;

    /// A millisecond clock for the hover cooldown (the platform's monotonic clock by default).
    using MsecClock = std::function<std::uint64_t()>;

    OptionsManager();
    ~OptionsManager() override;

    /// The service while it is in a tree, else null: callers use it only if it is there.
    static OptionsManager* instance();

    // --- options, read directly; change them through the setters ------------------------
    double sfx_volume_percent = 100.0;     ///< 0 to 100 (a hand-edited file may hold more)
    double music_volume_percent = 100.0;   ///< 0 to 100 (a hand-edited file may hold more)
    bool fullscreen_enabled = DEFAULT_FULLSCREEN_ENABLED;
    bool touch_controls_enabled = false;   ///< on-screen touch controls in battle
    bool hints_enabled = true;             ///< a new player's first-time hints in battle
    /// How hard bombs and the turret's end shake the battlefield: 0 (off), 50 (half) or 100 (full).
    int screen_shake_percent = 100;
    /// No red flash over the screen when hit, and a gentler low-health vignette.
    bool reduced_flashing = false;
    /// The difficulty of the next battle (a battle keeps the one it started with). Set straight
    /// on the field (a developer's --difficulty), it holds for this run and is never saved.
    Difficulty difficulty = Difficulty::normal;

    /// Reads options.cfg over the defaults and applies volumes and window mode; runs at start.
    void load_options();
    /// Stores the value clamped to [0, 100], sets the SFX bus and saves.
    void set_sfx_volume_percent(double value);
    /// Stores the value clamped to [0, 100], sets a playing track's gain unless a fade runs, saves.
    void set_music_volume_percent(double value);
    /// Stores it, switches the window mode and saves.
    void set_fullscreen_enabled(bool value);
    /// Stores it and saves; the battle reads `touch_controls_enabled` when it shows its controls.
    void set_touch_controls_enabled(bool value);
    /// Stores it and saves; the battle reads `hints_enabled` each time a hint would show.
    void set_hints_enabled(bool value);
    /// Stores the nearest of 0, 50 and 100, and saves.
    void set_screen_shake_percent(int value);
    void set_reduced_flashing(bool value);
    /// Stores it and saves; the next battle is fought at it.
    void set_difficulty(Difficulty value);
    /// Saves the options as they stand (the controls screen, after a key binding changed).
    void save_options() const;
    /// "OFF", "HALF" or "FULL" for a shake setting.
    static const char* screen_shake_name(int percent);

    // --- sound effects -------------------------------------------------------------------
    /// Plays a sound once on the SFX bus at `volume_db_offset` dB through a player owned by this
    /// service (so it outlives scene changes and pauses). Null stream or SFX volume 0: nothing.
    void play_sfx(std::shared_ptr<engine::AudioStream> stream, double volume_db_offset = 0.0, double pan = 0.0);
    /// Plays an announcer's call on the voice bus and ducks the bed (effects and music) under
    /// it by `[audio] announcer_duck_db` until it ends, so the call stands above the battle.
    void play_announcer(std::shared_ptr<engine::AudioStream> stream, double volume_db_offset = 0.0);
    /// The bed's gain now, dB: 0, or lower while a call ducks it.
    double bed_duck_db() const { return duck_db_; }
    /// Plays the generated hover sound, at most once per `[audio] button_hover_sfx_cooldown`.
    void play_button_hover_sfx();
    /// The hover sound (built on first use, then kept); for tests and tools.
    const std::shared_ptr<engine::AudioStream>& button_hover_sound();

    // --- music ---------------------------------------------------------------------------
    /// Plays a track of the comma-separated playlist under `[audio] key`; an empty list stops
    /// the music. Called again while one of its tracks plays: a one-track list keeps it, a longer
    /// one changes to another of its tracks.
    void play_music_from_config(std::string_view key);
    /// Fades the current track out and this one in; the same path while it plays goes on
    /// uninterrupted. Null stream: stops the music.
    void play_music(std::shared_ptr<engine::AudioStream> stream, std::string_view music_path = "");
    /// Fades the music out and stops it.
    void stop_music();

    /// Path of the track playing or fading in; empty when stopped.
    const std::string& current_music_path() const { return current_music_path_; }
    /// The `[audio]` key of the current playlist; empty when stopped.
    const std::string& current_music_key() const { return current_music_key_; }
    /// The current playlist's resolved paths.
    const std::vector<std::string>& current_music_pool() const { return current_music_pool_; }
    /// The track waiting for the fade-out to end; empty when none.
    const std::string& pending_music_path() const { return pending_music_path_; }
    /// True while a fade of the music's gain runs.
    bool is_music_fading() const;
    /// The child `MusicPlayer`; lives as long as the service.
    engine::SoundPlayer& music_player() { return *music_player_; }

    /// Replaces the hover cooldown's clock (tests); null restores the platform clock.
    void set_msec_clock(MsecClock clock);

    void _ready() override;
    /// Moves the bed's duck toward where the calls playing want it, and starts the music that
    /// was asked for before its file had arrived (a browser fetches the music after the first
    /// frame).
    void _process(double dt) override;
    /// Alt+Enter and F11 toggle full screen, on every screen, and store it like the option.
    void _input(engine::InputEvent& event) override;
    void _exit_tree() override;

private:
    Difficulty saved_difficulty_ = Difficulty::normal;  ///< what options.cfg holds
    void _start();
    void _ensure_sfx_bus() const;
    /// A player of its own for one sound on `bus`, gone once it ends (`on_end` first); null when
    /// nothing plays (no stream, no server, effects silenced).
    engine::SoundPlayer* _play_once(const char* name, std::string_view bus, std::shared_ptr<engine::AudioStream> stream,
                                    double volume_db, double pan, std::function<void()> on_end);
    void _apply_effects_volume() const;
    void _save_options() const;
    void _apply_window_mode() const;
    double _fade_seconds() const;
    std::string _pick_track(const std::vector<std::string>& pool);
    void _play_picked_track(const std::string& path);
    void _play_from_current_pool();
    void _start_music_that_arrived();
    void _fade_music_to(double target_db, std::function<void()> then);
    void _switch_to_pending();
    void _stop_player();
    void _on_track_finished();

    engine::SoundPlayer* music_player_ = nullptr;   // owned as the child MusicPlayer
    std::shared_ptr<engine::Tween> music_fade_;
    std::string current_music_path_;
    std::string pending_music_path_;
    std::shared_ptr<engine::AudioStream> pending_music_stream_;
    std::string current_music_key_;
    std::vector<std::string> current_music_pool_;
    /// Set while the list asked for has no track here yet: the count of late pack files then.
    std::optional<std::uint64_t> music_waits_since_;
    engine::Rng rng_;
    std::shared_ptr<engine::AudioStream> hover_sound_;
    std::optional<std::uint64_t> last_hover_msec_;  // none until the first hover sound
    int calls_playing_ = 0;     // announcer's calls under way; the bed is ducked while above 0
    double duck_db_ = 0.0;      // the bed's gain now
    MsecClock msec_clock_;
    bool started_ = false;
};

// ---------------------------------------------------------------------------------------------
// Installing it
// ---------------------------------------------------------------------------------------------

/// Creates the service under the tree's root (before the first scene) and starts it; returns the
/// existing one when the tree has it already. Owned by the root.
OptionsManager& install_options_manager(engine::SceneTree& tree);

}  // namespace skyrend
