#pragma once
// What the battle shows and plays around the fight: the HUD texts and their looks, the score that
// counts up and pops, the timer's tension pulses and ticks, the countdown text used by the opening
// countdown and every banner, the generated beeps, the damage vignette, the camera shake and
// vibration requests.
//
//   battle.feedback._animate_score_label_to(battle.stats.base_enemy_score);   // count up and pop
//   battle.feedback._play_countdown_beep(720.0);                              // a short ding
//   battle.feedback.flash_damage_vignette();                                  // configured peak
//   battle.feedback.play_camera_shake(0.2, 10.0);                             // moves the battlefield
//
// Contents: tone recipes · the helper · looks · HUD texts · timer · countdown · tones ·
// vignette · shake · haptics.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/routine.h"
#include "engine/core/tween.h"
#include "engine/math/color.h"
#include "engine/math/vec2.h"
#include "engine/render/font.h"
#include "engine/render/texture.h"
#include "engine/ui/label_style.h"

namespace engine {
class CanvasLayer;
class GeneratedSoundPlayer;
class Label;
class Picture;
}  // namespace engine

namespace skyrend {

class BattleController;

// ---------------------------------------------------------------------------------------------
// Tone recipes (44 100 samples per second, mono; played the same on both channels)
// ---------------------------------------------------------------------------------------------

/// Samples per second of every generated beep and tick.
inline constexpr int TONE_RATE = 44100;
/// Samples in a beep: 0.11 s.
inline constexpr int BEEP_SAMPLES = 4851;

/// The beep at `frequency_hz`: sample i = sin(2π f i / 44100) × 0.34 × (1 − i / 4851).
std::vector<float> make_beep_samples(double frequency_hz);
/// The timer tick: count = 44100 × `seconds` cut to an integer (none when it is 0 or less);
/// sample i = sin(2π f i / 44100) × 0.24 × (1 − i / count)², count taken as at least 1.
std::vector<float> make_tick_samples(double frequency_hz, double seconds);

/// The damage vignette's picture: `width` × `height` RGBA pixels of `color`, each with opacity
/// smoothstep(inner, outer, d) where d is the pixel centre's distance from the screen centre in
/// screen fractions times √2 (0 at the centre, 1 in the corners). Outer ≤ inner gives a hard edge
/// at inner.
std::vector<std::uint8_t> make_vignette_pixels(int width, int height, engine::Color color, double inner,
                                               double outer);

// ---------------------------------------------------------------------------------------------
// The helper
// ---------------------------------------------------------------------------------------------

/// Owned by the battle controller; its tweens, timers and sound players belong to the controller
/// and run during the world pause.
class BattleFeedback {
public:
    explicit BattleFeedback(BattleController& battle);

    int displayed_base_enemy_score = 0;   ///< what the HUD score shows now (lags during a count-up)
    int last_timer_tension_second = -1;   ///< the last whole second that pulsed; -1 for none
    engine::CanvasLayer* countdown_layer = nullptr;  ///< `CountdownOverlay`, owned by the controller
    engine::Label* countdown_label = nullptr;        ///< `CountdownOverlay/CountdownLabel`
    double vignette_flash = 0.0;          ///< current flash strength, never below 0
    double vignette_time = 0.0;           ///< s, the low-health pulse's clock
    double vignette_strength = 0.0;       ///< what the vignette draws with this frame, 0 to 1
    engine::Picture* damage_vignette = nullptr;  ///< `Hud/DamageVignette`; null without a HUD

    /// Asks the device to vibrate (ms, amplitude); the platform's by default, replaceable in tests.
    std::function<void(int, double)> vibrate_device;

    // --- looks ----------------------------------------------------------------------------
    /// The HUD look: the UI font, `font_size` (0 or less: `[ui] hud_font_size`), #ffe56a, an
    /// outline of `[ui] hud_outline_size` px in #3f3e56.
    engine::LabelStyle _make_hud_label_settings(int font_size = 0) const;
    /// The HUD look with an 8 px outline in #141620.
    engine::LabelStyle _make_countdown_label_settings(int font_size) const;
    /// The UI font loaded once at set-up (null: the default font).
    const engine::FontRef& ui_font() const { return ui_font_; }

    // --- set-up and HUD texts -------------------------------------------------------------
    /// Start of the battle: loads the UI font, gives the HUD and overlay labels their looks,
    /// creates the countdown layer (hidden) and the damage vignette (when the HUD exists).
    void _setup();
    /// Fills every HUD label (start of the battle).
    void _fill_hud();
    /// Shows `base_enemy_score` at once (a running count-up stops; a pop goes on).
    void _update_score_label();
    /// "BEST: n" and "TOTAL: n" from the score store (start, and the moment a new best is stored).
    void _update_record_labels();
    /// The location's name above the timer: readable on a big screen (its letters about 16 px
    /// of the 720-line picture).
    static constexpr int LOCATION_NAME_FONT_SIZE = 30;
    /// Counts the HUD score from what it shows to `target` and pops the label.
    void _animate_score_label_to(int target);
    void _update_landing_labels();

    // --- timer ----------------------------------------------------------------------------
    void _update_timer_label();
    /// The last seconds' enlargement, pulses and ticks; after each timer update.
    void _update_timer_tension();
    /// "%02d:%02d" of the time left rounded up to a whole second.
    static std::string format_timer(double seconds_left);
    /// The time left rounded up to a whole second (never below 0).
    static int whole_seconds_left(double seconds_left);

    // --- countdown and tones --------------------------------------------------------------
    /// Shows one countdown text with its beep; the returned routine ends after `seconds`.
    engine::Routine _show_countdown_step(std::string text, int font_size, double beep_hz, double seconds);
    /// A beep on the SFX bus at -5 dB; its player `CountdownBeep` goes 0.16 s after the start.
    engine::GeneratedSoundPlayer& _play_countdown_beep(double frequency_hz);
    /// The configured timer tick; its player `TimerTick` goes 0.05 s after the tick's length.
    engine::GeneratedSoundPlayer& _play_timer_tick();

    // --- vignette, shake, haptics ---------------------------------------------------------
    /// Every frame, also while the world is paused: the flash fades, the low-health glow pulses.
    void _update_damage_vignette(double dt);
    /// Raises the flash to `strength` (negative: `[vignette] flash_strength`), never lowers it.
    void flash_damage_vignette(double strength = -1.0);
    /// Shakes the battle controller (the battlefield) for `duration` s by up to `strength` px;
    /// a shake that replaces a running one keeps its rest position.
    void play_camera_shake(double duration = 0.2, double strength = 10.0);
    /// True while a shake runs.
    bool is_shaking() const;
    /// The farthest the game's shakes move the battlefield on either axis, px (the bomb impact's
    /// strength): how far the background must reach past the screen's edges.
    static double max_camera_shake();
    /// Where the battlefield returns to after the shake (valid while one runs or after it).
    engine::Vec2 shake_rest_position() const { return shake_rest_position_; }
    /// `[haptics] <kind>_ms` and `<kind>_amplitude` to the device, unless off or 0 ms.
    void request_haptic(const std::string& kind);

private:
    void _setup_countdown_layer();
    void _setup_damage_vignette();
    void _apply_label_looks();
    void _start_timer_pulse();
    engine::GeneratedSoundPlayer& _play_tone(const char* name, const std::vector<float>& samples,
                                            double buffer_seconds, double volume_db, double remove_after);

    BattleController& battle_;
    engine::FontRef ui_font_;
    std::shared_ptr<engine::Tween> countdown_tween_;
    std::shared_ptr<engine::Tween> score_countup_tween_;
    int score_countup_target_ = 0;  ///< what the running count-up ends on
    std::shared_ptr<engine::Tween> score_pop_tween_;
    std::shared_ptr<engine::Tween> timer_pulse_tween_;
    std::shared_ptr<engine::Tween> shake_tween_;
    engine::Vec2 shake_rest_position_;
};

}  // namespace skyrend
