#include "server/daily_records.h"

#include <nlohmann/json.hpp>

namespace skyrend::server {

namespace {
// Days since 1970-01-01 of a civil date (H. Hinnant's algorithm), whole numbers only.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool is_leap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

DailyVerdict refused(int status, std::string error) {
    DailyVerdict v;
    v.status = status;
    v.error = std::move(error);
    return v;
}
}  // namespace

std::optional<std::int64_t> daily_date_start(std::string_view date) {
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') return std::nullopt;
    unsigned parts[3] = {};
    const std::size_t at[3] = {0, 5, 8}, len[3] = {4, 2, 2};
    for (int i = 0; i < 3; ++i) {
        for (std::size_t k = at[i]; k < at[i] + len[i]; ++k) {
            if (date[k] < '0' || date[k] > '9') return std::nullopt;
            parts[i] = parts[i] * 10 + static_cast<unsigned>(date[k] - '0');
        }
    }
    const unsigned y = parts[0], m = parts[1], d = parts[2];
    static constexpr unsigned DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1970 || m < 1 || m > 12 || d < 1) return std::nullopt;
    if (d > DAYS[m - 1] + (m == 2 && is_leap(y) ? 1 : 0)) return std::nullopt;
    return days_from_civil(y, m, d) * 86'400;
}

DailyVerdict validate_daily_submission(std::string_view body, const SubmissionRules& rules, std::int64_t now) {
    SubmissionVerdict base = validate_submission(body, rules);
    if (!base.accepted()) {
        DailyVerdict v = refused(base.http_status(), base.error);
        v.base = std::move(base);
        return v;
    }
    // The record is one JSON object within the limits: read again for the two daily fields.
    const auto record = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    const auto date = record.find("daily_date");
    if (date == record.end() || !date->is_string()) return refused(400, "daily_date: must be a text YYYY-MM-DD");
    const std::string day = date->get<std::string>();
    const auto start = daily_date_start(day);
    if (!start) return refused(400, "daily_date: must be a real day as YYYY-MM-DD");
    const auto outcome = record.find("outcome");
    if (outcome == record.end() || !outcome->is_string() || (*outcome != "won" && *outcome != "lost"))
        return refused(400, "outcome: must be \"won\" or \"lost\"");
    if (now < *start) return refused(409, "daily_date: the daily challenge of " + day + " has not begun yet");
    const std::int64_t closes = *start + 86'400 + DAILY_ACCEPT_HOURS_AFTER * 3600;
    if (now >= closes)
        return refused(422, "daily_date: the daily challenge of " + day + " closed " +
                                std::to_string(DAILY_ACCEPT_HOURS_AFTER) + " hours after its day ended");
    DailyVerdict v;
    v.status = 200;
    v.submission = DailySubmission{std::move(*base.submission), day, outcome->get<std::string>()};
    v.base.kind = VerdictKind::accepted;
    return v;
}

}  // namespace skyrend::server
