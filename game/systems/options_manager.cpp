/*
 * Keeps the player's settings and plays the game's sound effects, announcer calls and music.
 * Settings start from defaults, are overlaid with the options file, then applied to the audio
 * buses and the window; each setter stores its value, applies it where needed and queues a save.
 * Effects and calls get a short-lived player apiece, while music has one long-lived player that
 * fades out, switches to a pending track and fades in. Effects and music meet in the bed bus,
 * which the per-frame step lowers while calls play; calls bypass it. The buses must exist before
 * sounds are routed to them, so the paths that need them create them first.
 */
#include "game/systems/options_manager.h"

// Contents: [SECTION] hover sound · volumes · service start · options · sound effects · music

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "engine/audio/audio_server.h"
#include "engine/audio/sample_stream.h"
#include "engine/audio/sound_file.h"
#include "engine/core/log.h"
#include "engine/files/damaged_files.h"
#include "engine/files/file_io.h"
#include "engine/files/ini.h"
#include "engine/files/late_pack_files.h"
#include "engine/files/paths.h"
#include "engine/files/save_queue.h"
#include "engine/platform/platform.h"
#include "game/systems/control_bindings.h"
#include "game/systems/game_config.h"

namespace skyrend {

namespace {
/// The shake settings are off, half and full: anything else is taken to the nearest.
int nearest_shake(int value) { return value < 25 ? 0 : value < 75 ? 50 : 100; }
/// Where options.cfg keeps the difficulty: a section of its own.
constexpr std::string_view DIFFICULTY_SECTION = "difficulty";
constexpr std::string_view DIFFICULTY_KEY = "setting";
}  // namespace

namespace {

// The highest pitch game.ini may give the hover blip, Hz.
constexpr double MAX_HOVER_FREQUENCY = 20000.0;

// Set in _ready and cleared on leaving the tree or on destruction, but only by the object it
// points to, so an older manager going away cannot clear a newer one's entry.
OptionsManager* g_instance = nullptr;

// The result is a view into the caller's text, so that text must outlive it. Text made up of
// blanks alone comes back empty.
std::string_view trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

// [SECTION] hover sound
std::vector<std::int16_t> make_button_hover_samples(const HoverSoundRecipe& recipe, engine::Rng& rng) {
    constexpr double TAU = 2.0 * std::numbers::pi;
    // A hover blip longer than a second is no blip: 1e9 s would build a billion seconds of samples.
    constexpr double MAX_SECONDS = 1.0;
    // The cap comes before the conversion to an integer, which would be undefined for a value out
    // of range. A NaN length passes through std::min and is caught by the test on the next line,
    // as is a zero or negative one; each then yields a single sample.
    const double wanted = std::trunc(HOVER_SOUND_RATE * std::min(recipe.seconds, MAX_SECONDS));
    const std::size_t count = wanted >= 1.0 && std::isfinite(wanted) ? static_cast<std::size_t>(wanted) : 1;
    // At least 1, so a single-sample blip divides 0 by 1 and not by 0. With more samples p runs
    // from exactly 0 to exactly 1.
    const double last = static_cast<double>(std::max<std::size_t>(1, count - 1));

    std::vector<std::int16_t> samples(count);
    double phase = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double p = static_cast<double>(i) / last;
        // Four equal steps of pitch: the quarters of p give 0, 1/3, 2/3 and 1, and the clamp takes
        // the last sample's 4/3 back to 1. From 520 to 880 Hz that plays 520, 640, 760 and 880.
        const double step = std::clamp(std::floor(p * 4.0) / 3.0, 0.0, 1.0);
        const double frequency = recipe.start_frequency + (recipe.end_frequency - recipe.start_frequency) * step;
        // Phase is summed sample by sample, not worked out from time × frequency, so the wave
        // carries on without a jump where the pitch steps.
        phase += TAU * frequency / HOVER_SOUND_RATE;

        // Rises over the first 18% and falls over the last 42%, reaching zero at both ends so the
        // blip neither starts nor stops with a click. Between p = 0.18 and p = 0.58 it stays at 1.
        const double envelope = std::min(std::clamp(p / 0.18, 0.0, 1.0), std::clamp((1.0 - p) / 0.42, 0.0, 1.0));
        // The high part of the square wave swings between 0.36 and 0.60 of a cycle, five times
        // over the blip, which keeps its tone moving.
        const double duty = 0.48 + 0.12 * std::sin(TAU * 5.0 * p);
        const double cycles = phase / TAU;
        // The fractional part of the cycle count is the place within the current cycle: below the
        // duty it is high, above it low.
        const double square = cycles - std::floor(cycles) < duty ? 1.0 : -1.0;
        const double buzz = std::sin(3.0 * phase) >= 0.0 ? 1.0 : -1.0;
        const double noise = rng.randf_range(-0.38, 0.38);

        // The three parts add up to 1.38 at most, so the scaled value stays within about 0.47 and
        // the clamp below is a guard for later changes to these weights.
        double x = (0.82 * square + 0.18 * buzz + noise) * envelope * 0.34;
        x = std::round(std::clamp(x, -1.0, 1.0) * 7.0) / 7.0;  // fifteen levels
        samples[i] = static_cast<std::int16_t>(std::trunc(x * 32767.0));
    }
    return samples;
}

// [SECTION] volumes
namespace {
// The mix's own levels: optional `[audio]` keys, so a pack without them plays at 0 dB unwarned.
double mix_setting(std::string_view key, double fallback) {
    // The presence test comes first so that a missing key never reaches float_value. A NaN or
    // infinity also gives the fallback, since the callers' std::clamp would let a NaN through.
    const double v = GameConfig::has_value("audio", key) ? GameConfig::float_value("audio", key, fallback) : fallback;
    return std::isfinite(v) ? v : fallback;
}
}  // namespace

// Turns a percentage into decibels and adds the mix level, held to -60 to 12 dB: 50% with a mix of
// 3 dB gives -6.02 + 3 = -3.02 dB. Zero mutes the bus instead, because its logarithm is minus
// infinity. Without a server or the bus nothing happens.
void apply_bus_volume_percent(std::string_view bus, double percent, double mix_db) {
    engine::AudioServer* server = engine::AudioServer::instance();
    if (!server || !server->has_bus(bus)) return;
    const double v = std::clamp(percent / 100.0, 0.0, 1.0);  // NaN compares false: muted below
    if (!(v > 0.0)) {
        server->set_bus_mute(bus, true);
        return;
    }
    // An earlier 0% left the bus muted, and setting a level alone would not undo that.
    server->set_bus_mute(bus, false);
    server->set_bus_volume_db(bus, 20.0 * std::log10(v) + (std::isfinite(mix_db) ? std::clamp(mix_db, -60.0, 12.0) : 0.0));
}

// Position 640 is the centre and 0 and 1280 the extremes; positions beyond them are held there.
// With the default width of 0.6, x = 960 gives 0.5 × 0.6 = 0.3. A position that is not finite
// plays in the centre.
double battlefield_pan(double x) {
    const double width = std::clamp(GameConfig::float_value("audio", "sfx_pan_width", 0.6), 0.0, 1.0);
    if (!std::isfinite(x)) return 0.0;
    return std::clamp((x - 640.0) / 640.0, -1.0, 1.0) * width;
}

// This level goes on the music player, not on its bus, which carries the playlist's mix level; the
// two stay independent. 25% gives -12.04 dB, and 0 or NaN gives the silent level because the
// logarithm has no usable value there.
double music_volume_db_from_percent(double percent) {
    const double v = std::clamp(percent / 100.0, 0.0, 1.0);
    if (!(v > 0.0)) return MUSIC_SILENT_DB;
    return 20.0 * std::log10(v);
}

// [SECTION] service start
OptionsManager::OptionsManager() : Node("OptionsManager"), rng_(engine::Rng::fresh()) {
    set_process_mode(engine::ProcessMode::always);
    // The player is a child node, so the tree owns it and music_player_ merely points to it.
    // Creating it here means the volume and music methods can use it before _ready has run.
    music_player_ = &create_child<engine::SoundPlayer>("MusicPlayer");
}

OptionsManager::~OptionsManager() {
    if (g_instance == this) g_instance = nullptr;
}

OptionsManager* OptionsManager::instance() { return g_instance; }

void OptionsManager::_ready() {
    g_instance = this;
    // Guarded so that a second _ready neither connects the track-end handler twice nor reloads the
    // options over the current ones.
    if (!started_) _start();
}

void OptionsManager::_exit_tree() {
    if (g_instance == this) g_instance = nullptr;
}

void OptionsManager::_start() {
    started_ = true;
    set_process_mode(engine::ProcessMode::always);
    _ensure_sfx_bus();
    music_player_->set_bus(std::string(MUSIC_BUS));
    // Set from the percentage held before the options are read. load_options does not touch the
    // player: _switch_to_pending reads the percentage afresh when a track starts.
    music_player_->set_volume_db(music_volume_db_from_percent(music_volume_percent));
    music_player_->finished.connect(*this, "track_end", [this] { _on_track_finished(); });
    load_options();
}

// Adds just the buses that are missing, so it can be called before any use. The bed comes before
// effects and music because they feed into it; the voice bus goes straight to the master, so
// lowering the bed leaves the calls at full level.
void OptionsManager::_ensure_sfx_bus() const {
    engine::AudioServer* server = engine::AudioServer::instance();
    if (server == nullptr) return;
    if (!server->has_bus(BED_BUS)) server->add_bus(BED_BUS, engine::MASTER_BUS);
    if (!server->has_bus(SFX_BUS)) server->add_bus(SFX_BUS, BED_BUS);
    if (!server->has_bus(MUSIC_BUS)) server->add_bus(MUSIC_BUS, BED_BUS);
    if (!server->has_bus(VOICE_BUS)) server->add_bus(VOICE_BUS, engine::MASTER_BUS);
}

void OptionsManager::_apply_effects_volume() const {
    // The player's effects volume, on the mix's own balance of effects and calls against the music.
    apply_bus_volume_percent(SFX_BUS, sfx_volume_percent, mix_setting("sfx_mix_db", 0.0));
    // Calls have no setting of their own: they follow the effects percentage and differ in their
    // mix level.
    apply_bus_volume_percent(VOICE_BUS, sfx_volume_percent, mix_setting("announcer_mix_db", 0.0));
}

void OptionsManager::set_msec_clock(MsecClock clock) { msec_clock_ = std::move(clock); }

// [SECTION] options
void OptionsManager::load_options() {
    // Every option gets its default before the file is read, and each reader below is handed the
    // current value as its fallback, so a missing key or missing file keeps the default. Calling
    // this again therefore discards unsaved changes.
    sfx_volume_percent = GameConfig::float_value("audio", "sfx_volume_percent", 100.0);
    music_volume_percent = GameConfig::float_value("audio", "music_volume_percent", 100.0);
    // A browser page goes full screen only when the player asks for it (a click or a key), so
    // there the game starts in the page.
    fullscreen_enabled = DEFAULT_FULLSCREEN_ENABLED && engine::platform_name() != "web";
    touch_controls_enabled = engine::is_mobile_platform();
    hints_enabled = true;
    screen_shake_percent = 100;
    reduced_flashing = false;
    difficulty = Difficulty::normal;
    ControlBindings::reset_player_to_defaults();

    // A missing or unreadable file leaves the defaults, silently; values are not clamped here.
    const engine::IniLoadResult loaded = engine::load_ini_file(OPTIONS_PATH);
    // A missing file is normal on a first start and is not noted; these two states mean there is a
    // file that the next save would overwrite.
    if (loaded.status == engine::IniLoadStatus::malformed || loaded.status == engine::IniLoadStatus::unreadable)
        engine::note_damaged_file(OPTIONS_PATH);  // kept aside before the next save replaces it
    if (loaded) {
        const engine::IniFile& file = *loaded.file;
        if (const auto* v = file.find("audio", "sfx_volume_percent"))
            sfx_volume_percent = engine::ini_to_real(*v, sfx_volume_percent);
        if (const auto* v = file.find("audio", "music_volume_percent"))
            music_volume_percent = engine::ini_to_real(*v, music_volume_percent);
        if (const auto* v = file.find("video", "fullscreen_enabled"))
            fullscreen_enabled = engine::ini_to_bool(*v, fullscreen_enabled);
        if (const auto* v = file.find("controls", "touch_controls_enabled"))
            touch_controls_enabled = engine::ini_to_bool(*v, touch_controls_enabled);
        if (const auto* v = file.find("controls", "hints_enabled"))
            hints_enabled = engine::ini_to_bool(*v, hints_enabled);
        // Snapped to one of the three steps on the way in: 60 becomes 50 and 80 becomes 100.
        if (const auto* v = file.find("video", "screen_shake_percent"))
            screen_shake_percent = nearest_shake(static_cast<int>(engine::ini_to_int(*v, screen_shake_percent)));
        if (const auto* v = file.find("video", "reduced_flashing"))
            reduced_flashing = engine::ini_to_bool(*v, reduced_flashing);
        // An unknown name (a newer game's setting) plays NORMAL.
        if (const auto* v = file.find(DIFFICULTY_SECTION, DIFFICULTY_KEY))
            difficulty = parse_difficulty(engine::ini_to_text(*v)).value_or(Difficulty::normal);
        ControlBindings::read_options(file);
    }
    // Saves write this copy, not `difficulty`. A difficulty assigned directly to the field,
    // without set_difficulty, is thus never stored in the options file.
    saved_difficulty_ = difficulty;

    _ensure_sfx_bus();
    _apply_effects_volume();
    apply_bus_volume_percent(engine::MASTER_BUS, 100.0);
    _apply_window_mode();
}

void OptionsManager::set_sfx_volume_percent(double value) {
    sfx_volume_percent = std::clamp(value, 0.0, 100.0);
    _ensure_sfx_bus();
    _apply_effects_volume();
    _save_options();
}

void OptionsManager::set_music_volume_percent(double value) {
    music_volume_percent = std::clamp(value, 0.0, 100.0);
    // With nothing playing, the new percentage is simply kept and takes effect when the next track
    // starts.
    if (music_player_->is_playing() && !is_music_fading())
        music_player_->set_volume_db(music_volume_db_from_percent(music_volume_percent));
    _save_options();
}

void OptionsManager::_input(engine::InputEvent& e) {
    // Key repeats are ignored; otherwise holding the key down would flip the window back and
    // forth.
    if (e.type != engine::InputEventType::key || !e.pressed || e.echo) return;
    const engine::SceneTree* t = tree();
    // The event carries just the Enter key, so Alt is looked up in the tree's input state, which
    // needs the node to be in a tree.
    const bool alt_enter = e.key == engine::Key::enter && t != nullptr && t->input().is_pressed(engine::Key::alt);
    if (e.key != engine::Key::f11 && !alt_enter) return;
    e.set_handled();  // never also the focused button's Enter
    set_fullscreen_enabled(!fullscreen_enabled);
}

void OptionsManager::set_fullscreen_enabled(bool value) {
    fullscreen_enabled = value;
    _apply_window_mode();
    _save_options();
}

void OptionsManager::set_touch_controls_enabled(bool value) {
    touch_controls_enabled = value;
    _save_options();
}

void OptionsManager::set_screen_shake_percent(int value) {
    screen_shake_percent = nearest_shake(value);
    _save_options();
}

void OptionsManager::set_reduced_flashing(bool value) {
    reduced_flashing = value;
    _save_options();
}

void OptionsManager::set_difficulty(Difficulty value) {
    difficulty = value;
    saved_difficulty_ = value;
    _save_options();
}

const char* OptionsManager::screen_shake_name(int percent) {
    // Snapping first leaves 0, 50 and 100 as the possible cases, so the default branch means 100.
    // A percentage of 30 reads "HALF".
    switch (nearest_shake(percent)) {
        case 0: return "OFF";
        case 50: return "HALF";
        default: return "FULL";
    }
}

void OptionsManager::set_hints_enabled(bool value) {
    hints_enabled = value;
    _save_options();
}

void OptionsManager::save_options() const { _save_options(); }

void OptionsManager::_apply_window_mode() const {
    engine::set_window_mode(fullscreen_enabled ? engine::WindowMode::fullscreen : engine::WindowMode::windowed);
}

void OptionsManager::_save_options() const {
    // The file is built anew from the members at each save, so a new option must be added here as
    // well as in load_options, or it is lost at the next save.
    engine::IniFile file;
    file.set("audio", "sfx_volume_percent", sfx_volume_percent);
    file.set("audio", "music_volume_percent", music_volume_percent);
    file.set("video", "fullscreen_enabled", fullscreen_enabled);
    file.set("controls", "touch_controls_enabled", touch_controls_enabled);
    file.set("controls", "hints_enabled", hints_enabled);
    file.set("video", "screen_shake_percent", std::int64_t{screen_shake_percent});
    file.set("video", "reduced_flashing", reduced_flashing);
    // Stored by name, which load_options turns back with parse_difficulty.
    file.set(DIFFICULTY_SECTION, DIFFICULTY_KEY, std::string(difficulty_name(saved_difficulty_)));
    ControlBindings::write_options(file);
    engine::queue_ini_save(OPTIONS_PATH, file, "Could not save audio options.");
}

// [SECTION] sound effects
engine::SoundPlayer* OptionsManager::_play_once(const char* name, std::string_view bus,
                                               std::shared_ptr<engine::AudioStream> stream, double volume_db, double pan,
                                               std::function<void()> on_end) {
    // Written as a negated comparison so that a NaN volume also counts as silent. A null result
    // tells the caller that nothing started and that on_end will not be called.
    if (!stream || !(sfx_volume_percent > 0.0)) return nullptr;
    // Without a server a player would never finish, and so never go; nothing can be heard anyway.
    if (!engine::AudioServer::instance()) return nullptr;
    _ensure_sfx_bus();
    // A new player for each sound lets sounds overlap without cutting one another off.
    auto& player = create_child<engine::SoundPlayer>(name);
    player.set_bus(std::string(bus));
    player.set_volume_db(volume_db);
    player.set_pan(pan);
    player.set_stream(std::move(stream));
    player.finished.connect(player, [&player, on_end = std::move(on_end)] {
        if (on_end) on_end();
        // Queued, not deleted on the spot, because this runs inside the player's own finished
        // signal.
        player.queue_free();
    });
    player.play();
    if (player.is_playing()) return &player;
    player.queue_free();
    return nullptr;
}

void OptionsManager::play_sfx(std::shared_ptr<engine::AudioStream> stream, double volume_db_offset, double pan) {
    _play_once("SfxPlayer", SFX_BUS, std::move(stream), volume_db_offset, pan, {});
}

void OptionsManager::play_announcer(std::shared_ptr<engine::AudioStream> stream, double volume_db_offset) {
    const auto ended = [this] { calls_playing_ = std::max(0, calls_playing_ - 1); };
    // Counted only when a player really started, since only then will `ended` run to take the call
    // off again. The count lets overlapping calls hold the music down until the last one ends.
    if (_play_once("AnnouncerPlayer", VOICE_BUS, std::move(stream), volume_db_offset, 0.0, ended)) ++calls_playing_;
}

void OptionsManager::_process(double dt) {
    // Has to come before the early return below, which is taken on the frames where the bed level
    // is already at its target.
    _start_music_that_arrived();
    // Down quickly as a call starts, back up gently once the last one ends.
    const double duck = std::clamp(mix_setting("announcer_duck_db", 8.0), 0.0, 60.0);
    const double target = calls_playing_ > 0 ? -duck : 0.0;
    if (duck_db_ == target) return;
    const double seconds = duck_db_ > target ? mix_setting("announcer_duck_attack_seconds", 0.05)
                                             : mix_setting("announcer_duck_release_seconds", 0.4);
    // The step covers the full depth in the given seconds: 8 dB over 0.05 s at dt = 0.01 moves 1.6
    // dB a frame. The floor of 1 dB keeps the level moving back to 0 when the depth is set to 0. A
    // time of zero or less jumps straight there.
    const double step = seconds > 0.0 ? std::max(duck, 1.0) * dt / seconds : std::abs(target - duck_db_);
    // Stopping at the target makes the two values exactly equal, which the comparison above relies
    // on to leave the bus alone.
    duck_db_ = duck_db_ > target ? std::max(target, duck_db_ - step) : std::min(target, duck_db_ + step);
    if (engine::AudioServer* server = engine::AudioServer::instance()) server->set_bus_volume_db(BED_BUS, duck_db_);
}

const std::shared_ptr<engine::AudioStream>& OptionsManager::button_hover_sound() {
    // Built on first use and kept, so later changes to the recipe's settings have no effect on it.
    // Its noise draws from the same generator that picks the music tracks.
    if (!hover_sound_) {
        const HoverSoundRecipe recipe{
            .seconds = GameConfig::float_value("audio", "button_hover_sfx_seconds", 0.055),
            .start_frequency = GameConfig::bounded_float_value("audio", "button_hover_sfx_start_frequency", 520.0, 0.0,
                                                               MAX_HOVER_FREQUENCY),
            .end_frequency = GameConfig::bounded_float_value("audio", "button_hover_sfx_end_frequency", 880.0, 0.0,
                                                             MAX_HOVER_FREQUENCY),
        };
        const std::vector<std::int16_t> samples = make_button_hover_samples(recipe, rng_);
        hover_sound_ = engine::make_pcm16_stream(samples, 1, HOVER_SOUND_RATE);
    }
    return hover_sound_;
}

void OptionsManager::play_button_hover_sfx() {
    if (!(sfx_volume_percent > 0.0)) return;
    const double cooldown_seconds =
        std::max(0.0, GameConfig::float_value("audio", "button_hover_sfx_cooldown", 0.04));
    // Capped before the conversion so that a huge setting still fits the integer: 0.04 s becomes
    // 40 ms, and the cap 10^12 ms.
    const auto cooldown_msec = static_cast<std::uint64_t>(std::trunc(std::min(cooldown_seconds, 1.0e9) * 1000.0));
    const std::uint64_t now = msec_clock_ ? msec_clock_() : engine::ticks_msec();
    // The first hover has no earlier time and plays at once. A refused hover does not update the
    // time, so sweeping quickly over many buttons still sounds once per cooldown instead of
    // falling silent.
    if (last_hover_msec_ && now - *last_hover_msec_ < cooldown_msec) return;
    last_hover_msec_ = now;
    play_sfx(button_hover_sound(), GameConfig::float_value("audio", "button_hover_sfx_volume_db", -12.0));
}

// [SECTION] music
double OptionsManager::_fade_seconds() const {
    return std::max(0.0, GameConfig::float_value("audio", "music_fade_seconds", 1.0));
}

bool OptionsManager::is_music_fading() const { return music_fade_ && music_fade_->is_running(); }

void OptionsManager::play_music_from_config(std::string_view key) {
    const std::string list = GameConfig::text_value("audio", key, "");
    const std::string directory = GameConfig::text_value("audio", "music_directory", "pack://assets/music");
    std::vector<std::string> pool;
    std::string_view rest = list;
    while (!rest.empty()) {
        // Without another comma, find returns npos, substr takes all that is left and the loop
        // ends. A list such as "a, b,," yields two entries, as blank ones are skipped.
        const std::size_t comma = rest.find(',');
        const std::string_view entry = trim(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        if (entry.empty()) continue;
        std::string path = engine::join_resource_path(directory, entry);
        if (!path.empty()) pool.push_back(std::move(path));
    }
    // An absent or blank list means silence, so whatever played before is faded out.
    if (pool.empty()) {
        stop_music();
        return;
    }
    // Stored before the pick below, which reads the pool. The key also names the playlist's
    // optional level: its own text followed by "_mix_db".
    current_music_key_ = std::string(key);
    current_music_pool_ = std::move(pool);
    // Each playlist sits at its own level against the effects (a battle's music under its guns).
    _ensure_sfx_bus();
    if (engine::AudioServer* server = engine::AudioServer::instance()) {
        server->set_bus_volume_db(MUSIC_BUS, std::clamp(mix_setting(current_music_key_ + "_mix_db", 0.0), -60.0, 12.0));
    }
    _play_from_current_pool();
}

void OptionsManager::_play_from_current_pool() {
    music_waits_since_.reset();
    const std::string path = _pick_track(current_music_pool_);
    if (!path.empty()) {
        _play_picked_track(path);
        return;
    }
    // None of the list's tracks has arrived yet: the screen starts in silence and its music
    // begins once a track lands (_start_music_that_arrived, each frame).
    const std::string key = current_music_key_;
    // Copied because stop_music clears the key and the pool, which are needed again for the retry.
    // The wait is recorded after that call, since it clears the wait too.
    std::vector<std::string> pool = current_music_pool_;
    stop_music();
    current_music_key_ = key;
    current_music_pool_ = std::move(pool);
    music_waits_since_ = engine::late_pack_file_count();
}

void OptionsManager::_start_music_that_arrived() {
    // Tries again only when the count of arrived files has changed, not on each frame. If the new
    // file is none of the list's tracks, the attempt records the new count and goes on waiting.
    if (music_waits_since_ && *music_waits_since_ != engine::late_pack_file_count()) _play_from_current_pool();
}

// Needs a list with at least one entry. An empty result means that files are still arriving and
// none of the list's tracks is here.
std::string OptionsManager::_pick_track(const std::vector<std::string>& all) {
    // While the pack is still arriving, only the tracks already here can play (none: empty).
    std::vector<std::string> here;
    if (engine::late_pack_files_pending()) {
        for (const std::string& path : all)
            if (engine::file_exists(path)) here.push_back(path);
        if (here.empty()) return {};
    }
    const std::vector<std::string>& pool = here.empty() ? all : here;
    if (pool.size() == 1) return pool.front();
    std::vector<std::string> choices = pool;
    // The current track is left out so that it does not come twice running: with three tracks, the
    // draw is between the other two.
    if (const auto it = std::find(choices.begin(), choices.end(), current_music_path_); it != choices.end())
        choices.erase(it);
    if (choices.empty()) choices = pool;
    return choices[static_cast<std::size_t>(rng_.randi_range(0, static_cast<std::int64_t>(choices.size()) - 1))];
}

void OptionsManager::_play_picked_track(const std::string& path) {
    bool first_failure = false;
    std::shared_ptr<engine::AudioStream> stream = engine::load_sound(path, &first_failure);
    if (!stream) {
        if (first_failure) engine::log_warning("Could not load music: " + path);
        // This also drops the playlist, so a track that fails to load is not tried again at the
        // end of a song.
        stop_music();
        return;
    }
    play_music(std::move(stream), path);
}

void OptionsManager::play_music(std::shared_ptr<engine::AudioStream> stream, std::string_view music_path) {
    if (!stream) {
        stop_music();
        return;
    }
    // The same track goes on uninterrupted, unless it is fading out towards another one: then
    // this request replaces that one as the pending track, like any request during a fade-out.
    if (music_path == current_music_path_ && music_player_->is_playing() && !pending_music_stream_) return;
    // The old fade must go first: its callback would otherwise still switch or stop the player on
    // its own schedule. The new fade then starts from the level the old one had reached.
    if (music_fade_) music_fade_->kill();
    music_fade_.reset();
    // Held as pending while the old track fades. A request for C while A fades towards B replaces
    // B here, and B is never heard.
    pending_music_stream_ = std::move(stream);
    pending_music_path_ = std::string(music_path);
    if (music_player_->is_playing()) _fade_music_to(MUSIC_SILENT_DB, [this] { _switch_to_pending(); });
    else _switch_to_pending();
}

void OptionsManager::_fade_music_to(double target_db, std::function<void()> then) {
    const double seconds = _fade_seconds();
    // Without a fade time `then` runs before this method returns, so callers must have their state
    // in order before calling it.
    if (seconds <= 0.0) {
        music_player_->set_volume_db(target_db);
        then();
        return;
    }
    music_fade_ = create_tween(engine::RunsDuringPause::yes);
    music_fade_->value(music_player_->volume_db(), target_db, seconds,
                       [player = music_player_](double db) { player->set_volume_db(db); });
    music_fade_->callback(std::move(then));
}

void OptionsManager::_switch_to_pending() {
    music_fade_.reset();
    if (!pending_music_stream_) {
        _stop_player();
        return;
    }
    // The path changes here and not at the request, so during a fade-out it still names the track
    // being heard, which play_music compares with.
    current_music_path_ = std::move(pending_music_path_);
    pending_music_path_.clear();
    music_player_->set_bus(std::string(MUSIC_BUS));
    music_player_->set_stream(std::move(pending_music_stream_));
    pending_music_stream_.reset();
    const double target = music_volume_db_from_percent(music_volume_percent);
    if (_fade_seconds() <= 0.0) {
        music_player_->set_volume_db(target);
        music_player_->play();
        return;
    }
    // Silenced before play, so the track's first moment is not heard at the previous level.
    music_player_->set_volume_db(MUSIC_SILENT_DB);
    music_player_->play();
    _fade_music_to(target, [this] { music_fade_.reset(); });
}

void OptionsManager::_stop_player() {
    music_player_->stop();
    music_player_->set_stream(nullptr);
    music_player_->set_volume_db(MUSIC_SILENT_DB);
}

void OptionsManager::stop_music() {
    music_waits_since_.reset();
    if (music_fade_) music_fade_->kill();
    music_fade_.reset();
    // The track is forgotten at once, although it may still be fading. If it reaches its end
    // meanwhile, _on_track_finished finds no path and does not start it again.
    current_music_key_.clear();
    current_music_pool_.clear();
    current_music_path_.clear();
    pending_music_path_.clear();
    pending_music_stream_.reset();
    if (!music_player_->is_playing()) return;
    // Music requested during this fade kills it, so the stop in its callback never reaches the new
    // track.
    _fade_music_to(MUSIC_SILENT_DB, [this] {
        music_fade_.reset();
        _stop_player();
    });
}

void OptionsManager::_on_track_finished() {
    if (current_music_path_.empty() || !music_player_->stream()) return;
    if (!GameConfig::bool_value("audio", "music_loop", true)) return;
    // With several tracks another one is picked at each end; a single track, or one played without
    // a list, repeats below.
    if (current_music_pool_.size() > 1) {
        _play_from_current_pool();
        return;
    }
    music_player_->play();  // the same track from its start, at the gain it has, no fade
}

// [SECTION] installing it
OptionsManager& install_options_manager(engine::SceneTree& tree) {
    // Looks among the root's direct children, so a second call returns the manager already there
    // instead of adding another that would load the options again.
    for (const auto& child : tree.root().children())
        if (auto* existing = dynamic_cast<OptionsManager*>(child.get())) return *existing;
    return tree.root().add_child(std::make_unique<OptionsManager>());
}

}  // namespace skyrend
