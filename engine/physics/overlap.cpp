#include "engine/math/steady_math.h"
#include "engine/physics/overlap.h"

#include <algorithm>
#include <cmath>

// Contents
//   [frames]     collapsed transforms, the rectangle as a parallelogram
//   [rect-rect]  separating axes over the four edge normals
//   [rect-circ]  distance from the circle's centre to the rectangle, in the circle's own frame
//   [circ-circ]  distance from one centre to the other circle's image (an ellipse when scaled unevenly)

namespace engine {
namespace {

// [frames] -------------------------------------------------------------------------------------

bool collapses(const Transform2D& xform) {
    const double det = xform.determinant();
    return det == 0.0 || !std::isfinite(det);
}

constexpr Vec2 perpendicular(Vec2 v) { return {-v.y, v.x}; }

/// The rectangle's image under a transform: centre and two half-edge vectors.
struct Parallelogram {
    Vec2 centre;
    Vec2 half_u;
    Vec2 half_v;
};

Parallelogram place(const RectangleShape& rect, const Transform2D& xform) {
    return {xform.origin, xform.x * (std::abs(rect.size.x) * 0.5), xform.y * (std::abs(rect.size.y) * 0.5)};
}

double distance_to_segment(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const double len2 = ab.length_squared();
    const double t = len2 > 0.0 ? clamp((p - a).dot(ab) / len2, 0.0, 1.0) : 0.0;
    return (a + ab * t - p).length();
}

// [rect-rect] ----------------------------------------------------------------------------------

bool rectangles_overlap(const RectangleShape& a, const Transform2D& xa, const RectangleShape& b,
                        const Transform2D& xb) {
    const Parallelogram pa = place(a, xa);
    const Parallelogram pb = place(b, xb);
    const Vec2 between = pb.centre - pa.centre;
    // Edge directions come from the transforms, not the sizes, so a zero-width rectangle still has its axes.
    const Vec2 axes[4] = {perpendicular(xa.x), perpendicular(xa.y), perpendicular(xb.x), perpendicular(xb.y)};
    for (const Vec2& raw : axes) {
        const Vec2 n = raw.normalized();
        const double reach = std::abs(pa.half_u.dot(n)) + std::abs(pa.half_v.dot(n)) +
                             std::abs(pb.half_u.dot(n)) + std::abs(pb.half_v.dot(n));
        if (std::abs(between.dot(n)) > reach + OVERLAP_TOLERANCE) return false;
    }
    return true;
}

// [rect-circ] ----------------------------------------------------------------------------------

bool rectangle_circle_overlap(const RectangleShape& rect, const Transform2D& xr, const CircleShape& circle,
                              const Transform2D& xc) {
    // Is the circle's centre inside the rectangle? Asked in the rectangle's own frame, where it is axis-aligned.
    const Vec2 centre_in_rect = xr.affine_inverse().xform(xc.origin);
    const double hw = std::abs(rect.size.x) * 0.5;
    const double hh = std::abs(rect.size.y) * 0.5;
    if (std::abs(centre_in_rect.x) <= hw && std::abs(centre_in_rect.y) <= hh) return true;

    // Otherwise measure in the circle's frame, where it is a true circle of its radius and the rectangle
    // a parallelogram: an affine change of frame keeps overlaps, so this is exact for uneven scales too.
    const Parallelogram p = place(rect, xc.affine_inverse() * xr);
    const Vec2 corners[4] = {p.centre - p.half_u - p.half_v, p.centre + p.half_u - p.half_v,
                             p.centre + p.half_u + p.half_v, p.centre - p.half_u + p.half_v};
    double nearest = distance_to_segment({}, corners[3], corners[0]);
    for (int i = 0; i < 3; ++i) nearest = std::min(nearest, distance_to_segment({}, corners[i], corners[i + 1]));
    return nearest <= std::abs(circle.radius) + OVERLAP_TOLERANCE;
}

// [circ-circ] ----------------------------------------------------------------------------------

/// Distance from the point (y0, y1), y0, y1 >= 0, to the filled ellipse with semi-axes e0 >= e1 >= 0 along x and y.
double distance_to_ellipse(double e0, double e1, double y0, double y1) {
    if (e1 <= 0.0) return engine::steady::hypot(std::max(y0 - e0, 0.0), y1);  // flattened to a segment
    const double r0 = y0 / e0, r1 = y1 / e1;
    if (r0 * r0 + r1 * r1 <= 1.0) return 0.0;
    // The nearest boundary point is x_i = e_i^2 y_i / (t + e_i^2) for the one root t > 0 of
    // F(t) = sum (e_i y_i / (t + e_i^2))^2 - 1, which falls steadily from F(0) > 0 to F(hi) <= 0.
    const double e0sq = e0 * e0, e1sq = e1 * e1;
    const auto falls_short = [&](double t) {
        const double a = e0 * y0 / (t + e0sq), b = e1 * y1 / (t + e1sq);
        return a * a + b * b > 1.0;
    };
    double lo = 0.0, hi = engine::steady::hypot(e0 * y0, e1 * y1);
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        if (mid <= lo || mid >= hi) break;
        (falls_short(mid) ? lo : hi) = mid;
    }
    const double t = 0.5 * (lo + hi);
    return engine::steady::hypot(y0 - e0sq * y0 / (t + e0sq), y1 - e1sq * y1 / (t + e1sq));
}

bool circles_overlap(const CircleShape& a, const Transform2D& xa, const CircleShape& b, const Transform2D& xb) {
    // In a's frame a is a true circle; b's disc maps to an ellipse centred at o with columns mx, my.
    const Transform2D rel = xa.affine_inverse() * xb;
    const double ra = std::abs(a.radius), rb = std::abs(b.radius);
    const Vec2 o = rel.origin;
    const Vec2 mx = rel.x * rb, my = rel.y * rb;
    const double lx = mx.length_squared(), ly = my.length_squared(), cross = mx.dot(my);
    const double scale2 = lx + ly;
    constexpr double ROUND = 1e-12;
    if (std::abs(lx - ly) <= ROUND * scale2 && std::abs(cross) <= ROUND * scale2) {
        return o.length() <= ra + std::sqrt(0.5 * scale2) + OVERLAP_TOLERANCE;  // still a circle
    }
    // Semi-axes and axis directions of the ellipse from the eigen decomposition of M M^T.
    const double sxx = mx.x * mx.x + my.x * my.x;
    const double sxy = mx.x * mx.y + my.x * my.y;
    const double syy = mx.y * mx.y + my.y * my.y;
    const double mean = 0.5 * (sxx + syy);
    const double spread = engine::steady::hypot(0.5 * (sxx - syy), sxy);
    const double e0 = std::sqrt(mean + spread);
    const double e1 = std::sqrt(std::max(mean - spread, 0.0));
    const double theta = 0.5 * engine::steady::atan2(2.0 * sxy, sxx - syy);
    const Vec2 major{engine::steady::cos(theta), engine::steady::sin(theta)};
    const Vec2 q = -o;
    const double d = distance_to_ellipse(e0, e1, std::abs(q.dot(major)), std::abs(q.dot(perpendicular(major))));
    return d <= ra + OVERLAP_TOLERANCE;
}

}  // namespace

bool shapes_overlap(const Shape& a, const Transform2D& xa, const Shape& b, const Transform2D& xb) {
    if (collapses(xa) || collapses(xb)) return false;
    const auto* ra = std::get_if<RectangleShape>(&a);
    const auto* rb = std::get_if<RectangleShape>(&b);
    if (ra && rb) return rectangles_overlap(*ra, xa, *rb, xb);
    if (ra) return rectangle_circle_overlap(*ra, xa, std::get<CircleShape>(b), xb);
    if (rb) return rectangle_circle_overlap(*rb, xb, std::get<CircleShape>(a), xa);
    return circles_overlap(std::get<CircleShape>(a), xa, std::get<CircleShape>(b), xb);
}

}  // namespace engine
