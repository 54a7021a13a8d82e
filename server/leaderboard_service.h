#pragma once
// The HTTP service the game speaks to, on the event-driven HttpServer:
//   POST /submit-score.php   one submission record (X-API-Key required) -> {"ok": true}
//   GET  /leaderboard.php    best score per location and the best campaign total
//   GET  /version.php        the version policy and the client's agreed campaign data version
//   GET  /replay.php         ?submission_id=N: the replay kept with a stored record (the table
//                            names N beside each location's best), base64 in JSON; 404 when none
//   POST /submit-daily.php   one day's daily challenge record, GET /daily.php its board
//                            (leaderboard_service_daily.cpp)
// Every answer is JSON; a browser build served from the configured origin may call it (CORS).
//
// What every fetch asks for (the table and the campaign data version) is built once and kept in
// memory: until a submission stored here changes it, and never longer than a second, so several
// servers on one PostgreSQL each see the others' submissions within a second. Submissions and
// the clients' agreed versions are written by group commit (one transaction for what has
// gathered); a request waits for the database only on a work pool, never on an I/O thread.
//
//   ScoreDatabase db(*parse_database_url(config.database));
//   db.migrate();
//   LeaderboardService service(config, db);
//   if (!service.bind(error)) fail(error);
//   service.run();      // until stop(), e.g. from the SIGTERM watcher; then every accepted
//                       // submission is stored before run() returns
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "server/access_log.h"
#include "server/batch_writer.h"
#include "server/http_server.h"
#include "server/rate_limiter.h"
#include "server/replay_verifier.h"
#include "server/score_database.h"
#include "server/server_config.h"
#include "server/service_metrics.h"
#include "server/submission_writer.h"
#include "server/work_pool.h"

namespace skyrend::server {

class LeaderboardService {
public:
    /// How long the table and the campaign version are served from memory at most.
    static constexpr std::chrono::milliseconds READ_CACHE_LIFETIME{1000};

    LeaderboardService(ServerConfig config, ScoreDatabase& database);
    ~LeaderboardService();
    LeaderboardService(const LeaderboardService&) = delete;
    LeaderboardService& operator=(const LeaderboardService&) = delete;

    /// Opens the access log and binds the listening address; false with `error` set when either fails.
    bool bind(std::string& error);
    /// The bound port (the chosen one when the configuration said 0).
    int port() const { return http_.port(); }
    /// Serves until stop(); returns once every request in flight is answered and every accepted
    /// submission is stored.
    void run();
    /// Stops accepting; safe from any thread, and before run() starts.
    void stop();

    /// The campaign data version the service runs: the configured one, or a newer one an
    /// operator started with `new-campaign` (read from the database now).
    std::int64_t campaign_data_version();

    /// Opens the log files again at their paths (SIGHUP, after logrotate moved them).
    void reopen_logs();
    /// Waits until every log line so far is written.
    void flush_logs();
    const ServiceMetrics& metrics() const { return metrics_; }

    /// Submissions handed to the writer and not yet answered.
    std::size_t unanswered_submissions() const { return writer_.queued(); }

    /// Makes the daily challenge's window read this Unix time instead of the system clock (tests;
    /// 0 gives the clock back). Any thread, any time.
    void set_daily_clock(std::int64_t unix_seconds) { daily_now_.store(unix_seconds); }
    /// Database reads made to build the table so far (the rest were answered from memory).
    std::uint64_t table_reads() const { return table_reads_.load(); }

private:
    /// What the fetches are answered from.
    struct Snapshot {
        std::int64_t campaign_data_version = 1;
        std::string leaderboard_body;  ///< the whole JSON answer of leaderboard.php
        std::unordered_set<std::string> banned;  ///< client ids whose records are refused (403)
        std::chrono::steady_clock::time_point made{};
        std::uint64_t generation = 0;
    };
    using SnapshotUser = std::function<void(std::shared_ptr<const Snapshot>)>;  ///< null: the database failed

    struct ClientVersion {
        std::string client_id;
        std::int64_t version = 0;
        std::int64_t now = 0;
    };

    void _handle(HttpRequest& req, HttpResponder respond);
    void _submit(HttpRequest& req, HttpResponder respond, HttpResponse base);
    /// A valid record (its replay, if any, checked: `verified` when it was played and matched):
    /// stored, with its replay when it carried one, unless its client is banned.
    void _store_submission(const std::string& address, Submission record, bool verified, HttpResponder respond,
                           HttpResponse base);
    void _leaderboard(HttpRequest& req, HttpResponder respond, HttpResponse base);
    void _replay(HttpRequest& req, HttpResponder respond, HttpResponse base);
    void _submit_daily(HttpRequest& req, HttpResponder respond, HttpResponse base);
    /// A valid daily record (its replay, if any, checked): stored on the pool unless its client is banned.
    void _store_daily(StoredDailySubmission record, HttpResponder respond, HttpResponse base);
    void _daily_board(HttpRequest& req, HttpResponder respond, HttpResponse base);
    void _version(HttpRequest& req, HttpResponder respond, HttpResponse base);
    void _healthz(HttpResponder respond, HttpResponse base);
    void _metrics(const HttpRequest& req, HttpResponder respond, HttpResponse base);
    HttpResponse _too_many(HttpResponse base, Refusal kind, double wait_seconds, const std::string& error);
    /// What every submission (campaign or daily) passes before its body is read: the sender's
    /// `address` (`_sender_address`) within its rate, then the key. The refusal to send, or none.
    std::optional<HttpResponse> _refuse_sender(const HttpRequest& req, const std::string& address, HttpResponse& base);
    std::string _sender_address(const HttpRequest& req) const;
    HttpResponse _cors(const HttpRequest& req) const;

    /// Calls `use` with the snapshot in memory, or with a fresh one read on the pool. With
    /// `any_generation`, one older than the last stored submission will do (within its lifetime).
    void _with_snapshot(SnapshotUser use, bool any_generation = false);
    void _refresh_snapshot();
    std::shared_ptr<const Snapshot> _build_snapshot(std::uint64_t generation);
    void _invalidate_snapshot();

    ServerConfig config_;
    ScoreDatabase& database_;
    ServiceMetrics metrics_;
    ErrorLog errors_;
    std::unique_ptr<ReplayVerifier> replays_;  ///< with --verify-replays
    std::unique_ptr<AccessLog> log_;
    WorkPool pool_;
    SubmissionWriter writer_;
    BatchWriter<ClientVersion, std::int64_t> client_versions_;
    RateLimiter client_limiter_;
    RateLimiter address_limiter_;
    RateLimiter version_limiter_;  ///< version checks per address, apart from submissions
    RateLimiter fetch_limiter_;    ///< leaderboard fetches per address
    HttpServer http_;

    std::mutex snapshot_mutex_;
    std::shared_ptr<const Snapshot> snapshot_;
    std::uint64_t generation_ = 0;  ///< raised by every stored submission
    bool refreshing_ = false;
    std::vector<std::pair<std::uint64_t, SnapshotUser>> waiting_;
    std::atomic<std::uint64_t> table_reads_{0};
    std::atomic<std::int64_t> daily_now_{0};  ///< 0: the system clock

    std::string server_id_;          ///< "HOST:PORT", as new-campaign names this server
    std::int64_t announced_at_ = 0;  ///< when it last told the database (refreshes run one at a time)

    std::mutex known_mutex_;
    std::unordered_map<std::string, std::int64_t> known_versions_;  ///< highest version agreed, per client, as seen here
};

}  // namespace skyrend::server
