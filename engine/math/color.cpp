/*
 * Parses hex colour text into a Color, reading each pair of digits as one byte and rejecting the
 * whole text at the first bad digit.
 */
#include "engine/math/color.h"

namespace engine {

namespace {
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::optional<Color> Color::from_hex(std::string_view text) {
    if (text.size() != 7 && text.size() != 9) return std::nullopt;
    if (text[0] != '#') return std::nullopt;
    // Alpha starts at 255, so "#rrggbb" comes out opaque.
    int bytes[4] = {0, 0, 0, 255};
    // 7 characters give 3 bytes and 9 give 4, which never overruns the array.
    const std::size_t count = (text.size() - 1) / 2;
    for (std::size_t i = 0; i < count; ++i) {
        const int hi = hex_digit(text[1 + 2 * i]);
        const int lo = hex_digit(text[2 + 2 * i]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes[i] = hi * 16 + lo;
    }
    return Color::from_bytes(bytes[0], bytes[1], bytes[2], bytes[3]);
}

}  // namespace engine
