#pragma once
// Numbers as every screen shows them: whole numbers with a "," between groups of three digits
// ("1,694"), and from ten million on shortened to one decimal and a unit ("123.5M", "4.2B"), so
// a number is always either exact or visibly shortened and never wider than a table's column.
//
//   label.set_text("SCORE " + format_number(score));        // "SCORE 12,450"
//   label.set_text(format_percent(hits, shots));            // "67%"
#include <cstdint>
#include <string>

namespace skyrend {

/// From this magnitude on, numbers are shortened ("10.0M").
inline constexpr std::int64_t SHORTENED_FROM = 10'000'000;

/// `value` grouped in threes ("-1,234"), or shortened from `shortened_from` on ("123.5M",
/// "9,223.4Q" for the largest 64-bit number). Units: K (10^3, only below the default start),
/// M (10^6), B (10^9), T (10^12), Q (10^15). A narrow cell passes a lower start ("12.3K").
std::string format_number(std::int64_t value, std::int64_t shortened_from = SHORTENED_FROM);
/// `value` rounded half away from zero, written as the whole number above; from 10^21 on in
/// powers of ten ("1.2E+24"); "0" when it is not a number.
std::string format_number(double value);
/// count × 100 / total rounded, with "%" ("67%"); "0%" when `total` is 0 or less.
std::string format_percent(std::int64_t count, std::int64_t total);

}  // namespace skyrend
