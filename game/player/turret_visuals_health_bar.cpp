// The turret's health bar: a row of segments over a framed backing with a shield icon at its
// left, lit from the left in the colour of the turret's damage stage, and its low-health pulse.
//
// `HealthBar`'s origin is the top-centre of the segment row, so the pulse scales the bar about
// that point. Children: `Border` and `Background` (the frame), `Fill` (unused, hidden), the
// segment groups `Segment<i>` (a border rectangle, a fill and the stage's cut-outs `Mark<k>`
// over it, health_bar_marks.h) and `ShieldIcon`.
//
// Contents: colours · building the bar · colours per health · low-health pulse
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "engine/math/color.h"
#include "engine/math/rect.h"
#include "engine/render/color_rect.h"
#include "engine/render/sprite.h"
#include "engine/files/paths.h"
#include "engine/render/texture.h"
#include "game/player/health_bar_marks.h"
#include "game/player/turret.h"
#include "game/player/turret_visuals.h"
#include "game/systems/game_config.h"
#include "game/systems/ui_style.h"

namespace skyrend {

namespace {

// ---------------------------------------------------------------------------------------------
// Colours
// ---------------------------------------------------------------------------------------------

struct ColorKey {
    const char* key;
    engine::Color fallback;
};

constexpr engine::Color rgb(unsigned hex) { return palette_detail::rgb(hex); }

// Lit segments, by damage stage.
constexpr std::array<ColorKey, 4> STAGE_COLORS{{{"health_bar_high_color", rgb(0x99e550)},
                                                {"health_bar_mid_color", rgb(0xfbf236)},
                                                {"health_bar_low_color", rgb(0xdf7126)},
                                                {"health_bar_critical_color", rgb(0xd95763)}}};
constexpr ColorKey MISSING_COLOR{"health_bar_missing_color", rgb(0x46475c)};
constexpr ColorKey BORDER_COLOR{"health_bar_border_color", rgb(0x1e1834)};

// The colour keys have no default text of their own: a missing key warns once and falls back.
engine::Color bar_color(const ColorKey& c) { return GameConfig::color_value("turret", c.key, "", c.fallback); }

// The pulse's two phases, as fractions of its time unit: up, then (after the fade) back down.
constexpr double PULSE_RISE = 0.45;
constexpr double PULSE_FALL = 0.55;
constexpr double MIN_PULSE_COOLDOWN = 0.1;  // seconds

// The frame around a segment row of w × h, in the bar's frame (origin at the row's top-centre):
// the inner rectangle is the row grown by the padding, the outer one that grown by the border.
// Neither is clamped.
struct FrameRects {
    engine::Rect2 inner;
    engine::Rect2 outer;
};

FrameRects health_bar_frame(double w, double h) {
    const double p = GameConfig::float_value("turret", "health_bar_frame_padding", 5.0);
    const double f = GameConfig::float_value("turret", "health_bar_frame_border_size", UiStyle::PANEL_BORDER_WIDTH);
    const engine::Rect2 inner{{-w / 2.0 - p, -p}, {w + 2.0 * p, h + 2.0 * p}};
    return {inner, inner.grown(f)};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Building the bar
// ---------------------------------------------------------------------------------------------

void TurretVisuals::rebuild_health_bar() {
    engine::Node2D* bar = turret_.health_bar();
    if (bar == nullptr) return;
    health_bar_width = std::max(1.0, GameConfig::float_value("turret", "health_bar_width", 96.0));
    health_bar_height = std::max(1.0, GameConfig::float_value("turret", "health_bar_height", 8.0));
    bar->set_position({GameConfig::float_value("turret", "health_bar_offset_x", -48.0) + health_bar_width / 2.0,
                       GameConfig::float_value("turret", "health_bar_offset_y", 18.0)});
    bar->set_scale({1.0, 1.0});
    if (auto* fill = bar->get_node_as<engine::Node2D>("Fill")) fill->hide();
    _rebuild_segments(*bar);
    _place_frame(*bar);
    _place_shield_icon(*bar);
}

void TurretVisuals::_rebuild_segments(engine::Node2D& bar) {
    for (const auto& old : health_bar_segments_) {
        engine::Node2D* segment = old.get();
        if (segment == nullptr) continue;
        if (bar.is_inside_tree()) {
            segment->queue_free();  // gone at the end of the frame
        } else if (segment->parent() == &bar) {
            (void)bar.remove_child(*segment);  // no frame to wait for: destroyed here
        }
    }
    health_bar_segments_.clear();
    health_bar_segment_fills.clear();

    const double w = health_bar_width;
    const double h = health_bar_height;
    // One segment per pixel of the bar at most: 2,000,000,000 segments allocated until the machine gave out.
    const auto most = static_cast<std::int64_t>(std::clamp(health_bar_width, 1.0, 4096.0));
    const int n = static_cast<int>(std::clamp<std::int64_t>(GameConfig::int_value("turret", "health_bar_segments", 20), 1, most));
    const double gap = std::max(0.0, GameConfig::float_value("turret", "health_bar_segment_gap", 2.0));
    const double border = std::max(0.0, GameConfig::float_value("turret", "health_bar_segment_border_size", 1.0));
    const double cell = w / n;
    const double square = std::max(1.0, cell - gap);
    const engine::Color border_color = bar_color(BORDER_COLOR);
    health_bar_segment_count = n;
    for (int i = 0; i < n; ++i) {
        auto& segment = bar.create_child<engine::Node2D>("Segment" + std::to_string(i));
        segment.set_position({-w / 2.0 + i * cell + gap / 2.0, 0.0});
        if (border > 0.0) {
            auto& edge = segment.create_child<engine::ColorRect>("Border");
            edge.set_size({square, h});
            edge.set_color(border_color);
        }
        auto& fill = segment.create_child<engine::ColorRect>("Fill");
        fill.set_position({border, border});
        fill.set_size({std::max(1.0, square - 2.0 * border), std::max(1.0, h - 2.0 * border)});
        // The stage's shape over the fill: placed and shown with the colours.
        for (int k = 0; k < HEALTH_MARK_PIECES; ++k) {
            auto& piece = segment.create_child<engine::ColorRect>("Mark" + std::to_string(k));
            piece.set_color(border_color);
            piece.hide();
        }
        health_bar_segments_.push_back(segment.weak_ref<engine::Node2D>());
        health_bar_segment_fills.push_back(fill.weak_ref<engine::ColorRect>());
    }
}

void TurretVisuals::_place_frame(engine::Node2D& bar) const {
    const FrameRects frame = health_bar_frame(health_bar_width, health_bar_height);
    if (auto* border = bar.get_node_as<engine::ColorRect>("Border")) {
        border->set_position(frame.outer.position);
        border->set_size(frame.outer.size);
        border->set_color(UiStyle::PANEL_BORDER);
        border->show();
    }
    if (auto* background = bar.get_node_as<engine::ColorRect>("Background")) {
        background->set_position(frame.inner.position);
        background->set_size(frame.inner.size);
        background->set_color(UiStyle::PANEL_BG);
        background->show();
    }
}

void TurretVisuals::_place_shield_icon(engine::Node2D& bar) {
    if (!shield_icon_) {
        auto& icon = bar.create_child<engine::Sprite>("ShieldIcon");
        icon.set_centered(true);
        shield_icon_ = icon.weak_ref<engine::Sprite>();
    }
    engine::Sprite* icon = shield_icon_.get();
    const std::string path =
        engine::join_resource_path(GameConfig::text_value("turret", "sprite_directory", ""),
                                   GameConfig::text_value("turret", "health_bar_shield_image", "health_shield.png"));
    engine::TextureRef texture = path.empty() ? nullptr : engine::load_texture(path);
    if (!texture) {  // no message of its own: the bar simply has no icon
        icon->hide();
        return;
    }
    const engine::Rect2 outer = health_bar_frame(health_bar_width, health_bar_height).outer;
    const double k = outer.size.y / std::max(1, texture->height()) *
                     GameConfig::float_value("turret", "health_bar_shield_scale_factor", 1.2);
    const double gap = GameConfig::float_value("turret", "health_bar_shield_gap", 8.0);
    icon->set_scale({k, k});
    icon->set_position({outer.position.x - gap - texture->width() * k / 2.0, outer.position.y + outer.size.y / 2.0});
    icon->set_texture(std::move(texture));
    icon->show();
}

// ---------------------------------------------------------------------------------------------
// Colours per health
// ---------------------------------------------------------------------------------------------

void TurretVisuals::refresh_health_bar_colors() {
    if (health_bar_segment_fills.empty()) return;
    const double ratio = turret_.get_health_ratio();
    const int lit = lit_health_segments(ratio, static_cast<int>(health_bar_segment_fills.size()));
    const int stage = turret_damage_stage(ratio);
    const engine::Color on = bar_color(STAGE_COLORS[static_cast<std::size_t>(stage)]);
    const engine::Color off = bar_color(MISSING_COLOR);
    // The bar empties from the right; lit segments carry the stage's shape, empty ones none.
    for (std::size_t i = 0; i < health_bar_segment_fills.size(); ++i) {
        engine::ColorRect* fill = health_bar_segment_fills[i].get();
        if (fill == nullptr) continue;
        const bool is_lit = static_cast<int>(i) < lit;
        fill->set_color(is_lit ? on : off);
        engine::Node2D* segment = i < health_bar_segments_.size() ? health_bar_segments_[i].get() : nullptr;
        if (segment == nullptr) continue;
        const HealthStageMark mark = is_lit ? health_stage_mark(stage, fill->size()) : HealthStageMark{};
        for (int k = 0; k < HEALTH_MARK_PIECES; ++k) {
            auto* piece = segment->get_node_as<engine::ColorRect>("Mark" + std::to_string(k));
            if (piece == nullptr) continue;
            if (k >= mark.count) {
                piece->hide();
                continue;
            }
            const engine::Rect2& r = mark.pieces[static_cast<std::size_t>(k)];
            piece->set_position(fill->position() + r.position);
            piece->set_size(r.size);
            piece->show();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Low-health pulse
// ---------------------------------------------------------------------------------------------

void TurretVisuals::update_low_health_warning(double dt) {
    engine::Node2D* bar = turret_.health_bar();
    if (turret_.destroyed || bar == nullptr) return;
    const double threshold =
        std::clamp(GameConfig::float_value("turret", "low_health_warning_threshold", 0.25), 0.0, 1.0);
    if (turret_.get_health_ratio() > threshold) {
        // At rest: a pulse still running (health came back with a reload) would undo this.
        if (low_health_pulse_tween_) low_health_pulse_tween_->kill();
        low_health_pulse_cooldown = 0.0;
        bar->set_scale({1.0, 1.0});
        bar->set_modulate(engine::Color::white());
        return;
    }
    // The first pulse comes on the first frame at or below the threshold.
    low_health_pulse_cooldown = std::max(low_health_pulse_cooldown - dt, 0.0);
    if (low_health_pulse_cooldown > 0.0) return;
    low_health_pulse_cooldown =
        std::max(MIN_PULSE_COOLDOWN, GameConfig::float_value("turret", "low_health_warning_cooldown", 1.1));
    _play_low_health_pulse();
}

void TurretVisuals::_play_low_health_pulse() {
    if (low_health_pulse_tween_) low_health_pulse_tween_->kill();
    engine::Node2D* bar = turret_.health_bar();
    if (bar == nullptr) return;
    const double seconds = GameConfig::float_value("turret", "low_health_warning_seconds", 0.28);
    const double peak = GameConfig::float_value("turret", "low_health_warning_scale", 1.06);
    const double alpha = GameConfig::float_value("turret", "low_health_warning_alpha", 0.78);
    bar->set_scale({1.0, 1.0});
    bar->set_modulate(engine::Color::white().with_alpha(alpha));
    if (!turret_.is_inside_tree()) return;

    const auto ref = bar->weak_ref<engine::Node2D>();
    const auto set_scale = [ref](double s) {
        if (engine::Node2D* b = ref.get()) b->set_scale({s, s});
    };
    low_health_pulse_tween_ = turret_.create_tween();
    low_health_pulse_tween_->value(1.0, peak, PULSE_RISE * seconds, set_scale, engine::Ease::sine_out)
        .parallel()
        .value(alpha, 1.0, seconds,
               [ref](double a) {
                   if (engine::Node2D* b = ref.get()) b->set_modulate(engine::Color::white().with_alpha(a));
               },
               engine::Ease::sine_out)
        .value(peak, 1.0, PULSE_FALL * seconds, set_scale, engine::Ease::sine_in);
}

}  // namespace skyrend
