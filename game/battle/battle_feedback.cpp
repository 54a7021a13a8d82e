/*
 * Turns the battle's state into what the player sees, hears and feels: HUD texts, the countdown,
 * beeps and ticks, a red screen edge, camera shake and vibration. It reads score, time, landings
 * and turret health from the BattleController it refers to, and hangs its nodes and tweens on that
 * controller. _setup has to run first, since it loads the font for the label looks and creates the
 * countdown label and the vignette picture. After that the update functions copy current values to
 * the screen, while flashes, shakes and tones start on request and run out by themselves. Objects
 * the scene lacks are skipped, and the tweens and tones go on while the game is paused.
 */
#include "game/battle/battle_feedback.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>

#include "engine/audio/generated_sound_player.h"
#include "engine/core/node2d.h"
#include "engine/platform/platform.h"
#include "engine/ui/label.h"
#include "engine/ui/picture.h"
#include "game/systems/number_format.h"
#include "game/battle/battle_controller.h"
#include "game/systems/campaign_state.h"
#include "game/systems/game_config.h"
#include "game/systems/menu_layout.h"
#include "game/systems/options_manager.h"
#include "game/systems/score_store.h"
#include "game/systems/ui_style.h"

namespace skyrend {

// [SECTION] tone recipes and the vignette picture

namespace {

// The highest pitch game.ini may give a generated tone, Hz.
constexpr double MAX_TONE_FREQUENCY = 20000.0;
constexpr double TWO_PI = 2.0 * engine::PI;
constexpr engine::Color HUD_TEXT_COLOR = palette_detail::rgb(0xffe56a);
constexpr engine::Color HUD_OUTLINE_COLOR = palette_detail::rgb(0x3f3e56);
constexpr engine::Color COUNTDOWN_OUTLINE_COLOR = palette_detail::rgb(0x141620);
constexpr engine::Color TIMER_PULSE_TINT = palette_detail::rgb(0xffaf4d);
constexpr engine::Color VIGNETTE_FALLBACK = palette_detail::rgb(0xe02a2a);
// Sets both the vignette texture's pixel size and the rectangle it covers, so the picture is drawn
// one to one.
constexpr engine::Vec2 SCREEN_SIZE{1280.0, 720.0};
// Above the HUD and touch controls, below the result (10) and pause (11) overlays: both are hidden
// while a banner shows, and a pause menu opened over the countdown stays readable.
constexpr int COUNTDOWN_LAYER = 9;

constexpr double BEEP_BUFFER_SECONDS = 0.12;
constexpr double BEEP_VOLUME_DB = -5.0;
// Counted from the start of the tone: 0.04 s longer than the beep's buffer, so the player is not
// removed while it still has sound to give.
constexpr double BEEP_REMOVE_AFTER = 0.16;
constexpr double TICK_BUFFER_SECONDS = 0.08;
constexpr double TICK_REMOVE_MARGIN = 0.05;
// Length aimed at for one shake move; play_camera_shake stretches it so that a whole number of
// moves fills the duration.
constexpr double SHAKE_STEP_SECONDS = 0.03;
constexpr double SHAKE_RETURN_SECONDS = 0.04;
constexpr double VIEWPORT_OVERSCAN_LIMIT = 200.0;  ///< px: a stronger shake than this is not worth a bigger picture

// The scene may lack any label, so a null one is accepted here and callers need no check of their
// own.
void set_text(engine::Label* label, std::string text) {
    if (label) label->set_text(std::move(text));
}

/// Where a label's text is anchored in its rectangle: its aligned edge (or middle), mid-height.
engine::Vec2 text_anchor(const engine::Label& label) {
    // For a 200 x 40 label this gives (0, 20) when left-aligned, (200, 20) when right-aligned and
    // (100, 20) otherwise.
    const engine::Vec2 size = label.size();
    switch (label.h_align()) {
        case engine::HAlign::left: return {0.0, size.y * 0.5};
        case engine::HAlign::right: return {size.x, size.y * 0.5};
        default: return size * 0.5;
    }
}

void set_look(engine::Label* label, const engine::LabelStyle& look) {
    if (label) label->set_style(look);
}

std::string upper(std::string s) {
    // The cast to unsigned char matters: std::toupper is undefined for negative values, which a
    // plain char can hold for bytes above 127. The text is changed byte by byte.
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

double smoothstep(double edge0, double edge1, double x) {
    // Equal or reversed edges become a hard step, which also avoids dividing by zero below.
    if (edge1 <= edge0) return x < edge0 ? 0.0 : 1.0;
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

std::uint8_t channel_byte(double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }
}  // namespace

// The length is fixed at BEEP_SAMPLES whatever the pitch. The volume falls in a straight line from
// 0.34 towards zero, so the tone does not end in an audible click.
std::vector<float> make_beep_samples(double frequency_hz) {
    std::vector<float> samples(BEEP_SAMPLES);
    for (int i = 0; i < BEEP_SAMPLES; ++i)
        samples[i] = static_cast<float>(std::sin(TWO_PI * frequency_hz * i / TONE_RATE) * 0.34 *
                                        (1.0 - static_cast<double>(i) / BEEP_SAMPLES));
    return samples;
}

std::vector<float> make_tick_samples(double frequency_hz, double seconds) {
    const double wanted = static_cast<double>(TONE_RATE) * seconds;
    // Under one sample, including a negative length, gives an empty tone. The cap is applied
    // before the cast because a double too big for int would make the conversion undefined.
    const int count = wanted >= 1.0 ? static_cast<int>(std::min(wanted, 1e7)) : 0;
    // Kept as a double so that i / span below is not an integer division, and at least 1 so that
    // it is never a zero divisor.
    const double span = std::max(1, count);
    std::vector<float> samples(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Squared in the next line, so a tick dies away faster than a beep: halfway through, the
        // fade is 0.5 and the peak is 0.24 * 0.25 = 0.06.
        const double fade = 1.0 - i / span;
        samples[i] = static_cast<float>(std::sin(TWO_PI * frequency_hz * i / TONE_RATE) * 0.24 * fade * fade);
    }
    return samples;
}

// Fills a picture with one colour whose opacity grows from the middle to the corners. It is clear
// up to the distance `inner` and reaches the colour's own alpha at `outer`. The rows are stored
// top to bottom, four bytes per pixel in the order r, g, b, a.
std::vector<std::uint8_t> make_vignette_pixels(int width, int height, engine::Color color, double inner,
                                               double outer) {
    if (width <= 0 || height <= 0) return {};
    // Widening the first factor makes the whole product std::size_t, so a large picture does not
    // overflow int. The same is done for the pixel index below.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    const std::uint8_t r = channel_byte(color.r), g = channel_byte(color.g), b = channel_byte(color.b);
    // The picture is symmetric about both centre lines: work out one quarter and mirror it.
    const int half_w = (width + 1) / 2, half_h = (height + 1) / 2;
    for (int y = 0; y < half_h; ++y) {
        // The half pixel measures from pixel centres, which makes mirrored pixels exactly equally
        // far from the middle.
        const double dv = (y + 0.5) / height - 0.5;
        for (int x = 0; x < half_w; ++x) {
            const double du = (x + 0.5) / width - 0.5;
            // The factor sqrt(2) scales the distance so that a corner is 1 and the middle of a
            // side about 0.71. With inner 0.5 and outer 1.0 the middle of a side gets about 0.37
            // of the full opacity.
            const double d = std::sqrt(du * du + dv * dv) * std::sqrt(2.0);
            const std::uint8_t a = channel_byte(smoothstep(inner, outer, d) * color.a);
            // Writes the pixel and its mirror images. In an odd width or height the middle column
            // or row is its own mirror, as with x = 2 in a width of 5, and is simply written twice
            // with the same value.
            for (const int py : {y, height - 1 - y}) {
                for (const int px : {x, width - 1 - x}) {
                    std::uint8_t* p = &rgba[(static_cast<std::size_t>(py) * width + px) * 4];
                    p[0] = r;
                    p[1] = g;
                    p[2] = b;
                    p[3] = a;
                }
            }
        }
    }
    return rgba;
}

// [SECTION] the helper and its looks

BattleFeedback::BattleFeedback(BattleController& battle)
    : vibrate_device([](int ms, double amplitude) { engine::vibrate(ms, amplitude); }), battle_(battle) {}

engine::LabelStyle BattleFeedback::_make_hud_label_settings(int font_size) const {
    // A size of 0 or less asks for the configured HUD size.
    const int size = font_size > 0 ? font_size : static_cast<int>(GameConfig::int_value("ui", "hud_font_size", 20));
    return engine::LabelStyle{
        .font = ui_font_,
        .size = size,
        .color = HUD_TEXT_COLOR,
        .outline_size = static_cast<int>(GameConfig::int_value("ui", "hud_outline_size", 4)),
        .outline_color = HUD_OUTLINE_COLOR,
    };
}

engine::LabelStyle BattleFeedback::_make_countdown_label_settings(int font_size) const {
    // Starts from the HUD look, so font and text colour stay shared and only the outline differs.
    engine::LabelStyle look = _make_hud_label_settings(font_size);
    look.outline_size = 8;
    look.outline_color = COUNTDOWN_OUTLINE_COLOR;
    return look;
}

// [SECTION] set-up and HUD texts

void BattleFeedback::_setup() {
    // Comes before the looks and the countdown label, because each style built from here on copies
    // ui_font_.
    ui_font_ = UiStyle::_load_ui_font(UiScreen::battle);
    _apply_label_looks();
    _setup_countdown_layer();
    _setup_damage_vignette();
}

void BattleFeedback::_apply_label_looks() {
    const engine::LabelStyle standard = _make_hud_label_settings();
    for (engine::Label* label : {battle_.score_label, battle_.high_score_label, battle_.total_score_label,
                                 battle_.landed_left_label, battle_.landed_right_label})
        set_look(label, standard);
    // The result and pause overlays are menus: a phone's larger text there.
    set_look(battle_.restart_label, _make_hud_label_settings(MenuLayout::text_size(standard.size)));
    set_look(battle_.score_summary_label, _make_hud_label_settings(MenuLayout::text_size(20)));
    set_look(battle_.location_name_label, _make_hud_label_settings(LOCATION_NAME_FONT_SIZE));
    set_look(battle_.timer_label, _make_hud_label_settings(32));
    set_look(battle_.game_over_label, _make_hud_label_settings(48));
    set_look(battle_.pause_title_label, _make_hud_label_settings(48));
}

void BattleFeedback::_setup_countdown_layer() {
    auto layer = std::make_unique<engine::CanvasLayer>("CountdownOverlay", COUNTDOWN_LAYER);
    // Keeps the layer processing while the tree is paused, as the countdown's tween and wait also
    // run through a pause.
    layer->set_process_mode(engine::ProcessMode::always);
    layer->hide();
    auto& label = layer->create_child<engine::Label>("CountdownLabel");
    label.set_rect({{0, 240}, {1280, 180}});
    label.set_align(engine::HAlign::center, engine::VAlign::center);
    // The label spans the full screen width, so it lets clicks and taps through to what lies
    // beneath.
    label.set_pointer_filter(engine::PointerFilter::ignore);
    label.set_style(_make_countdown_label_settings(128));
    countdown_label = &label;
    // The battle takes ownership here. Moving the unique_ptr does not move the layer, so the label
    // pointer stored just above stays valid.
    countdown_layer = &battle_.add_child(std::move(layer));
}

void BattleFeedback::_setup_damage_vignette() {
    // Without a HUD damage_vignette is not set here; _update_damage_vignette then still works out
    // the strength but draws nothing.
    if (!battle_.hud) return;
    const engine::Color color = GameConfig::color_value("vignette", "color", "", VIGNETTE_FALLBACK);
    const double inner = GameConfig::float_value("vignette", "inner", 0.5);
    const double outer = GameConfig::float_value("vignette", "outer", 1.0);
    const int w = static_cast<int>(SCREEN_SIZE.x), h = static_cast<int>(SCREEN_SIZE.y);
    engine::TextureRef vignette = engine::Texture::from_rgba(w, h, make_vignette_pixels(w, h, color, inner, outer));
    // Drawn every frame at low health with a pulsing opacity: baked, not modulated, in software.
    if (vignette) vignette->set_bakes_opacity(true);
    auto& picture = battle_.hud->create_child<engine::Picture>("DamageVignette", std::move(vignette));
    picture.set_stretch(engine::PictureStretch::scale);
    picture.set_ignore_texture_size(true);
    picture.set_rect({{0, 0}, SCREEN_SIZE});
    picture.set_pointer_filter(engine::PointerFilter::ignore);
    // Starts fully transparent and hidden; from then on _update_damage_vignette sets opacity and
    // visibility together.
    picture.set_self_modulate(engine::Color::white().with_alpha(0.0));
    picture.hide();
    // Placed ahead of the HUD's other children instead of last, where create_child would leave a
    // new one.
    battle_.hud->move_child(picture, 0);
    damage_vignette = &picture;
}

void BattleFeedback::_fill_hud() {
    _update_landing_labels();
    set_text(battle_.location_name_label, upper(CampaignState::get_location_name(battle_.current_location)));
    _update_score_label();
    _update_record_labels();
    _update_timer_label();
}

void BattleFeedback::_update_record_labels() {
    // A RELAXED battle shows its own bests, and says so.
    const std::string prefix = difficulty_is_ranked(battle_.difficulty) ? "" : "RELAXED ";
    set_text(battle_.high_score_label, prefix + "BEST: " + format_number(battle_.summary._stored_location_best()));
    set_text(battle_.total_score_label, prefix + "TOTAL: " + format_number(battle_.summary._stored_total()));
}

void BattleFeedback::_update_score_label() {
    // A count-up already on its way to this score goes on: shots fired while it runs (every
    // statistics change comes here) would otherwise cut it short and it would never be seen.
    if (score_countup_tween_ && score_countup_tween_->is_running() &&
        score_countup_target_ == battle_.stats.base_enemy_score)
        return;
    // The count-up was heading for another score. It has to stop before the true value is written,
    // or its next step would overwrite the label.
    if (score_countup_tween_) score_countup_tween_->kill();
    displayed_base_enemy_score = battle_.stats.base_enemy_score;
    set_text(battle_.score_label, "SCORE " + format_number(std::int64_t{displayed_base_enemy_score}));
}

// Counts the shown score up or down to `target` while the label pops. Call it before
// _update_score_label sees the new score: that function puts the displayed value straight on the
// stored one, and the equality check here would then skip the animation.
void BattleFeedback::_animate_score_label_to(int target) {
    if (score_countup_tween_) score_countup_tween_->kill();
    engine::Label* label = battle_.score_label;
    if (displayed_base_enemy_score == target) {
        set_text(label, "SCORE " + format_number(std::int64_t{target}));
        return;
    }
    // The tweens hold a weak reference because the label can go before they end. With no label at
    // all the count still runs, so displayed_base_enemy_score reaches the target.
    auto ref = label ? label->weak_ref<engine::Label>() : engine::WeakRef<engine::Label>{};
    if (label) {
        const double pop_scale = GameConfig::float_value("ui", "score_pop_scale", 1.18);
        const double pop_seconds = GameConfig::float_value("ui", "score_pop_seconds", 0.18);
        if (score_pop_tween_) score_pop_tween_->kill();
        // About the text's own anchor (the left edge of a left-aligned label, vertically
        // centred), so the text grows in place instead of sliding off the screen's edge.
        label->set_pivot_offset(text_anchor(*label));
        auto scale_to = [ref](double s) {
            if (auto* l = ref.get()) l->set_scale({s, s});
        };
        // Growing takes 35% of the time and settling 65%: with 0.18 s that is 0.063 s up to 1.18
        // and 0.117 s back to 1.0.
        score_pop_tween_ = battle_.create_tween(engine::RunsDuringPause::yes);
        score_pop_tween_->value(1.0, pop_scale, 0.35 * pop_seconds, scale_to, engine::Ease::back_out);
        score_pop_tween_->value(pop_scale, 1.0, 0.65 * pop_seconds, scale_to, engine::Ease::sine_in_out);
    }
    // Begins at the number on screen, not at the previous target. A count from 100 to 200
    // interrupted at 150 by a target of 300 goes on from 150.
    const double from = displayed_base_enemy_score;
    // Remembered so that _update_score_label can tell that a running count is already heading for
    // the current score.
    score_countup_target_ = target;
    const double seconds = GameConfig::float_value("ui", "score_countup_seconds", 0.24);
    score_countup_tween_ = battle_.create_tween(engine::RunsDuringPause::yes);
    score_countup_tween_->value(
        from, target, seconds,
        [this, ref](double v) {
            displayed_base_enemy_score = static_cast<int>(std::lround(v));
            if (auto* l = ref.get()) l->set_text("SCORE " + format_number(std::int64_t{displayed_base_enemy_score}));
        },
        engine::Ease::quad_out);
}

void BattleFeedback::_update_landing_labels() {
    set_text(battle_.landed_left_label, "LEFT LANDED: " + format_number(std::int64_t{battle_.stats.landed_left}));
    set_text(battle_.landed_right_label, "RIGHT LANDED: " + format_number(std::int64_t{battle_.stats.landed_right}));
}

// [SECTION] timer

int BattleFeedback::whole_seconds_left(double seconds_left) {
    // A hair below a whole second counts as that second: frame times do not add up exactly.
    const double s = std::ceil(std::max(0.0, seconds_left) - 1e-9);
    // Fractions round up, so 179.2 s shows as 180 and 0 appears only when the time has run out.
    // The cap keeps the cast to int in range.
    return static_cast<int>(std::min(s, 1e9));
}

// Rounds up before splitting into minutes and seconds: 59.2 s is 60 whole seconds and reads
// "01:00". Above 99 minutes the first field grows wider.
std::string BattleFeedback::format_timer(double seconds_left) {
    const int s = whole_seconds_left(seconds_left);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d", s / 60, s % 60);
    return buf;
}

void BattleFeedback::_update_timer_label() { set_text(battle_.timer_label, format_timer(battle_.location_time_remaining)); }

// Enlarges the timer in the last seconds, with one pulse and one tick for each new whole second.
// It can be called every frame, since last_timer_tension_second remembers which second has been
// announced. After the end, in the pause menu and during a countdown it leaves everything as it
// is.
void BattleFeedback::_update_timer_tension() {
    if (battle_.game_over || battle_.paused_by_menu || battle_.countdown_active) return;
    engine::Label* label = battle_.timer_label;
    const int s = whole_seconds_left(battle_.location_time_remaining);
    const int n = std::max<int>(1, static_cast<int>(GameConfig::int_value("ui", "timer_tension_seconds", 10)));
    // With n = 10 the tension starts at 10.0 s left, while 10.1 s still counts as 11. Outside the
    // range the second is forgotten, so a timer that enters it again pulses at once, and the label
    // gets its normal size and colour back.
    if (s == 0 || s > n) {
        last_timer_tension_second = -1;
        if (timer_pulse_tween_) timer_pulse_tween_->kill();
        if (label) {
            label->set_scale({1.0, 1.0});
            label->set_modulate(engine::Color::white());
        }
        return;
    }
    if (label) {
        // About the text's own anchor (the left edge of a left-aligned label, vertically
        // centred), so the text grows in place instead of sliding off the screen's edge.
        label->set_pivot_offset(text_anchor(*label));
        // A running pulse draws its own scale until it settles on the base scale.
        if (!timer_pulse_tween_ || !timer_pulse_tween_->is_running()) {
            const double base = GameConfig::float_value("ui", "timer_tension_base_scale", 1.5);
            label->set_scale({base, base});
        }
    }
    // The checks above run on each call; from here on only the first call within a whole second
    // gets through.
    if (s == last_timer_tension_second) return;
    last_timer_tension_second = s;
    _start_timer_pulse();
    _play_timer_tick();
}

void BattleFeedback::_start_timer_pulse() {
    // Two pulses would both write the label's scale and colour, so the old one ends first. This
    // also happens when there is no label; the caller plays the tick either way.
    if (timer_pulse_tween_) timer_pulse_tween_->kill();
    engine::Label* label = battle_.timer_label;
    if (!label) return;
    const double base = GameConfig::float_value("ui", "timer_tension_base_scale", 1.5);
    const double tick = GameConfig::float_value("ui", "timer_tension_tick_scale", 1.72);
    const double seconds = GameConfig::float_value("ui", "timer_tension_pulse_seconds", 0.16);
    // Jumps to the peak at once instead of waiting for the tween's first step; the tween only
    // leads back down to the base scale and to white.
    label->set_scale({tick, tick});
    label->set_modulate(TIMER_PULSE_TINT);
    auto ref = label->weak_ref<engine::Label>();
    timer_pulse_tween_ = battle_.create_tween(engine::RunsDuringPause::yes);
    timer_pulse_tween_->track(
        seconds,
        [ref, base, tick](double p) {
            auto* l = ref.get();
            if (!l) return;
            // At p = 0.5 with the default scales this is 1.61, midway between 1.72 and 1.5.
            const double s = engine::lerp(tick, base, p);
            l->set_scale({s, s});
            l->set_modulate(TIMER_PULSE_TINT.lerp(engine::Color::white(), p));
        },
        engine::Ease::sine_out);
}

// [SECTION] countdown

engine::Routine BattleFeedback::_show_countdown_step(std::string text, int font_size, double beep_hz, double seconds) {
    // The label is optional, but the beep and the wait below are not: without it a step still
    // sounds and lasts as long, so the sequence keeps its timing.
    if (engine::Label* label = countdown_label) {
        label->set_text(std::move(text));
        label->set_style(_make_countdown_label_settings(font_size));
        // Scales from the rectangle's top left corner, unlike the score and timer labels, which
        // grow about their text anchor.
        label->set_pivot_offset({0, 0});
        label->set_scale({0.84, 0.84});
        label->set_modulate(label->modulate().with_alpha(0.0));
        auto ref = label->weak_ref<engine::Label>();
        auto fade = [ref](double a) {
            if (auto* l = ref.get()) l->set_modulate(l->modulate().with_alpha(a));
        };
        // For a 1 s step the tween takes 0.16 + 0.72 + 0.16 = 1.04 s, slightly longer than the
        // wait, so the previous step may still be fading out. Left running, it would fight this
        // one over the opacity.
        if (countdown_tween_) countdown_tween_->kill();
        countdown_tween_ = battle_.create_tween(engine::RunsDuringPause::yes);
        countdown_tween_->value(
            0.84, 1.0, 0.16,
            [ref](double s) {
                if (auto* l = ref.get()) l->set_scale({s, s});
            },
            engine::Ease::back_out);
        // Runs beside the growth, not after it: the text is fully opaque halfway through the 0.16
        // s.
        countdown_tween_->parallel().value(0.0, 1.0, 0.08, fade);
        // Holds the text between fading in and out. A 1 s step holds for 0.72 s, and one of 0.28 s
        // or less does not hold at all.
        countdown_tween_->interval(std::max(0.0, seconds - 0.28));
        countdown_tween_->value(1.0, 0.0, 0.16, fade);
    }
    _play_countdown_beep(beep_hz);
    // The wait ignores pauses just as the tween does, so text and step length stay together.
    co_await engine::wait_seconds(seconds, engine::RunsDuringPause::yes);
}

// [SECTION] tones

engine::GeneratedSoundPlayer& BattleFeedback::_play_tone(const char* name, const std::vector<float>& samples,
                                                         double buffer_seconds, double volume_db,
                                                         double remove_after) {
    // Each tone gets a player of its own, so a new one can overlap the last without cutting it
    // off.
    auto& player = battle_.create_child<engine::GeneratedSoundPlayer>(
        name, engine::GeneratedStreamSettings{.mix_rate = TONE_RATE, .buffer_length_seconds = buffer_seconds});
    player.set_process_mode(engine::ProcessMode::always);
    player.set_bus(std::string(OptionsManager::SFX_BUS));
    player.set_volume_db(volume_db);
    std::vector<float> frames(samples.size() * 2);
    // Copies the mono samples to the left and right channels, interleaved: a, b becomes a, a, b,
    // b.
    for (std::size_t i = 0; i < samples.size(); ++i) frames[2 * i] = frames[2 * i + 1] = samples[i];
    player.push_frames(frames);  // what the buffer cannot hold is not played
    player.play();
    auto ref = player.weak_ref();
    // The player removes itself when this timer fires, so the returned reference must not be kept
    // longer than `remove_after`. The timer runs through a pause, otherwise finished players would
    // pile up there.
    player.start_timer(
        remove_after,
        [ref] {
            if (auto* p = ref.get()) p->queue_free();
        },
        engine::RunsDuringPause::yes);
    return player;
}

engine::GeneratedSoundPlayer& BattleFeedback::_play_countdown_beep(double frequency_hz) {
    return _play_tone("CountdownBeep", make_beep_samples(frequency_hz), BEEP_BUFFER_SECONDS, BEEP_VOLUME_DB,
                      BEEP_REMOVE_AFTER);
}

// The tick's length is configurable but its buffer is fixed at 0.08 s, so a longer setting is cut
// off there. With 0.055 s the player goes after 0.105 s; a negative length gives a silent tick
// removed after 0.05 s.
engine::GeneratedSoundPlayer& BattleFeedback::_play_timer_tick() {
    const double frequency = GameConfig::bounded_float_value("ui", "timer_tick_frequency", 920.0, 0.0, MAX_TONE_FREQUENCY);
    const double seconds = GameConfig::float_value("ui", "timer_tick_seconds", 0.055);
    const double volume_db = GameConfig::float_value("ui", "timer_tick_volume_db", -13.0);
    return _play_tone("TimerTick", make_tick_samples(frequency, seconds), TICK_BUFFER_SECONDS, volume_db,
                      std::max(0.0, seconds) + TICK_REMOVE_MARGIN);
}

// [SECTION] damage vignette

void BattleFeedback::_update_damage_vignette(double dt) {
    // Records the strength even without a picture, and hides the picture at zero so that an
    // invisible full-screen image is not drawn.
    auto apply = [this](double strength) {
        vignette_strength = strength;
        if (!damage_vignette) return;
        damage_vignette->set_self_modulate(engine::Color::white().with_alpha(strength));
        damage_vignette->set_visible(strength > 0.0);
    };
    // While switched off, the pulse clock and any stored flash stand still.
    if (!GameConfig::bool_value("vignette", "enabled", true)) {
        apply(0.0);
        return;
    }
    vignette_time += dt;
    // The floor of 0.05 s keeps a zero or negative setting from dividing by zero or making the
    // flash grow.
    const double decay = std::max(0.05, GameConfig::float_value("vignette", "flash_decay_seconds", 0.35));
    // A straight-line fade: the setting is the time from full strength to zero, so a flash of 0.7
    // at 0.35 s is gone after 0.245 s.
    vignette_flash = std::max(0.0, vignette_flash - dt / decay);

    double glow = 0.0;
    // The cast yields null both for a missing turret and for one that does not report health;
    // either way there is no glow.
    if (const auto* health = dynamic_cast<const HealthReporting*>(battle_.turret)) {
        const double ratio = health->get_health_ratio();
        const double threshold = GameConfig::float_value("vignette", "low_health_threshold", 0.3);
        // A destroyed turret, at ratio 0, does not glow. A threshold of 0 or less can never pass
        // this test, so the division below has a positive divisor.
        if (ratio > 0.0 && ratio < threshold) {
            const double factor = std::clamp((threshold - ratio) / threshold, 0.0, 1.0);
            const double speed = GameConfig::float_value("vignette", "low_health_pulse_speed", 3.0);
            const double wave = 0.5 * (1.0 + std::sin(vignette_time * speed));
            // With health at 0.15 and a threshold of 0.3 the factor is 0.5, so by default the glow
            // swings between 0.09 and 0.15.
            glow = factor * (GameConfig::float_value("vignette", "low_health_base", 0.18) +
                             GameConfig::float_value("vignette", "low_health_pulse", 0.12) * wave);
        }
    }
    // The stronger of the two wins instead of their sum, so a hit at low health does not exceed
    // the flash's own peak unless the glow is already brighter.
    double strength = std::max(vignette_flash, glow);
    if (const OptionsManager* o = OptionsManager::instance(); o && o->reduced_flashing)
        strength = std::min(strength, REDUCED_FLASHING_VIGNETTE_CAP);  // a gentle edge, never a red screen
    apply(strength);
}

void BattleFeedback::flash_damage_vignette(double strength) {
    // A negative strength stands for the configured one; an explicit 0 is taken as given and adds
    // no flash.
    const double peak = strength >= 0.0 ? strength : GameConfig::float_value("vignette", "flash_strength", 0.7);
    // Takes the maximum, so a weak hit cannot cut short a stronger flash still fading. Only the
    // value is stored; the next _update_damage_vignette shows it.
    vignette_flash = std::max(vignette_flash, peak);
}

// [SECTION] camera shake

bool BattleFeedback::is_shaking() const { return shake_tween_ && shake_tween_->is_running(); }

double BattleFeedback::max_camera_shake() {
    const double strength = GameConfig::float_value("enemy_bullet", "bomb_impact_shake_strength", 12.0);
    // Keeps the configured bomb shake between 0 and the overscan limit: 12 stays 12, while 500
    // becomes 200.
    return std::clamp(strength, 0.0, VIEWPORT_OVERSCAN_LIMIT);
}

void BattleFeedback::play_camera_shake(double duration, double strength) {
    // The option scales the requested strength: 10 at 50 percent shakes by up to 5 in each
    // direction.
    if (const OptionsManager* o = OptionsManager::instance()) strength *= o->screen_shake_percent / 100.0;
    if (strength <= 0.0) return;  // shake switched off
    // During a shake the battle stands off its rest position, so the position saved when the first
    // shake began is kept. Reading it afresh would make the battlefield drift a little with every
    // overlapping shake.
    if (is_shaking()) shake_tween_->kill();
    else shake_rest_position_ = battle_.position();
    const engine::Vec2 rest = shake_rest_position_;

    const double raw_steps = duration / SHAKE_STEP_SECONDS + 1e-9;  // 0.09 s is three steps, not two
    // At least one move, even for a zero duration, and a cap applied before the cast to int. A
    // shake of 0.2 s gets 6 moves.
    const int steps = std::max(1, raw_steps < 1e6 ? static_cast<int>(raw_steps) : 1000000);
    // Divides the duration evenly, so the moves fill it exactly: 0.2 s in 6 moves of about 0.033
    // s.
    const double step_seconds = duration / steps;

    // Each move starts from wherever the battlefield is when the move begins.
    auto move_to = [this](engine::Vec2 target) {
        // Each move has its own empty `from`, filled on its first call, hence the mutable lambda.
        // Reading the position here would give every move the same start, because they are all
        // built before the first one runs.
        return [this, target, from = std::optional<engine::Vec2>{}](double p) mutable {
            if (!from) from = battle_.position();
            // The end point is set directly instead of interpolated, so the last move puts the
            // battle back on its rest position without rounding error.
            battle_.set_position(p >= 1.0 ? target : engine::lerp(*from, target, p));
        };
    };
    shake_tween_ = battle_.create_tween(engine::RunsDuringPause::yes);
    for (int k = 0; k < steps; ++k) {
        // Later moves reach less far: with 6 moves the factors run from 1 through 0.83 down to
        // 0.17.
        const double fade = 1.0 - static_cast<double>(k) / steps;
        // Takes two numbers per move from the generator that spawning also uses, so changing the
        // count or order of these draws changes what spawning gets next. Separate statements fix x
        // before y.
        const double x = battle_.rng.randf_range(-strength, strength);
        const double y = battle_.rng.randf_range(-strength, strength);
        shake_tween_->track(step_seconds, move_to(rest + engine::Vec2{x, y} * fade));
    }
    // Comes after the requested duration, so the whole effect lasts 0.04 s longer than asked.
    shake_tween_->track(SHAKE_RETURN_SECONDS, move_to(rest));
}

// [SECTION] haptics

void BattleFeedback::request_haptic(const std::string& kind) {
    if (!GameConfig::bool_value("haptics", "enabled", true)) return;
    // The kind forms the setting's name: "hit" would read "hit_ms" and "hit_amplitude". A kind
    // without a configured length falls back to 0 and does not vibrate.
    const std::int64_t ms = GameConfig::int_value("haptics", kind + "_ms", 0);
    if (ms <= 0) return;
    const double amplitude = GameConfig::float_value("haptics", kind + "_amplitude", -1.0);
    // The length is capped while still 64-bit so that it fits an int. The function is a
    // replaceable member, and an empty one is skipped, because calling an empty std::function
    // throws.
    if (vibrate_device) vibrate_device(static_cast<int>(std::min<std::int64_t>(ms, 1 << 30)), amplitude);
}

}  // namespace skyrend
