/*
 * Draws the keyboard focus as three hollow frames around a control's rectangle and hands that
 * drawing function to the UI.
 */
#include "game/systems/ui_style_focus.h"

#include "engine/ui/box_style.h"
#include "engine/ui/gui.h"
#include "game/systems/ui_style.h"

namespace skyrend {

namespace {
constexpr double GLOW_WIDTH = 4.0;
constexpr double GLOW_ALPHA = 0.35;

// Moves each edge outwards by the given amount, so width and height grow by twice that.
engine::Rect2 grown(const engine::Rect2& r, double by) {
    return {{r.position.x - by, r.position.y - by}, {r.size.x + 2.0 * by, r.size.y + 2.0 * by}};
}

engine::BoxStyle frame(engine::Color color, double width) {
    engine::BoxStyle s;
    s.draw_center = false;
    s.border_width = engine::BoxSides::all(width);
    s.border_color = color;
    return s;
}
}  // namespace

// Borders run inwards from each grown rectangle, so the bands lie outside the control: white from
// 1 to 3 pixels, gold from 4 to 7, halo from 7 to 11.
void draw_focus_look(engine::Canvas& canvas, const engine::Rect2& rect) {
    // Frames only, nothing over the control itself: its own look and text stay readable.
    const double gold_edge = FOCUS_FRAME_GAP + FOCUS_FRAME_GOLD_WIDTH;
    frame(UiStyle::COLOR_GOLD.with_alpha(GLOW_ALPHA), GLOW_WIDTH).draw(canvas, grown(rect, gold_edge + GLOW_WIDTH));
    frame(UiStyle::COLOR_GOLD, FOCUS_FRAME_GOLD_WIDTH).draw(canvas, grown(rect, gold_edge));
    frame(UiStyle::COLOR_WHITE, FOCUS_FRAME_WHITE_WIDTH).draw(canvas, grown(rect, FOCUS_FRAME_GAP - 1.0));
}

void install_focus_look(engine::Gui& gui) { gui.set_focus_look(draw_focus_look); }

}  // namespace skyrend
