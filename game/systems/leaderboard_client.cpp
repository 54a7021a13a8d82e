#include "game/systems/leaderboard_client.h"

// [SECTION] helpers · identity and platform · service settings · client node: lifetime, fetch,
// queue and flush, the queue file

#include <algorithm>
#include <cstdint>
#include <limits>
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

std::string base64_text(const std::string& bytes) {
    static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const unsigned b0 = static_cast<unsigned char>(bytes[i]);
        const unsigned b1 = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        const unsigned b2 = i + 2 < bytes.size() ? static_cast<unsigned char>(bytes[i + 2]) : 0;
        const unsigned n = (b0 << 16) | (b1 << 8) | b2;
        out.push_back(ALPHABET[(n >> 18) & 63]);
        out.push_back(ALPHABET[(n >> 12) & 63]);
        out.push_back(i + 1 < bytes.size() ? ALPHABET[(n >> 6) & 63] : '=');
        out.push_back(i + 2 < bytes.size() ? ALPHABET[n & 63] : '=');
    }
    return out;
}
}  // namespace

void LeaderboardClient::set_replay_provider(ReplayProvider provider) { replay_provider() = std::move(provider); }

namespace {

constexpr std::string_view LEADERBOARD_FILE = "leaderboard.php";
constexpr std::string_view SUBMIT_FILE = "submit-score.php";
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

std::optional<std::string> permanent_refusal(engine::HttpResultKind kind, int status, std::string_view body) {
    // Only a refusal of the record itself: the same bytes would be refused again. Anything that
    // can pass later (the key, the rate, the server, the network) is not one.
    if (kind != engine::HttpResultKind::success || (status != 400 && status != 413 && status != 422))
        return std::nullopt;
    // A proxy's or a portal's page with the same status says nothing about the record.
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
        if (!replay.empty()) record["replay"] = base64_text(replay);
    }
    return record;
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
    if (_pending_scores.empty()) {
        pending_queue_flushed.emit();
        return;
    }
    if (!_is_enabled()) {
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

    const std::string url = endpoint_url(SUBMIT_FILE);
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
        flush_pending_scores();
    }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] client node: the queue file
// ---------------------------------------------------------------------------------------------

void LeaderboardClient::_load_pending_scores() {
    _pending_scores.clear();
    const auto text = engine::read_text_file(PENDING_SCORES_PATH);
    if (!text) return;
    // What can be read is kept: one damaged byte or record must not empty the whole queue, since
    // the next save would then drop every unsent battle. The damaged file is kept aside before
    // the next save replaces it.
    auto queue = engine::read_json_array_elements(*text);
    if (!queue) {
        engine::note_damaged_file(PENDING_SCORES_PATH);
        return;
    }
    if (queue->damaged) {
        engine::note_damaged_file(PENDING_SCORES_PATH);
        engine::log_warning("Pending leaderboard scores were damaged; kept " + std::to_string(queue->elements.size()) +
                            " readable records.");
    }
    // Elements that are no records with an id cannot be sent or matched to an answer; they are
    // left out here and vanish from the file at its next write (the file is kept aside first).
    for (nlohmann::json& record : queue->elements) {
        if (is_sendable_record(record)) _pending_scores.push_back(std::move(record));
        else engine::note_damaged_file(PENDING_SCORES_PATH);
    }
}

void LeaderboardClient::_set_aside_refused_record(const std::string& reason) {
    const auto refused = std::find_if(_pending_scores.begin(), _pending_scores.end(),
                                      [this](const nlohmann::json& r) { return submission_id_of(r) == _active_submission_id; });
    if (refused == _pending_scores.end()) return;

    // The refused file as it stands, read as forgivingly as the queue (and kept aside if damaged).
    std::vector<nlohmann::json> kept;
    if (const auto text = engine::read_text_file(REFUSED_SCORES_PATH)) {
        auto read = engine::read_json_array_elements(*text);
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
    _pending_scores.erase(refused);
    engine::log_warning("The leaderboard refused a queued score (" + reason + "); it was moved to " +
                        std::string(REFUSED_SCORES_PATH) + ".");
    // Both files land together or neither does: the record is always in exactly one of them.
    engine::SaveGroup both;
    engine::queue_json_save(REFUSED_SCORES_PATH, nlohmann::json(std::move(kept)), std::string(REFUSED_SAVE_WARNING));
    _save_pending_scores();
}

void LeaderboardClient::_save_pending_scores() const {
    const nlohmann::json queue(_pending_scores);
    engine::queue_json_save(PENDING_SCORES_PATH, queue, std::string(SAVE_WARNING));
}

}  // namespace skyrend
