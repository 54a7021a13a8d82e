// Days of the UTC calendar as whole numbers (days since 1970-01-01) and their "YYYY-MM-DD" text,
// in integer arithmetic only, so every build (desktop, browser, Windows) and the service agree
// on them, which no time-zone library promises. The daily challenge is keyed by these days.
//
//   const std::int64_t day = engine::utc_day_of(unix_seconds);      // floor: 1969 before 0
//   engine::utc_date_text(day);                                      // "2027-01-04"
//   engine::parse_utc_date("2027-02-30");                            // none: no such day
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

/// The day (since 1970-01-01) a Unix time falls on.
std::int64_t utc_day_of(std::int64_t unix_seconds);
/// Days since 1970-01-01 of a civil date of the proleptic Gregorian calendar (H. Hinnant's
/// algorithm); `month` 1-12, `day` 1-31, not checked.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day);
/// "YYYY-MM-DD" of a day since 1970-01-01.
std::string utc_date_text(std::int64_t day);
/// The day of "YYYY-MM-DD", from 1970-01-01 on; none for any other text or a day the month has
/// not (2027-02-30, 2027-13-01).
std::optional<std::int64_t> parse_utc_date(std::string_view text);

}  // namespace engine
