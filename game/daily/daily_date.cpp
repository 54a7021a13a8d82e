/*
 * Converts between Unix seconds, UTC day numbers and date text, and holds the replaceable clock
 * behind DailyClock.
 */
#include "game/daily/daily_date.h"

#include "engine/platform/platform.h"
#include "engine/text/utc_date.h"

namespace skyrend {

namespace {
std::function<std::int64_t()>& clock_slot() {
    static std::function<std::int64_t()> clock;
    return clock;
}
}  // namespace

// Second 86'399 still falls on day 0, second 86'400 on day 1.
DailyDate DailyDate::at(std::int64_t unix_seconds) { return {engine::utc_day_of(unix_seconds)}; }

std::string DailyDate::text() const { return engine::utc_date_text(day); }

std::optional<DailyDate> parse_daily_date(std::string_view text) {
    const auto day = engine::parse_utc_date(text);
    if (!day) return std::nullopt;
    return DailyDate{*day};
}

std::int64_t DailyClock::now() {
    const auto& clock = clock_slot();
    // An empty function counts as no replacement.
    return clock ? clock() : engine::unix_time_seconds();
}

void DailyClock::set(std::function<std::int64_t()> clock) { clock_slot() = std::move(clock); }

}  // namespace skyrend
