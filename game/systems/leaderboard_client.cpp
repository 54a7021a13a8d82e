#include "game/systems/leaderboard_client.h"

// [SECTION] helpers · identity and platform · service settings · client node: lifetime, fetch
// (the table and a replay), queue and flush, the queue file

#include <algorithm>
#include <cstdint>
#include <future>
#include <limits>
#include <mutex>
#include <map>
#include <initializer_list>
#include <optional>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/files/damaged_files.h"
#include "engine/files/file_io.h"
#include "engine/files/ini.h"
#include "engine/files/json_file.h"
#include "engine/files/save_queue.h"
#include "engine/net/http_request.h"
#include "engine/platform/platform.h"
#include "engine/text/base64.h"
#include "game/systems/campaign_state.h"
#include "game/systems/game_config.h"

namespace skyrend {

// ---------------------------------------------------------------------------------------------
// [SECTION] helpers
// ---------------------------------------------------------------------------------------------

namespace {
LeaderboardClient::ReplayProvider& replay_provider() {
    static LeaderboardClient::ReplayProvider provider;
    return provider;
}

}  // namespace

void LeaderboardClient::set_replay_provider(ReplayProvider provider) { replay_provider() = std::move(provider); }

namespace {

constexpr std::string_view LEADERBOARD_FILE = "leaderboard.php";
constexpr std::string_view SUBMIT_FILE = "submit-score.php";
constexpr std::string_view REPLAY_FILE = "replay.php";
// A replay is a few KB a minute of battle; an answer holding more is no replay of ours.
constexpr std::size_t MAX_FETCHED_REPLAY_BYTES = 1u << 20;
constexpr std::string_view DAILY_SUBMIT_FILE = "submit-daily.php";
constexpr std::string_view SAVE_WARNING = "Could not save pending leaderboard scores.";
constexpr std::string_view REFUSED_SAVE_WARNING = "Could not save refused leaderboard scores.";
// The service's error text is shown in the log only; a longer one is cut.
constexpr std::size_t MAX_REASON_BYTES = 200;

bool is_blank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

std::string random_u32_text() {
    const auto value = engine::Rng::global().randi_range(0, std::numeric_limits<std::uint32_t>::max());
    return std::to_string(value);
}

// A queue element that can be sent and later found again: an object with a non-empty text id.
bool is_sendable_record(const nlohmann::json& record) {
    if (!record.is_object()) return false;
    const auto id = record.find("submission_id");
    return id != record.end() && id->is_string() && !id->get_ref<const std::string&>().empty();
}

// The identity file as it stands, or an empty one when it is missing or unreadable.
engine::IniFile load_client_file() {
    auto loaded = engine::load_ini_file(LeaderboardClient::CLIENT_ID_PATH);
    if (loaded && loaded.file) return std::move(*loaded.file);
    if (loaded.status != engine::IniLoadStatus::missing)
        engine::note_damaged_file(LeaderboardClient::CLIENT_ID_PATH);  // kept aside before it is replaced
    return {};
}

// The stored client id, trimmed; "" when there is none.
std::string stored_client_id(const engine::IniFile& file) {
    const engine::IniValue* value = file.find(LeaderboardClient::CLIENT_SECTION, LeaderboardClient::CLIENT_ID_KEY);
    if (value == nullptr) return {};
    return std::string(trim(engine::ini_to_text(*value)));
}

// Makes sure `file` holds a client id, making one when it has none; true when one was made.
bool ensure_client_id(engine::IniFile& file, std::string& id) {
    id = stored_client_id(file);
    if (!id.empty()) return false;
    id = std::to_string(engine::unix_time_seconds()) + "-" + random_u32_text();
    file.set(LeaderboardClient::CLIENT_SECTION, LeaderboardClient::CLIENT_ID_KEY, id);
    return true;
}

// The queue text this program last read or wrote, and its records.
struct QueueCache {
    std::string text;
    std::vector<nlohmann::json> records;
};

QueueCache& queue_cache() {
    static QueueCache cache;
    return cache;
}

// What a queue or refused-scores file may hold when read: more than either is ever written with,
// so a file from before their limits still reads (and is then cut down).
constexpr engine::JsonLimits QUEUE_READ_LIMITS{.max_bytes = 64u << 20};

// A record's location and score, for choosing what stays when the queue is full.
std::string location_of(const nlohmann::json& record) {
    // A daily challenge's records compete with each other, one board a day.
    const auto daily = record.find("daily_date");
    if (daily != record.end() && daily->is_string()) return "daily " + daily->get<std::string>();
    const auto id = record.find("level_id");
    return id != record.end() && id->is_string() ? id->get<std::string>() : std::string();
}

std::int64_t score_of(const nlohmann::json& record) {
    const auto score = record.find("score");
    return score != record.end() && score->is_number_integer() ? score->get<std::int64_t>() : 0;
}

// At most `max_bytes` of JSON text (as the queue file writes it), in the same order: first each
// location's best score (the newest of equal ones), then the newest of the rest while they fit.
std::vector<nlohmann::json> keep_within(std::vector<nlohmann::json> records, std::size_t max_bytes) {
    std::vector<std::size_t> sizes;
    for (const nlohmann::json& record : records) sizes.push_back(engine::to_json_text(record).size() + 1);
    std::map<std::string, std::size_t> best;  // location -> index
    for (std::size_t n = 0; n < records.size(); ++n) {
        const auto [at, added] = best.try_emplace(location_of(records[n]), n);
        if (!added && score_of(records[n]) >= score_of(records[at->second])) at->second = n;
    }
    std::vector<bool> keep(records.size(), false);
    std::size_t used = 3;  // "[", "]" and the line's end
    for (const auto& [location, n] : best) {
        keep[n] = true;
        used += sizes[n];
    }
    for (std::size_t n = records.size(); n-- > 0;) {
        if (keep[n] || used + sizes[n] > max_bytes) continue;
        keep[n] = true;
        used += sizes[n];
    }
    std::vector<nlohmann::json> kept;
    for (std::size_t n = 0; n < records.size(); ++n)
        if (keep[n]) kept.push_back(std::move(records[n]));
    return kept;
}

// The id of a record known to be sendable.
const std::string& submission_id_of(const nlohmann::json& record) {
    return record.at("submission_id").get_ref<const std::string&>();
}

// Connected when the program starts. The hook (an inline variable of campaign_state.h, which
// this file includes above) is initialised before this file's own statics.
[[maybe_unused]] const bool CAMPAIGN_STATE_CONNECTED = [] {
    LeaderboardClient::connect_campaign_state();
    return true;
}();

}  // namespace

std::optional<nlohmann::json> accepted_service_answer(engine::HttpResultKind kind, int status,
                                                      std::string_view body) {
    if (kind != engine::HttpResultKind::success || status < 200 || status > 299) return std::nullopt;
    auto parsed = engine::parse_json(body);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const auto ok = parsed->find("ok");
    if (ok == parsed->end() || !ok->is_boolean() || !ok->get<bool>()) return std::nullopt;
    return parsed;
}

namespace {

// The service's own "ok: false" answer with one of `statuses`, as "HTTP <status>: <its error
// text>"; nothing for any other answer (a proxy's or a portal's page says nothing of the record).
std::optional<std::string> service_refusal(engine::HttpResultKind kind, int status, std::string_view body,
                                           std::initializer_list<int> statuses) {
    if (kind != engine::HttpResultKind::success || std::find(statuses.begin(), statuses.end(), status) == statuses.end())
        return std::nullopt;
    auto parsed = engine::parse_json(body);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const auto ok = parsed->find("ok");
    if (ok == parsed->end() || !ok->is_boolean() || ok->get<bool>()) return std::nullopt;
    std::string reason = "HTTP " + std::to_string(status);
    const auto error = parsed->find("error");
    if (error != parsed->end() && error->is_string()) {
        std::string text = error->get<std::string>();
        if (text.size() > MAX_REASON_BYTES) text = engine::replace_invalid_utf8(text.substr(0, MAX_REASON_BYTES)) + "...";
        for (char& c : text)
            if (static_cast<unsigned char>(c) < 0x20) c = ' ';
        if (!text.empty()) reason += ": " + text;
    }
    return reason;
}

}  // namespace

std::optional<std::string> permanent_refusal(engine::HttpResultKind kind, int status, std::string_view body) {
    // Only a refusal of the record itself: the same bytes would be refused again. Anything that
    // can pass later (the key, the rate, the service's settings, the server, the network) is not one.
    return service_refusal(kind, status, body, {400, 413, 422});
}

std::optional<std::string> settings_refusal(engine::HttpResultKind kind, int status, std::string_view body) {
    return service_refusal(kind, status, body, {403, 409});
}

bool is_settings_refusal_reason(std::string_view reason, const nlohmann::json& record) {
    if (reason.starts_with("HTTP 403") || reason.starts_with("HTTP 409")) return true;
    if (reason.find("max_score") != std::string_view::npos) return true;
    // "HTTP 400: <field>: <problem>", as the service words a field it does not take.
    const std::size_t field_start = reason.find(": ");
    if (field_start == std::string_view::npos) return false;
    const std::string_view rest = reason.substr(field_start + 2);
    const std::size_t field_end = rest.find(": ");
    if (field_end == std::string_view::npos) return false;
    const std::string_view field = rest.substr(0, field_end);
    const std::string_view problem = rest.substr(field_end + 2);
    // A location the service's campaign does not have, or numbers differently.
    if (field == "level_id") return problem.find("not a location") != std::string_view::npos;
    if (field == "level_number") return problem.find(", the number of ") != std::string_view::npos;
    // A whole number the record holds that was over the service's limit (its max_score, or the
    // campaign total that follows from it), not one of the wrong kind.
    if (field == "score" || field == "campaign_total") {
        if (!problem.starts_with("must be a whole number from 0 to ") || !record.is_object()) return false;
        const auto value = record.find(std::string(field));
        return value != record.end() && value->is_number_integer() && value->get<std::int64_t>() >= 0;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] identity and platform
// ---------------------------------------------------------------------------------------------

std::string LeaderboardClient::get_client_id() {
    engine::IniFile file = load_client_file();
    std::string id;
    if (ensure_client_id(file, id)) {
        engine::queue_ini_save(CLIENT_ID_PATH, file, "");  // a failed save is not reported
    }
    return id;
}

int LeaderboardClient::get_client_campaign_data_version(int default_version) {
    auto loaded = engine::load_ini_file(CLIENT_ID_PATH);
    if (!loaded || !loaded.file) return default_version;
    const engine::IniValue* value = loaded.file->find(CLIENT_SECTION, CLIENT_CAMPAIGN_DATA_VERSION_KEY);
    if (value == nullptr) return default_version;
    const std::int64_t version = engine::ini_to_int(*value, default_version);
    return static_cast<int>(std::clamp<std::int64_t>(version, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

void LeaderboardClient::set_client_campaign_data_version(int version) {
    engine::IniFile file = load_client_file();
    std::string id;
    ensure_client_id(file, id);
    file.set(CLIENT_SECTION, CLIENT_CAMPAIGN_DATA_VERSION_KEY, std::int64_t{std::max(version, 1)});
    engine::queue_ini_save(CLIENT_ID_PATH, file, "");  // a failed save is not reported
}

void LeaderboardClient::connect_campaign_state() {
    CampaignState::on_new_game_data_version = [](int version) { set_client_campaign_data_version(version); };
}

std::string LeaderboardClient::get_device_platform() {
    const std::string_view name = engine::platform_name();
    for (const std::string_view known : {"web", "android", "windows", "macos", "linux"}) {
        if (name == known) return std::string(known);
    }
    return "unknown";
}

// ---------------------------------------------------------------------------------------------
// [SECTION] service settings
// ---------------------------------------------------------------------------------------------

std::string LeaderboardClient::api_base_url() {
    std::string base = GameConfig::text_value("leaderboard", "api_base_url", "");
    if (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

std::string LeaderboardClient::endpoint_url(std::string_view file_name) {
    const std::string base = api_base_url();
    if (base.empty()) return {};
    return base + "/" + std::string(file_name);
}

bool LeaderboardClient::_is_enabled() {
    if (!GameConfig::bool_value("leaderboard", "enabled", false)) return false;
    const std::string key = GameConfig::text_value("leaderboard", "api_key", "");
    const std::string_view trimmed = trim(key);
    return !trimmed.empty() && trimmed != API_KEY_PLACEHOLDER;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] client node: lifetime
// ---------------------------------------------------------------------------------------------

LeaderboardClient::LeaderboardClient(std::string name) : Node(std::move(name)) {
    set_process_mode(engine::ProcessMode::always);
}

LeaderboardClient::~LeaderboardClient() = default;

void LeaderboardClient::_enter_tree() { _ensure_loaded(); }

void LeaderboardClient::_ensure_loaded() {
    if (_loaded) return;
    _loaded = true;
    _client_id = get_client_id();
    _load_pending_scores();
}

void LeaderboardClient::free_when_done(LeaderboardJob job) {
    const auto done = [this] { queue_free(); };
    switch (job) {
        case LeaderboardJob::submit:
            score_submitted.connect(*this, "free_when_done", done);
            score_refused.connect(*this, "free_when_done", done);
            score_submit_failed.connect(*this, "free_when_done", done);
            break;
        case LeaderboardJob::flush:
            pending_queue_flushed.connect(*this, "free_when_done", done);
            score_submit_failed.connect(*this, "free_when_done", done);
            break;
        case LeaderboardJob::fetch:
            leaderboard_loaded.connect(*this, "free_when_done", [this](const nlohmann::json&) { queue_free(); });
            leaderboard_failed.connect(*this, "free_when_done", done);
            break;
        case LeaderboardJob::replay:
            replay_loaded.connect(*this, "free_when_done", [this](const std::string&) { queue_free(); });
            replay_failed.connect(*this, "free_when_done", [this](const std::string&) { queue_free(); });
            break;
    }
}

engine::HttpRequest& LeaderboardClient::_request_node(engine::WeakRef<engine::HttpRequest>& slot, const char* name) {
    if (engine::HttpRequest* existing = slot.get()) return *existing;
    auto& request = create_child<engine::HttpRequest>(name);
    slot = request.weak_ref<engine::HttpRequest>();
    return request;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] client node: fetch
// ---------------------------------------------------------------------------------------------

void LeaderboardClient::fetch_leaderboard() {
    if (!_is_enabled()) {
        leaderboard_failed.emit();
        return;
    }
    engine::HttpRequest& request = _request_node(_leaderboard_request, "LeaderboardRequest");
    request.request_completed.connect(*this, "leaderboard", [this](engine::HttpResultKind kind, int status,
                                                                   const std::string& body) {
        _on_leaderboard_completed(kind, status, body);
    });
    const std::string url = endpoint_url(LEADERBOARD_FILE);
    // No key goes with the fetch: the table is public.
    request.set_timeout(_request_timeout_seconds);
    if (url.empty() || request.request(url) != engine::HttpError::none) leaderboard_failed.emit();
}

void LeaderboardClient::_on_leaderboard_completed(engine::HttpResultKind kind, int status, const std::string& body) {
    if (const auto data = accepted_service_answer(kind, status, body)) {
        leaderboard_loaded.emit(*data);
    } else {
        leaderboard_failed.emit();
    }
}

void LeaderboardClient::fetch_replay(std::int64_t submission_id) {
    if (!_is_enabled() || submission_id < 1) {
        replay_failed.emit(std::string(REPLAY_OFFLINE_TEXT));
        return;
    }
    engine::HttpRequest& request = _request_node(_replay_request, "ReplayRequest");
    request.request_completed.connect(*this, "replay", [this](engine::HttpResultKind kind, int status,
                                                              const std::string& body) {
        _on_replay_completed(kind, status, body);
    });
    const std::string base = endpoint_url(REPLAY_FILE);
    request.set_timeout(_request_timeout_seconds);
    if (base.empty() || request.request(base + "?submission_id=" + std::to_string(submission_id)) != engine::HttpError::none)
        replay_failed.emit(std::string(REPLAY_OFFLINE_TEXT));
}

void LeaderboardClient::_on_replay_completed(engine::HttpResultKind kind, int status, const std::string& body) {
    if (kind != engine::HttpResultKind::success) return replay_failed.emit(std::string(REPLAY_OFFLINE_TEXT));
    if (status == 404) return replay_failed.emit(std::string(REPLAY_NOT_FOUND_TEXT));
    const auto data = accepted_service_answer(kind, status, body);
    const nlohmann::json* replay = data && data->contains("replay") ? &(*data)["replay"] : nullptr;
    if (replay == nullptr || !replay->is_string() ||
        replay->get_ref<const std::string&>().size() > MAX_FETCHED_REPLAY_BYTES / 3 * 4) {
        return replay_failed.emit(std::string(REPLAY_UNAVAILABLE_TEXT));
    }
    std::optional<std::string> bytes = engine::decode_base64(replay->get_ref<const std::string&>());
    if (!bytes || bytes->empty()) return replay_failed.emit(std::string(REPLAY_UNAVAILABLE_TEXT));
    replay_loaded.emit(*bytes);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] client node: queue and flush
// ---------------------------------------------------------------------------------------------

nlohmann::json LeaderboardClient::_build_submission_record(int location_id, std::int64_t location_score,
                                                           std::int64_t campaign_total,
                                                           const nlohmann::json& stats) const {
    const std::string level_id = CampaignState::get_location_id(location_id);
    nlohmann::json record = nlohmann::json::object();
    record["submission_id"] = _client_id + "-" + level_id + "-" + std::to_string(engine::unix_time_seconds()) + "-" +
                              random_u32_text();
    record["player_name"] = CampaignState::get_player_name();
    record["level_id"] = level_id;
    record["level_number"] = location_id;
    record["level_name"] = CampaignState::get_location_name(location_id);
    record["score"] = location_score;
    record["campaign_total"] = campaign_total;
    record["game_version"] = GameConfig::text_value("game", "game_version", "0.1.0");
    record["campaign_data_version"] = CampaignState::get_campaign_data_version();
    record["client_id"] = _client_id;
    record["device_platform"] = get_device_platform();
    record["stats"] = stats.is_object() ? stats : nlohmann::json::object();
    record["created_at"] = engine::format_date_time(engine::local_date_time());
    if (const auto& provider = replay_provider()) {
        const std::string replay = provider(location_id, location_score);
        if (!replay.empty()) record["replay"] = engine::encode_base64(replay);
    }
    return record;
}

void LeaderboardClient::queue_daily_score(const std::string& daily_date, int location_id, std::int64_t score,
                                          bool won, const std::string& replay, const nlohmann::json& stats) {
    _ensure_loaded();
    // The day's battle is a campaign of its own: its total is its score (a service checks that a
    // total is never below the record's score).
    nlohmann::json record = _build_submission_record(location_id, score, score, stats);
    record["submission_id"] = _client_id + "-daily-" + daily_date + "-" + std::to_string(engine::unix_time_seconds()) +
                              "-" + random_u32_text();
    record["daily_date"] = daily_date;
    record["outcome"] = won ? "won" : "lost";
    record.erase("replay");  // the provider's is a campaign win's; this battle brings its own
    if (!replay.empty()) record["replay"] = engine::encode_base64(replay);
    // One record per day waits: a better result of the same day replaces the one not yet sent.
    std::erase_if(_pending_scores, [&](const nlohmann::json& r) {
        const auto d = r.find("daily_date");
        return d != r.end() && d->is_string() && d->get<std::string>() == daily_date &&
               submission_id_of(r) != _active_submission_id;
    });
    _pending_scores.push_back(std::move(record));
    _save_pending_scores();
    flush_pending_scores();
}

void LeaderboardClient::queue_location_score(int location_id, std::int64_t location_score,
                                             std::int64_t campaign_total, const nlohmann::json& stats) {
    _ensure_loaded();  // never let an unread queue file be overwritten by this one record
    _pending_scores.push_back(_build_submission_record(location_id, location_score, campaign_total, stats));
    _save_pending_scores();
    flush_pending_scores();
}

void LeaderboardClient::flush_pending_scores() {
    _ensure_loaded();
    if (_flush_in_progress) return;  // the running chain reaches every record in turn
    _deferred_ids.clear();  // a new flush: records the service's settings held back go again
    _send_next();
}

void LeaderboardClient::_send_next() {
    if (_pending_scores.empty()) {
        pending_queue_flushed.emit();
        return;
    }
    if (!_is_enabled()) {
        score_submit_failed.emit();
        return;
    }

    // Only records held back in this flush are left (they are all behind the others).
    if (_deferred_ids.contains(submission_id_of(_pending_scores.front()))) {
        score_submit_failed.emit();
        return;
    }

    _flush_in_progress = true;
    engine::HttpRequest& request = _request_node(_submit_request, "SubmitRequest");
    request.request_completed.connect(*this, "submit", [this](engine::HttpResultKind kind, int status,
                                                              const std::string& body) {
        _on_submit_completed(kind, status, body);
    });
    const nlohmann::json& record = _pending_scores.front();
    _active_submission_id = submission_id_of(record);

    const std::string url = endpoint_url(record.contains("daily_date") ? DAILY_SUBMIT_FILE : SUBMIT_FILE);
    const std::string key(trim(GameConfig::text_value("leaderboard", "api_key", "")));
    request.set_timeout(_request_timeout_seconds);
    const engine::HttpError started =
        url.empty() ? engine::HttpError::invalid_url
                    : request.request(url, {"Content-Type: application/json", "X-API-Key: " + key},
                                      engine::HttpMethod::post, engine::to_json_text(record));
    if (started != engine::HttpError::none) {
        _flush_in_progress = false;
        _active_submission_id.clear();
        score_submit_failed.emit();
    }
}

void LeaderboardClient::_on_submit_completed(engine::HttpResultKind kind, int status, const std::string& body) {
    _flush_in_progress = false;
    if (accepted_service_answer(kind, status, body)) {
        const auto sent = std::find_if(_pending_scores.begin(), _pending_scores.end(),
                                       [this](const nlohmann::json& r) { return submission_id_of(r) == _active_submission_id; });
        if (sent != _pending_scores.end()) _pending_scores.erase(sent);
        _save_pending_scores();
        _active_submission_id.clear();
        score_submitted.emit();
        _continue_flush();
        return;
    }
    if (const auto reason = settings_refusal(kind, status, body)) {
        // The service's settings (its campaign, its max_score, a ban) may change: the record waits
        // behind the others, which still go, and is sent again at a later flush.
        _defer_record(*reason);
        _active_submission_id.clear();
        score_deferred.emit();
        _continue_flush();
        return;
    }
    if (const auto reason = permanent_refusal(kind, status, body)) {
        // Sending it again would be refused again, and every record behind it would wait forever.
        _set_aside_refused_record(*reason);
        _active_submission_id.clear();
        score_refused.emit();
        _continue_flush();
        return;
    }
    _active_submission_id.clear();
    score_submit_failed.emit();  // the record stays first in the queue
}

void LeaderboardClient::_continue_flush() {
    if (_pending_scores.empty()) {
        pending_queue_flushed.emit();
    } else if (!is_queued_for_deletion()) {
        // A listener that let this client go has its answer; a request started now would only
        // be dropped with the client, so the rest waits in the queue file for the next flush.
        _send_next();
    }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] client node: the queue file
// ---------------------------------------------------------------------------------------------

namespace {

// The queue file's text read into records, with what the reading found. Touches nothing else,
// so it can run on any thread.
struct PreparedQueue {
    std::string text;
    std::vector<nlohmann::json> records;
    bool unreadable = false;  // no array at all
    bool damaged = false;     // bytes replaced, elements skipped or cut off
    bool dropped = false;     // elements that are no sendable records were left out
    std::size_t cut_from = 0; // records before the queue was cut down to its limit (0: not cut)
};

PreparedQueue prepare_queue(std::string text) {
    PreparedQueue prepared;
    auto queue = engine::read_json_array_elements(text, QUEUE_READ_LIMITS);
    prepared.text = std::move(text);
    if (!queue) {
        prepared.unreadable = true;
        return prepared;
    }
    prepared.damaged = queue->damaged;
    for (nlohmann::json& record : queue->elements) {
        if (is_sendable_record(record)) prepared.records.push_back(std::move(record));
        else prepared.dropped = true;
    }
    // A file larger than the queue's limit (written before there was one) is cut down now.
    if (prepared.text.size() > LeaderboardClient::MAX_PENDING_SCORES_BYTES) {
        prepared.cut_from = prepared.records.size();
        prepared.records = keep_within(std::move(prepared.records), LeaderboardClient::MAX_PENDING_SCORES_BYTES / 4 * 3);
    }
    return prepared;
}

// The queue read at start-up off the main thread, for the first client to take.
struct Preload {
    std::mutex mutex;
    std::future<PreparedQueue> queue;
};

Preload& preload() {
    static Preload p;
    return p;
}

// The preloaded queue when it was read from `text`; nothing otherwise (none, or the file changed).
std::optional<PreparedQueue> take_preloaded(const std::string& text) {
    Preload& p = preload();
    std::future<PreparedQueue> queue;
    {
        std::lock_guard lock(p.mutex);
        if (!p.queue.valid()) return std::nullopt;
        queue = std::move(p.queue);
    }
    PreparedQueue prepared = queue.get();  // at most the rest of the read
    if (prepared.text != text) return std::nullopt;
    return prepared;
}

}  // namespace

void LeaderboardClient::preload_pending_scores() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    // No threads to read on: the first client reads the queue itself.
#else
    Preload& p = preload();
    std::lock_guard lock(p.mutex);
    if (p.queue.valid()) return;
    auto text = engine::read_text_file(PENDING_SCORES_PATH);
    if (!text || text->size() <= MAX_PENDING_SCORES_BYTES / 8) return;  // quick enough where it is
    p.queue = std::async(std::launch::async, [text = std::move(*text)]() mutable { return prepare_queue(std::move(text)); });
#endif
}

void LeaderboardClient::_load_pending_scores() {
    _pending_scores.clear();
    auto text = engine::read_text_file(PENDING_SCORES_PATH);
    if (!text) {
        _requeue_settings_refusals();
        return;
    }
    // The queue as this program last wrote it needs no second parse (each screen's client reads it).
    QueueCache& cache = queue_cache();
    if (!cache.text.empty() && *text == cache.text) {
        _pending_scores = cache.records;
        _requeue_settings_refusals();
        return;
    }
    // What can be read is kept: one damaged byte or record must not empty the whole queue, since
    // the next save would then drop every unsent battle. The damaged file is kept aside before
    // the next save replaces it.
    std::optional<PreparedQueue> preloaded = take_preloaded(*text);
    PreparedQueue queue = preloaded ? std::move(*preloaded) : prepare_queue(std::move(*text));
    if (queue.unreadable || queue.damaged || queue.dropped) engine::note_damaged_file(PENDING_SCORES_PATH);
    if (queue.damaged) {
        engine::log_warning("Pending leaderboard scores were damaged; kept " + std::to_string(queue.records.size()) +
                            " readable records.");
    }
    // Elements that are no records with an id cannot be sent or matched to an answer; they were
    // left out and vanish from the file at its next write (the file is kept aside first).
    _pending_scores = std::move(queue.records);
    if (queue.cut_from > 0) {
        engine::log_warning("The leaderboard queue was over its limit of " + std::to_string(MAX_PENDING_SCORES_BYTES) +
                            " bytes; kept " + std::to_string(_pending_scores.size()) + " of " +
                            std::to_string(queue.cut_from) + " unsent scores: each location's best and the newest.");
        _save_pending_scores();  // cut down now, while it reads
    } else if (!queue.unreadable) {
        cache.text = std::move(queue.text);
        cache.records = _pending_scores;
    }
    _requeue_settings_refusals();
}

void LeaderboardClient::_set_aside_refused_record(const std::string& reason) {
    const auto refused = std::find_if(_pending_scores.begin(), _pending_scores.end(),
                                      [this](const nlohmann::json& r) { return submission_id_of(r) == _active_submission_id; });
    if (refused == _pending_scores.end()) return;

    // The refused file as it stands, read as forgivingly as the queue (and kept aside if damaged).
    std::vector<nlohmann::json> kept;
    if (const auto text = engine::read_text_file(REFUSED_SCORES_PATH)) {
        auto read = engine::read_json_array_elements(*text, QUEUE_READ_LIMITS);
        if (!read || read->damaged) engine::note_damaged_file(REFUSED_SCORES_PATH);
        if (read) kept = std::move(read->elements);
    }
    // A record already there (sent again by a client that read the queue before this one set the
    // record aside) is not added twice.
    const bool known = std::any_of(kept.begin(), kept.end(), [this](const nlohmann::json& entry) {
        const auto record = entry.is_object() ? entry.find("record") : entry.end();
        return record != entry.end() && is_sendable_record(*record) && submission_id_of(*record) == _active_submission_id;
    });
    if (!known) {
        kept.push_back({{"refused_at", engine::format_date_time(engine::local_date_time())},
                        {"reason", reason},
                        {"record", std::move(*refused)}});
    }
    // Within its limit, the newest kept: what the game writes it can read back.
    std::size_t bytes = 2;
    for (const nlohmann::json& entry : kept) bytes += engine::to_json_text(entry).size() + 1;
    std::size_t dropped = 0;
    while (bytes > MAX_REFUSED_SCORES_BYTES && dropped + 1 < kept.size())
        bytes -= engine::to_json_text(kept[dropped++]).size() + 1;
    if (dropped > 0) {
        kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(dropped));
        engine::log_warning("The refused leaderboard scores reached their limit of " +
                            std::to_string(MAX_REFUSED_SCORES_BYTES) + " bytes; dropped the oldest " +
                            std::to_string(dropped) + ".");
    }
    _pending_scores.erase(refused);
    engine::log_warning("The leaderboard refused a queued score (" + reason + "); it was moved to " +
                        std::string(REFUSED_SCORES_PATH) + ".");
    // Both files land together or neither does: the record is always in exactly one of them.
    engine::SaveGroup both;
    engine::queue_json_save(REFUSED_SCORES_PATH, nlohmann::json(std::move(kept)), std::string(REFUSED_SAVE_WARNING));
    _save_pending_scores();
}

void LeaderboardClient::_defer_record(const std::string& reason) {
    const auto held = std::find_if(_pending_scores.begin(), _pending_scores.end(),
                                   [this](const nlohmann::json& r) { return submission_id_of(r) == _active_submission_id; });
    if (held == _pending_scores.end()) return;
    // Said once a flush: a banned client's hundreds of records would otherwise fill the log.
    if (_deferred_ids.empty())
        engine::log_warning("The leaderboard did not take a queued score under its current settings (" + reason +
                            "); it stays queued and is sent again later.");
    _deferred_ids.insert(_active_submission_id);
    std::rotate(held, held + 1, _pending_scores.end());  // behind the others, in its order
    _save_pending_scores();
}

// Records that an earlier version of the game set aside for good when the service refused them
// only for its own settings go back into the queue, behind the rest, once on this device.
void LeaderboardClient::_requeue_settings_refusals() {
    if (!engine::file_exists(REFUSED_SCORES_PATH)) return;
    engine::IniFile client_file = load_client_file();
    const engine::IniValue* done = client_file.find(CLIENT_SECTION, CLIENT_REFUSALS_REQUEUED_KEY);
    if (done != nullptr && engine::ini_to_bool(*done, false)) return;
    const auto text = engine::read_text_file(REFUSED_SCORES_PATH);
    if (!text) return;

    auto read = engine::read_json_array_elements(*text, QUEUE_READ_LIMITS);
    if (!read) return;  // not an array: the next refusal keeps it aside as damaged
    std::vector<nlohmann::json> kept;
    int requeued = 0;
    for (nlohmann::json& entry : read->elements) {
        const auto reason = entry.is_object() ? entry.find("reason") : entry.end();
        const auto record = entry.is_object() ? entry.find("record") : entry.end();
        const bool settings = reason != entry.end() && reason->is_string() && record != entry.end() &&
                              is_sendable_record(*record) &&
                              is_settings_refusal_reason(reason->get_ref<const std::string&>(), *record);
        if (!settings) {
            kept.push_back(std::move(entry));
            continue;
        }
        const std::string& id = submission_id_of(*record);
        const bool queued = std::any_of(_pending_scores.begin(), _pending_scores.end(),
                                        [&](const nlohmann::json& r) { return submission_id_of(r) == id; });
        if (!queued) _pending_scores.push_back(std::move(*record));
        ++requeued;
    }
    std::string id;
    ensure_client_id(client_file, id);
    client_file.set(CLIENT_SECTION, CLIENT_REFUSALS_REQUEUED_KEY, true);
    engine::SaveGroup together;  // each record in exactly one of the files, and the mark with them
    if (requeued > 0) {
        if (read->damaged) engine::note_damaged_file(REFUSED_SCORES_PATH);
        engine::log_info("Put back into the leaderboard queue " + std::to_string(requeued) +
                         " scores set aside only for the service's settings.");
        engine::queue_json_save(REFUSED_SCORES_PATH, nlohmann::json(std::move(kept)), std::string(REFUSED_SAVE_WARNING));
        _save_pending_scores();
    }
    engine::queue_ini_save(CLIENT_ID_PATH, client_file, "");
}

void LeaderboardClient::_save_pending_scores() {
    std::string text = engine::to_json_text(nlohmann::json(_pending_scores)) + "\n";
    if (text.size() > MAX_PENDING_SCORES_BYTES) {
        const std::size_t before = _pending_scores.size();
        // Down to three quarters, so that the victories that follow do not each cut again.
        _pending_scores = keep_within(std::move(_pending_scores), MAX_PENDING_SCORES_BYTES / 4 * 3);
        text = engine::to_json_text(nlohmann::json(_pending_scores)) + "\n";
        engine::log_warning("The leaderboard queue reached its limit of " + std::to_string(MAX_PENDING_SCORES_BYTES) +
                            " bytes; kept " + std::to_string(_pending_scores.size()) + " of " + std::to_string(before) +
                            " unsent scores: each location's best and the newest.");
    }
    QueueCache& cache = queue_cache();
    cache.text = text;
    cache.records = _pending_scores;
    engine::queue_save(PENDING_SCORES_PATH, std::move(text), std::string(SAVE_WARNING));
}

}  // namespace skyrend
