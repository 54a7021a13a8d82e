#pragma once
// What the battle shows and plays around the fight: the HUD texts, the countdown text used by
// the opening countdown and every banner, the generated beeps, the damage vignette, the camera
// shake and vibration requests.
#include <memory>
#include <string>

#include "engine/core/routine.h"
#include "engine/core/tween.h"

namespace engine {
class CanvasLayer;
class Label;
}  // namespace engine

namespace skyrend {

class BattleController;

class BattleFeedback {
public:
    explicit BattleFeedback(BattleController& battle) : battle_(battle) {}

    int displayed_base_enemy_score = 0;   ///< what the HUD score shows now
    int last_timer_tension_second = -1;
    engine::CanvasLayer* countdown_layer = nullptr;
    engine::Label* countdown_label = nullptr;
    double vignette_flash = 0.0;          ///< never below 0
    double vignette_time = 0.0;           ///< s, the low-health pulse's clock

    /// Creates the countdown layer (hidden) and gives the HUD labels their looks.
    void _setup();
    /// Fills every HUD label (start of the battle).
    void _fill_hud();
    void _update_score_label();
    void _animate_score_label_to(int target);
    void _update_timer_label();
    void _update_timer_tension();
    void _update_landing_labels();
    /// Shows one countdown text with its beep; the returned routine ends after `seconds`.
    engine::Routine _show_countdown_step(std::string text, int font_size, double beep_hz, double seconds);
    void _play_countdown_beep(double frequency_hz);
    void _update_damage_vignette(double dt);
    void flash_damage_vignette(double strength);
    void play_camera_shake(double duration, double strength);
    void request_haptic(const std::string& kind);

    /// "%02d:%02d" of the time left rounded up to a whole second.
    static std::string format_timer(double seconds_left);

private:
    BattleController& battle_;
    std::shared_ptr<engine::Tween> countdown_tween_;
};

}  // namespace skyrend
