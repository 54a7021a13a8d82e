#pragma once
// Checking one submission record, as the game sends it to submit-score.php: bytes in, verdict
// out, with no server, storage or clock behind it (so a fuzzer can drive it directly).
//
//   const SubmissionRules rules{.level_ids = {"zelenka_fields", "brodno_crossing"}, .max_score = 1'000'000};
//   const SubmissionVerdict verdict = validate_submission(body, rules);
//   if (!verdict.accepted()) answer(verdict.http_status(), verdict.error);   // "score: ..."
//   else store(*verdict.submission);
//
// A body larger than the limit, or nested deeper than the limit, is refused from a scan of its
// bytes before any JSON is parsed.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skyrend::server {

/// The longest player name accepted, in bytes: the game keeps names to 24 characters, and a
/// character takes up to four bytes of UTF-8 (a tighter limit would refuse a record the game
/// never stops re-sending).
inline constexpr std::size_t MAX_PLAYER_NAME_BYTES = 96;
/// The longest location name accepted, in bytes: 64 characters of up to four bytes each.
inline constexpr std::size_t MAX_LEVEL_NAME_BYTES = 256;

/// What a valid record may hold; the service fills it from its configuration.
struct SubmissionRules {
    std::vector<std::string> level_ids;     ///< the campaign's location ids; level N is level_ids[N-1]
    /// Highest `score` accepted: about ten times the best of the 1,280 battles of the shipped
    /// balance table (2,442, docs/balance), room for a stronger player and a retuned campaign,
    /// while a made-up score of millions is refused (409, so the game keeps it should an operator
    /// raise the limit).
    std::int64_t max_score = 25'000;
    std::int64_t max_campaign_total = -1;   ///< highest `campaign_total`; below 0: max_score × level count
    std::size_t max_body_bytes = 64 * 1024; ///< a longer body is refused unread
    int max_depth = 16;                     ///< deepest nesting of arrays and objects, the record itself is 1
    std::size_t max_stats_bytes = 16 * 1024;///< `stats` as compact JSON text
    std::size_t max_stats_entries = 512;    ///< members of `stats` and of every map inside it, added up
};

/// A record that passed every check, with its fields typed.
struct Submission {
    std::string submission_id;
    std::string player_name;
    std::string level_id;
    std::int64_t level_number = 0;
    std::string level_name;
    std::int64_t score = 0;
    std::int64_t campaign_total = 0;
    std::string game_version;
    std::int64_t campaign_data_version = 0;
    std::string client_id;
    std::string device_platform;
    std::string stats_json;  ///< `stats` as compact JSON text
    std::string created_at;  ///< "YYYY-MM-DD HH:MM:SS", the player's local time
    std::string replay;      ///< the battle's replay file (optional `replay`, base64); empty when none
};

enum class VerdictKind {
    accepted,
    too_large,  ///< the body is over `max_body_bytes`
    too_deep,   ///< nesting over `max_depth`
    malformed,  ///< not JSON, or not one JSON object
    invalid,    ///< a field missing, of the wrong type, too long or out of range
    not_accepted_here,  ///< well formed, but this service's settings refuse it (its location, its score)
};

struct SubmissionVerdict {
    VerdictKind kind = VerdictKind::malformed;
    std::string error;                     ///< "" when accepted; else names the field: "score: ..."
    std::optional<Submission> submission;  ///< set when accepted
    bool accepted() const { return kind == VerdictKind::accepted; }
    /// 200, 413 for a body too large, 409 for a refusal by the service's settings, 400 for
    /// everything else.
    int http_status() const;
};

/// Checks one submission record against the rules.
[[nodiscard]] SubmissionVerdict validate_submission(std::string_view body, const SubmissionRules& rules);

/// The deepest nesting of arrays and objects in `text`, from a scan of its bytes (strings and
/// their escapes skipped); stops counting once past `limit` and returns limit + 1.
int json_nesting_depth(std::string_view text, int limit);

/// True for well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool is_valid_utf8(std::string_view text);

/// True when `text` holds no control character (C0, DEL or C1); `text` must be valid UTF-8.
bool has_no_control_characters(std::string_view text);

/// True for "YYYY-MM-DD HH:MM:SS" naming a real calendar day and a time from 00:00:00 to 23:59:59.
bool is_record_date_time(std::string_view text);

}  // namespace skyrend::server
