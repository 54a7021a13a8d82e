/*
 * Serves the leaderboard over HTTP: takes in battle records, answers the table, stored replays and
 * version checks, and reports health and metrics. _handle picks a method by path, and the answer
 * goes out through an HttpResponder, often later, from a pool job, a replay check or a batch
 * writer. Table fetches, submissions and version checks share one snapshot of the database, kept
 * by _with_snapshot and _refresh_snapshot; a stored submission raises generation_, which makes the
 * snapshot too old for later table fetches. bind() must succeed before run(), since it opens the
 * log and the port and sets the server id that refreshes announce.
 */
#include "server/leaderboard_service.h"

// Contents: answers · set-up · running and stopping · routing · the table in memory ·
// submit-score.php · leaderboard.php · replay.php · version.php

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "server/plain_text.h"

namespace skyrend::server {

// ---------------------------------------------------------------------------------------------
// answers
// ---------------------------------------------------------------------------------------------

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr std::size_t MAX_BODY_BYTES = 64 * 1024;
constexpr std::size_t MAX_CLIENT_ID_BYTES = 64;
constexpr std::size_t MAX_QUEUED_READS = 4096;
constexpr std::size_t MAX_KNOWN_CLIENTS = 200'000;
// The most replay bytes kept with a record for replay.php: some twenty minutes of a busy battle
// (about 1.2 KB a minute). A record with a longer one is still stored, without it.
constexpr std::size_t MAX_STORED_REPLAY_BYTES = 32 * 1024;

std::string json_text(const Json& body) {
    // Stored texts are checked UTF-8, but an operator's setting may not be: replace, never throw.
    return body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

HttpResponse with_body(HttpResponse response, int status, const Json& body) {
    response.status = status;
    response.body = json_text(body);
    return response;
}

HttpResponse refusal(HttpResponse response, int status, const std::string& error) {
    return with_body(std::move(response), status, Json{{"ok", false}, {"error", error}});
}

/// Every 429 says when to come back.
HttpResponse too_many(HttpResponse response, double wait_seconds, const std::string& error) {
    // Whole seconds, rounded up and at least 1: a wait of 2.3 becomes 3 and a wait of 0 becomes 1,
    // so a client isn't told to come back too early.
    response.headers.emplace_back("Retry-After",
                                  std::to_string(std::max<long long>(1, std::llround(std::ceil(wait_seconds)))));
    return refusal(std::move(response), 429, error);
}

std::int64_t unix_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool is_printable_ascii(std::string_view text) {
    for (const char c : text) {
        // The space, 0x20, is refused too. Bytes from 0x80 up fail on either kind of char:
        // negative where it is signed, above 0x7E where it is not. Empty text passes.
        if (c < 0x21 || c > 0x7E) return false;
    }
    return true;
}

// The HTTP layer's refusals are counted as the first kinds of the service's.
static_assert(static_cast<int>(HttpRefusal::connections) == static_cast<int>(Refusal::connections));
// The constructor's refused hook casts one enum to the other by number, so a shift between the two
// would count refusals under the wrong kind.
static_assert(static_cast<int>(HttpRefusal::method_not_allowed) == static_cast<int>(Refusal::method_not_allowed));
static_assert(static_cast<int>(HttpRefusal::request_timeout) == static_cast<int>(Refusal::request_timeout));
static_assert(HTTP_REFUSAL_KINDS == static_cast<std::size_t>(Refusal::submissions_per_address));

HttpLimits limits_of(const ServerConfig& config) {
    HttpLimits limits = config.http;
    limits.max_body_bytes = MAX_BODY_BYTES;
    // Behind a proxy every connection comes from the proxy's address: only the cap in all holds.
    if (config.trust_forwarded_for) limits.max_connections_per_address = limits.max_connections;
    return limits;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// set-up
// ---------------------------------------------------------------------------------------------

LeaderboardService::LeaderboardService(ServerConfig config, ScoreDatabase& database)
    : config_(std::move(config)),
      database_(database),
      pool_(config_.threads, MAX_QUEUED_READS),
      writer_(
          database, 512,
          [this](std::size_t size, double ms, bool committed) { metrics_.batch(Writer::submissions, size, ms, committed); },
          [this](const std::string& error) {
              metrics_.database_error();
              errors_.report("storing submissions", error);
          }),
      client_versions_(
          [&database](const std::vector<ClientVersion>& batch) {
              std::vector<std::pair<std::string, std::int64_t>> rows;
              rows.reserve(batch.size());
              for (const ClientVersion& c : batch) rows.emplace_back(c.client_id, c.version);
              // The whole batch is stamped with the time of its last check; the clock is read only
              // for an empty batch.
              return database.remember_client_versions(rows, batch.empty() ? unix_now() : batch.back().now);
          },
          512,
          [this](std::size_t size, double ms, bool committed) {
              metrics_.batch(Writer::client_versions, size, ms, committed);
          },
          [this](const std::string& error) {
              metrics_.database_error();
              errors_.report("storing client versions", error);
          }),
      client_limiter_(config_.client_limit),
      address_limiter_(config_.address_limit),
      version_limiter_(config_.address_limit),
      fetch_limiter_(config_.fetch_limit),
      http_(limits_of(config_), config_.io_threads,
            {{"/submit-score.php", {"POST", "OPTIONS"}},
             {"/leaderboard.php", {"GET", "OPTIONS"}},
             {"/version.php", {"GET", "OPTIONS"}},
             {"/replay.php", {"GET", "OPTIONS"}},
             {"/submit-daily.php", {"POST", "OPTIONS"}},
             {"/daily.php", {"GET", "OPTIONS"}},
             {"/healthz", {"GET"}},
             {"/metrics", {"GET"}}},
            HttpHooks{
                .handle = [this](HttpRequest& req, HttpResponder respond) { _handle(req, std::move(respond)); },
                .error_response =
                    [](int status, std::string_view error) {
                        HttpResponse r;
                        r.headers.emplace_back("Cache-Control", "no-store");
                        return refusal(std::move(r), status, std::string(error));
                    },
                .answered =
                    [this](const HttpRequest& req, int status, double ms) {
                        metrics_.request(req.path, status, ms);
                        // log_ is created in bind(), so it is tested first. The address is the one
                        // the limiters use, which behind a trusted proxy isn't the peer's.
                        if (log_) log_->write(_sender_address(req), req.method, req.path, status, ms);
                    },
                // The layer's refusals are the first kinds of the service's, in the same order.
                .refused = [this](HttpRefusal kind) { metrics_.refused(static_cast<Refusal>(kind)); },
            }) {
    config_.rules.max_body_bytes = MAX_BODY_BYTES;
    // replays_ stays null when checking is off, and _submit tests that pointer to choose its path.
    // The wall-clock limit is three times the CPU limit: 10 seconds allow 30.
    if (config_.verify_replays) {
        replays_ = std::make_unique<ReplayVerifier>(ReplayVerifierOptions{
            .game_binary = config_.game_binary,
            .pack_dir = config_.pack_dir,
            .workers = config_.replay_workers,
            .queue_limit = config_.replay_queue,
            .cpu_seconds = config_.replay_cpu_seconds,
            .wall_seconds = config_.replay_cpu_seconds * 3,
        });
    }
}

// The HTTP layer stops first, as it brings in new work. run() stops the two writers as well, so
// after a finished run() they are stopped a second time here.
LeaderboardService::~LeaderboardService() {
    stop();
    writer_.stop();
    client_versions_.stop();
    pool_.stop();
}

// error must come in empty, since any text in it after the log is opened is taken for a failure.
// The server id comes last because it uses the port the HTTP layer reports after binding.
bool LeaderboardService::bind(std::string& error) {
    log_ = std::make_unique<AccessLog>(config_.access_log, &error);
    if (!error.empty()) return false;
    if (!http_.bind(config_.listen_host, config_.listen_port, error)) return false;
    char host[256] = {};
    // The buffer starts zeroed and gethostname gets one byte less, so the name stays terminated
    // even when it is cut. If the call fails, the listen address stands in.
    if (::gethostname(host, sizeof host - 1) != 0) std::snprintf(host, sizeof host, "%s", config_.listen_host.c_str());
    server_id_ = std::string(host) + ":" + std::to_string(http_.port());
    return true;
}

// ---------------------------------------------------------------------------------------------
// running and stopping
// ---------------------------------------------------------------------------------------------

void LeaderboardService::run() {
    http_.run();  // returns once every connection is answered and closed
    writer_.stop();  // everything accepted is committed before run() returns
    client_versions_.stop();
}

// Only ends the HTTP loop. run() then finishes the queued writes itself, so the caller of stop()
// doesn't wait for them here.
void LeaderboardService::stop() { http_.stop(); }

void LeaderboardService::reopen_logs() {
    if (log_) log_->reopen();
    errors_.reopen();
}

void LeaderboardService::flush_logs() {
    if (log_) log_->flush();
    errors_.flush();
}

// Counts the refusal under its kind before building the 429, so the limits show in the metrics
// too. base is moved from and can't be used afterwards.
HttpResponse LeaderboardService::_too_many(HttpResponse base, Refusal kind, double wait_seconds,
                                           const std::string& error) {
    metrics_.refused(kind);
    return too_many(std::move(base), wait_seconds, error);
}

std::int64_t LeaderboardService::campaign_data_version() {
    // No started campaign counts as 0, which leaves the setting. The higher one wins: with 3 in
    // the settings and 4 started the result is 4, so a started campaign takes effect at the next
    // table read.
    const std::int64_t started = database_.started_campaign_data_version().value_or(0);
    return std::max(config_.version.campaign_data_version, started);
}

// Gives the address for rate limits, the access log and stored records. The forwarded header
// counts only when the settings say so, since otherwise a client could choose its own address.
std::string LeaderboardService::_sender_address(const HttpRequest& req) const {
    if (config_.trust_forwarded_for) {
        if (const auto chain = req.header("x-forwarded-for")) {
            // The last entry is the one our own proxy added; earlier ones are the client's word.
            const std::size_t comma = chain->rfind(',');
            // A header with a single entry has no comma, so it is taken from 0. From a, b this
            // takes b; a blank last entry falls through to the peer's address.
            std::string last(chain->substr(comma == std::string_view::npos ? 0 : comma + 1));
            while (!last.empty() && last.front() == ' ') last.erase(last.begin());
            while (!last.empty() && last.back() == ' ') last.pop_back();
            if (!last.empty()) return last;
        }
    }
    return req.peer_address;
}

// ---------------------------------------------------------------------------------------------
// routing
// ---------------------------------------------------------------------------------------------

HttpResponse LeaderboardService::_cors(const HttpRequest& req) const {
    HttpResponse r;
    r.headers.emplace_back("Cache-Control", "no-store");
    const std::string origin(req.header("origin").value_or(""));
    if (!config_.allowed_origin.empty() && (config_.allowed_origin == "*" || origin == config_.allowed_origin)) {
        r.headers.emplace_back("Access-Control-Allow-Origin", config_.allowed_origin == "*" ? "*" : origin);
        // With a fixed allowed origin the headers depend on who asks, so a cache has to keep
        // answers for different origins apart.
        r.headers.emplace_back("Vary", "Origin");
        // The rest answers a browser's preflight, which may be reused for 600 seconds. X-API-Key
        // has to be listed or a page on another origin could not send it.
        if (req.method == "OPTIONS") {
            r.headers.emplace_back("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
            r.headers.emplace_back("Access-Control-Allow-Headers", "Content-Type, X-API-Key");
            r.headers.emplace_back("Access-Control-Max-Age", "600");
        }
    }
    return r;
}

void LeaderboardService::_handle(HttpRequest& req, HttpResponder respond) {
    HttpResponse base = _cors(req);
    // A preflight carries no key, so it is answered before the handlers and spends no token of a
    // rate limit.
    if (req.method == "OPTIONS") {
        base.status = 204;
        return respond(std::move(base));
    }
    if (req.path == "/submit-score.php") return _submit(req, std::move(respond), std::move(base));
    if (req.path == "/leaderboard.php") return _leaderboard(req, std::move(respond), std::move(base));
    if (req.path == "/replay.php") return _replay(req, std::move(respond), std::move(base));
    if (req.path == "/submit-daily.php") return _submit_daily(req, std::move(respond), std::move(base));
    if (req.path == "/daily.php") return _daily_board(req, std::move(respond), std::move(base));
    if (req.path == "/healthz") return _healthz(std::move(respond), std::move(base));
    if (req.path == "/metrics") return _metrics(req, std::move(respond), std::move(base));
    // Whatever matches no line above is answered as version.php. A path added to the constructor's
    // route table therefore needs its own line here.
    return _version(req, std::move(respond), std::move(base));
}

// ---------------------------------------------------------------------------------------------
// the table in memory
// ---------------------------------------------------------------------------------------------

// A fetch is answered from the snapshot while it is younger than READ_CACHE_LIFETIME and no
// submission has been stored since it was read. Otherwise one read of the database is made on
// the pool for every fetch waiting at that moment; a fetch that arrived after a submission was
// stored waits for a read that started after it.
void LeaderboardService::_with_snapshot(SnapshotUser use, bool any_generation) {
    // snapshot_mutex_ guards snapshot_, generation_, waiting_ and refreshing_ together. Callbacks
    // run with it released, as they may reach code that takes it again, such as
    // _invalidate_snapshot.
    std::unique_lock lock(snapshot_mutex_);
    const bool young = snapshot_ && Clock::now() - snapshot_->made < READ_CACHE_LIFETIME;
    // With any_generation a young snapshot will do even if submissions have been stored since.
    // Without it the generations must match: a snapshot of 7 is passed over once generation_ is 8,
    // however young.
    if (young && (any_generation || snapshot_->generation == generation_)) {
        // The copied pointer keeps this snapshot alive while use runs, even if a refresh replaces
        // snapshot_ meanwhile.
        std::shared_ptr<const Snapshot> current = snapshot_;
        lock.unlock();
        return use(std::move(current));
    }
    if (any_generation && snapshot_) {
        // A submission needs only the ban list: it goes on with the one in memory while a fresh
        // one is read, so submissions never wait for a read of the table.
        std::shared_ptr<const Snapshot> current = snapshot_;
        // The old flag is read before it is set, so of several callers only the one that found it
        // clear posts a refresh.
        const bool start = !refreshing_;
        refreshing_ = true;
        lock.unlock();
        if (start && !pool_.post([this] { _refresh_snapshot(); })) {
            std::lock_guard relock(snapshot_mutex_);
            // The pool took no job, so nothing else would clear the flag and later calls would
            // start no read. This caller still goes on with the old snapshot.
            refreshing_ = false;
        }
        return use(std::move(current));
    }
    // Each waiter is stored with the lowest generation that will satisfy it: 0 means any read will
    // do, otherwise it is the generation at arrival.
    waiting_.emplace_back(any_generation ? 0 : generation_, std::move(use));
    if (refreshing_) return;
    refreshing_ = true;
    lock.unlock();
    if (!pool_.post([this] { _refresh_snapshot(); })) {
        metrics_.refused(Refusal::busy);
        std::vector<std::pair<std::uint64_t, SnapshotUser>> all;
        {
            std::lock_guard relock(snapshot_mutex_);
            // Other fetches may have joined waiting_ while the lock was free, counting on this
            // refresh, so the whole list is taken and not just this caller's entry.
            all.swap(waiting_);
            refreshing_ = false;
        }
        // A null snapshot tells a user that nothing could be read; the handlers turn it into a
        // 503.
        for (auto& [generation, user] : all) user(nullptr);
    }
}

void LeaderboardService::_refresh_snapshot() {
    while (true) {
        std::uint64_t generation = 0;
        {
            std::lock_guard lock(snapshot_mutex_);
            // Taken before the database is read. A submission stored during the read raises
            // generation_, so the result counts as older than it even if the read happened to see
            // it.
            generation = generation_;
        }
        std::shared_ptr<const Snapshot> fresh = _build_snapshot(generation);
        std::vector<SnapshotUser> ready;
        bool more = false;
        {
            std::lock_guard lock(snapshot_mutex_);
            if (fresh) snapshot_ = fresh;  // older than the last submission, it still serves the ban list
            std::vector<std::pair<std::uint64_t, SnapshotUser>> later;
            for (auto& [since, user] : waiting_) {
                // After a read made at generation 7, waiters of 7 or lower are answered; one that
                // came at 8 stays for another round, as the submission behind it may not be in
                // this read.
                if (since <= generation) ready.push_back(std::move(user));
                else later.emplace_back(since, std::move(user));
            }
            waiting_.swap(later);
            more = !waiting_.empty();
            // Cleared under the same lock that found waiting_ empty. A fetch arriving later sees
            // the flag down and starts its own refresh; with two separate locks it could join the
            // list just as the loop ends.
            if (!more) refreshing_ = false;
        }
        // After a failed read fresh is null, so these waiters are refused, while snapshot_ keeps
        // the previous table for submissions to check bans against.
        for (auto& user : ready) user(fresh);
        if (!more) return;
    }
}

std::shared_ptr<const LeaderboardService::Snapshot> LeaderboardService::_build_snapshot(std::uint64_t generation) {
    auto snapshot = std::make_shared<Snapshot>();
    // Set before the reading starts, so the time the read takes counts towards the snapshot's age.
    snapshot->made = Clock::now();
    snapshot->generation = generation;
    try {
        ++table_reads_;
        // Read once and used for both the query and the answer, so the two name the same campaign
        // even if a new one starts meanwhile.
        const std::int64_t version = campaign_data_version();
        const LeaderboardTable table = database_.leaderboard(version, config_.rules.level_ids);
        for (std::string& id : database_.banned_clients()) snapshot->banned.insert(std::move(id));
        // Once a minute: which campaign this server's settings name, for new-campaign to tell.
        if (const std::int64_t now = unix_now(); now - announced_at_ >= 60) {
            database_.announce_server(server_id_, config_.version.campaign_data_version, now);
            // Moved on only after the announcement went through; if it throws, the next refresh
            // tries again. It needs no lock of its own because refreshing_ lets one build run at a
            // time.
            announced_at_ = now;
        }
        Json levels = Json::array();
        for (const LevelBest& level : table.levels) {
            // `verified`: the service played the battle's replay and it scored this; with
            // `has_replay`, replay.php?submission_id=<submission_id> answers it.
            levels.push_back({{"level_id", level.level_id},
                              {"player_name", level.best.player_name},
                              {"score", level.best.score},
                              {"verified", level.best.verified},
                              {"has_replay", level.best.has_replay},
                              {"submission_id", level.best.row_id}});
        }
        // With no scores yet the default record fills in, so global_best is present either way.
        const BestScore best = table.global_best.value_or(BestScore{});
        snapshot->campaign_data_version = version;
        snapshot->leaderboard_body = json_text(Json{{"ok", true},
                                                    {"campaign_data_version", version},
                                                    {"global_best", {{"player_name", best.player_name}, {"score", best.score}}},
                                                    {"levels", std::move(levels)}});
    } catch (const SqlError& error) {
        metrics_.database_error();
        errors_.report("reading the table", error.what());
        // An error in any database call above, the announcement included, discards the whole new
        // snapshot.
        return nullptr;
    }
    return snapshot;
}

void LeaderboardService::_invalidate_snapshot() {
    std::lock_guard lock(snapshot_mutex_);
    // Nothing is read here: the mismatch alone makes the snapshot too old for table fetches, so
    // many submissions between two fetches can share one read.
    ++generation_;
}

// ---------------------------------------------------------------------------------------------
// submit-score.php
// ---------------------------------------------------------------------------------------------

std::optional<HttpResponse> LeaderboardService::_refuse_sender(const HttpRequest& req, const std::string& address,
                                                               HttpResponse& base) {
    // The address is charged before the key is looked at, so requests with a wrong key use up
    // tokens too. base is moved from only when a refusal is returned; with nullopt the caller goes
    // on using it.
    if (!address_limiter_.try_take(address)) {
        return _too_many(std::move(base), Refusal::submissions_per_address, address_limiter_.seconds_until_token(address),
                         "too many submissions; try again later");
    }
    if (!config_.keys.accepts(std::string(req.header("x-api-key").value_or("")))) {
        return refusal(std::move(base), 401, "X-API-Key: missing or not accepted");
    }
    return std::nullopt;
}

// A submission passes the address limit, the key, validation, the client's own limit and the
// replay rules, in that order, and the first failure answers. What passes goes to
// _store_submission, directly or after its replay has been played.
void LeaderboardService::_submit(HttpRequest& req, HttpResponder respond, HttpResponse base) {
    const std::string address = _sender_address(req);
    if (auto refused = _refuse_sender(req, address, base)) return respond(std::move(*refused));
    SubmissionVerdict verdict = validate_submission(req.body, config_.rules);
    if (!verdict.accepted()) return respond(refusal(std::move(base), verdict.http_status(), verdict.error));
    // The client id is known only once the body has been validated, so this limit can't come
    // earlier. A refused body spends an address token but no client token.
    if (!client_limiter_.try_take(verdict.submission->client_id)) {
        return respond(_too_many(std::move(base), Refusal::submissions_per_client,
                                 client_limiter_.seconds_until_token(verdict.submission->client_id),
                                 "too many submissions; try again later"));
    }
    Submission& record = *verdict.submission;
    if (config_.require_replays && record.replay.empty())
        return respond(refusal(std::move(base), 422, "replay: this service needs the battle's replay"));
    if (replays_ && !record.replay.empty()) {
        // Played by the verifier's own workers; the answer continues from there.
        std::string replay = record.replay;  // the record keeps its copy, to be stored with it
        const ReplayClaim claim{static_cast<int>(record.level_number), record.score};
        // The callback may run after _submit has returned, so the record, the responder and the
        // reply live in one shared holder. The claim is built first because the record is moved
        // from here.
        auto pending = std::make_shared<std::tuple<Submission, HttpResponder, HttpResponse>>(
            std::move(record), std::move(respond), std::move(base));
        replays_->submit(std::move(replay), claim, [this, address, pending](ReplayCheckResult check) {
            auto& [held, answer, reply] = *pending;
            if (check.result == ReplayCheck::busy) return answer(refusal(std::move(reply), 503, check.reason));
            if (check.result == ReplayCheck::refused)
                return answer(refusal(std::move(reply), 422, "replay: " + check.reason));
            _store_submission(address, std::move(held), /*verified=*/true, std::move(answer), std::move(reply));
        });
        return;
    }
    // Reached when checking is off or the record has no replay, so the score is stored but marked
    // unverified.
    _store_submission(address, std::move(record), /*verified=*/false, std::move(respond), std::move(base));
}

void LeaderboardService::_store_submission(const std::string& address, Submission record, bool verified,
                                           HttpResponder respond, HttpResponse base) {
    // The replay is kept (for replay.php) as the base64 text it came in, unless it is too long.
    std::string replay_base64 =
        record.replay.empty() || record.replay.size() > MAX_STORED_REPLAY_BYTES ? std::string() : encode_base64(record.replay);
    // The size limit was tested on the decoded bytes: 32768 of them are still kept and become
    // 43692 characters of base64. The bytes are dropped here, as the writer gets the encoded text
    // instead.
    record.replay.clear();
    // The ban list comes with the table in memory (so a ban shows within a second on every server).
    _with_snapshot([this, address, verified, record = std::move(record), replay_base64 = std::move(replay_base64),
                    respond = std::move(respond), base = std::move(base)](std::shared_ptr<const Snapshot> snapshot) mutable {
        // Without a snapshot there is no ban list to check, so the submission is turned away and
        // not stored.
        if (!snapshot) {
            return respond(refusal(std::move(base), 503, "the scores database is unavailable; send it again later"));
        }
        if (snapshot->banned.contains(record.client_id)) {
            metrics_.refused(Refusal::banned_client);
            return respond(refusal(std::move(base), 403, "client_id: this client may not submit to this leaderboard"));
        }
        // The answer waits for the writer's outcome, so an ok isn't sent while the record is
        // merely queued. received_at is the time of this step, after any replay check.
        writer_.write({.record = std::move(record),
                       .address = address,
                       .received_at = unix_now(),
                       .verified = verified,
                       .replay_base64 = std::move(replay_base64)},
                      [this, respond = std::move(respond), base = std::move(base)](WriteOutcome outcome) mutable {
                          if (outcome == WriteOutcome::failed) {
                              return respond(refusal(std::move(base), 503,
                                                     "the scores database is unavailable; send it again later"));
                          }
                          // Raised before the answer goes out, so a client that fetches the table
                          // after its ok gets a read that started after its record was stored.
                          if (outcome == WriteOutcome::stored) _invalidate_snapshot();
                          // A repeated submission_id stores nothing new and is still accepted: the
                          // game sends a record again when the answer to the first copy was lost.
                          static const std::string OK_BODY = json_text(Json{{"ok", true}});
                          base.status = 200;
                          base.body = OK_BODY;
                          respond(std::move(base));
                      });
    }, /*any_generation=*/true);  // a submission needs only the ban list, not the newest table
}

// ---------------------------------------------------------------------------------------------
// leaderboard.php
// ---------------------------------------------------------------------------------------------

void LeaderboardService::_leaderboard(HttpRequest& req, HttpResponder respond, HttpResponse base) {
    const std::string address = _sender_address(req);
    if (!fetch_limiter_.try_take(address)) {
        return respond(_too_many(std::move(base), Refusal::fetches_per_address, fetch_limiter_.seconds_until_token(address),
                                 "too many leaderboard fetches; try again later"));
    }
    _with_snapshot([respond = std::move(respond), base = std::move(base)](std::shared_ptr<const Snapshot> snapshot) mutable {
        if (!snapshot) return respond(refusal(std::move(base), 503, "the scores database is unavailable"));
        base.status = 200;
        base.body = snapshot->leaderboard_body;
        respond(std::move(base));
    });
}

// ---------------------------------------------------------------------------------------------
// replay.php
// ---------------------------------------------------------------------------------------------

void LeaderboardService::_replay(HttpRequest& req, HttpResponder respond, HttpResponse base) {
    // A read like the table: no key, the same bucket per address as leaderboard fetches.
    const std::string address = _sender_address(req);
    if (!fetch_limiter_.try_take(address)) {
        return respond(_too_many(std::move(base), Refusal::fetches_per_address, fetch_limiter_.seconds_until_token(address),
                                 "too many leaderboard fetches; try again later"));
    }
    // The stored record's number, as the table's `submission_id` gives it: digits only.
    const std::string text = req.query_param("submission_id").value_or("");
    // Eighteen digits fit a signed 64-bit number, whose largest has nineteen, so parsing can't
    // overflow. The digit test also turns away +5 and -5, which parse_integer would take. 0 passes
    // it and is refused below.
    const bool digits = !text.empty() && text.size() <= 18 &&
                        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    const std::optional<std::int64_t> row_id = digits ? parse_integer(text) : std::nullopt;
    if (!row_id || *row_id < 1) {
        return respond(refusal(std::move(base), 400, "submission_id: must be a whole number from 1 to 999999999999999999"));
    }
    // Held by this method and by the job, so the responder is still at hand for the busy answer
    // when the pool refuses the job.
    auto shared = std::make_shared<std::pair<HttpResponder, HttpResponse>>(std::move(respond), std::move(base));
    const bool queued = pool_.post([this, shared, id = *row_id] {
        auto& [answer, reply] = *shared;
        try {
            const std::optional<StoredReplay> kept = database_.replay(id);
            if (!kept) return answer(refusal(std::move(reply), 404, "submission_id: no replay is kept for this submission"));
            answer(with_body(std::move(reply), 200,
                             Json{{"ok", true},
                                  {"submission_id", kept->row_id},
                                  {"level_id", kept->level_id},
                                  {"level_number", kept->level_number},
                                  {"player_name", kept->player_name},
                                  {"score", kept->score},
                                  {"verified", kept->verified},
                                  {"replay", kept->replay_base64}}));
        } catch (const SqlError& error) {
            metrics_.database_error();
            errors_.report("reading a replay", error.what());
            answer(refusal(std::move(reply), 503, "the scores database is unavailable"));
        }
    });
    if (!queued) {
        metrics_.refused(Refusal::busy);
        shared->first(refusal(std::move(shared->second), 503, "busy"));
    }
}

// ---------------------------------------------------------------------------------------------
// version.php
// ---------------------------------------------------------------------------------------------

void LeaderboardService::_version(HttpRequest& req, HttpResponder respond, HttpResponse base) {
    // Each check may add a client to the table, so one address may not flood it.
    const std::string address = _sender_address(req);
    // Has the same settings as the submission limit but a limiter of its own, so version checks
    // don't use up an address's submissions.
    if (!version_limiter_.try_take(address)) {
        return respond(_too_many(std::move(base), Refusal::version_checks_per_address,
                                 version_limiter_.seconds_until_token(address), "too many version checks"));
    }
    const std::string client_id = req.query_param("client_id").value_or("");
    if (client_id.size() > MAX_CLIENT_ID_BYTES || !is_printable_ascii(client_id)) {
        return respond(refusal(std::move(base), 400, "client_id: must be up to 64 printable ASCII characters"));
    }
    // Stays empty when the parameter is absent, which is allowed; a value that is malformed or out
    // of range, such as 1000001, is refused.
    std::optional<std::int64_t> sent;
    if (const auto text = req.query_param("client_campaign_data_version")) {
        sent = parse_integer(*text);
        if (!sent || *sent < 0 || *sent > 1'000'000) {
            return respond(refusal(std::move(base), 400,
                                   "client_campaign_data_version: must be a whole number from 0 to 1000000"));
        }
    }
    _with_snapshot([this, client_id, sent, respond = std::move(respond),
                    base = std::move(base)](std::shared_ptr<const Snapshot> snapshot) mutable {
        if (!snapshot) return respond(refusal(std::move(base), 503, "the scores database is unavailable"));
        const VersionPolicySettings& policy = config_.version;
        Json body{{"ok", true},
                  {"latest_version", policy.latest_version},
                  {"min_supported_version", policy.min_supported_version},
                  {"download_url", policy.download_url},
                  {"campaign_data_version", snapshot->campaign_data_version}};
        // Without an id, or with no version above 0, there is nothing to remember; a version that
        // was sent is echoed back.
        if (client_id.empty() || !sent || *sent < 1) {
            if (sent) body["client_campaign_data_version"] = *sent;
            return respond(with_body(std::move(base), 200, body));
        }
        // The highest version this client has agreed to. When this server already knows as
        // much, the answer comes from memory; otherwise the check joins the next batch written.
        {
            std::lock_guard lock(known_mutex_);
            const auto known = known_versions_.find(client_id);
            // With 5 known, a client sending 3 is told 5 at once; one sending 6 goes on to the
            // writer.
            if (known != known_versions_.end() && known->second >= *sent) {
                body["client_campaign_data_version"] = known->second;
                return respond(with_body(std::move(base), 200, body));
            }
        }
        // known_mutex_ has been released by the block above, and the callback takes it again
        // itself.
        client_versions_.write(
            {client_id, *sent, unix_now()},
            [this, client_id, body = std::move(body), respond = std::move(respond),
             base = std::move(base)](std::optional<std::int64_t> agreed) mutable {
                if (!agreed) return respond(refusal(std::move(base), 503, "the scores database is unavailable"));
                {
                    std::lock_guard lock(known_mutex_);
                    // Dropping the whole map costs only speed: a client's next check goes through
                    // the writer and fills its entry again.
                    if (known_versions_.size() >= MAX_KNOWN_CLIENTS) known_versions_.clear();
                    std::int64_t& known = known_versions_[client_id];
                    // Checks of one client may finish out of order, so the higher value stays: a
                    // late 5 doesn't replace a 7. A new entry starts at 0.
                    known = std::max(known, *agreed);
                }
                body["client_campaign_data_version"] = *agreed;
                respond(with_body(std::move(base), 200, body));
            });
    });
}

// ---------------------------------------------------------------------------------------------
// healthz and metrics
// ---------------------------------------------------------------------------------------------

void LeaderboardService::_healthz(HttpResponder respond, HttpResponse base) {
    // 200 while the database answers; no key, so a load balancer or systemd can ask.
    auto shared = std::make_shared<std::pair<HttpResponder, HttpResponse>>(std::move(respond), std::move(base));
    // The ping may wait on the database, so it runs on the pool like the other reads. A full queue
    // gives 503 as well, though the database was not asked then.
    const bool queued = pool_.post([this, shared] {
        try {
            database_.ping();
            shared->first(with_body(std::move(shared->second), 200, Json{{"ok", true}}));
        } catch (const SqlError& error) {
            metrics_.database_error();
            errors_.report("health check", error.what());
            shared->first(refusal(std::move(shared->second), 503, "the scores database is unavailable"));
        }
    });
    if (!queued) {
        metrics_.refused(Refusal::busy);
        shared->first(refusal(std::move(shared->second), 503, "busy"));
    }
}

void LeaderboardService::_metrics(const HttpRequest& req, HttpResponder respond, HttpResponse base) {
    // For the operator on this machine only: a request from elsewhere (or through the proxy,
    // which adds X-Forwarded-For) is refused.
    const bool loopback = req.peer_address == "127.0.0.1" || req.peer_address == "::1" ||
                          req.peer_address.starts_with("127.");
    // A proxy on this machine connects from loopback too, so the address alone doesn't prove a
    // local request; the header gives it away.
    if (!loopback || req.header("x-forwarded-for")) {
        return respond(refusal(std::move(base), 403, "metrics: only asked for on this machine"));
    }
    ServiceMetrics::Gauges gauges;
    gauges.open_connections = http_.open_connections();
    gauges.database_connections = database_.open_connections();
    gauges.database_connection_cap = database_.connection_cap();
    gauges.access_log_dropped = log_ ? log_->dropped() : 0;
    gauges.error_log_dropped = errors_.dropped();
    gauges.writer_queue = writer_.queued();
    base.status = 200;
    // The content type of the Prometheus text format, by which a scraper recognises it.
    base.content_type = "text/plain; version=0.0.4; charset=utf-8";
    base.body = metrics_.text(gauges);
    respond(std::move(base));
}

}  // namespace skyrend::server
