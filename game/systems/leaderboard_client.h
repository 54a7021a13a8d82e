#pragma once
// The online leaderboard: fetching the table of best scores, and sending each won battle's
// score through an offline queue on disk (save://pending_scores.json), oldest first, one
// request at a time. A record the service refuses for good (a malformed record: HTTP 400, 413 or
// 422 with the service's own answer) is moved out of the queue, so the records behind it still
// go, into save://refused_scores.json beside it, where it can be mended by hand. A record the
// service does not take under its current settings (409: a location or a score its settings do
// not allow; 403: a banned client) stays queued behind the others and goes again later.
// Also the device's identity (save://client_id.cfg: the client id and the
// campaign data version this device last agreed to) and its platform name, which need no client.
//
// A client is a short-lived node: a screen creates one as its child for one job, listens to
// its events and lets it go once it has the answer. Leaving the screen drops a request in
// flight; records not yet accepted stay in the queue file for the next flush.
//
//   auto& client = create_child<LeaderboardClient>();
//   client.free_when_done(LeaderboardJob::fetch);                 // queue_free on either answer
//   client.leaderboard_loaded.connect(*this, [this](const nlohmann::json& data) { _fill_panel(data); });
//   client.fetch_leaderboard();
//
//   auto& sender = create_child<LeaderboardClient>();
//   sender.free_when_done(LeaderboardJob::submit);
//   sender.queue_location_score(location, final_score, campaign_total, stats);
//
//   const std::string id = LeaderboardClient::get_client_id();    // class-level, no node needed
//
// Contents: identity and platform (class-level) · service settings · the client node.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "engine/core/weak_ref.h"
#include "engine/net/http_client.h"

namespace engine {
class HttpRequest;
}

namespace skyrend {

/// The service's answer when it counts as a success: an HTTP status from 200 to 299 whose body
/// is a JSON object (within the JSON limits) holding `ok: true`; nothing for any other answer.
[[nodiscard]] std::optional<nlohmann::json> accepted_service_answer(engine::HttpResultKind kind, int status,
                                                                    std::string_view body);

/// Why the service refused a submission for good: a status of 400, 413 or 422 whose body is the
/// service's own answer (a JSON object with `ok: false`), as "HTTP <status>: <its error text>".
/// Nothing for every other answer: server errors, 401, 403, 409, 429, a proxy's page, network
/// failures and time-outs leave the record queued for a later flush.
[[nodiscard]] std::optional<std::string> permanent_refusal(engine::HttpResultKind kind, int status,
                                                           std::string_view body);

/// Why the service did not take a well-formed record under its current settings: 409 (a location
/// its campaign lacks, a score over its max_score) or 403 (this client is banned), with the
/// service's own answer, as "HTTP <status>: <its error text>". Such a record stays queued.
[[nodiscard]] std::optional<std::string> settings_refusal(engine::HttpResultKind kind, int status,
                                                          std::string_view body);

/// True when a reason stored in the refused-scores file tells of the service's settings rather
/// than a malformed record: a 403 or 409, `max_score`, a location the service's campaign lacks or
/// numbers differently, or a whole number of the record over the service's limit.
[[nodiscard]] bool is_settings_refusal_reason(std::string_view reason, const nlohmann::json& record);

/// The one job a client is made for; decides which events end it (see `free_when_done`).
enum class LeaderboardJob {
    submit,  ///< queue a score: ends on score_submitted, score_refused or score_submit_failed (the battle)
    flush,   ///< send the queue: ends on pending_queue_flushed or score_submit_failed (menus, map)
    fetch,   ///< read the table: ends on leaderboard_loaded or leaderboard_failed (map)
    replay,  ///< fetch a kept replay: ends on replay_loaded or replay_failed (map's WATCH)
};

class LeaderboardClient : public engine::Node {
public:
    static constexpr std::string_view CLIENT_ID_PATH = "save://client_id.cfg";
    static constexpr std::string_view CLIENT_SECTION = "client";
    static constexpr std::string_view CLIENT_ID_KEY = "id";
    static constexpr std::string_view CLIENT_CAMPAIGN_DATA_VERSION_KEY = "campaign_data_version";
    static constexpr std::string_view PENDING_SCORES_PATH = "save://pending_scores.json";
    /// Records the service refused for good, oldest first: a JSON array of
    /// {"refused_at", "reason", "record"}, where "record" is the queue element as it was sent.
    static constexpr std::string_view REFUSED_SCORES_PATH = "save://refused_scores.json";
    /// `[client]` key marking that records set aside for the service's settings went back into
    /// the queue (done once per device).
    static constexpr std::string_view CLIENT_REFUSALS_REQUEUED_KEY = "settings_refusals_requeued";
    /// The most the queue file holds, bytes of JSON (some hundreds of records, read back in a
    /// few milliseconds). Past it, each location's best score stays, then the newest records.
    static constexpr std::size_t MAX_PENDING_SCORES_BYTES = 1u << 20;
    /// The most the refused-scores file holds, bytes of JSON; past it the oldest entries go.
    static constexpr std::size_t MAX_REFUSED_SCORES_BYTES = 256u << 10;
    /// The value of `[leaderboard] api_key` that marks a key never filled in; counts as empty.
    static constexpr std::string_view API_KEY_PLACEHOLDER = "PUT_YOUR_SERVER_KEY_HERE_NOW";
    /// Whole-request limit of every fetch and submission, seconds.
    static constexpr double REQUEST_TIMEOUT_SECONDS = 10.0;
    /// What replay_failed says, short enough for the map to show as it is.
    static constexpr std::string_view REPLAY_OFFLINE_TEXT = "OFFLINE: THE REPLAY COULD NOT BE FETCHED";
    static constexpr std::string_view REPLAY_NOT_FOUND_TEXT = "THE SERVICE NO LONGER HOLDS THIS REPLAY";
    static constexpr std::string_view REPLAY_UNAVAILABLE_TEXT = "THE REPLAY COULD NOT BE FETCHED";

    // --- identity and platform (class-level) --------------------------------------------
    /// This device's client id ("<unix seconds>-<random u32>"): the stored one, or a new one made,
    /// saved and returned. When the file cannot be written every call makes a new id.
    static std::string get_client_id();
    /// `[client] campaign_data_version` of the identity file; `default_version` when the file does
    /// not load or lacks the key.
    static int get_client_campaign_data_version(int default_version = 0);
    /// Stores max(version, 1) as the agreed campaign data version, making a client id first if
    /// none is stored. A failed save is not reported.
    static void set_client_campaign_data_version(int version);
    /// Starts reading a large queue file off the main thread, for the first client to take
    /// (start-up; a queue from before its limit takes a fifth of a second to read).
    static void preload_pending_scores();
    /// Makes CampaignState::new_game record its campaign data version through
    /// set_client_campaign_data_version. Done by this module when the program starts.
    static void connect_campaign_state();
    /// "web", "android", "windows", "macos", "linux" or "unknown"; a web build is "web" whatever
    /// system runs the browser.
    static std::string get_device_platform();

    // --- service settings (read from game.ini at each call) ------------------------------
    /// `[leaderboard] api_base_url` with one trailing "/" removed; "" when none is configured.
    static std::string api_base_url();
    /// Where a record finds its battle's replay: the file's bytes for the battle just won at the
    /// location with the score, or empty for none. A record with one carries it as `replay`
    /// (base64), which a service that checks replays plays back; others ignore it.
    using ReplayProvider = std::function<std::string(int location_id, std::int64_t location_score)>;
    static void set_replay_provider(ReplayProvider provider);
    /// The base address, "/" and `file_name` ("leaderboard.php"); "" when there is no base address.
    static std::string endpoint_url(std::string_view file_name);
    /// True when `[leaderboard] enabled` is true and the trimmed `[leaderboard] api_key` is neither
    /// empty nor the placeholder.
    static bool _is_enabled();

    // --- the client node -----------------------------------------------------------------
    /// Runs during the world pause, so an answer never waits for the battle to resume.
    explicit LeaderboardClient(std::string name = "LeaderboardClient");
    ~LeaderboardClient() override;

    /// Reads the client id and the queue file (once per client).
    void _enter_tree() override;

    /// Requests the table; answers with leaderboard_loaded or leaderboard_failed (at once when
    /// disabled, without an address, or while this client's previous fetch is in flight).
    void fetch_leaderboard();

    /// Asks the service for the replay kept with its stored record `submission_id` (the table's
    /// `submission_id` beside a best with `has_replay`); answers with replay_loaded (the replay
    /// file's bytes) or replay_failed (a short reason, one of the REPLAY_*_TEXT).
    void fetch_replay(std::int64_t submission_id);

    /// Builds a submission record for location number `location_id` (from 1) with the battle's
    /// final score, the campaign total and the statistics record (an object; empty when omitted),
    /// appends it to the queue, saves the queue file and flushes.
    void queue_location_score(int location_id, std::int64_t location_score, std::int64_t campaign_total,
                              const nlohmann::json& stats = nlohmann::json::object());

    /// Queues the best result of a day's daily challenge (`daily_date` "YYYY-MM-DD", the battle
    /// fought at `location_id`, won or lost) with its replay's bytes (empty for none), in the same
    /// queue as the campaign's records; it goes to submit-daily.php. A record of the same day
    /// still waiting is replaced by this better one. Flushes.
    void queue_daily_score(const std::string& daily_date, int location_id, std::int64_t score, bool won,
                           const std::string& replay, const nlohmann::json& stats = nlohmann::json::object());

    /// Sends the queued records one at a time, oldest first, until the queue is empty (then
    /// pending_queue_flushed) or one is not accepted (score_submit_failed, the record stays first).
    /// A record refused for good (see `permanent_refusal`) moves to REFUSED_SCORES_PATH with a
    /// warning (score_refused), and the chain goes on. A record the service does not take under
    /// its current settings (see `settings_refusal`) moves behind the others (score_deferred) and
    /// the chain goes on; once only such records are left, score_submit_failed. Does nothing
    /// while a submission of this client is in flight.
    void flush_pending_scores();

    /// Makes this client remove itself (at the end of the frame) on the events that end `job`.
    void free_when_done(LeaderboardJob job);

    /// The whole-request limit for later requests, seconds (default REQUEST_TIMEOUT_SECONDS).
    void set_request_timeout(double seconds) { _request_timeout_seconds = seconds; }

    /// This client's copy of the queue, oldest first; valid until the queue next changes.
    const std::vector<nlohmann::json>& pending_scores() const { return _pending_scores; }
    /// The id this client sends its records with ("" until it has entered the tree or queued one).
    const std::string& client_id() const { return _client_id; }
    /// True while a submission of this client is in flight.
    bool is_flush_in_progress() const { return _flush_in_progress; }

    /// The table arrived; `data` is the whole response object, valid during the emit only.
    engine::Signal<const nlohmann::json&> leaderboard_loaded;
    /// The fetch did not succeed.
    engine::Signal<> leaderboard_failed;
    /// A kept replay arrived: the file's bytes, valid during the emit only.
    engine::Signal<const std::string&> replay_loaded;
    /// No replay: offline, none kept (404), or an answer that holds none; the reason to show.
    engine::Signal<const std::string&> replay_failed;
    /// The service did not take the record under its current settings (see `settings_refusal`):
    /// it moved behind the others and the chain goes on; it is sent again at a later flush.
    engine::Signal<> score_deferred;
    /// One queued record was accepted and removed from the queue.
    engine::Signal<> score_submitted;
    /// The oldest queued record was refused for good and moved out of the queue, to the
    /// refused-scores file.
    engine::Signal<> score_refused;
    /// Sending stopped: disabled, or a submission was not started or not accepted (and may be
    /// accepted later: it stays first in the queue).
    engine::Signal<> score_submit_failed;
    /// The queue is empty.
    engine::Signal<> pending_queue_flushed;

private:
    void _ensure_loaded();
    nlohmann::json _build_submission_record(int location_id, std::int64_t location_score,
                                            std::int64_t campaign_total, const nlohmann::json& stats) const;
    engine::HttpRequest& _request_node(engine::WeakRef<engine::HttpRequest>& slot, const char* name);
    void _on_leaderboard_completed(engine::HttpResultKind kind, int status, const std::string& body);
    void _on_replay_completed(engine::HttpResultKind kind, int status, const std::string& body);
    void _on_submit_completed(engine::HttpResultKind kind, int status, const std::string& body);
    void _set_aside_refused_record(const std::string& reason);
    void _defer_record(const std::string& reason);
    void _requeue_settings_refusals();
    void _send_next();
    void _continue_flush();
    void _load_pending_scores();
    void _save_pending_scores();

    std::string _client_id;
    std::vector<nlohmann::json> _pending_scores;
    engine::WeakRef<engine::HttpRequest> _leaderboard_request;
    engine::WeakRef<engine::HttpRequest> _submit_request;
    engine::WeakRef<engine::HttpRequest> _replay_request;
    std::string _active_submission_id;
    std::set<std::string> _deferred_ids;  // held back by the service's settings in this flush
    bool _flush_in_progress = false;
    bool _loaded = false;
    double _request_timeout_seconds = REQUEST_TIMEOUT_SECONDS;
};

}  // namespace skyrend
