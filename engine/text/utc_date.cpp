/*
 * Moves between Unix seconds, whole day numbers and calendar text. The two civil conversions
 * mirror each other: both count in eras of 400 years (146097 days) and in years that start in
 * March. Parsing runs a date through both of them to find out whether it exists.
 */
#include "engine/text/utc_date.h"

#include <cstdio>

namespace engine {

namespace {
struct Civil {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

Civil civil_from_days(std::int64_t z) {
    // Shifts the count to start at 0000-03-01. Day 0 then has era 4, doe 135080, yoe 369, doy 306
    // and mp 10, which is January 1 of 1600 + 369 + 1 = 1970.
    z += 719468;
    // Division truncates toward zero, so a negative z is lowered first to round down; doe then
    // stays within 0 to 146096.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}
}  // namespace

// Seconds -1 and -86400 both give day -1, and -86401 gives day -2.
std::int64_t utc_day_of(std::int64_t unix_seconds) {
    // Floor division: a second before 1970 belongs to 1969-12-31.
    return unix_seconds >= 0 ? unix_seconds / 86'400 : -((-unix_seconds + 86'399) / 86'400);
}

std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    // January and February belong to the previous March-based year, so a leap day comes last in
    // its year.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // March is month 0 here, and (153 * month + 2) / 5 counts the days before a month: 31 for
    // April, 61 for May.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

std::string utc_date_text(std::int64_t day) {
    const Civil c = civil_from_days(day);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u", static_cast<long long>(c.year), c.month, c.day);
    return buf;
}

std::optional<std::int64_t> parse_utc_date(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    const auto number = [&](std::size_t at, std::size_t n) -> std::optional<unsigned> {
        unsigned v = 0;
        for (std::size_t i = at; i < at + n; ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            v = v * 10 + static_cast<unsigned>(text[i] - '0');
        }
        return v;
    };
    const auto y = number(0, 4), m = number(5, 2), d = number(8, 2);
    if (!y || !m || !d || *y < 1970 || *m < 1 || *m > 12 || *d < 1 || *d > 31) return std::nullopt;
    const std::int64_t day = days_from_civil(*y, *m, *d);
    if (utc_date_text(day) != text) return std::nullopt;  // 2027-02-30 comes back as March: no such day
    return day;
}

}  // namespace engine
