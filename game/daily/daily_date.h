#pragma once
// The daily challenge's calendar: UTC days, whatever the player's time zone, so that one date
// names the same battle for everyone. The time comes from one clock that tests replace.
//
//   const DailyDate today = DailyClock::today();
//   const std::string text = today.text();                     // "2027-01-04"
//   if (auto d = parse_daily_date("2027-01-04")) d->next();     // 2027-01-05
//   DailyClock::set([] { return std::int64_t{1'799'020'800}; }); // tests: a fixed instant
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace skyrend {

/// A calendar day in UTC (proleptic Gregorian), counted from 1970-01-01 as day 0.
struct DailyDate {
    std::int64_t day = 0;

    /// The day the Unix time (whole seconds) falls on, in UTC.
    static DailyDate at(std::int64_t unix_seconds);
    /// "YYYY-MM-DD".
    std::string text() const;
    /// Unix seconds at the day's first second (00:00:00 UTC).
    std::int64_t start_unix_seconds() const { return day * 86'400; }
    DailyDate next() const { return {day + 1}; }
    DailyDate previous() const { return {day - 1}; }
    auto operator<=>(const DailyDate&) const = default;
};

/// "YYYY-MM-DD" (a real date, years 1970 to 9999) as a day; nothing for any other text.
[[nodiscard]] std::optional<DailyDate> parse_daily_date(std::string_view text);

/// Where the daily challenge reads the time: the platform's Unix clock unless replaced.
class DailyClock {
public:
    /// Unix seconds now.
    static std::int64_t now();
    static DailyDate today() { return DailyDate::at(now()); }
    /// Replaces the clock (tests, tools); empty restores the platform's.
    static void set(std::function<std::int64_t()> clock);
};

}  // namespace skyrend
