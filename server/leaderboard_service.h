#pragma once
// The HTTP service the game speaks to, on cpp-httplib:
//   POST /submit-score.php   one submission record (X-API-Key required) -> {"ok": true}
//   GET  /leaderboard.php    best score per location and the best campaign total
//   GET  /version.php        the version policy and the client's agreed campaign data version
// Every answer is JSON; a browser build served from the configured origin may call it (CORS).
// The service keeps nothing that matters in memory (only rate-limit buckets), so several can
// serve one PostgreSQL database behind a load balancer.
//
//   ScoreDatabase db(*parse_database_url(config.database));
//   db.migrate();
//   LeaderboardService service(config, db);
//   if (!service.bind(error)) fail(error);
//   service.run();      // until stop(), e.g. from the SIGTERM watcher; then every accepted
//                       // submission is stored before run() returns
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <memory>
#include <string>

#include "server/access_log.h"
#include "server/rate_limiter.h"
#include "server/replay_verifier.h"
#include "server/score_database.h"
#include "server/server_config.h"
#include "server/submission_writer.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace skyrend::server {

class LeaderboardService {
public:
    LeaderboardService(ServerConfig config, ScoreDatabase& database);
    ~LeaderboardService();
    LeaderboardService(const LeaderboardService&) = delete;
    LeaderboardService& operator=(const LeaderboardService&) = delete;

    /// Opens the access log and binds the listening address; false with `error` set when either fails.
    bool bind(std::string& error);
    /// The bound port (the chosen one when the configuration said 0).
    int port() const { return port_; }
    /// Serves until stop(); returns once every request in flight is answered and every accepted
    /// submission is stored.
    void run();
    /// Stops accepting; safe from any thread, and before run() starts.
    void stop();

    /// The campaign data version the service runs: the configured one, or a newer one an
    /// operator started with `new-campaign`.
    std::int64_t campaign_data_version();

private:
    void _routes();
    void _submit(const httplib::Request& req, httplib::Response& res);
    void _leaderboard(const httplib::Request& req, httplib::Response& res);
    void _version(const httplib::Request& req, httplib::Response& res);
    std::string _sender_address(const httplib::Request& req) const;

    ServerConfig config_;
    ScoreDatabase& database_;
    std::unique_ptr<ReplayVerifier> replays_;  ///< with --verify-replays
    std::unique_ptr<httplib::Server> http_;
    std::unique_ptr<AccessLog> log_;
    SubmissionWriter writer_;
    RateLimiter client_limiter_;
    RateLimiter address_limiter_;
    RateLimiter version_limiter_;  ///< version checks per address, apart from submissions
    int port_ = 0;
    int listen_socket_ = -1;
    std::mutex stop_mutex_;
    std::condition_variable stop_wake_;
    bool stop_requested_ = false;
    std::atomic<bool> listening_done_{false};
};

}  // namespace skyrend::server
