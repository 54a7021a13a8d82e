/*
 * Value arithmetic on pairs of doubles, with a few scalar helpers for blending, limiting and
 * converting angles. Whatever needs a root or trigonometry goes through engine::steady, so results
 * match between builds; the rest is plain constexpr arithmetic.
 */
#pragma once
// 2D vectors in screen pixels (y grows downward).
#include "engine/math/steady_math.h"
#include <cmath>

namespace engine {

struct Vec2 {
    double x = 0.0;
    double y = 0.0;

    constexpr Vec2() = default;
    constexpr Vec2(double x_, double y_) : x(x_), y(y_) {}

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(double s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(double s) const { return {x / s, y / s}; }
    constexpr Vec2 operator*(Vec2 o) const { return {x * o.x, y * o.y}; }  ///< component-wise
    constexpr Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    constexpr Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    constexpr Vec2& operator*=(double s) { x *= s; y *= s; return *this; }
    // Exact comparison of both components with no tolerance; a vector holding NaN is unequal even
    // to itself.
    constexpr bool operator==(const Vec2&) const = default;

    constexpr double dot(Vec2 o) const { return x * o.x + y * o.y; }
    // Positive when o lies clockwise from this vector on screen, as y grows downward: (1, 0) with
    // (0, 1) gives 1.
    constexpr double cross(Vec2 o) const { return x * o.y - y * o.x; }
    double length() const { return engine::steady::hypot(x, y); }
    // Skips the root, but unlike length() it can overflow for huge components.
    constexpr double length_squared() const { return x * x + y * y; }
    double angle() const { return engine::steady::atan2(y, x); }  ///< radians
    Vec2 normalized() const {
        const double l = length();
        // The zero vector comes back as zero, where dividing would give NaN.
        return l > 0.0 ? Vec2{x / l, y / l} : Vec2{};
    }
    Vec2 rotated(double radians) const {
        const double c = engine::steady::cos(radians), s = engine::steady::sin(radians);
        // A positive angle turns clockwise on screen: (1, 0) turned by PI / 2 lands at about (0,
        // 1), pointing down.
        return {x * c - y * s, x * s + y * c};
    }
    double distance_to(Vec2 o) const { return (*this - o).length(); }

    static Vec2 from_angle(double radians) { return {engine::steady::cos(radians), engine::steady::sin(radians)}; }
};

constexpr Vec2 operator*(double s, Vec2 v) { return v * s; }

// t is not limited to 0..1: lerp(0, 10, 1.5) gives 15.
constexpr double lerp(double a, double b, double t) { return a + (b - a) * t; }
constexpr Vec2 lerp(Vec2 a, Vec2 b, double t) { return a + (b - a) * t; }
// NaN fails both comparisons and is returned unchanged.
constexpr double clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

inline constexpr double PI = 3.14159265358979323846;
inline constexpr double TAU = 2.0 * PI;
constexpr double deg_to_rad(double d) { return d * PI / 180.0; }
constexpr double rad_to_deg(double r) { return r * 180.0 / PI; }

}  // namespace engine
