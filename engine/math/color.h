/*
 * Holds a colour as four doubles and offers tinting, blending and conversion from and to 8-bit
 * channels. Only to_byte clamps; the other operations let channels leave the 0 to 1 range. A
 * default colour is opaque white, which leaves another unchanged when multiplied.
 */
#pragma once
// Colours as red, green, blue and alpha from 0 to 1.
#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

struct Color {
    double r = 1.0, g = 1.0, b = 1.0, a = 1.0;

    constexpr Color() = default;
    constexpr Color(double r_, double g_, double b_, double a_ = 1.0) : r(r_), g(g_), b(b_), a(a_) {}

    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr bool operator==(const Color&) const = default;
    constexpr Color with_alpha(double alpha) const { return {r, g, b, alpha}; }
    // t is not clamped: 0 gives this colour, 1 gives o, and values beyond extrapolate.
    constexpr Color lerp(const Color& o, double t) const {
        return {r + (o.r - r) * t, g + (o.g - g) * t, b + (o.b - b) * t, a + (o.a - a) * t};
    }

    /// 0-255 channel, clamped and rounded.
    static constexpr std::uint8_t to_byte(double v) {
        const double c = v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
        // Adding 0.5 makes the truncating cast round: 0.5 becomes 127.5, then 128.
        return static_cast<std::uint8_t>(c * 255.0 + 0.5);
    }
    static constexpr Color from_bytes(int r, int g, int b, int a = 255) {
        return {r / 255.0, g / 255.0, b / 255.0, a / 255.0};
    }

    /// Parses "#rrggbb" (or "#rrggbbaa"); nothing for any other text.
    static std::optional<Color> from_hex(std::string_view text);

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color transparent() { return {0, 0, 0, 0}; }
};

}  // namespace engine
