/*
 * Makes a HUD label that looks after itself. The free function builds it hidden under the battle's
 * HUD, and from then on its own frame step polls the battle's flags, switches its visibility and
 * pulses its size. No event from the battle is needed to bring it up or take it away.
 */
#include "game/battle/battle_clear_sky.h"

#include <cmath>

#include "engine/core/node2d.h"
#include "game/battle/battle_controller.h"
#include "game/systems/game_config.h"

namespace skyrend {

namespace {
constexpr double LINE_WIDTH = 1280.0;
constexpr double LINE_HEIGHT = 56.0;
}  // namespace

ClearSkyLine::ClearSkyLine(BattleController& battle)
    : engine::Label(NODE_NAME),
      battle_(battle),
      pulse_scale_(GameConfig::float_value("ui", "clear_sky_pulse_scale", 0.05)),
      pulse_speed_(GameConfig::float_value("ui", "clear_sky_pulse_speed", 4.0)) {}

bool ClearSkyLine::should_show() const {
    return battle_.victory_pending_clear && !battle_.game_over && !battle_._is_field_clear();
}

void ClearSkyLine::_process(double dt) {
    const bool show = should_show();
    if (show != visible()) {
        // The pulse restarts with each switch, so the line comes up near its plain size.
        set_visible(show);
        clock_ = 0.0;
    }
    if (!show) return;
    // A slow breath of the size, so the line reads as a call and not as part of the HUD.
    clock_ += dt;
    // With the defaults 0.05 and 4.0 the scale swings from 0.95 to 1.05, one breath in about 1.57
    // s.
    const double s = 1.0 + pulse_scale_ * std::sin(clock_ * pulse_speed_);
    set_scale({s, s});
}

void add_clear_sky_line(BattleController& battle) {
    if (battle.hud == nullptr) return;
    const std::string text = GameConfig::text_value("ui", "clear_sky_text", "CLEAR THE SKY");
    if (text.empty()) return;
    auto line = std::make_unique<ClearSkyLine>(battle);
    // Taken before the move, which leaves `line` null.
    ClearSkyLine& label = *line;
    battle.hud->add_child_node(std::move(line));
    label.set_pointer_filter(engine::PointerFilter::ignore);
    label.set_align(engine::HAlign::center, engine::VAlign::center);
    label.set_style(battle.feedback._make_hud_label_settings(
        static_cast<int>(GameConfig::int_value("ui", "clear_sky_font_size", 40))));
    label.set_text(text);
    const double y = GameConfig::float_value("ui", "clear_sky_y", 160.0);
    label.set_rect({{0.0, y}, {LINE_WIDTH, LINE_HEIGHT}});
    label.set_pivot_offset({LINE_WIDTH / 2.0, LINE_HEIGHT / 2.0});
    label.set_visible(false);
}

}  // namespace skyrend
