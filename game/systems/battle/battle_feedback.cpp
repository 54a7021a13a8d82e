/*
 * Writes a battle's figures into the HUD labels and plays countdown steps, each a large text with
 * a beep. The HUD methods read the battle's state and the score store, and skip labels that are
 * null. The countdown uses an overlay created by _setup, which has to run first: without its label
 * a step still beeps and waits but shows nothing. Overlay, tween, beep and wait are set to go on
 * during a pause.
 */
#include "game/systems/battle/battle_feedback.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/audio/generated_sound_player.h"
#include "engine/core/node2d.h"
#include "engine/ui/label.h"
#include "game/systems/battle/battle_controller.h"
#include "game/systems/campaign_state.h"
#include "game/systems/score_store.h"

namespace skyrend {

namespace {
const engine::Color HUD_COLOR = engine::Color::from_bytes(0xff, 0xe5, 0x6a);
const engine::Color COUNTDOWN_OUTLINE = engine::Color::from_bytes(0x14, 0x16, 0x20);
constexpr double MIX_RATE = 44100.0;

engine::LabelStyle countdown_look(int size) {
    engine::LabelStyle s;
    s.size = size;
    s.color = HUD_COLOR;
    s.outline_size = 8;
    s.outline_color = COUNTDOWN_OUTLINE;
    return s;
}

void set_text(engine::Label* label, std::string text) {
    if (label) label->set_text(std::move(text));
}

std::string upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

std::string BattleFeedback::format_timer(double seconds_left) {
    // Rounds up, so 59.2 shows as 01:00 and 00:00 appears when the time has run out. Taking off
    // 1e-9 keeps a tiny rounding excess, such as 60.0000000001, from showing 01:01.
    const long s = static_cast<long>(std::ceil(std::max(0.0, seconds_left) - 1e-9));
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02ld:%02ld", s / 60, s % 60);
    return buf;
}

void BattleFeedback::_setup() {
    auto layer = std::make_unique<engine::CanvasLayer>("CountdownOverlay", 20);
    layer->set_process_mode(engine::ProcessMode::always);
    layer->hide();
    auto& label = layer->create_child<engine::Label>("CountdownLabel");
    label.set_rect({{0, 240}, {1280, 180}});
    label.set_align(engine::HAlign::center, engine::VAlign::center);
    label.set_pointer_filter(engine::PointerFilter::ignore);
    label.set_style(countdown_look(128));
    // These are plain pointers into the tree, where the battle owns the nodes. Moving the layer's
    // unique_ptr does not move the node, so the label's address stays valid.
    countdown_label = &label;
    countdown_layer = &battle_.add_child(std::move(layer));
}

void BattleFeedback::_fill_hud() {
    _update_landing_labels();
    set_text(battle_.location_name_label, upper(CampaignState::get_location_name(battle_.current_location)));
    _update_score_label();
    set_text(battle_.high_score_label,
             "BEST " + std::to_string(ScoreStore::get_location_high_score(battle_.current_location)));
    set_text(battle_.total_score_label, "TOTAL: " + std::to_string(ScoreStore::get_total_score()));
    _update_timer_label();
}

void BattleFeedback::_update_score_label() {
    displayed_base_enemy_score = battle_.stats.base_enemy_score;
    set_text(battle_.score_label, "SCORE " + std::to_string(displayed_base_enemy_score));
}

void BattleFeedback::_animate_score_label_to(int /*target*/) { _update_score_label(); }

void BattleFeedback::_update_timer_label() { set_text(battle_.timer_label, format_timer(battle_.location_time_remaining)); }

void BattleFeedback::_update_timer_tension() {}

void BattleFeedback::_update_landing_labels() {
    set_text(battle_.landed_left_label, "LEFT LANDED: " + std::to_string(battle_.stats.landed_left));
    set_text(battle_.landed_right_label, "RIGHT LANDED: " + std::to_string(battle_.stats.landed_right));
}

engine::Routine BattleFeedback::_show_countdown_step(std::string text, int font_size, double beep_hz, double seconds) {
    if (countdown_label) {
        engine::Label& label = *countdown_label;
        label.set_text(std::move(text));
        label.set_style(countdown_look(font_size));
        label.set_pivot_offset({0, 0});
        label.set_scale({0.84, 0.84});
        label.set_modulate(label.modulate().with_alpha(0.0));
        _play_countdown_beep(beep_hz);
        // An earlier step's tween may still be running and would go on changing the same label's
        // scale and alpha.
        if (countdown_tween_) countdown_tween_->kill();
        countdown_tween_ = battle_.create_tween(engine::RunsDuringPause::yes);
        auto* l = &label;
        countdown_tween_->value(0.84, 1.0, 0.16, [l](double s) { l->set_scale({s, s}); }, engine::Ease::back_out);
        countdown_tween_->parallel().value(0.0, 1.0, 0.08, [l](double a) { l->set_modulate(l->modulate().with_alpha(a)); });
        // For a step of 1 s this holds for 0.72 s between the 0.16 s grow and the 0.16 s fade;
        // steps shorter than 0.28 s get no hold.
        countdown_tween_->interval(std::max(0.0, seconds - 0.28));
        countdown_tween_->value(1.0, 0.0, 0.16, [l](double a) { l->set_modulate(l->modulate().with_alpha(a)); });
    } else {
        _play_countdown_beep(beep_hz);
    }
    // Stands outside the branch, so a step lasts as long without the label as with it.
    co_await engine::wait_seconds(seconds, engine::RunsDuringPause::yes);
}

// Makes a new player for this beep, fills it with a decaying sine and frees it after 0.16 s, once
// the 0.11 s of sound has passed.
void BattleFeedback::_play_countdown_beep(double frequency_hz) {
    constexpr int SAMPLES = 4851;  // 0.11 s
    auto& player = battle_.create_child<engine::GeneratedSoundPlayer>(
        "CountdownBeep", engine::GeneratedStreamSettings{.mix_rate = 44100, .buffer_length_seconds = 0.12});
    player.set_process_mode(engine::ProcessMode::always);
    player.set_bus("SFX");
    player.set_volume_db(-5.0);
    player.play();
    // Two floats per frame, left and right with the same value, make 9702. The 4851 frames fit the
    // 0.12 s buffer, which holds 44100 * 0.12 = 5292.
    std::vector<float> frames(static_cast<std::size_t>(SAMPLES) * 2);
    for (int i = 0; i < SAMPLES; ++i) {
        // The last factor falls from 1 towards 0, so the tone fades out instead of stopping with a
        // click.
        const double v = std::sin(2.0 * engine::PI * frequency_hz * i / MIX_RATE) * 0.34 * (1.0 - double(i) / SAMPLES);
        frames[2 * i] = frames[2 * i + 1] = static_cast<float>(v);
    }
    player.push_frames(frames);
    // The player may be gone before the timer's callback runs; the weak reference then gives null
    // and nothing is done.
    auto ref = player.weak_ref();
    player.start_timer(0.16, [ref] {
        if (auto* p = ref.get()) p->queue_free();
    }, engine::RunsDuringPause::yes);
}

void BattleFeedback::_update_damage_vignette(double /*dt*/) {}
void BattleFeedback::flash_damage_vignette(double /*strength*/) {}
void BattleFeedback::play_camera_shake(double /*duration*/, double /*strength*/) {}
void BattleFeedback::request_haptic(const std::string& /*kind*/) {}

}  // namespace skyrend
