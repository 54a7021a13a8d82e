#include "server/leaderboard_service.h"

// Contents: answers · set-up · running and stopping · submit-score.php · leaderboard.php ·
// version.php

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>

#include <nlohmann/json.hpp>

#include "server/plain_text.h"

namespace skyrend::server {

// ---------------------------------------------------------------------------------------------
// answers
// ---------------------------------------------------------------------------------------------

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr const char* JSON_TYPE = "application/json; charset=utf-8";
constexpr std::size_t MAX_BODY_BYTES = 64 * 1024;
constexpr std::size_t MAX_CLIENT_ID_BYTES = 64;

// When the request this thread is serving started (httplib serves each request on one thread,
// from the pre-routing hook to the logger).
thread_local Clock::time_point request_started{};

void answer(httplib::Response& res, int status, const Json& body) {
    res.status = status;
    // Stored texts are checked UTF-8, but an operator's setting may not be: replace, never throw.
    res.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace), JSON_TYPE);
}

void refuse(httplib::Response& res, int status, const std::string& error) {
    answer(res, status, Json{{"ok", false}, {"error", error}});
}

std::int64_t unix_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool is_printable_ascii(std::string_view text) {
    for (const char c : text) {
        if (c < 0x21 || c > 0x7E) return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// set-up
// ---------------------------------------------------------------------------------------------

LeaderboardService::LeaderboardService(ServerConfig config, ScoreDatabase& database)
    : config_(std::move(config)),
      database_(database),
      http_(std::make_unique<httplib::Server>()),
      writer_(database),
      client_limiter_(config_.client_limit),
      address_limiter_(config_.address_limit),
      version_limiter_(config_.address_limit) {
    config_.rules.max_body_bytes = MAX_BODY_BYTES;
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
    _routes();
}

LeaderboardService::~LeaderboardService() {
    stop();
    writer_.stop();
}

void LeaderboardService::_routes() {
    httplib::Server& http = *http_;
    const std::size_t threads = static_cast<std::size_t>(config_.threads);
    http.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    http.set_payload_max_length(MAX_BODY_BYTES);  // a longer body is refused with 413, unread
    http.set_keep_alive_max_count(1000);
    http.set_keep_alive_timeout(2);
    http.set_read_timeout(10);
    http.set_write_timeout(10);
    http.set_tcp_nodelay(true);
    // httplib listens with a backlog of 5, so a burst of new connections would have SYNs dropped
    // and retried a second later; the socket is kept here and listened on again, deeper.
    http.set_socket_options([this](socket_t sock) {
        httplib::default_socket_options(sock);
        listen_socket_ = sock;
    });

    http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        request_started = Clock::now();
        const std::string origin = req.get_header_value("Origin");
        if (!config_.allowed_origin.empty() && (config_.allowed_origin == "*" || origin == config_.allowed_origin)) {
            res.set_header("Access-Control-Allow-Origin", config_.allowed_origin == "*" ? "*" : origin);
            res.set_header("Vary", "Origin");
            if (req.method == "OPTIONS") {
                res.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
                res.set_header("Access-Control-Allow-Headers", "Content-Type, X-API-Key");
                res.set_header("Access-Control-Max-Age", "600");
            }
        }
        res.set_header("Cache-Control", "no-store");
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Anything httplib refuses by itself (no such path, a body over the limit, a malformed
    // request) still answers JSON.
    http.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        const std::string error = res.status == 404   ? "no such endpoint"
                                  : res.status == 413 ? "body: larger than 65536 bytes"
                                                      : "request refused";
        refuse(res, res.status, error);
        return httplib::Server::HandlerResponse::Handled;
    }));
    http.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        if (!log_) return;
        const double ms = request_started == Clock::time_point{}
                              ? -1.0
                              : std::chrono::duration<double, std::milli>(Clock::now() - request_started).count();
        request_started = {};
        log_->write(_sender_address(req), req.method, req.path, res.status, ms);
    });

    http.Post("/submit-score.php", [this](const httplib::Request& req, httplib::Response& res) { _submit(req, res); });
    http.Get("/leaderboard.php", [this](const httplib::Request& req, httplib::Response& res) { _leaderboard(req, res); });
    http.Get("/version.php", [this](const httplib::Request& req, httplib::Response& res) { _version(req, res); });
    for (const char* path : {"/submit-score.php", "/leaderboard.php", "/version.php"}) {
        http.Options(path, [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    }
}

bool LeaderboardService::bind(std::string& error) {
    log_ = std::make_unique<AccessLog>(config_.access_log, &error);
    if (!error.empty()) return false;
    if (config_.listen_port == 0) {
        port_ = http_->bind_to_any_port(config_.listen_host);
    } else {
        port_ = http_->bind_to_port(config_.listen_host, config_.listen_port) ? config_.listen_port : -1;
    }
    if (port_ > 0 && listen_socket_ >= 0) ::listen(listen_socket_, SOMAXCONN);
    if (port_ <= 0) {
        error = "cannot listen on " + config_.listen_host + ":" + std::to_string(config_.listen_port);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// running and stopping
// ---------------------------------------------------------------------------------------------

void LeaderboardService::run() {
    // httplib can only be stopped once it listens, so the stop waits for that here.
    std::thread stopper([this] {
        std::unique_lock lock(stop_mutex_);
        stop_wake_.wait(lock, [this] { return stop_requested_; });
        lock.unlock();
        while (!http_->is_running() && !listening_done_) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        http_->stop();
    });
    bool stop_first = false;
    {
        std::lock_guard lock(stop_mutex_);
        stop_first = stop_requested_;
    }
    if (!stop_first) http_->listen_after_bind();  // returns once every request thread has finished
    listening_done_ = true;
    stop();
    stopper.join();
    writer_.stop();  // everything accepted is committed before run() returns
}

void LeaderboardService::stop() {
    {
        std::lock_guard lock(stop_mutex_);
        stop_requested_ = true;
    }
    stop_wake_.notify_all();
}

std::int64_t LeaderboardService::campaign_data_version() {
    const std::int64_t started = database_.started_campaign_data_version().value_or(0);
    return std::max(config_.version.campaign_data_version, started);
}

std::string LeaderboardService::_sender_address(const httplib::Request& req) const {
    if (config_.trust_forwarded_for && req.has_header("X-Forwarded-For")) {
        // The last entry is the one our own proxy added; earlier ones are the client's word.
        const std::string chain = req.get_header_value("X-Forwarded-For");
        const std::size_t comma = chain.rfind(',');
        std::string last = chain.substr(comma == std::string::npos ? 0 : comma + 1);
        while (!last.empty() && last.front() == ' ') last.erase(last.begin());
        if (!last.empty()) return last;
    }
    return req.remote_addr;
}

// ---------------------------------------------------------------------------------------------
// submit-score.php
// ---------------------------------------------------------------------------------------------

void LeaderboardService::_submit(const httplib::Request& req, httplib::Response& res) {
    const std::string address = _sender_address(req);
    const auto too_many = [&](RateLimiter& limiter, const std::string& key) {
        const double wait = limiter.seconds_until_token(key);
        res.set_header("Retry-After", std::to_string(std::max<long long>(1, std::llround(std::ceil(wait)))));
        refuse(res, 429, "too many submissions; try again later");
    };
    if (!address_limiter_.try_take(address)) return too_many(address_limiter_, address);
    if (!config_.keys.accepts(req.get_header_value("X-API-Key"))) {
        return refuse(res, 401, "X-API-Key: missing or not accepted");
    }
    SubmissionVerdict verdict = validate_submission(req.body, config_.rules);
    if (!verdict.accepted()) return refuse(res, verdict.http_status(), verdict.error);
    Submission& record = *verdict.submission;
    if (!client_limiter_.try_take(record.client_id)) return too_many(client_limiter_, record.client_id);
    if (config_.require_replays && record.replay.empty()) return refuse(res, 422, "replay: this service needs the battle's replay");
    if (replays_ && !record.replay.empty()) {
        // Played by the verifier's own workers; this thread only waits for the answer.
        const ReplayCheckResult check = replays_->submit(std::move(record.replay), {static_cast<int>(record.level_number), record.score}).get();
        if (check.result == ReplayCheck::busy) return refuse(res, 503, check.reason);
        if (check.result == ReplayCheck::refused) return refuse(res, 422, "replay: " + check.reason);
    }

    const WriteOutcome outcome =
        writer_.write({.record = std::move(record), .address = address, .received_at = unix_now()}).get();
    if (outcome == WriteOutcome::failed) return refuse(res, 503, "the scores database is unavailable; send it again later");
    // A repeated submission_id stores nothing new and is still accepted: the game sends a record
    // again when the answer to the first copy was lost.
    answer(res, 200, Json{{"ok", true}});
}

// ---------------------------------------------------------------------------------------------
// leaderboard.php
// ---------------------------------------------------------------------------------------------

void LeaderboardService::_leaderboard(const httplib::Request&, httplib::Response& res) {
    try {
        const std::int64_t version = campaign_data_version();
        const LeaderboardTable table = database_.leaderboard(version, config_.rules.level_ids);
        Json levels = Json::array();
        for (const LevelBest& level : table.levels) {
            levels.push_back({{"level_id", level.level_id},
                              {"player_name", level.best.player_name},
                              {"score", level.best.score}});
        }
        const BestScore best = table.global_best.value_or(BestScore{});
        answer(res, 200,
               Json{{"ok", true},
                    {"campaign_data_version", version},
                    {"global_best", {{"player_name", best.player_name}, {"score", best.score}}},
                    {"levels", std::move(levels)}});
    } catch (const SqlError& error) {
        std::fprintf(stderr, "skyrend-server: leaderboard.php: %s\n", error.what());
        refuse(res, 503, "the scores database is unavailable");
    }
}

// ---------------------------------------------------------------------------------------------
// version.php
// ---------------------------------------------------------------------------------------------

void LeaderboardService::_version(const httplib::Request& req, httplib::Response& res) {
    // Each check may add a client to the table, so one address may not flood it.
    if (!version_limiter_.try_take(_sender_address(req))) return refuse(res, 429, "too many version checks");
    const std::string client_id = req.get_param_value("client_id");
    if (client_id.size() > MAX_CLIENT_ID_BYTES || !is_printable_ascii(client_id)) {
        return refuse(res, 400, "client_id: must be up to 64 printable ASCII characters");
    }
    std::optional<std::int64_t> sent;
    if (req.has_param("client_campaign_data_version")) {
        sent = parse_integer(req.get_param_value("client_campaign_data_version"));
        if (!sent || *sent < 0 || *sent > 1'000'000) {
            return refuse(res, 400, "client_campaign_data_version: must be a whole number from 0 to 1000000");
        }
    }
    try {
        const VersionPolicySettings& policy = config_.version;
        Json body{{"ok", true},
                  {"latest_version", policy.latest_version},
                  {"min_supported_version", policy.min_supported_version},
                  {"download_url", policy.download_url},
                  {"campaign_data_version", campaign_data_version()}};
        // The highest version this client has agreed to, as far as the service has seen it.
        if (!client_id.empty() && sent && *sent >= 1) {
            body["client_campaign_data_version"] = database_.remember_client_version(client_id, *sent, unix_now());
        } else if (sent) {
            body["client_campaign_data_version"] = *sent;
        }
        answer(res, 200, body);
    } catch (const SqlError& error) {
        std::fprintf(stderr, "skyrend-server: version.php: %s\n", error.what());
        refuse(res, 503, "the scores database is unavailable");
    }
}

}  // namespace skyrend::server
