// One body sent to submit-score.php, as the service checks it: whatever the bytes, the check
// answers without crashing (400, 409 or 413 when it refuses); an accepted record has every field
// within its limits, and its stats read back as the JSON object they were.
// fuzz-link: server
// fuzz-options: -max_len=70000
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "server/record_validation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const skyrend::server::SubmissionRules rules = [] {
        skyrend::server::SubmissionRules r;
        r.level_ids = {"zelenka_fields", "brodno_crossing", "vrana_forest"};
        r.max_score = 1'000'000;
        return r;
    }();
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const auto verdict = skyrend::server::validate_submission(body, rules);
    if (verdict.accepted() != verdict.submission.has_value()) std::abort();
    if (!verdict.accepted()) {
        // 409: well formed, refused by the service's settings (its locations, its max_score).
        const int status = verdict.http_status();
        if (verdict.error.empty() || (status != 400 && status != 409 && status != 413)) std::abort();
        return 0;
    }
    const auto& s = *verdict.submission;
    if (s.player_name.empty() || s.player_name.size() > skyrend::server::MAX_PLAYER_NAME_BYTES || !skyrend::server::is_valid_utf8(s.player_name) ||
        !skyrend::server::has_no_control_characters(s.player_name) || s.score < 0 || s.score > rules.max_score ||
        s.campaign_total < s.score || s.level_name.size() > skyrend::server::MAX_LEVEL_NAME_BYTES ||
        s.level_number < 1 || s.level_number > 3 || rules.level_ids[static_cast<std::size_t>(s.level_number - 1)] != s.level_id ||
        !skyrend::server::is_record_date_time(s.created_at) || size > rules.max_body_bytes) {
        std::abort();
    }
    const auto stats = nlohmann::json::parse(s.stats_json, nullptr, false);
    if (!stats.is_object() || s.stats_json.size() > rules.max_stats_bytes) std::abort();
    return 0;
}
