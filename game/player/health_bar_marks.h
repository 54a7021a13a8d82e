#pragma once
// The shape of each damage stage on the health bar, besides its colour: every lit segment gets
// dark cut-outs in the segment border's colour, so the stage reads without telling green, yellow,
// orange and red apart (as a player with red-green or blue-yellow colour blindness must).
//
//   stage 0  ■  solid             (75 % and more)
//   stage 1  ▤  cut across        (50 % and more)
//   stage 2  □  hollow            (25 % and more)
//   stage 3  ▪  a dot, the rest cut away
//
// Always on: the cut-outs are drawn in the bar's own ink and read as part of its pixel look.
#include <array>

#include "engine/math/rect.h"

namespace skyrend {

/// The most cut-outs any stage needs.
inline constexpr int HEALTH_MARK_PIECES = 4;

/// A stage's cut-outs.
struct HealthStageMark {
    std::array<engine::Rect2, HEALTH_MARK_PIECES> pieces{};
    int count = 0;
};

/// The cut-outs of `stage` (0 to 3; others as the nearest) on a segment fill of `fill_size`
/// pixels, in the fill's own coordinates. A fill too small to hold a shape (under 3 pixels
/// either way) gets none.
HealthStageMark health_stage_mark(int stage, engine::Vec2 fill_size);

}  // namespace skyrend
