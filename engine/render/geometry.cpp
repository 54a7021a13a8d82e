#include "engine/render/geometry.h"

#include <cmath>
#include <cstddef>

namespace engine {

namespace {

double signed_area(std::span<const Vec2> points) {
    double area = 0.0;
    for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        area += points[j].cross(points[i]);
    }
    return area * 0.5;
}

// True when p lies inside or on the triangle (a, b, c) of positive orientation.
bool in_triangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    return (b - a).cross(p - a) >= 0.0 && (c - b).cross(p - b) >= 0.0 && (a - c).cross(p - c) >= 0.0;
}

// The unit normal on the left of the direction a → b (y down: "left" as drawn on screen is
// irrelevant here; only consistency matters).
Vec2 normal_of(Vec2 a, Vec2 b) {
    const Vec2 d = (b - a).normalized();
    return {-d.y, d.x};
}

}  // namespace

bool triangulate_polygon(std::span<const Vec2> points, std::vector<int>& indices) {
    const std::size_t n = points.size();
    if (n < 3) return false;
    const double area = signed_area(points);
    if (std::abs(area) < 1e-12) return false;

    // Work on a positively oriented ring of indices.
    thread_local std::vector<int> ring;
    ring.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        ring[i] = static_cast<int>(area > 0.0 ? i : n - 1 - i);
    }
    const std::size_t first_index = indices.size();
    std::size_t misses = 0;
    std::size_t i = 0;
    while (ring.size() > 3) {
        const std::size_t m = ring.size();
        const int ia = ring[(i + m - 1) % m], ib = ring[i % m], ic = ring[(i + 1) % m];
        const Vec2 a = points[static_cast<std::size_t>(ia)], b = points[static_cast<std::size_t>(ib)],
                   c = points[static_cast<std::size_t>(ic)];
        bool ear = (b - a).cross(c - b) > 0.0;
        if (ear) {
            for (std::size_t k = 0; k < m && ear; ++k) {
                const int ik = ring[k];
                if (ik == ia || ik == ib || ik == ic) continue;
                const Vec2 p = points[static_cast<std::size_t>(ik)];
                // A vertex that coincides with a corner of the ear does not block it.
                if (p == a || p == b || p == c) continue;
                if (in_triangle(p, a, b, c)) ear = false;
            }
        }
        if (ear || misses >= m) {
            // A full round without an ear means the outline crosses itself; cut the corner
            // anyway so that the loop always ends.
            indices.insert(indices.end(), {ia, ib, ic});
            ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i % m));
            misses = 0;
            if (i >= ring.size()) i = 0;
        } else {
            ++misses;
            i = (i + 1) % m;
        }
    }
    indices.insert(indices.end(), {ring[0], ring[1], ring[2]});
    return indices.size() > first_index;
}

bool stroke_polyline(std::span<const Vec2> points, double width, bool closed,
                     std::vector<Vec2>& vertices, std::vector<int>& indices) {
    if (!(width > 0.0)) return false;
    // Distinct points only; a closed line also drops a last point equal to the first.
    constexpr double MIN_STEP_SQ = 1e-4;
    thread_local std::vector<Vec2> line;
    line.clear();
    for (const Vec2 p : points) {
        if (line.empty() || (p - line.back()).length_squared() > MIN_STEP_SQ) line.push_back(p);
    }
    if (closed && line.size() > 2 && (line.front() - line.back()).length_squared() <= MIN_STEP_SQ) {
        line.pop_back();
    }
    const std::size_t n = line.size();
    if (n < 2) return false;
    if (n == 2) closed = false;

    // A mitre longer than this many half-widths is cut to it, so needle-sharp corners do not
    // shoot spikes across the screen.
    constexpr double MITER_LIMIT = 4.0;
    const double half = width * 0.5;
    const int base = static_cast<int>(vertices.size());
    for (std::size_t i = 0; i < n; ++i) {
        const bool has_prev = closed || i > 0;
        const bool has_next = closed || i + 1 < n;
        const Vec2 p = line[i];
        Vec2 offset;
        if (has_prev && has_next) {
            const Vec2 n_prev = normal_of(line[(i + n - 1) % n], p);
            const Vec2 n_next = normal_of(p, line[(i + 1) % n]);
            Vec2 miter = (n_prev + n_next).normalized();
            if (miter.length_squared() == 0.0) miter = n_next;  // the line turns back on itself
            const double cos_half = miter.dot(n_next);
            const double length = cos_half > 1.0 / MITER_LIMIT ? half / cos_half : half * MITER_LIMIT;
            offset = miter * length;
        } else if (has_next) {
            offset = normal_of(p, line[i + 1]) * half;
        } else {
            offset = normal_of(line[i - 1], p) * half;
        }
        vertices.push_back(p + offset);
        vertices.push_back(p - offset);
    }
    const std::size_t segments = closed ? n : n - 1;
    for (std::size_t s = 0; s < segments; ++s) {
        const int a = base + static_cast<int>(2 * s);
        const int b = base + static_cast<int>(2 * ((s + 1) % n));
        indices.insert(indices.end(), {a, a + 1, b + 1, a, b + 1, b});
    }
    return true;
}

}  // namespace engine
