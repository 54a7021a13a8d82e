#pragma once
// A daily challenge record, as the game sends it to submit-daily.php: a submission record (the
// same fields and checks as submit-score.php's) with the day it is for and how the battle ended,
// and the window in which a day's records are taken. No server, storage or clock behind it.
//
//   const DailyVerdict verdict = validate_daily_submission(body, rules, unix_now());
//   if (!verdict.accepted()) answer(verdict.http_status(), verdict.error);   // "daily_date: ..."
//
// The window: from the day's first second (UTC) to DAILY_ACCEPT_HOURS_AFTER hours after its last.
// A battle counts for the day it started, and the game's offline queue sends a record whenever
// the player is next online; two days lets a battle started just before midnight, and a player
// who was offline through the next day, still reach the board, after which a day's ranks stand.
// A day that has not begun (a client clock running ahead) is a 409: the game keeps the record
// and sends it again later, when the day has begun. A day past its window is refused for good.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/record_validation.h"

namespace skyrend::server {

inline constexpr std::int64_t DAILY_ACCEPT_HOURS_AFTER = 48;

struct DailySubmission {
    Submission record;
    std::string daily_date;  ///< "YYYY-MM-DD", UTC
    std::string outcome;     ///< "won" or "lost"
};

struct DailyVerdict {
    SubmissionVerdict base;  ///< the submission record's own checks
    std::optional<DailySubmission> submission;
    int status = 400;        ///< the answer's status when refused
    std::string error;

    bool accepted() const { return submission.has_value(); }
    int http_status() const { return accepted() ? 200 : status; }
};

/// Unix seconds of the day's first second (UTC); nothing when `date` is no "YYYY-MM-DD" day.
[[nodiscard]] std::optional<std::int64_t> daily_date_start(std::string_view date);

/// Checks a daily record against the rules and the acceptance window at `now` (Unix seconds).
[[nodiscard]] DailyVerdict validate_daily_submission(std::string_view body, const SubmissionRules& rules,
                                                     std::int64_t now);

}  // namespace skyrend::server
