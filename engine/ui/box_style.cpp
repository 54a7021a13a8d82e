/*
 * Draws rounded boxes as coloured triangles: a shadow first, then the centre, then the border.
 * Corner radii are first fitted to the box, then turned into ellipses and traced as outlines,
 * which are either filled as a fan or joined in pairs as a ring. Outlines traced with the same
 * detail have the same number of points in the same order, and the rings depend on that. The
 * filling and ring helpers share one pair of scratch buffers per thread.
 */
#include "engine/ui/box_style.h"

#include <algorithm>
#include <cmath>

#include "engine/render/canvas.h"

namespace engine {

namespace {

/// Elliptic corner radii (rx, ry) of the four corners, clockwise from the top-left.
struct CornerEllipses {
    // The two radii are equal on the outer edge, but can differ on the inner edge of a border
    // whose adjacent sides have different widths.
    Vec2 r[4];
};

// The lower bound keeps ellipse_outline from dividing by zero; the upper one limits an outline to
// 4 * 65 = 260 points.
int clamp_detail(int detail) { return std::clamp(detail, 1, 64); }

/// The outline of `rect` whose corners are quarter ellipses of the given radii.
void ellipse_outline(const Rect2& rect, const CornerEllipses& c, int detail, std::vector<Vec2>& out) {
    const double x0 = rect.position.x, y0 = rect.position.y;
    const double x1 = x0 + rect.size.x, y1 = y0 + rect.size.y;
    // Centre of each corner's ellipse and the angle its quarter starts at (screen: y down).
    const Vec2 centres[4] = {
        {x0 + c.r[0].x, y0 + c.r[0].y},
        {x1 - c.r[1].x, y0 + c.r[1].y},
        {x1 - c.r[2].x, y1 - c.r[2].y},
        {x0 + c.r[3].x, y1 - c.r[3].y},
    };
    // With y pointing down, PI is left and 1.5 * PI is up, so the top-left quarter runs from the
    // left edge to the top edge and the whole outline goes clockwise on screen.
    const double starts[4] = {PI, 1.5 * PI, 0.0, 0.5 * PI};
    for (int k = 0; k < 4; ++k) {
        // Both ends of the quarter are included, giving detail + 1 points a corner. A radius of 0
        // repeats the corner point that many times, so the count never depends on the radii.
        for (int i = 0; i <= detail; ++i) {
            const double a = starts[k] + 0.5 * PI * static_cast<double>(i) / detail;
            out.push_back({centres[k].x + c.r[k].x * std::cos(a), centres[k].y + c.r[k].y * std::sin(a)});
        }
    }
}

CornerEllipses round_corners(const BoxCorners& r) {
    return {{{r.top_left, r.top_left},
             {r.top_right, r.top_right},
             {r.bottom_right, r.bottom_right},
             {r.bottom_left, r.bottom_left}}};
}

/// Triangles of a fan from the outline's centre (the outline is convex).
void fan_indices(int first, int count, std::vector<int>& indices) {
    // The centre has to be the point stored right after the outline, where draw_filled puts it.
    const int centre = first + count;
    for (int i = 0; i < count; ++i)
        indices.insert(indices.end(), {centre, first + i, first + (i + 1) % count});
}

/// Triangles joining two outlines of equal length point by point (a ring).
void ring_indices(int outer, int inner, int count, std::vector<int>& indices) {
    // Each step joins two neighbouring points of both outlines as a quad of two triangles; the
    // modulo closes the ring from the last point to the first.
    for (int i = 0; i < count; ++i) {
        const int j = (i + 1) % count;
        indices.insert(indices.end(), {outer + i, outer + j, inner + j});
        indices.insert(indices.end(), {outer + i, inner + j, inner + i});
    }
}

// Scratch buffers reused frame after frame, so drawing a box does not allocate.
thread_local std::vector<Vec2> g_points;
// Indices into g_points. Both buffers are cleared together at the start of each draw, so their
// contents last only until the next one on the same thread.
thread_local std::vector<int> g_indices;

void draw_filled(Canvas& canvas, const Rect2& rect, const CornerEllipses& corners, int detail, Color color) {
    g_points.clear();
    g_indices.clear();
    ellipse_outline(rect, corners, detail, g_points);
    // Counted before the centre is added, so that the fan goes round the outline points alone.
    const int count = static_cast<int>(g_points.size());
    g_points.push_back(rect.center());
    fan_indices(0, count, g_indices);
    canvas.draw_triangles(g_points, g_indices, color);
}

void draw_ring(Canvas& canvas, const Rect2& outer, const CornerEllipses& outer_c, const Rect2& inner,
               const CornerEllipses& inner_c, int detail, Color color) {
    g_points.clear();
    g_indices.clear();
    ellipse_outline(outer, outer_c, detail, g_points);
    // Also the index at which the inner outline starts, since it is appended to the same buffer
    // with the same detail.
    const int count = static_cast<int>(g_points.size());
    ellipse_outline(inner, inner_c, detail, g_points);
    ring_indices(0, count, count, g_indices);
    canvas.draw_triangles(g_points, g_indices, color);
}

// Radii grow along with the box so that a ring stays evenly wide round its corners: radius 8 grown
// by 4 becomes 12, and a square corner becomes round.
CornerEllipses grown_corners(const BoxCorners& r, double by) {
    const auto g = [by](double v) { return std::max(0.0, v + by); };
    return round_corners({g(r.top_left), g(r.top_right), g(r.bottom_right), g(r.bottom_left)});
}

}  // namespace

// Margins wider than the box give a size of zero rather than a negative one, though the position
// still moves by the left and top margins.
Rect2 BoxStyle::content_rect(const Rect2& rect) const {
    const Vec2 p{rect.position.x + content_margin.left, rect.position.y + content_margin.top};
    const Vec2 s{std::max(0.0, rect.size.x - content_margin.total().x),
                 std::max(0.0, rect.size.y - content_margin.total().y)};
    return {p, s};
}

// One factor scales all four corners, so their proportions survive. A 100 × 40 box with radii of
// 30 needs 60 along its height, so the factor is 40 / 60 and each radius becomes 20. Negative
// radii count as 0.
BoxCorners fit_corner_radii(const BoxCorners& radii, Vec2 size) {
    BoxCorners r{std::max(0.0, radii.top_left), std::max(0.0, radii.top_right),
                 std::max(0.0, radii.bottom_right), std::max(0.0, radii.bottom_left)};
    double factor = 1.0;
    const auto limit = [&factor](double side, double a, double b) {
        if (a + b > side && a + b > 0.0) factor = std::min(factor, std::max(0.0, side) / (a + b));
    };
    limit(size.x, r.top_left, r.top_right);
    limit(size.x, r.bottom_left, r.bottom_right);
    limit(size.y, r.top_left, r.bottom_left);
    limit(size.y, r.top_right, r.bottom_right);
    r.top_left *= factor;
    r.top_right *= factor;
    r.bottom_right *= factor;
    r.bottom_left *= factor;
    return r;
}

// Appends to `out` without clearing it, so a caller can collect several outlines.
void box_outline(const Rect2& rect, const BoxCorners& radii, int detail, std::vector<Vec2>& out) {
    ellipse_outline(rect, round_corners(fit_corner_radii(radii, rect.size)), clamp_detail(detail), out);
}

void BoxStyle::draw(Canvas& canvas, const Rect2& rect) const {
    if (rect.size.x <= 0.0 || rect.size.y <= 0.0) return;
    const int detail = clamp_detail(corner_detail);
    const BoxCorners radii = fit_corner_radii(corner_radius, rect.size);
    const CornerEllipses outer = round_corners(radii);

    // Shadow: the box's shape offset, then rings that fade out to `shadow_size` beyond it.
    if (shadow_color.a > 0.0 && (shadow_size > 0.0 || shadow_offset != Vec2{})) {
        const Rect2 base{rect.position + shadow_offset, rect.size};
        draw_filled(canvas, base, outer, detail, shadow_color);
        // One ring per pixel of shadow up to eight, then wider rings: size 3 gives three rings of
        // 1, size 20 gives eight of 2.5. Size 0 with an offset leaves just the shifted shape.
        const int steps = static_cast<int>(std::clamp(std::ceil(shadow_size), 0.0, 8.0));
        for (int i = 0; i < steps; ++i) {
            const double from = shadow_size * i / steps, to = shadow_size * (i + 1) / steps;
            // The opacity at the middle of the ring: four steps give 0.875, 0.625, 0.375 and 0.125
            // of the shadow's own.
            const double fade = 1.0 - (i + 0.5) / steps;
            // Each ring starts where the one before ended; overlapping rings would blend twice and
            // show as darker bands.
            draw_ring(canvas, base.grown(to), grown_corners(radii, to), base.grown(from),
                      grown_corners(radii, from), detail, shadow_color.with_alpha(shadow_color.a * fade));
        }
    }

    const BoxSides& b = border_width;
    const bool has_border = border_color.a > 0.0 && (b.left > 0.0 || b.top > 0.0 || b.right > 0.0 || b.bottom > 0.0);
    // The inner edge of the border: each corner an ellipse whose radii lose the adjacent widths.
    const Rect2 inner_rect{{rect.position.x + b.left, rect.position.y + b.top},
                           {std::max(0.0, rect.size.x - b.left - b.right),
                            std::max(0.0, rect.size.y - b.top - b.bottom)}};
    // A border wider than the radius leaves 0: radius 8 with a left width of 3 and a top width of
    // 10 gives 5 across and 0 down.
    const auto shrink = [](double r, double w) { return std::max(0.0, r - w); };
    const CornerEllipses inner{{{shrink(radii.top_left, b.left), shrink(radii.top_left, b.top)},
                                {shrink(radii.top_right, b.right), shrink(radii.top_right, b.top)},
                                {shrink(radii.bottom_right, b.right), shrink(radii.bottom_right, b.bottom)},
                                {shrink(radii.bottom_left, b.left), shrink(radii.bottom_left, b.bottom)}}};

    if (draw_center && bg_color.a > 0.0) {
        if (has_border) {
            // With a border, the fill stops at its inner edge, so a translucent border does not
            // show the background colour beneath it. Borders that use up the whole box leave no
            // centre to fill.
            if (inner_rect.size.x > 0.0 && inner_rect.size.y > 0.0)
                draw_filled(canvas, inner_rect, inner, detail, bg_color);
        } else {
            draw_filled(canvas, rect, outer, detail, bg_color);
        }
    }
    if (has_border) draw_ring(canvas, rect, outer, inner_rect, inner, detail, border_color);
}

}  // namespace engine
