#pragma once
// Box styles: the flat look of panels, buttons and fields — a fill, a border per side, rounded
// corners drawn with a number of segments, a drop shadow and the margins that keep content
// clear of the border.
//
//   BoxStyle panel{.bg_color = *Color::from_hex("#1e1834"),
//                  .border_width = BoxSides::all(4),
//                  .border_color = *Color::from_hex("#ffe56a")};
//   panel.draw(canvas, Rect2{0, 0, 280, 50});
#include <vector>

#include "engine/math/color.h"
#include "engine/math/rect.h"
#include "engine/math/vec2.h"

namespace engine {

class Canvas;

/// Four per-side lengths in pixels (border widths, content margins).
struct BoxSides {
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;

    static constexpr BoxSides all(double v) { return {v, v, v, v}; }
    /// Horizontal (left + right) and vertical (top + bottom) sums.
    constexpr Vec2 total() const { return {left + right, top + bottom}; }
    constexpr bool operator==(const BoxSides&) const = default;
};

/// Four corner radii in pixels, clockwise from the top-left.
struct BoxCorners {
    double top_left = 0.0;
    double top_right = 0.0;
    double bottom_right = 0.0;
    double bottom_left = 0.0;

    static constexpr BoxCorners all(double r) { return {r, r, r, r}; }
    constexpr bool operator==(const BoxCorners&) const = default;
};

/// A flat box look. Plain data: copy it freely and change the copy.
struct BoxStyle {
    Color bg_color{0.6, 0.6, 0.6, 1.0};      ///< fill inside the border
    bool draw_center = true;                  ///< false: border and shadow only
    BoxSides border_width{};                  ///< pixels per side; 0 for none
    Color border_color{0.8, 0.8, 0.8, 1.0};
    BoxCorners corner_radius{};               ///< pixels; shrunk to fit small boxes
    int corner_detail = 8;                    ///< segments per rounded corner (1 to 64)
    Color shadow_color{0.0, 0.0, 0.0, 0.6};
    double shadow_size = 0.0;                 ///< pixels the soft shadow reaches beyond the box
    Vec2 shadow_offset{};                     ///< pixels from the box to its shadow
    BoxSides content_margin{};                ///< pixels between the box's edges and its content

    /// The smallest size that fits the content margins.
    Vec2 minimum_size() const { return content_margin.total(); }
    /// The part of `rect` left for content once the margins are taken off.
    Rect2 content_rect(const Rect2& rect) const;
    /// Draws the shadow, the fill and the border over `rect` (local coordinates of the canvas).
    void draw(Canvas& canvas, const Rect2& rect) const;
};

/// The radii actually drawn for a box of `size`: scaled down together so that no two corners on
/// one side overlap.
BoxCorners fit_corner_radii(const BoxCorners& radii, Vec2 size);

/// Appends the outline of `rect` with the given corner radii (as fitted), clockwise on screen
/// from the top-left corner: always 4 × (detail + 1) points, repeated points where a radius is 0,
/// so outlines of one detail pair up point by point.
void box_outline(const Rect2& rect, const BoxCorners& radii, int detail, std::vector<Vec2>& out);

}  // namespace engine
