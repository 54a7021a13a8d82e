#pragma once
// A 2D affine transform: columns x, y (basis) and origin. Composes as parent * child.
#include "engine/math/steady_math.h"
#include <cmath>

#include "engine/math/vec2.h"

namespace engine {

struct Transform2D {
    Vec2 x{1, 0};
    Vec2 y{0, 1};
    Vec2 origin{0, 0};

    constexpr Transform2D() = default;
    constexpr Transform2D(Vec2 x_, Vec2 y_, Vec2 o) : x(x_), y(y_), origin(o) {}

    /// Translation, then rotation (radians), then scale (negative to mirror): T * R * S.
    static Transform2D make(Vec2 position, double rotation, Vec2 scale) {
        return make_turned(position, engine::steady::cos(rotation), engine::steady::sin(rotation), scale);
    }
    /// The same from the rotation's cosine and sine, worked out beforehand.
    static constexpr Transform2D make_turned(Vec2 position, double cosine, double sine, Vec2 scale) {
        return {Vec2{cosine, sine} * scale.x, Vec2{-sine, cosine} * scale.y, position};
    }

    constexpr Vec2 xform(Vec2 p) const { return x * p.x + y * p.y + origin; }
    constexpr Vec2 basis_xform(Vec2 v) const { return x * v.x + y * v.y; }
    constexpr Transform2D operator*(const Transform2D& o) const {
        return {basis_xform(o.x), basis_xform(o.y), xform(o.origin)};
    }
    constexpr double determinant() const { return x.x * y.y - x.y * y.x; }
    Transform2D affine_inverse() const {
        const double det = determinant();
        const double inv = det != 0.0 ? 1.0 / det : 0.0;
        const Vec2 ix{y.y * inv, -x.y * inv};
        const Vec2 iy{-y.x * inv, x.x * inv};
        const Transform2D basis{ix, iy, {}};
        return {ix, iy, -basis.basis_xform(origin)};
    }
    Vec2 get_scale() const {
        const double sign = determinant() < 0.0 ? -1.0 : 1.0;
        return {x.length(), y.length() * sign};
    }
    double get_rotation() const { return engine::steady::atan2(x.y, x.x); }
};

}  // namespace engine
