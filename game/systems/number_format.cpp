#include "game/systems/number_format.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cmath>
#include <string_view>

namespace skyrend {

namespace {

struct Unit {
    double size;
    std::string_view suffix;
};
constexpr std::array<Unit, 5> UNITS{{{1e3, "K"}, {1e6, "M"}, {1e9, "B"}, {1e12, "T"}, {1e15, "Q"}}};
constexpr double SCIENTIFIC_FROM = 1e21;  ///< the largest unit would need more than seven digits

std::string grouped(std::uint64_t magnitude) {
    const std::string digits = std::to_string(magnitude);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

/// A magnitude from SHORTENED_FROM to SCIENTIFIC_FROM as tenths of the largest unit it reaches; rounding
/// that reaches a thousand of a unit moves on to the next one ("999.96M" is "1.0B").
std::string shortened(double magnitude) {
    std::size_t unit = 0;  // the largest unit the magnitude reaches (K only below a million)
    while (unit + 1 < UNITS.size() && magnitude >= UNITS[unit + 1].size) ++unit;
    double tenths = std::round(magnitude / (UNITS[unit].size / 10.0));
    if (tenths >= 10000.0 && unit + 1 < UNITS.size()) {
        ++unit;
        tenths = std::round(magnitude / (UNITS[unit].size / 10.0));
    }
    const auto whole_tenths = static_cast<std::uint64_t>(tenths);  // at most 10^7: below SCIENTIFIC_FROM
    return grouped(whole_tenths / 10) + "." + std::to_string(whole_tenths % 10) + std::string(UNITS[unit].suffix);
}

}  // namespace

std::string format_number(std::int64_t value, std::int64_t shortened_from) {
    const bool negative = value < 0;
    // Through the unsigned magnitude, so the most negative number has one too.
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const std::string sign = negative ? "-" : "";
    const auto start = static_cast<std::uint64_t>(std::max<std::int64_t>(shortened_from, 1000));
    if (magnitude < start) return sign + grouped(magnitude);
    return sign + shortened(static_cast<double>(magnitude));
}

std::string format_number(double value) {
    if (!std::isfinite(value)) return "0";
    const double whole = std::round(value);
    const double magnitude = std::fabs(whole);
    const std::string sign = whole < 0.0 ? "-" : "";
    if (magnitude < static_cast<double>(SHORTENED_FROM)) return sign + grouped(static_cast<std::uint64_t>(magnitude));
    if (magnitude < SCIENTIFIC_FROM) return sign + shortened(magnitude);
    char text[32];  // far past any count the game keeps: powers of ten ("1.2E+24")
    std::snprintf(text, sizeof text, "%.1E", magnitude);
    return sign + text;
}

std::string format_percent(std::int64_t count, std::int64_t total) {
    if (total <= 0) return "0%";
    return format_number(static_cast<double>(count) * 100.0 / static_cast<double>(total)) + "%";
}

}  // namespace skyrend
