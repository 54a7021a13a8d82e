/*
 * Decides whether a daily challenge result can be accepted. The general submission rules run
 * first, then the two daily fields are checked, then the time window. Malformed fields therefore
 * get 400 before the clock matters, and a well-formed result gets 409 when too early or 422 when
 * too late.
 */
#include "server/daily_records.h"

#include <nlohmann/json.hpp>

#include "engine/text/utc_date.h"

namespace skyrend::server {

namespace {
DailyVerdict refused(int status, std::string error) {
    DailyVerdict v;
    v.status = status;
    v.error = std::move(error);
    return v;
}
}  // namespace

std::optional<std::int64_t> daily_date_start(std::string_view date) {
    const auto day = engine::parse_utc_date(date);
    if (!day) return std::nullopt;
    // Turns the day number into seconds, the unit `now` is compared in: day 2 starts at 172,800.
    return *day * 86'400;
}

DailyVerdict validate_daily_submission(std::string_view body, const SubmissionRules& rules, std::int64_t now) {
    SubmissionVerdict base = validate_submission(body, rules);
    if (!base.accepted()) {
        // Status and error are read before base is moved into the verdict.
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
    // The day itself plus the extra hours: a constant of 2 would close it 26 hours after the
    // start. The closing second is already refused.
    const std::int64_t closes = *start + 86'400 + DAILY_ACCEPT_HOURS_AFTER * 3600;
    if (now >= closes)
        return refused(422, "daily_date: the daily challenge of " + day + " closed " +
                                std::to_string(DAILY_ACCEPT_HOURS_AFTER) + " hours after its day ended");
    DailyVerdict v;
    v.status = 200;
    // The submission is moved out of the local base, so the verdict's own base carries only the
    // accepted kind.
    v.submission = DailySubmission{std::move(*base.submission), day, outcome->get<std::string>()};
    v.base.kind = VerdictKind::accepted;
    return v;
}

}  // namespace skyrend::server
