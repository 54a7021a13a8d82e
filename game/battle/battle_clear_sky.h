#pragma once
// The clear-out line: once the location's timer reaches 00:00 with enemies still in the sky or
// on their way down, a short line in the HUD's look ("CLEAR THE SKY") tells the player that the
// battle waits for them; it goes as soon as the field is clear, and with the end of the battle.
//
//   add_clear_sky_line(battle);   // at set-up, under `Hud`, as `Hud/ClearSkyLabel`
//
// `[ui] clear_sky_text` (empty: no line), `clear_sky_font_size`, `clear_sky_y`,
// `clear_sky_pulse_scale` and `clear_sky_pulse_speed` are read when the line is made.
#include "engine/ui/label.h"

namespace skyrend {

class BattleController;

class ClearSkyLine : public engine::Label {
public:
    static constexpr const char* NODE_NAME = "ClearSkyLabel";

    explicit ClearSkyLine(BattleController& battle);

    /// Shown while the timer is out, the battle goes on and the field is not clear.
    bool should_show() const;
    void _process(double dt) override;

private:
    BattleController& battle_;
    double pulse_scale_ = 0.0;
    double pulse_speed_ = 0.0;  ///< radians per second
    double clock_ = 0.0;        ///< s since the line last appeared
};

/// Adds the line to the battle's HUD (nothing without a HUD or with an empty text).
void add_clear_sky_line(BattleController& battle);

}  // namespace skyrend
