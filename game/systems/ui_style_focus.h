#pragma once
// The kit's focus look: the frame every screen shows around the control that has the keyboard
// focus, drawn once by the UI above all screens (see engine/ui/focus_ring.h), never per screen.
//
//   install_focus_look(engine::Gui::install(tree));   // the game's services do this at start
#include "engine/math/rect.h"

namespace engine {
class Canvas;
class Gui;
}  // namespace engine

namespace skyrend {

/// Pixels the focus frame stands off the control's edges, and its gold and white widths.
inline constexpr double FOCUS_FRAME_GAP = 4.0;
inline constexpr double FOCUS_FRAME_GOLD_WIDTH = 3.0;
inline constexpr double FOCUS_FRAME_WHITE_WIDTH = 2.0;

/// A faint gold halo, a gold frame and a white inner line around `rect` (screen pixels).
void draw_focus_look(engine::Canvas& canvas, const engine::Rect2& rect);
/// Makes `gui` draw the kit's focus look.
void install_focus_look(engine::Gui& gui);

}  // namespace skyrend
